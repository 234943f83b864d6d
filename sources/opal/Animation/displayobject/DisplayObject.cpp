/*
 * Keeps a node of the visual tree running: frame updates, recursive settings, copying and
 * restoring, and access to its properties, mutators and tags. A frame enters through Update, which
 * works down the tree parent first and applies queued child changes once the children are done.
 * Apart from RestoreFrom, the walks over children hold an IterationScope and skip empty slots, and
 * a flush comes after that scope has ended. Properties, the mutator manager and the self-reference
 * are made on first request, so the Has functions can answer without creating them.
 */
#include "sources/opal/Animation/displayobject/DisplayObject.h"

#include <algorithm>
#include <climits>

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/displayobject/DebugCheck.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/AppRandom.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace OpalAnimation {

namespace {

// No-op deleter: the self-reference never owns the object.
void KeepObject(DisplayObject*) {}

}  // namespace

// Draws again on 0, because that stamp value is reserved for switching transform caching off.
int DisplayObject::DrawStamp()
{
    int stamp = 0;
    while (stamp == 0)
        stamp = Opal::OpalRand();
    return stamp;
}

DisplayObject::DisplayObject() : transform_stamp(DrawStamp()) {}

// Properties and mutators are left out here and added by Clone. The self-reference must not be
// copied, since it would point to the source.
DisplayObject::DisplayObject(const DisplayObject& other)
    : DisplayObjectState(other),
      DisplayObjectContainer(other),
      time(other.time),
      paused(other.paused),
      transform_dirty(other.transform_dirty),
      update_flags(other.update_flags),
      transform_stamp(other.transform_stamp),
      parent_stamp(other.parent_stamp),
      layout(other.layout),
      type_names(other.type_names),
      local_transform(other.local_transform),
      world_transform(other.world_transform),
      inverse_world_transform(other.inverse_world_transform),
      inverse_valid(other.inverse_valid),
      tags(other.tags)
{}

DisplayObject::~DisplayObject()
{
    OPAL_DEBUG_CHECK(parent == nullptr || !parent->HasChild(this),
                     "a display object was deleted while still in its parent's list (use RemoveChild or "
                     "RemoveAndDeleteLater)");
    // The parent's queue must not keep an entry for this object once its memory is gone.
    if (parent != nullptr)
        parent->DropPendingFor(this);
    // Children go while this object's own members still exist; by the time the base destructors
    // run, those members are destroyed.
    DestroyChildren();
    parent = nullptr;
    properties.reset();
    mutators.reset();
    self_ref.reset();
}

// ---- update and initialisation

void DisplayObject::OnUpdate(float) {}

void DisplayObject::Update(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(),
                  "display-object trees are touched only by the thread running the frame's update (or between frames)");
    // A paused object stops its time, its whole subtree and the flush of its queue; queued child
    // changes stay until a later flush.
    if (IsPaused()) {
        if (mutators && (update_flags & kUpdateFlagMutatorsWhilePaused) != 0)
            mutators->Update(dt);
        return;
    }
    time += dt;
    OnUpdate(dt);
    UpdateChildren(dt);
    // Flushing waits until UpdateChildren has returned and its walk is over. Mutators run last, so
    // they act after this frame's OnUpdate, child updates and list changes.
    if (!pending.empty())
        FlushPending();
    if (mutators)
        mutators->Update(dt);
}

void DisplayObject::UpdateChildren(float dt)
{
    IterationScope walk(*this);
    // The size and the slot are read again at each step, so a child's Update that alters the list
    // leaves no stale iterator behind.
    for (std::size_t i = 0; i < children.size(); ++i)
        if (DisplayObject* c = children[i].child)
            c->Update(dt);
}

void DisplayObject::Init() {}

void DisplayObject::InitAll()
{
    Init();
    // The recursive pass lays out the children before their own Init; each child's InitAll then
    // evaluates its layout again after that Init.
    EvaluateLayout(true);
    {
        IterationScope walk(*this);
        for (std::size_t i = 0; i < children.size(); ++i)
            if (DisplayObject* c = children[i].child)
                c->InitAll();
    }
    // The block above ends the walk first, so queued additions and removals are applied to a list
    // nobody is iterating.
    FlushPending();
}

void DisplayObject::SetFont(const Opal::SharedItem<Opal::Font>&) {}

void DisplayObject::SetFontRecursive(const Opal::SharedItem<Opal::Font>& font)
{
    SetFont(font);
    {
        IterationScope walk(*this);
        for (std::size_t i = 0; i < children.size(); ++i)
            if (DisplayObject* c = children[i].child)
                c->SetFontRecursive(font);
    }
    FlushPending();
}

