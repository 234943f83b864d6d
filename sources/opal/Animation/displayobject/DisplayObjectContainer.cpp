/*
 * Keeps a display object's children as a list sorted by ascending z-order, each entry flagged as
 * owned or not, and tells the child, this container and the ancestors when the list changes. A
 * change asked for while the list is being walked is not made at once: it waits in `pending`, and
 * FlushPending later replays it through ApplyOp, oldest first. Removing a child only detaches it;
 * deletion is a separate step that first drops queued operations naming the object. The searches
 * walk the same list, by name, path, type or tag from front to back, and by screen point from back
 * to front.
 */
#include "sources/opal/Animation/displayobject/DisplayObjectContainer.h"

#include <algorithm>
#include <string_view>

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace OpalAnimation {

namespace {

// Ignores ASCII letter case, so "Panel" and "panel" are the same name here.
bool SameName(const KString& a, const KString& b)
{
    return KString::compareNoCaseAscii(a.c_str(), b.c_str()) == 0;
}

// An entry's child can be null while RemoveAllChildren is emptying the list; such an entry counts
// as z-order 0.
int ZOf(const ChildEntry& e)
{
    return e.child != nullptr ? e.child->z_order : 0;
}

bool Holds(const DisplayObjectContainer::ObjectList& out, const DisplayObject* object)
{
    return std::find(out.begin(), out.end(), object) != out.end();
}

}  // namespace

// The cast is unchecked: it relies on every container being the base part of a DisplayObject, so a
// container must not be created on its own.
DisplayObject* DisplayObjectContainer::Owner()
{
    return static_cast<DisplayObject*>(this);
}

const DisplayObject* DisplayObjectContainer::Owner() const
{
    return static_cast<const DisplayObject*>(this);
}

// The meaning of `flag` depends on the kind: ownership for add and insert, deleteOwned for
// remove-all. ApplyOp reads `index` for kOpInsert alone, and `other` for moves beside a sibling
// and for replacements.
void DisplayObjectContainer::Queue(int kind, DisplayObject* child, DisplayObject* other, bool flag, int index)
{
    pending.push_back(ContainerOp{kind, child, other, flag, index});
}

// Compares pointers among the direct children and does not look deeper; -1 means not found.
int DisplayObjectContainer::IndexOf(const DisplayObject* child) const
{
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i].child == child)
            return static_cast<int>(i);
    return -1;
}

bool DisplayObjectContainer::HasChild(const DisplayObject* object) const
{
    return object != nullptr && IndexOf(object) >= 0;
}

void DisplayObjectContainer::AddChild(DisplayObject* child, bool owned)
{
    if (child == nullptr)
        return;
    VELTRA_ASSERT(Opal::MayTouchTrees(),
                  "display-object trees are touched only by the thread running the frame's update (or between frames)");
    // Set before the iteration check, so that an object whose addition is still queued already
    // answers with its future parent, for instance in FindParentOf.
    child->parent = Owner();
    if (IsIterating()) {
        Queue(kOpAdd, child, nullptr, owned, 0);
        return;
    }
    InsertInZOrder(ChildEntry{child, owned});
    child->parent = Owner();
    // The child is in the list and has its parent by now, so its callback can use both. This
    // container hears next, then its ancestors.
    child->OnAddedToParent();
    OnChildrenChanged();
    NotifyAncestors();
}

// The list takes over deletion, since the entry is marked owned. An empty pointer releases null,
// which the other overload ignores.
void DisplayObjectContainer::AddChild(std::unique_ptr<DisplayObject> child)
{
    AddChild(child.release(), true);
}

// Every operation leaves the list sorted, so the new entry goes after the
// last one whose z-order is not larger: the order the stable sort of the
// whole list gave, found by a binary search instead of a pass over every
// child on every add (reading a layout of many siblings stays linear).
void DisplayObjectContainer::InsertInZOrder(const ChildEntry& entry)
{
    const int z = ZOf(entry);
    // upper_bound finds the first entry with a larger z-order. With z-orders 0, 1, 1, 4 and a new
    // child of 1, that is position 3, behind the two equal ones.
    const auto at = std::upper_bound(children.begin(), children.end(), z,
                                     [](int value, const ChildEntry& e) { return value < ZOf(e); });
    children.insert(at, entry);
}

