/*
 * Evaluates the layout formulas of display objects and finds the values of the names used in them.
 * EvaluateLayout binds an object's own fields to a ScriptBox, runs the layout's statements in
 * order and then descends to the children. Names are looked up through
 * ResolveDisplayObjectVariable, which handles the random names itself and passes the others to
 * ResolveOnObject. That search covers the object, its parent's geometry, the application
 * properties, the ancestors and named descendants.
 */
#include "sources/opal/Animation/DisplayObject/LayoutEvaluation.h"

#include <cmath>
#include <vector>

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/DisplayObject/DisplayObject.h"
#include "sources/opal/Animation/Formula/ScriptBox.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/AppRandom.h"
#include "sources/opal/shell/LayoutServices.h"

namespace OpalAnimation {

namespace {

// Floor rounds downwards for negative values too: 5 gives 2, and -5 gives -3.
float Half(float v)
{
    return std::floor(v * 0.5f);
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
    // The count test tells an absent property from one whose value is 0.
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
    // A name present in both tables yields its float value.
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
    // These come from GetPosition(true), while a formula's plain x and y hold GetX and GetY; for a
    // descendant, those are x_relative and y_relative.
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
        // Any other field is tried as a value or integer property of the descendant itself, with
        // no search of its ancestors.
        return ObjectValue(t, field, out);
    }
    return true;
}

// Tries the derived geometry names first, so a property called "width_half" cannot replace the
// computed one. A false result means that the name was found nowhere.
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
    // These names depend on the parent's size: in a parent 101 wide, an object 40 wide gets 30 for
    // h_centered and 61 for right_aligned. Without a parent they fall through to the ordinary
    // lookup below.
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
        // The application properties come before the ancestors, so one of them hides an ancestor's
        // value of the same name. Among the ancestors the nearest wins.
        if (ObjectValue(o, n, out) || AppPropertyValue(n, out))
            return true;
        for (DisplayObject* a = o->GetParent(); a != nullptr; a = a->GetParent())
            if (ObjectValue(a, n, out))
                return true;
        return false;
    }
    DisplayObject* target = o->FindChild(parts[0]);
    // For "panel.width", when this object has no "panel" below it, the parent repeats the whole
    // search, and so on up to the root. This is how a formula reaches a sibling. Once a target is
    // found the climb ends, even if the field is unknown.
    if (target == nullptr) {
        DisplayObject* p = o->GetParent();
        return p != nullptr && ResolveOnObject(p, name, out);
    }
    return DescendantValue(target, parts[1], out);
}

}  // namespace

// Fills the box with the current values of the object, the screen and the parent. An object
// without a parent still gives true, but the parent and compass names are then not set.
bool SetupLayoutVariables(ScriptBox* box, DisplayObject* o)
{
    if (box == nullptr || o == nullptr)
        return false;
    box->SetVariable("x", o->GetX());
    box->SetVariable("y", o->GetY());
    box->SetVariable("width", o->GetWidth());
    box->SetVariable("height", o->GetHeight());
    box->SetVariable("scale_x", o->GetScaleX());
    box->SetVariable("scale_y", o->GetScaleY());
    box->SetVariable("alpha", o->GetAlpha());
    box->SetVariable("animation_value", o->GetAnimationValue(0));
    box->SetVariable("screen_width", Opal::GetScreenAreaWidth());
    box->SetVariable("screen_height", Opal::GetScreenAreaHeight());
    DisplayObject* p = o->GetParent();
    if (p == nullptr)
        return true;
    const float pw = p->GetWidth();
    const float ph = p->GetHeight();
    box->SetVariable("parent.x", p->GetX());
    box->SetVariable("parent.y", p->GetY());
    box->SetVariable("parent.width", pw);
    box->SetVariable("parent.height", ph);
    box->SetVariable("parent.scale_x", p->GetScaleX());
    box->SetVariable("parent.scale_y", p->GetScaleY());
    box->SetVariable("center", std::floor(pw * 0.5f));
    box->SetVariable("middle", std::floor(ph * 0.5f));
    // The compass values are offsets from the parent's middle, each floored: a parent 101 wide
    // gives east 50 and west -51, so the two need not mirror each other.
    box->SetVariable("north", std::floor(ph * -0.5f));
    box->SetVariable("east", std::floor(pw * 0.5f));
    box->SetVariable("south", std::floor(ph * 0.5f));
    box->SetVariable("west", std::floor(pw * -0.5f));
    box->SetVariable("parent.alpha", p->GetAlpha());
    box->SetVariable("parent.animation_value", p->GetAnimationValue(0));
    return true;
}

