#pragma once

// The child list of a display object (its second base): children kept in
// drawing order (ascending z_order, equal values in the order added), the
// parent link, hooks that tell the objects concerned when the tree changes,
// and searches by path, name, tag, type and point.
//
// Changes requested while the children are being walked are queued and
// applied in request order by FlushPending. Walks nest: the container counts
// how deep it is being walked, so a walk inside a walk (an update that
// re-sorts by z-order, a search from a hook) leaves the outer walk's changes
// queued until the outermost walk ends.
//
// Names compare without regard to ASCII case in every search except
// RemoveChildByName, which compares exactly. The update thread only.

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/system/KString.h"

namespace OpalAnimation {

class DisplayObject;

struct ChildEntry {
    DisplayObject* child = nullptr;  // null only while all children are being removed
    bool owned = false;              // deleted with the container and by RemoveAllChildren(true)
};

enum ContainerOpKind : int {
    kOpAdd = 0,
    kOpInsert = 1,
    kOpRemove = 2,
    kOpRemoveAll = 3,
    kOpMoveUp = 4,    // to the top, or above `other`
    kOpMoveDown = 5,  // to the bottom, or below `other`
    kOpReplace = 6,   // `other` replaced by `child`
    kOpDelete = 7,
};

struct ContainerOp {
    int kind = kOpAdd;
    DisplayObject* child = nullptr;
    DisplayObject* other = nullptr;
    // Owned flag of an addition, deletion flag of a removal of all children.
    bool flag = true;
    int index = 0;
};

// The changes queued while the children are walked, oldest first. Most
// objects never queue one, so an empty queue allocates nothing (a deque
// allocates its first block when it is made); a taken operation only moves
// the read position, and the storage is reused once the queue runs empty.
class ContainerOpQueue {
public:
    bool empty() const { return head == ops.size(); }
    std::size_t size() const { return ops.size() - head; }
    void push_back(const ContainerOp& op) { ops.push_back(op); }
    const ContainerOp& front() const { return ops[head]; }
    void pop_front()
    {
        if (++head == ops.size())
            clear();
    }
    void clear()
    {
        ops.clear();
        head = 0;
    }
    std::vector<ContainerOp>::const_iterator begin() const { return ops.begin() + static_cast<std::ptrdiff_t>(head); }
    std::vector<ContainerOp>::const_iterator end() const { return ops.end(); }
    // Drops every queued operation that `drop` holds for, keeping the order.
    template <class Predicate>
    void erase_if(Predicate drop)
    {
        ops.erase(ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(head));
        head = 0;
        std::erase_if(ops, drop);
    }

private:
    std::vector<ContainerOp> ops;
    std::size_t head = 0;
};

// Case-insensitive (ASCII) order of tag and type-name sets.
struct NoCaseAsciiLess {
    bool operator()(const KString& a, const KString& b) const
    {
        return KString::compareNoCaseAscii(a.c_str(), b.c_str()) < 0;
    }
};
using TagSet = std::set<KString, NoCaseAsciiLess>;

// GetChildrenByTags modes.
enum TagMatchMode : int { kTagsAny = 0, kTagsAll = 1, kTagsExactlyOne = 2, kTagsNone = 3, kTagsNotAll = 4 };

class DisplayObjectContainer {
public:
    using ObjectList = std::vector<DisplayObject*>;

    DisplayObjectContainer() = default;
    // Copies nothing: a copy starts without children, parent or queue.
    DisplayObjectContainer(const DisplayObjectContainer&) {}
    DisplayObjectContainer& operator=(const DisplayObjectContainer&) = delete;
    // Frees the list and the queue without deleting children (the display
    // object's destructor has removed them).
    virtual ~DisplayObjectContainer() = default;

    // Hooks; empty here.
    virtual void OnChildrenChanged() {}
    virtual void OnAddedToParent() {}
    virtual void OnRemovedFromParent() {}
    virtual void OnAncestorRemoved() {}
    // Called on every ancestor of the owner of a container whose list
    // changed, nearest first.
    virtual void OnDescendantsChanged() {}

    // A path "a/b/c" (or ':' or '\' separated): the first piece at any depth
    // in pre-order, then the rest below it. Only descendants are found.
    virtual DisplayObject* FindChild(const std::string& path);
    virtual DisplayObject* FindParentOf(DisplayObject* object);
    virtual DisplayObject* FindChildOfType(const KString& type);
    virtual DisplayObject* FindChildByTag(const KString& tag);
    virtual DisplayObject* FindParentOfType(const KString& type);
    virtual DisplayObject* FindParentByName(const KString& name);
    virtual void GetChildrenByName(const KString& name, ObjectList& out);
    // Always covers the whole subtree, whatever the flag (CollectChildrenByTag
    // honours it).
    virtual void GetChildrenByTag(const KString& tag, ObjectList& out, bool recursive);
    virtual void GetChildrenByTags(const TagSet& tags, ObjectList& out, int mode, bool recursive);
    virtual void GetChildrenOfType(const KString& type, ObjectList& out, bool recursive);