void DisplayObjectContainer::SortByZOrder()
{
    // Marks the list as being walked, so a change requested during the sort is queued instead of
    // shifting entries under the loop.
    IterationScope walk(*this);
    // Bubble sort that swaps only strictly smaller later entries, so equal
    // z-orders keep the order in which they were added; linear on a sorted
    // list. Each pass stops at the previous pass's last swap.
    std::size_t end = children.size();
    // For z-orders 3, 1, 2 the first pass swaps at 1 and 2 and gives 1, 2, 3 with lastSwap 2. The
    // second pass compares one pair, swaps nothing and sets end to 0, which stops the loop.
    while (end >= 2) {
        std::size_t lastSwap = 0;
        for (std::size_t i = 1; i < end; ++i) {
            if (ZOf(children[i]) < ZOf(children[i - 1])) {
                std::swap(children[i], children[i - 1]);
                lastSwap = i;
            }
        }
        end = lastSwap;
    }
}

// Places the child before the entry now at `index`. A negative index counts from the end: with
// three children, -1 becomes 2, which is just before the last one.
void DisplayObjectContainer::InsertChildAt(DisplayObject* child, int index, bool owned)
{
    if (child == nullptr)
        return;
    if (index < 0)
        index += static_cast<int>(children.size());
    if (IsIterating()) {
        Queue(kOpInsert, child, nullptr, owned, index);
        return;
    }
    // An index still below 0 (far beyond the front) means the front.
    index = std::max(index, 0);
    // At or past the end there is no entry to go in front of, so the child's own z-order decides
    // its place, as in a plain add.
    if (static_cast<std::size_t>(index) >= children.size()) {
        AddChild(child, owned);
        return;
    }
    // The entries from `index` on are set aside. The child then takes the z-order of the last
    // entry left, so the add puts it right at the end, and the tail follows it. With z-orders 0,
    // 0, 5 and index 1, the child gets 0 and the result is 0, 0, 0, 5.
    std::vector<ChildEntry> tail(children.begin() + index, children.end());
    children.erase(children.begin() + index, children.end());
    if (!children.empty() && children.back().child != nullptr)
        child->z_order = children.back().child->z_order;
    AddChild(child, owned);
    children.insert(children.end(), tail.begin(), tail.end());
    // The notifications inside AddChild went out while the tail was still missing, so they are
    // sent again for the complete list.
    OnChildrenChanged();
    NotifyAncestors();
}

// The caller must already have erased the entry, because the callbacks here may look at the list.
// The parent is cleared last, so the child and its subtree can still reach the old parent while
// they are being told.
void DisplayObjectContainer::DetachRemoved(DisplayObject* child)
{
    OnChildrenChanged();
    NotifyAncestors();
    child->OnRemovedFromParent();
    child->NotifyRemovedSubtree();
    child->parent = nullptr;
}

// Detaches the child wherever it sits in this subtree, not just among the direct children, and
// deletes nothing. The owned flag goes away with the entry, so from here on the caller must see to
// the object's lifetime. The argument is returned whether or not it was found.
DisplayObject* DisplayObjectContainer::RemoveChild(DisplayObject* child)
{
    if (child == nullptr)
        return nullptr;
    VELTRA_ASSERT(Opal::MayTouchTrees(),
                  "display-object trees are touched only by the thread running the frame's update (or between frames)");
    if (IsIterating()) {
        Queue(kOpRemove, child, nullptr, true, 0);
        return child;
    }
    for (std::size_t i = 0; i < children.size();) {
        DisplayObject* c = children[i].child;
        if (c == child) {
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
            DetachRemoved(child);
            // The callbacks in DetachRemoved may have changed the list, so the old index means
            // nothing any more and the scan starts again.
            i = 0;
            continue;
        }
        if (c != nullptr)
            c->RemoveChild(child);
        ++i;
    }
    return child;
}

// Unlike RemoveChild, looks at direct children only and hands ownership back. Null can mean that
// the child is not here, that it was not owned, or that the list is being walked; in the last case
// an owned child is queued for removal and then deletion, so the caller must not keep using it.
std::unique_ptr<DisplayObject> DisplayObjectContainer::TakeChild(DisplayObject* child)
{
    const int at = child != nullptr ? IndexOf(child) : -1;
    if (at < 0)
        return nullptr;
    VELTRA_ASSERT(Opal::MayTouchTrees(),
                  "display-object trees are touched only by the thread running the frame's update (or between frames)");
    const bool owned = children[static_cast<std::size_t>(at)].owned;
    if (IsIterating()) {
        Queue(kOpRemove, child, nullptr, true, 0);
        if (owned)
            Queue(kOpDelete, child, nullptr, true, 0);
        return nullptr;
    }
    children.erase(children.begin() + at);
    DetachRemoved(child);
    // The caller now decides how long the object lives, so no queued operation here may still
    // refer to it.
    DropPendingFor(child);
    return owned ? std::unique_ptr<DisplayObject>(child) : nullptr;
}