// Empty text counts as 0 and never reaches the box. With a null object the resolver can still
// supply RAND and RAND_SIGN, but no other name.
float EvaluateObjectFormula(ScriptBox& box, const std::string& text, DisplayObject* object)
{
    if (text.empty())
        return 0.0f;
    return box.Evaluate(text, Opal::ResolveDisplayObjectVariable, object);
}

void DisplayObject::EvaluateLayout(bool recursive)
{
    // An object without a parent is skipped together with its children, even when the call is
    // recursive.
    if (parent == nullptr)
        return;
    if (!layout.empty()) {
        ScriptBox box;
        SetupLayoutVariables(&box, this);
        Opal::PointF absoluteCentre = GetRotationCenter(false);
        // Starts from the visibility in the tree, as a number that a statement can read or assign.
        float visibleValue = IsVisibleInTree() ? 1.0f : 0.0f;
        // Binding hands the box the address of the field, so statements work on the object itself
        // and see what earlier ones assigned: after "x=10;y=x" both are 10.
        box.BindVariable("x", &x);
        box.BindVariable("y", &y);
        box.BindVariable("width", &width);
        box.BindVariable("height", &height);
        box.BindVariable("rotc_x", &rotation_center.x);
        box.BindVariable("rotc_y", &rotation_center.y);
        // Readable only: assigning them does not move the centre.
        box.BindVariable("abs_rotc_x", &absoluteCentre.x);
        box.BindVariable("abs_rotc_y", &absoluteCentre.y);
        box.BindVariable("rotation", &rotation);
        box.BindVariable("scale_x", &scale_x);
        box.BindVariable("scale_y", &scale_y);
        box.BindVariable("x_rotc_x", &x_rotation_center.x);
        box.BindVariable("x_rotc_y", &x_rotation_center.y);
        box.BindVariable("x_rot", &x_rotation);
        box.BindVariable("y_rotc_x", &y_rotation_center.x);
        box.BindVariable("y_rotc_y", &y_rotation_center.y);
        box.BindVariable("y_rot", &y_rotation);
        box.BindVariable("alpha", &alpha);
        box.BindVariable("visible", &visibleValue);
        // A layout with no assignment could change nothing, so it is logged and not evaluated; the
        // children are still visited.
        if (layout.find('=') == KString::npos) {
            Opal::LogPrintf("OPAL::EvaluateLayout error {%s} at {%s}", layout.c_str(), name.c_str());
        } else {
            std::vector<std::string> statements;
            Opal::SplitString(layout, statements, ",;");
            for (const std::string& s : statements)
                box.Evaluate(s, Opal::ResolveDisplayObjectVariable, this);
            // Written back only if the layout mentions "visible". Otherwise the starting value
            // would be stored, and an object under a hidden parent would become hidden itself. The
            // test uses the magnitude, so -1 shows the object and 0.005 hides it.
            if (layout.find("visible") != KString::npos)
                SetVisible(std::fabs(visibleValue) >= 0.01f);
        }
        SetDirty();
    }
    if (!recursive)
        return;
    {
        // Children come after this object's own statements, so their formulas read the parent's
        // new size. The loop goes by index, rereads the size and skips null slots, so it relies on
        // no iterator if the list changes meanwhile.
        IterationScope walk(*this);
        for (std::size_t i = 0; i < children.size(); ++i)
            if (DisplayObject* c = children[i].child)
                c->EvaluateLayout(true);
    }
    // Runs after the block above has closed the iteration scope, and only for a recursive call.
    FlushPending();
}

}  // namespace OpalAnimation

namespace Opal {

bool ResolveDisplayObjectVariable(void* object, const char* name, float* value)
{
    if (value == nullptr || name == nullptr)
        return false;
    // The random names come before the null test on the object, so they work without one.
    if (OpalAnimation::NameIsAscii(name, "RAND")) {
        *value = OpalRandFloat(1.0f);
        return true;
    }
    // A draw of 0.7 gives 1 and one of 0.5 gives -1; the result is never 0.
    if (OpalAnimation::NameIsAscii(name, "RAND_SIGN")) {
        *value = OpalRandFloat(1.0f) > 0.5f ? 1.0f : -1.0f;
        return true;
    }
    if (object == nullptr)
        return false;
    // The untyped pointer must have been passed in as a DisplayObject pointer, as both callers
    // above do.
    return OpalAnimation::ResolveOnObject(static_cast<OpalAnimation::DisplayObject*>(object), name, value);
}

}  // namespace Opal