void DisplayObject::SetVisibleRecursive(bool flag)
{
    SetVisible(flag);
    IterationScope walk(*this);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (DisplayObject* c = children[i].child)
            c->SetVisibleRecursive(flag);
}

// Bits are only ever added, here and in all current children; children added later do not receive
// them.
void DisplayObject::AddUpdateFlags(int bits)
{
    update_flags |= bits;
    IterationScope walk(*this);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (DisplayObject* c = children[i].child)
            c->AddUpdateFlags(bits);
}

// ---- type and copies

KString DisplayObject::GetTypeName() const
{
    return "DisplayObject";
}

bool DisplayObject::IsA(const KString& type) const
{
    const KString own = GetTypeName();
    return KString::compareNoCaseAscii(own.c_str(), type.c_str()) == 0 || type_names.count(type) != 0;
}

bool DisplayObject::IsOfType(const DisplayObject* object, const KString& type)
{
    return object != nullptr && object->IsA(type);
}

void DisplayObject::OnCloned(const DisplayObject*) {}

std::unique_ptr<DisplayObject> DisplayObject::Clone(bool deep)
{
    std::unique_ptr<DisplayObject> copy = CloneDisplayObject(this);
    if (!copy)
        return nullptr;
    if (properties)
        copy->properties = std::make_unique<Opal::Properties>(*properties);
    if (mutators)
        mutators->CopyTo(copy.get());
    // This runs before the children are copied, so an override sees a copy without the source's
    // children.
    copy->OnCloned(this);
    if (deep)
        CloneChildren(copy.get());
    return copy;
}

bool DisplayObject::RestoreFrom(const DisplayObject& source)
{
    // A derived class that does not override RestorableType reports its base's type, fails the
    // second test and is refused.
    if (typeid(*this) != typeid(source) || RestorableType() != typeid(*this))
        return false;
    // These tests come before the first write, so a refusal here leaves this object unchanged. A
    // refusal by a child further down comes after this level has been overwritten.
    if (properties || source.properties || source.HasMutators() || !pending.empty() ||
        children.size() != source.children.size())
        return false;
    static_cast<DisplayObjectState&>(*this) = source;
    time = source.time;
    paused = source.paused;
    transform_dirty = source.transform_dirty;
    update_flags = source.update_flags;
    // The stamps travel with the cached transforms, because they decide whether those caches still
    // count as current.
    transform_stamp = source.transform_stamp;
    parent_stamp = source.parent_stamp;
    layout = source.layout;
    type_names = source.type_names;
    local_transform = source.local_transform;
    world_transform = source.world_transform;
    inverse_world_transform = source.inverse_world_transform;
    inverse_valid = source.inverse_valid;
    tags = source.tags;
    // The manager itself is kept for reuse. The source was checked to have no mutators, so an
    // emptied manager matches it.
    if (mutators) {
        mutators->Clear();
        mutators->ResetTime();
    }
    // Weak references from the object's previous use expire here; the next GetWeakRef starts a new
    // self-reference.
    self_ref.reset();
    RestoreOwnState(source);
    for (std::size_t i = 0; i < children.size(); ++i) {
        DisplayObject* child = children[i].child;
        const DisplayObject* from = source.children[i].child;
        if (child == nullptr || from == nullptr || !child->RestoreFrom(*from))
            return false;
    }
    return true;
}

void DisplayObject::RestoreOwnState(const DisplayObject&) {}

const std::type_info& DisplayObject::RestorableType() const
{
    return typeid(DisplayObject);
}

void DisplayObject::CloneChildren(DisplayObject* target)
{
    if (target == nullptr)
        return;
    // A child whose class has no creator yields no copy and is skipped, so the target can end up
    // with fewer children than this object.
    IterationScope walk(*this);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (DisplayObject* c = children[i].child)
            if (std::unique_ptr<DisplayObject> copy = c->Clone(true))
                target->AddChild(std::move(copy));
}

DisplayObject::WeakRef DisplayObject::GetWeakRef()
{
    // The deleter does nothing, so the reference only signals whether the object still exists.
    // Locking a WeakRef does not extend the object's life, and the result must not be kept past
    // its deletion.
    if (!self_ref)
        self_ref = std::shared_ptr<DisplayObject>(this, KeepObject);
    return self_ref;
}

// ---- properties and mutators

