#include "sources/opal/Animation/displayobject/LayoutEvaluation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/displayobject/DebugCheck.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/formula/ScriptBox.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/AppRandom.h"
#include "sources/opal/shell/LayoutServices.h"

namespace OpalAnimation {

namespace {

float Half(float v)
{
    return std::floor(v * 0.5f);
}

// The names as strings made once: the script box takes std::string keys.
struct LayoutNames {
    const std::string AbsRotcX{"abs_rotc_x"};
    const std::string AbsRotcY{"abs_rotc_y"};
    const std::string Alpha{"alpha"};
    const std::string AnimationValue{"animation_value"};
    const std::string Center{"center"};
    const std::string East{"east"};
    const std::string Height{"height"};
    const std::string Middle{"middle"};
    const std::string North{"north"};
    const std::string ParentAlpha{"parent.alpha"};
    const std::string ParentAnimationValue{"parent.animation_value"};
    const std::string ParentHeight{"parent.height"};
    const std::string ParentScaleX{"parent.scale_x"};
    const std::string ParentScaleY{"parent.scale_y"};
    const std::string ParentWidth{"parent.width"};
    const std::string ParentX{"parent.x"};
    const std::string ParentY{"parent.y"};
    const std::string Rotation{"rotation"};
    const std::string RotcX{"rotc_x"};
    const std::string RotcY{"rotc_y"};
    const std::string ScaleX{"scale_x"};
    const std::string ScaleY{"scale_y"};
    const std::string ScreenHeight{"screen_height"};
    const std::string ScreenWidth{"screen_width"};
    const std::string South{"south"};
    const std::string Visible{"visible"};
    const std::string West{"west"};
    const std::string Width{"width"};
    const std::string X{"x"};
    const std::string XRot{"x_rot"};
    const std::string XRotcX{"x_rotc_x"};
    const std::string XRotcY{"x_rotc_y"};
    const std::string Y{"y"};
    const std::string YRot{"y_rot"};
    const std::string YRotcX{"y_rotc_x"};
    const std::string YRotcY{"y_rotc_y"};
};

const LayoutNames& Names()
{
    static const LayoutNames names;
    return names;
}

// One layout text cut into its statements, with what EvaluateLayout asks of
// the whole text.
struct SplitLayout {
    KString text;
    bool assigns = false;          // holds '=' at all
    bool mentionsVisible = false;  // holds "visible"
    std::vector<std::string> statements;
    // Each statement compiled (through the program-wide cache, so a faulty
    // one is logged as when evaluated by its text); empty ones stay empty and
    // give 0 silently, as evaluating an empty text does.
    std::vector<CompiledFormula> compiled;