// Removes the first match in depth-first order: a child, then everything below it, then the next
// sibling. The name is compared with KString's ==, not with SameName.
DisplayObject* DisplayObjectContainer::RemoveChildByName(const KString& name)
{
    for (std::size_t i = 0; i < children.size(); ++i) {
        DisplayObject* c = children[i].child;
        if (c == nullptr)
            continue;
        if (c->name == name) {
            // The returned object is still in the list in this case, and leaves it when the queue
            // is flushed.
            if (IsIterating()) {
                Queue(kOpRemove, c, nullptr, true, 0);
                return c;
            }
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
            DetachRemoved(c);
            return c;
        }
        if (DisplayObject* found = c->RemoveChildByName(name))
            return found;
    }
    return nullptr;
}

// With deleteOwned false, owned children are detached as well but stay alive, and the list no
// longer keeps track of them.
void DisplayObjectContainer::RemoveAllChildren(bool deleteOwned)
{
    if (IsIterating()) {
        Queue(kOpRemoveAll, nullptr, nullptr, deleteOwned, 0);
        return;
    }
    {
        IterationScope walk(*this);
        // Every child leaves first, then the owned ones are deleted: deleting
        // one may delete another child it owns elsewhere (a screen's library
        // deletes its dialog shown here unowned), which must have left the
        // list by then.
        std::vector<DisplayObject*> doomed;
        for (std::size_t i = 0; i < children.size(); ++i) {
            DisplayObject* c = children[i].child;
            if (c == nullptr)
                continue;
            const bool owned = children[i].owned;
            // The slot is emptied rather than erased, so indexes and size stay steady during the
            // loop. Searches started from a callback skip the null entry and no longer find the
            // child.
            children[i].child = nullptr;
            OnChildrenChanged();
            c->OnRemovedFromParent();
            c->NotifyRemovedSubtree();
            c->parent = nullptr;
            if (owned && deleteOwned)
                doomed.push_back(c);
        }
        children.clear();
        for (DisplayObject* c : doomed) {
            // FlushPending runs below and would otherwise replay operations that hold a pointer to
            // the deleted child.
            DropPendingFor(c);
            delete c;
        }
    }
    NotifyAncestors();
    // Comes after the scope has closed, because FlushPending does nothing while the list counts as
    // being walked.
    FlushPending();
}

// Always queues, even when nothing is walking the list, so a caller may still be running code of
// the child itself. Removal must come before deletion: kOpDelete does not take the object out of
// the list.
void DisplayObjectContainer::RemoveAndDeleteLater(DisplayObject* child)
{
    if (child == nullptr)
        return;
    Queue(kOpRemove, child, nullptr, true, 0);
    Queue(kOpDelete, child, nullptr, true, 0);
}

// Searches this list and, child by child, the subtrees below, and stops at the first place holding
// oldChild.
bool DisplayObjectContainer::ReplaceChild(DisplayObject* oldChild, DisplayObject* newChild)
{
    if (oldChild == nullptr || newChild == nullptr)
        return false;
    for (std::size_t i = 0; i < children.size(); ++i) {
        DisplayObject* c = children[i].child;
        if (c == oldChild) {
            if (IsIterating()) {
                // The new child travels as `child` and the old one as `other`; ApplyOp turns them
                // round again for the call.
                Queue(kOpReplace, newChild, oldChild, true, 0);
            } else {
                // Only the pointer changes: the entry keeps its owned flag, which now applies to
                // the new child. Its z-order may differ from the old child's, hence the sort.
                children[i].child = newChild;
                SortByZOrder();
                OnChildrenChanged();
                NotifyAncestors();
            }
            return true;
        }
        if (c != nullptr && c->ReplaceChild(oldChild, newChild))
            return true;
    }
    return false;
}