Opal::Properties* DisplayObject::GetProperties()
{
    if (!properties)
        properties = std::make_unique<Opal::Properties>();
    return properties.get();
}

bool DisplayObject::HasValue(const KString& valueName)
{
    return properties && properties->Floats().count(valueName) != 0;
}

float DisplayObject::GetValue(const KString& valueName)
{
    return properties ? properties->GetFloat(valueName) : 0.0f;
}

MutatorManager* DisplayObject::GetMutatorManager()
{
    if (!mutators)
        mutators = CreateMutatorManager();
    return mutators.get();
}

bool DisplayObject::HasMutators() const
{
    return mutators && mutators->GetCount() > 0;
}

void DisplayObject::AddMutator(std::unique_ptr<Mutator> mutator, bool front)
{
    // Without a manager the mutator is destroyed when this function returns, as the parameter owns
    // it.
    if (MutatorManager* m = GetMutatorManager())
        m->Add(this, std::move(mutator), front ? MutatorManager::kFront : MutatorManager::kAppend);
}

bool DisplayObject::AddMutatorList(std::unique_ptr<MutatorList> list, bool front)
{
    MutatorManager* m = GetMutatorManager();
    if (m == nullptr)
        return false;
    return m->AddList(this, std::move(list), front ? MutatorManager::kFront : MutatorManager::kAppend);
}

bool DisplayObject::AddMutatorListByName(const KString& listName, Opal::ObjectLibrary* library, bool front)
{
    if (library == nullptr)
        return false;
    std::unique_ptr<Opal::LibraryObject> copy = library->CloneLibObject(listName, true);
    // The static_cast below has no check of its own, so the type name must match first. On a
    // mismatch the copy is still owned here and is deleted on return.
    if (!copy || copy->GetTypeName() != "MutatorList")
        return false;
    std::unique_ptr<MutatorList> list(static_cast<MutatorList*>(copy.release()));
    return AddMutatorList(std::move(list), front);
}

void DisplayObject::ClearMutators(bool recursive)
{
    if (mutators)
        mutators->Clear();
    if (!recursive)
        return;
    IterationScope walk(*this);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (DisplayObject* c = children[i].child)
            c->ClearMutators(true);
}

// ---- plain accessors

float DisplayObject::GetAnimationValue(unsigned index) const
{
    // The index is unsigned, so a negative int passed by a caller becomes a huge value and falls
    // out of range.
    return index < static_cast<unsigned>(kAnimationValues) ? animation_value[index] : 0.0f;
}

bool DisplayObject::SetAnimationValue(unsigned index, float value)
{
    if (index >= static_cast<unsigned>(kAnimationValues))
        return false;
    // Only the lower side is limited: -3 is stored as -1, while 7 stays 7.
    animation_value[index] = std::max(value, -1.0f);
    return true;
}

void DisplayObject::SetAlpha(float value)
{
    alpha = std::clamp(value, 0.0f, 1.0f);
}

void DisplayObject::SetHighlight(float value)
{
    highlight = std::clamp(value, 0.0f, 1.0f);
}

bool DisplayObject::IsVisibleInTree() const
{
    return visible && (parent == nullptr || parent->IsVisibleInTree());
}

void DisplayObject::SetZOrder(int value)
{
    // The new value must be stored before the parent sorts, or the sort would use the old order.
    z_order = value;
    if (parent != nullptr)
        parent->SortByZOrder();
}

KString DisplayObject::GetTagsString() const
{
    KString out;
    for (const KString& t : tags) {
        if (!out.empty())
            out += ";";
        out += t;
    }
    return out;
}

std::string RemoveLayoutStatements(const std::string& layout, const std::string& variable)
{
    if (layout.empty())
        return std::string();
    std::vector<std::string> statements;
    Opal::SplitString(layout, statements, ",;");
    std::string out;
    for (const std::string& s : statements) {
        const std::size_t start = s.find_first_not_of(' ');
        bool drop = false;
        // The character after the name decides, so a longer name with the same start survives: for
        // variable "x", "x=1" and " x =3" are dropped, while "xy=2" and a bare "x" are kept.
        if (start != std::string::npos && s.compare(start, variable.size(), variable) == 0) {
            const std::size_t next = start + variable.size();
            drop = next < s.size() && (s[next] == ' ' || s[next] == '=');
        }
        if (!drop) {
            // Kept statements retain their leading spaces, and whichever separator they had is
            // written back as ";".
            out += s;
            out += ';';
        }
    }
    return out;
}

}  // namespace OpalAnimation