    void Split(const KString& layout)
    {
        text = layout;
        assigns = layout.find('=') != KString::npos;
        mentionsVisible = layout.find("visible") != KString::npos;
        statements.clear();
        Opal::SplitString(layout, statements, ",;");
        compiled.clear();
        if (!assigns)
            return;
        for (const std::string& s : statements)
            compiled.push_back(s.empty() ? CompiledFormula() : ScriptBox::CompileCached(s));
    }
};

// The last layout text split on this thread: the objects of a screen often
// share their layout, and a text equal to the last one is not split again.
const SplitLayout& SharedSplit(const KString& layout)
{
    thread_local SplitLayout last;
    if (last.text != layout)
        last.Split(layout);
    return last;
}

bool NameIsAscii(const char* name, const char* expected)
{
    return KString::compareNoCaseAscii(name, expected) == 0;
}

// The object's own value, else its integer property.
bool ObjectValue(DisplayObject* o, const KString& name, float* out)
{
    if (o->HasValue(name)) {
        *out = o->GetValue(name);
        return true;
    }
    if (o->HasProperties() && o->GetProperties()->Integers().count(name) != 0) {
        *out = static_cast<float>(o->GetProperties()->GetInteger(name));
        return true;
    }
    return false;
}

bool AppPropertyValue(const KString& name, float* out)
{
    const Opal::Properties* p = Opal::GetAppProperties();
    if (p == nullptr)
        return false;
    if (p->Floats().count(name) != 0) {
        *out = p->GetFloat(name);
        return true;
    }
    if (p->Integers().count(name) != 0) {
        *out = static_cast<float>(p->GetInteger(name));
        return true;
    }
    return false;
}

// One of the named geometry values of a descendant T ("panel.width").
bool DescendantValue(DisplayObject* t, const KString& field, float* out)
{
    if (field == "x" || field == "y") {
        const Opal::PointF p = t->GetPosition(true);
        *out = field == "x" ? p.x : p.y;
    } else if (field == "x_relative") {
        *out = t->GetX();
    } else if (field == "y_relative") {
        *out = t->GetY();
    } else if (field == "width") {
        *out = t->GetWidth();
    } else if (field == "height") {
        *out = t->GetHeight();
    } else if (field == "scale_x") {
        *out = t->GetScaleX();
    } else if (field == "scale_y") {
        *out = t->GetScaleY();
    } else if (field == "width_half") {
        *out = Half(t->GetWidth());
    } else if (field == "height_half") {
        *out = Half(t->GetHeight());
    } else if (field == "x_right") {
        *out = t->GetPosition(true).x + t->GetWidth();
    } else if (field == "y_bottom") {
        *out = t->GetPosition(true).y + t->GetHeight();
    } else if (field == "alpha") {
        *out = t->GetAlpha();
    } else if (field == "animation_value") {
        *out = t->GetAnimationValue(0);
    } else {
        return ObjectValue(t, field, out);
    }
    return true;
}

bool ResolveOnObject(DisplayObject* o, const char* name, float* out)
{
    const KString n(name);
    if (n == "width_half") {
        *out = Half(o->GetWidth());
        return true;
    }
    if (n == "height_half") {
        *out = Half(o->GetHeight());
        return true;
    }
    if (n == "x_right") {
        *out = o->GetPosition(true).x + o->GetWidth();
        return true;
    }
    if (n == "y_bottom") {
        *out = o->GetPosition(true).y + o->GetHeight();
        return true;
    }
    if (DisplayObject* p = o->GetParent()) {
        if (n == "h_centered") {
            *out = std::floor((p->GetWidth() - o->GetWidth()) * 0.5f);
            return true;
        }
        if (n == "v_centered") {
            *out = std::floor((p->GetHeight() - o->GetHeight()) * 0.5f);
            return true;
        }
        if (n == "right_aligned") {
            *out = p->GetWidth() - o->GetWidth();
            return true;
        }
        if (n == "bottom_aligned") {
            *out = p->GetHeight() - o->GetHeight();
            return true;
        }
    }
    std::vector<std::string> parts;
    Opal::SplitString(n, parts, ".");
    if (parts.empty())
        return false;
    if (parts.size() == 1) {
        if (ObjectValue(o, n, out) || AppPropertyValue(n, out))
            return true;
        for (DisplayObject* a = o->GetParent(); a != nullptr; a = a->GetParent())
            if (ObjectValue(a, n, out))
                return true;
        return false;
    }
    DisplayObject* target = o->FindChild(parts[0]);
    if (target == nullptr) {
        DisplayObject* p = o->GetParent();
        return p != nullptr && ResolveOnObject(p, name, out);
    }
    return DescendantValue(target, parts[1], out);
}

}  // namespace

namespace {

// Sets the plain layout variables of `o` (and of its parent, when it has one)
// through `sink`, always in the same order. A caller that binds x, y, width,
// height, scale_x, scale_y and alpha to the object right after passes
// `ownBoundAfter` and they are not set first.
template <typename Sink>
void PutLayoutVariables(Sink& sink, DisplayObject* o, bool ownBoundAfter)
{
    const LayoutNames& n = Names();
    if (!ownBoundAfter) {
        sink.Set(n.X, o->GetX());
        sink.Set(n.Y, o->GetY());
        sink.Set(n.Width, o->GetWidth());
        sink.Set(n.Height, o->GetHeight());
        sink.Set(n.ScaleX, o->GetScaleX());
        sink.Set(n.ScaleY, o->GetScaleY());
        sink.Set(n.Alpha, o->GetAlpha());
    }
    sink.Set(n.AnimationValue, o->GetAnimationValue(0));
    sink.Set(n.ScreenWidth, Opal::GetScreenAreaWidth());
    sink.Set(n.ScreenHeight, Opal::GetScreenAreaHeight());
    DisplayObject* p = o->GetParent();
    if (p == nullptr)
        return;
    const float pw = p->GetWidth();
    const float ph = p->GetHeight();
    sink.Set(n.ParentX, p->GetX());
    sink.Set(n.ParentY, p->GetY());
    sink.Set(n.ParentWidth, pw);
    sink.Set(n.ParentHeight, ph);
    sink.Set(n.ParentScaleX, p->GetScaleX());
    sink.Set(n.ParentScaleY, p->GetScaleY());
    sink.Set(n.Center, std::floor(pw * 0.5f));
    sink.Set(n.Middle, std::floor(ph * 0.5f));
    sink.Set(n.North, std::floor(ph * -0.5f));
    sink.Set(n.East, std::floor(pw * 0.5f));
    sink.Set(n.South, std::floor(ph * 0.5f));
    sink.Set(n.West, std::floor(pw * -0.5f));
    sink.Set(n.ParentAlpha, p->GetAlpha());
    sink.Set(n.ParentAnimationValue, p->GetAnimationValue(0));
}

// Sets and binds variables of a script box by name.
class NamedSink {
public:
    explicit NamedSink(ScriptBox& box) : m_box(box) {}
    void Set(const std::string& name, float value) { m_box.SetVariable(name, value); }
    void Bind(const std::string& name, float* address) { m_box.BindVariable(name, address); }

protected:
    ScriptBox& m_box;
};

// Sets and binds by name like NamedSink, and records the entry each call
// wrote, in call order, for a SlotSink to write next time.
class RecordingSink : public NamedSink {
public:
    RecordingSink(ScriptBox& box, std::vector<ScriptBox::Variable*>& slots) : NamedSink(box), m_slots(slots) {}
    void Set(const std::string& name, float value)
    {
        NamedSink::Set(name, value);
        m_slots.push_back(m_box.FindVariable(name));
    }
    void Bind(const std::string& name, float* address)
    {
        NamedSink::Bind(name, address);
        m_slots.push_back(m_box.FindVariable(name));
    }

private:
    std::vector<ScriptBox::Variable*>& m_slots;
};

// Writes the entries a RecordingSink recorded, in the same call order, with
// the same results as setting and binding them by name.
class SlotSink {
public:
    explicit SlotSink(ScriptBox::Variable* const* slots) : m_first(slots), m_next(slots) {}
    std::size_t Written() const { return static_cast<std::size_t>(m_next - m_first); }
    void Set(const std::string&, float value) { **m_next++ = ScriptBox::Variable{value, nullptr}; }
    void Bind(const std::string&, float* address)
    {
        **m_next++ = ScriptBox::Variable{address ? *address : 0.0f, address};
    }

private:
    ScriptBox::Variable* const* m_first;
    ScriptBox::Variable* const* m_next;
};

}  // namespace

bool SetupLayoutVariables(ScriptBox* box, DisplayObject* o)
{
    if (box == nullptr || o == nullptr)
        return false;
    NamedSink sink(*box);
    PutLayoutVariables(sink, o, false);
    return true;
}

float EvaluateObjectFormula(ScriptBox& box, const std::string& text, DisplayObject* object)
{
    if (text.empty())
        return 0.0f;
    return box.Evaluate(text, Opal::ResolveDisplayObjectVariable, object);
}

namespace {

// Every layout evaluation on a thread reuses one script box: making a box
// (its function table and some forty named variables) costs many times what
// the statements cost. Each use sets every standard name again and removes
// the names the layout assigned besides them, so each evaluation starts from
// the same variables as a fresh box would. A use inside a use (a class's own
// EvaluateLayout evaluating another object) gets a fresh box.
class LayoutBox {
public:
    LayoutBox()
    {
        if (Shared().inUse) {
            m_own.emplace();
            m_box = &*m_own;
        } else {
            Shared().inUse = true;
            m_box = &Shared().box;
        }
    }
    ~LayoutBox()
    {
        if (m_own)
            return;
        // Names beyond the standard ones were assigned by the layout.
        if (Shared().standardCount != 0 && m_box->GetVariables().size() > Shared().standardCount) {
            std::vector<std::string> extra;
            for (const auto& entry : m_box->GetVariables())
                if (!IsStandard(entry.first))
                    extra.push_back(entry.first);
            for (const std::string& n : extra)
                m_box->RemoveVariable(n);
        }
        Shared().inUse = false;
    }
    LayoutBox(const LayoutBox&) = delete;
    LayoutBox& operator=(const LayoutBox&) = delete;