void DisplayObjectContainer::MoveChildToTop(DisplayObject* child)
{
    if (child == nullptr)
        return;
    if (IsIterating()) {
        Queue(kOpMoveUp, child, nullptr, true, 0);
        return;
    }
    const int at = IndexOf(child);
    if (at < 0)
        return;
    // Starting at 0 means that children with z-orders -5 and -3 give a top of 0, not -3.
    int top = 0;
    for (const ChildEntry& e : children)
        top = std::max(top, ZOf(e));
    // The child goes last with the largest z-order (0 at least); moving the
    // entry directly gives the order a sort with top + 1 would, without
    // overflowing at the int limit.
    const ChildEntry entry = children[static_cast<std::size_t>(at)];
    children.erase(children.begin() + at);
    children.push_back(entry);
    child->z_order = top;
    SortByZOrder();
    OnChildrenChanged();
}

// Mirror of MoveChildToTop: the child goes first with the smallest z-order, 0 at most. Among
// z-orders 2 and 5 it gets 0. The stable sort keeps it ahead of others with the same value.
void DisplayObjectContainer::MoveChildToBottom(DisplayObject* child)
{
    if (child == nullptr)
        return;
    if (IsIterating()) {
        Queue(kOpMoveDown, child, nullptr, true, 0);
        return;
    }
    const int at = IndexOf(child);
    if (at < 0)
        return;
    int bottom = 0;
    for (const ChildEntry& e : children)
        bottom = std::min(bottom, ZOf(e));
    const ChildEntry entry = children[static_cast<std::size_t>(at)];
    children.erase(children.begin() + at);
    children.insert(children.begin(), entry);
    child->z_order = bottom;
    SortByZOrder();
    OnChildrenChanged();
}

// Both objects must be direct children of this container, otherwise nothing happens. They must
// also differ: once the child's entry is erased, a search for the same object would give -1.
void DisplayObjectContainer::MoveChildBeside(DisplayObject* child, DisplayObject* other, bool above)
{
    if (child == nullptr || other == nullptr)
        return;
    if (IsIterating()) {
        Queue(above ? kOpMoveUp : kOpMoveDown, child, other, true, 0);
        return;
    }
    if (child == other || IndexOf(child) < 0 || IndexOf(other) < 0)
        return;
    {
        IterationScope walk(*this);
        // Sharing the sibling's z-order lets the two stand side by side without breaking the
        // sorted order, so no sort is needed afterwards.
        child->z_order = other->z_order;
        const int at = IndexOf(child);
        const ChildEntry entry = children[static_cast<std::size_t>(at)];
        children.erase(children.begin() + at);
        // Looked up after the erase, which may have shifted the sibling. Moving A above C in A, B,
        // C leaves B, C; C is at 1, so A goes in at 2 and the list is B, C, A.
        const int target = IndexOf(other) + (above ? 1 : 0);
        children.insert(children.begin() + target, entry);
    }
    FlushPending();
    OnChildrenChanged();
}

void DisplayObjectContainer::MoveChildAbove(DisplayObject* child, DisplayObject* other)
{
    MoveChildBeside(child, other, true);
}

void DisplayObjectContainer::MoveChildBelow(DisplayObject* child, DisplayObject* other)
{
    MoveChildBeside(child, other, false);
}

// Matches both roles, since an object can also be the sibling in a move or the old child in a
// replacement.
void DisplayObjectContainer::DropPendingFor(const DisplayObject* object)
{
    pending.erase_if([object](const ContainerOp& op) { return op.child == object || op.other == object; });
}

// Goes through the ordinary methods, so a replayed change makes the same checks and sends the same
// notifications as a direct one. If the list is being walked again by then, those methods put the
// change back in the queue.
void DisplayObjectContainer::ApplyOp(const ContainerOp& op)
{
    switch (op.kind) {
    case kOpAdd: AddChild(op.child, op.flag); break;
    case kOpInsert: InsertChildAt(op.child, op.index, op.flag); break;
    case kOpRemove: RemoveChild(op.child); break;
    case kOpRemoveAll: RemoveAllChildren(op.flag); break;
    case kOpMoveUp:
        if (op.other != nullptr)
            MoveChildAbove(op.child, op.other);
        else
            MoveChildToTop(op.child);
        break;
    case kOpMoveDown:
        if (op.other != nullptr)
            MoveChildBelow(op.child, op.other);
        else
            MoveChildToBottom(op.child);
        break;
    case kOpReplace: ReplaceChild(op.other, op.child); break;
    case kOpDelete:
        if (op.child != nullptr) {
            // Later changes naming the object would meet a deleted object.
            DropPendingFor(op.child);
            delete op.child;
        }
        break;
    default: break;
    }
}