    // The tag search with its recursion flag honoured.
    void CollectChildrenByTag(const KString& tag, ObjectList& out, bool recursive);

    // The child's parent is set at once, even when the addition is queued.
    // An object added twice has two entries: callers remove first.
    void AddChild(DisplayObject* child, bool owned);
    // The container takes the child: it deletes it when it removes it or
    // goes itself.
    void AddChild(std::unique_ptr<DisplayObject> child);
    // A negative index counts from the end; an index past the end appends.
    void InsertChildAt(DisplayObject* child, int index, bool owned);
    // Searches the whole subtree; the child is never deleted here.
    DisplayObject* RemoveChild(DisplayObject* child);
    // Takes a direct child out and hands it to the caller when the container
    // owned it; null when it did not (the caller keeps what it had) or when
    // the object is no direct child (nothing changes). Changes queued for the
    // child are dropped, so none puts it back. While the children are being
    // walked the walk may still reach the child, so nothing is handed over:
    // its removal is queued, an owned child is deleted right after it (as
    // RemoveAndDeleteLater does) and null comes back; the child's parent
    // stays set until then.
    std::unique_ptr<DisplayObject> TakeChild(DisplayObject* child);
    DisplayObject* RemoveChildByName(const KString& name);
    void RemoveAllChildren(bool deleteOwned);
    // Always queued: removed and deleted at the next FlushPending. The safe
    // way for an object to delete itself from inside a walk.
    void RemoveAndDeleteLater(DisplayObject* child);
    bool ReplaceChild(DisplayObject* oldChild, DisplayObject* newChild);
    void MoveChildToTop(DisplayObject* child);
    void MoveChildToBottom(DisplayObject* child);
    void MoveChildAbove(DisplayObject* child, DisplayObject* other);
    void MoveChildBelow(DisplayObject* child, DisplayObject* other);
    void SortByZOrder();
    void FlushPending();

    bool HasChild(const DisplayObject* object) const;
    DisplayObject* FindChildAt(int x, int y, bool mouseOnly, bool visibleOnly);
    DisplayObject* FindDeepestChildAt(int x, int y, bool mouseOnly, bool visibleOnly);
    void NotifyAncestors();
    void NotifyRemovedSubtree();

    DisplayObject* GetParent() const { return parent; }
    const std::vector<ChildEntry>& GetChildren() const { return children; }
    std::size_t GetChildCount() const { return children.size(); }
    DisplayObject* GetChildAt(std::size_t index) const
    {
        return index < children.size() ? children[index].child : nullptr;
    }
    bool IsIterating() const { return iterating > 0; }
    const ContainerOpQueue& GetPending() const { return pending; }

    // Marks the container as being walked for its lifetime.
    class IterationScope {
    public:
        explicit IterationScope(DisplayObjectContainer& c) : m_c(c) { ++m_c.iterating; }
        ~IterationScope() { --m_c.iterating; }
        IterationScope(const IterationScope&) = delete;
        IterationScope& operator=(const IterationScope&) = delete;

    private:
        DisplayObjectContainer& m_c;
    };

protected:
    DisplayObject* Owner();
    const DisplayObject* Owner() const;
    // Removes every child at once and deletes the owned ones and those
    // queued for deletion; for the destructor.
    void DestroyChildren();
    // Forgets queued changes that name the object (it is being deleted).
    void DropPendingFor(const DisplayObject* object);

    std::vector<ChildEntry> children;
    DisplayObject* parent = nullptr;
    // How many walks of the children are running; changes are queued while
    // it is above 0.
    int iterating = 0;
    bool flushing = false;
    ContainerOpQueue pending;

private:
    // Puts an entry into the sorted list after every entry of a z-order not
    // above its own.
    void InsertInZOrder(const ChildEntry& entry);
    void Queue(int kind, DisplayObject* child, DisplayObject* other, bool flag, int index);
    void ApplyOp(const ContainerOp& op);
    void DetachRemoved(DisplayObject* child);
    int IndexOf(const DisplayObject* child) const;
    void MoveChildBeside(DisplayObject* child, DisplayObject* other, bool above);
    DisplayObject* FindNamed(const KString& name);
    DisplayObject* FindPath(const std::vector<std::string>& pieces, std::size_t first);
};

}  // namespace OpalAnimation