    ScriptBox& Get() { return *m_box; }
    bool IsShared() const { return !m_own; }
    // Sets every standard name through `put(sink)`, which makes the same
    // calls every time. The first use of the shared box sets them by name and
    // keeps the entries; later uses write those entries directly.
    template <typename Put>
    void SetStandard(Put put)
    {
        if (m_own) {
            NamedSink sink(*m_box);
            put(sink);
            return;
        }
        State& shared = Shared();
        if (shared.standardCount == 0) {
            shared.slots.clear();
            RecordingSink sink(*m_box, shared.slots);
            put(sink);
            for (const auto& entry : m_box->GetVariables())
                shared.standard.push_back(entry.first);
            shared.standardCount = shared.standard.size();
            return;
        }
        SlotSink sink(shared.slots.data());
        put(sink);
        OPAL_DEBUG_CHECK(sink.Written() == shared.slots.size(), "layout variables set in a different order");
    }

private:
    struct State {
        ScriptBox box;
        bool inUse = false;
        std::vector<std::string> standard;  // sorted, as the box keeps them
        std::size_t standardCount = 0;
        std::vector<ScriptBox::Variable*> slots;  // entries in the order SetStandard writes them
    };
    static State& Shared()
    {
        thread_local State state;
        return state;
    }
    static bool IsStandard(const std::string& n)
    {
        const std::vector<std::string>& names = Shared().standard;
        return std::binary_search(names.begin(), names.end(), n);
    }