// The `flushing` flag stops nested runs: RemoveAllChildren calls this itself, and when it is being
// replayed, the outer loop carries on with the remaining operations in order.
void DisplayObjectContainer::FlushPending()
{
    if (IsIterating() || flushing)
        return;
    flushing = true;
    while (!pending.empty()) {
        // Copied and taken off the queue before it runs, because applying it can add operations or
        // drop some.
        const ContainerOp op = pending.front();
        pending.pop_front();
        ApplyOp(op);
        // While the list is being walked, an applied change would only be queued again at the
        // back, and the loop would not end.
        if (IsIterating())
            break;
    }
    flushing = false;
}

// Detaches all children and deletes those that are owned or were queued for deletion. Other queued
// operations are discarded. The `doomed` list holds each object once, so one that is both owned
// and queued is not deleted twice.
void DisplayObjectContainer::DestroyChildren()
{
    // Objects queued for deletion are deleted as the flush would have.
    std::vector<DisplayObject*> doomed;
    for (const ContainerOp& op : pending)
        if (op.kind == kOpDelete && op.child != nullptr &&
            std::find(doomed.begin(), doomed.end(), op.child) == doomed.end())
            doomed.push_back(op.child);
    pending.clear();
    // From here changes requested by callbacks are queued and do not touch the list.
    ++iterating;
    std::vector<ChildEntry> list;
    // The children are moved to a local list first, so callbacks and destructors that look at this
    // container find it empty.
    list.swap(children);
    for (const ChildEntry& e : list) {
        DisplayObject* c = e.child;
        if (c == nullptr)
            continue;
        c->OnRemovedFromParent();
        c->NotifyRemovedSubtree();
        c->parent = nullptr;
        if (e.owned && std::find(doomed.begin(), doomed.end(), c) == doomed.end())
            doomed.push_back(c);
    }
    for (DisplayObject* c : doomed) {
        // An object queued for deletion may have left the list for another
        // one meanwhile; it is taken out of that list first.
        if (c->parent != nullptr && c->parent != Owner())
            c->parent->RemoveChild(c);
        c->parent = nullptr;
        delete c;
    }
    --iterating;
}

// Starts above the owner, which learns of its own changes through OnChildrenChanged.
void DisplayObjectContainer::NotifyAncestors()
{
    for (DisplayObject* p = Owner()->parent; p != nullptr; p = p->parent)
        p->OnDescendantsChanged();
}

// Tells everything below a removed object, parents before their children. The removed object
// itself is not included; callers give it OnRemovedFromParent just before.
void DisplayObjectContainer::NotifyRemovedSubtree()
{
    IterationScope walk(*this);
    for (std::size_t i = 0; i < children.size(); ++i) {
        DisplayObject* c = children[i].child;
        if (c == nullptr)
            continue;
        c->OnAncestorRemoved();
        c->NotifyRemovedSubtree();
    }
}

// ---- searches