    std::optional<ScriptBox> m_own;
    ScriptBox* m_box = nullptr;
};

}  // namespace

void DisplayObject::EvaluateLayout(bool recursive)
{
    if (parent == nullptr)
        return;
    if (!layout.empty()) {
        LayoutBox layoutBox;
        ScriptBox& box = layoutBox.Get();
        const LayoutNames& n = Names();
        Opal::PointF absoluteCentre = GetRotationCenter(false);
        float visibleValue = IsVisibleInTree() ? 1.0f : 0.0f;
        layoutBox.SetStandard([&](auto& sink) {
            PutLayoutVariables(sink, this, true);
            sink.Bind(n.X, &x);
            sink.Bind(n.Y, &y);
            sink.Bind(n.Width, &width);
            sink.Bind(n.Height, &height);
            sink.Bind(n.RotcX, &rotation_center.x);
            sink.Bind(n.RotcY, &rotation_center.y);
            // Readable only: assigning them does not move the centre.
            sink.Bind(n.AbsRotcX, &absoluteCentre.x);
            sink.Bind(n.AbsRotcY, &absoluteCentre.y);
            sink.Bind(n.Rotation, &rotation);
            sink.Bind(n.ScaleX, &scale_x);
            sink.Bind(n.ScaleY, &scale_y);
            sink.Bind(n.XRotcX, &x_rotation_center.x);
            sink.Bind(n.XRotcY, &x_rotation_center.y);
            sink.Bind(n.XRot, &x_rotation);
            sink.Bind(n.YRotcX, &y_rotation_center.x);
            sink.Bind(n.YRotcY, &y_rotation_center.y);
            sink.Bind(n.YRot, &y_rotation);
            sink.Bind(n.Alpha, &alpha);
            sink.Bind(n.Visible, &visibleValue);
        });
        // A use inside a use splits into its own list: the outer use may be
        // walking the shared one.
        SplitLayout own;
        const SplitLayout* split = &own;
        if (layoutBox.IsShared())
            split = &SharedSplit(layout);
        else
            own.Split(layout);
        if (!split->assigns) {
            Opal::LogPrintf("OPAL::EvaluateLayout error {%s} at {%s}", layout.c_str(), name.c_str());
        } else {
            for (const CompiledFormula& statement : split->compiled)
                box.EvaluateCompiled(statement, Opal::ResolveDisplayObjectVariable, this);
            if (split->mentionsVisible)
                SetVisible(std::fabs(visibleValue) >= 0.01f);
        }
        SetDirty();
    }
    if (!recursive)
        return;
    {
        IterationScope walk(*this);
        for (std::size_t i = 0; i < children.size(); ++i)
            if (DisplayObject* c = children[i].child)
                c->EvaluateLayout(true);
    }
    FlushPending();
}

}  // namespace OpalAnimation

namespace Opal {

bool ResolveDisplayObjectVariable(void* object, const char* name, float* value)
{
    if (value == nullptr || name == nullptr)
        return false;
    if (OpalAnimation::NameIsAscii(name, "RAND")) {
        *value = OpalRandFloat(1.0f);
        return true;
    }
    if (OpalAnimation::NameIsAscii(name, "RAND_SIGN")) {
        *value = OpalRandFloat(1.0f) > 0.5f ? 1.0f : -1.0f;
        return true;
    }
    if (object == nullptr)
        return false;
    return OpalAnimation::ResolveOnObject(static_cast<OpalAnimation::DisplayObject*>(object), name, value);
}

}  // namespace Opal