namespace {

// The three delimiters are interchangeable, so a path may mix them.
constexpr std::string_view kPathDelimiters = ":/\\";

// The name compared as SameName does (ASCII letters folded), without making a
// string of the piece.
bool NameIs(const KString& name, std::string_view piece)
{
    if (name.size() != piece.size())
        return false;
    // The casts to unsigned char keep bytes above 127 from turning negative before they are
    // folded.
    for (std::size_t i = 0; i < piece.size(); ++i)
        if (KString::foldAscii(static_cast<unsigned char>(name[i])) !=
            KString::foldAscii(static_cast<unsigned char>(piece[i])))
            return false;
    return true;
}

// The first piece of a path (runs of delimiters give no empty pieces); `rest`
// is what follows it.
std::string_view FirstPiece(std::string_view path, std::string_view& rest)
{
    const std::size_t begin = path.find_first_not_of(kPathDelimiters);
    if (begin == std::string_view::npos) {
        rest = {};
        return {};
    }
    const std::size_t end = path.find_first_of(kPathDelimiters, begin);
    rest = end == std::string_view::npos ? std::string_view() : path.substr(end);
    return path.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

// FindNamed and FindPath on pieces of the path string itself: a search makes
// no strings (the game's panels search every frame).
DisplayObject* NamedBelow(const DisplayObjectContainer& container, std::string_view name)
{
    for (const ChildEntry& entry : container.GetChildren()) {
        DisplayObject* c = entry.child;
        if (c == nullptr)
            continue;
        if (NameIs(c->name, name))
            return c;
        if (DisplayObject* found = NamedBelow(*c, name))
            return found;
    }
    return nullptr;
}

// Each piece may lie at any depth below the one before: "menu/play" also finds a play inside a box
// inside menu. For each child only the first match in its branch is tried; if the remaining pieces
// are not found below it, the search goes on with the next sibling.
DisplayObject* PathBelow(const DisplayObjectContainer& container, std::string_view piece, std::string_view rest)
{
    std::string_view after;
    const std::string_view next = FirstPiece(rest, after);
    for (const ChildEntry& entry : container.GetChildren()) {
        DisplayObject* c = entry.child;
        if (c == nullptr)
            continue;
        DisplayObject* candidate = NameIs(c->name, piece) ? c : NamedBelow(*c, piece);
        if (candidate == nullptr)
            continue;
        // Nothing but delimiters may be left here, so "menu/" finds the same object as "menu".
        if (next.empty())
            return candidate;
        if (DisplayObject* found = PathBelow(*candidate, next, after))
            return found;
    }
    return nullptr;
}

}  // namespace

// The whole string is one name: delimiters in it are compared like other characters.
DisplayObject* DisplayObjectContainer::FindNamed(const KString& name)
{
    return NamedBelow(*this, name);
}

// Ignores the pieces before `first`. With a, b, c and first = 1, it looks for b and then for "/c"
// below it.
DisplayObject* DisplayObjectContainer::FindPath(const std::vector<std::string>& pieces, std::size_t first)
{
    if (first >= pieces.size())
        return nullptr;
    std::string rest;
    for (std::size_t i = first + 1; i < pieces.size(); ++i)
        rest += "/" + pieces[i];
    return PathBelow(*this, pieces[first], rest);
}

DisplayObject* DisplayObjectContainer::FindChild(const std::string& path)
{
    std::string_view rest;
    const std::string_view first = FirstPiece(path, rest);
    if (first.empty() || children.empty())
        return nullptr;
    return PathBelow(*this, first, rest);
}

// An object's own parent pointer is used first, so the answer can lie outside this subtree. The
// lists are searched only when that pointer is null.
DisplayObject* DisplayObjectContainer::FindParentOf(DisplayObject* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->parent != nullptr)
        return object->parent;
    if (HasChild(object))
        return Owner();
    for (std::size_t i = 0; i < children.size(); ++i) {
        DisplayObject* c = children[i].child;
        if (c == nullptr)
            continue;
        if (DisplayObject* found = c->FindParentOf(object))
            return found;
    }
    return nullptr;
}

// Tests descendants only, not the owner, and returns the first match in depth-first order.
DisplayObject* DisplayObjectContainer::FindChildOfType(const KString& type)
{
    for (std::size_t i = 0; i < children.size(); ++i) {
        DisplayObject* c = children[i].child;
        if (c == nullptr)
            continue;
        if (c->IsA(type))
            return c;
        if (DisplayObject* found = c->FindChildOfType(type))
            return found;
    }
    return nullptr;
}

DisplayObject* DisplayObjectContainer::FindChildByTag(const KString& tag)
{
    for (std::size_t i = 0; i < children.size(); ++i) {
        DisplayObject* c = children[i].child;
        if (c == nullptr)
            continue;
        if (c->HasTag(tag))
            return c;
        if (DisplayObject* found = c->FindChildByTag(tag))
            return found;
    }
    return nullptr;
}

// Climbs from the owner's parent and returns the nearest match; the owner itself is not tested.
DisplayObject* DisplayObjectContainer::FindParentOfType(const KString& type)
{
    for (DisplayObject* p = Owner()->parent; p != nullptr; p = p->parent)
        if (p->IsA(type))
            return p;
    return nullptr;
}

DisplayObject* DisplayObjectContainer::FindParentByName(const KString& name)
{
    for (DisplayObject* p = Owner()->parent; p != nullptr; p = p->parent)
        if (SameName(p->name, name))
            return p;
    return nullptr;
}

// Adds to `out` without clearing it, and also searches below children that match.
void DisplayObjectContainer::GetChildrenByName(const KString& name, ObjectList& out)
{
    for (std::size_t i = 0; i < children.size(); ++i) {
        DisplayObject* c = children[i].child;
        if (c == nullptr)
            continue;
        if (SameName(c->name, name))
            out.push_back(c);
        c->GetChildrenByName(name, out);
    }
}

void DisplayObjectContainer::GetChildrenByTag(const KString& tag, ObjectList& out, bool)
{
    CollectChildrenByTag(tag, out, true);
}

void DisplayObjectContainer::CollectChildrenByTag(const KString& tag, ObjectList& out, bool recursive)
{
    for (std::size_t i = 0; i < children.size(); ++i) {
        DisplayObject* c = children[i].child;
        if (c == nullptr)
            continue;
        // Checking `out` first lets a caller gather several tags into one list without an object
        // appearing twice.
        if (c->HasTag(tag) && !Holds(out, c))
            out.push_back(c);
        if (recursive)
            c->CollectChildrenByTag(tag, out, true);
    }
}

void DisplayObjectContainer::GetChildrenByTags(const TagSet& tags, ObjectList& out, int mode, bool recursive)
{
    // Without this, an empty set would match every child under kTagsAll and kTagsNone, as 0 of 0
    // tags are carried.
    if (tags.empty())
        return;
    const std::size_t all = tags.size();
    for (std::size_t i = 0; i < children.size(); ++i) {
        DisplayObject* c = children[i].child;
        if (c == nullptr)
            continue;
        std::size_t carried = 0;
        for (const KString& t : tags)
            carried += c->HasTag(t) ? 1 : 0;
        bool match = false;
        // With three tags of which the child carries two, kTagsAny and kTagsNotAll match and the
        // other modes do not. An unknown mode matches nothing.
        switch (mode) {
        case kTagsAny: match = carried >= 1; break;
        case kTagsAll: match = carried == all; break;
        case kTagsExactlyOne: match = carried == 1; break;
        case kTagsNone: match = carried == 0; break;
        case kTagsNotAll: match = carried < all; break;
        default: break;
        }
        if (match && !Holds(out, c))
            out.push_back(c);
        if (recursive)
            c->GetChildrenByTags(tags, out, mode, true);
    }
}

// Does not check for objects already in `out`, so repeated calls with the same list add them
// again.
void DisplayObjectContainer::GetChildrenOfType(const KString& type, ObjectList& out, bool recursive)
{
    for (std::size_t i = 0; i < children.size(); ++i) {
        DisplayObject* c = children[i].child;
        if (c == nullptr)
            continue;
        if (c->IsA(type))
            out.push_back(c);
        if (recursive)
            c->GetChildrenOfType(type, out, true);
    }
}

// Goes from the last entry to the first, because the largest z-order is at the end and counts as
// topmost. A child that is hit is returned without looking inside it; FindDeepestChildAt does
// that.
DisplayObject* DisplayObjectContainer::FindChildAt(int x, int y, bool mouseOnly, bool visibleOnly)
{
    for (std::size_t i = children.size(); i-- > 0;) {
        // The list may have become shorter during the calls made on a child, so the index is
        // checked again before use.
        if (i >= children.size())
            continue;
        DisplayObject* c = children[i].child;
        if (c == nullptr)
            continue;
        if (visibleOnly && !c->IsVisibleInTree())
            continue;
        if (mouseOnly && !c->GetMouseVisible()) {
            // Not a target itself, but its children may be, unless it clips them.
            if (c->clip_children)
                continue;
            // The children are tried only if the point hits this object too. If none of them
            // matches, the siblings beneath still get their turn.
            if (c->HitTest(x, y))
                if (DisplayObject* found = c->FindChildAt(x, y, mouseOnly, visibleOnly))
                    return found;
            continue;
        }
        if (c->HitTest(x, y))
            return c;
    }
    return nullptr;
}

// Each step goes down at least one level, so the loop ends at the first object with no matching
// child under the point. The same coordinates are passed on at every level.
DisplayObject* DisplayObjectContainer::FindDeepestChildAt(int x, int y, bool mouseOnly, bool visibleOnly)
{
    DisplayObject* r = FindChildAt(x, y, mouseOnly, visibleOnly);
    if (r == nullptr)
        return nullptr;
    // Each pass looks among the current result's children with the same rules.
    while (DisplayObject* deeper = r->FindChildAt(x, y, mouseOnly, visibleOnly))
        r = deeper;
    return r;
}

}  // namespace OpalAnimation
