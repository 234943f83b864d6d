#pragma once

// The node of every visual tree: screens, dialogs, controls, sprites, texts,
// movie clips and the game's own objects derive from it. A display object is
// its state (DisplayObjectState), its children (DisplayObjectContainer), a
// layout script, tags, type names, lazily made properties and mutators, a
// self-reference for weak references, an accumulated time, update flags, a
// paused flag and three cached transforms.
//
// Life of a tree: objects are created by class name (DisplayObjectCreator.h)
// and read their element (ParseDOM), are added to a parent, initialised
// top-down once the tree is complete (InitAll: Init, EvaluateLayout, then the
// children), updated once per frame (Update) and drawn (Render). Deleting an
// object does not take it out of its parent's list: remove it first
// (RemoveChild), or let the parent remove and delete it (RemoveAndDeleteLater).
//
// Transforms: every geometry setter marks the object dirty; the local
// transform is rebuilt from the state when dirty, and world transforms are
// reused while the stamps recorded up the tree are unchanged. A stamp of 0
// (SetAlwaysDirty) switches the caching off.
//
// The update thread owns every tree; nothing here is locked, and even the
// getters write the caches.

#include <memory>
#include <string>
#include <typeinfo>

#include "engine/math/Polygon.h"
#include "sources/opal/Animation/displayobject/DisplayObjectContainer.h"
#include "sources/opal/Animation/displayobject/DisplayObjectState.h"
#include "sources/opal/graphics/Graphics.h"
#include "engine/system/SharedItem.h"
#include "engine/math/Transform.h"

namespace Opal {
class Font;
class Properties;
class ObjectLibrary;
}  // namespace Opal

namespace OpalAnimation {

class MutatorManager;
class Mutator;
class MutatorList;

enum UpdateFlags : int {
    // Screen points are mapped through a 3D view (a ray onto the object's plane).
    kUpdateFlag3D = 1,
    // The mutators run while the object is paused.
    kUpdateFlagMutatorsWhilePaused = 2,
};

class DisplayObject : public DisplayObjectState, public DisplayObjectContainer {
public:
    // Deepest nesting of display-object elements read from one document.
    static constexpr int kMaxNesting = 256;
    using WeakRef = std::weak_ptr<DisplayObject>;

    DisplayObject();
    // Copies the state and the node's own fields (caches, stamps, type names,
    // tags, layout, time, paused, update flags); the copy starts without
    // parent, children, queue, properties, mutators or self-reference.
    DisplayObject(const DisplayObject& other);
    DisplayObject& operator=(const DisplayObject&) = delete;
    // Removes and deletes the owned children, drops properties, mutators and
    // the self-reference (weak references expire). In debug and sanitizer
    // builds it stops the program when the object is still in its parent's
    // list.
    ~DisplayObject() override;

    // --- documents
    // The state attributes, then the child elements ("properties",
    // "mutators", library prototypes, registered classes), then the node
    // attributes "tags", "layout", "layoutnew", "alwaysdirty" and "paused".
    // Elements nested deeper than kMaxNesting are skipped with a log line.
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    // The whole element, named by GetTypeName: the class's own attributes
    // (WriteOwnDOM), the common ones (WriteCommonDOM), then the children.
    // Classes whose element differs override this and reuse the two parts.
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    // The class's own attributes; nothing here.
    virtual void WriteOwnDOM(Opal::DOMWriter* writer);
    // The state attributes, "tags" and "layout", then the properties as a
    // child element (after every attribute, so that every form keeps them).
    // Children, mutators, "paused" and "alwaysdirty" are not written.
    void WriteCommonDOM(Opal::DOMWriter* writer, const char* nameKey);

    // --- drawing
    // The object's own content; empty here.
    virtual void Draw(Opal::Graphics* graphics);
    // The object and its children: negative z-orders, itself, its highlight,
    // then the rest. Nothing when invisible or alpha < 0.001.
    virtual void Render(Opal::Graphics* graphics);
    virtual void DrawChildren(Opal::Graphics* graphics, bool before);
    // Whether DrawChildren draws anything before the object itself: here,
    // whether the first child has a negative z-order. Render saves and
    // restores the drawing state around that pass only when it does.
    virtual bool HasChildrenBehind() const;
    // The world outline in a colour.
    virtual void FillShape(Opal::Graphics* graphics, const Opal::Color& color);

    // --- update
    virtual void OnUpdate(float dt);
    virtual void Update(float dt);
    virtual void UpdateChildren(float dt);
    virtual void SetFont(const Opal::SharedItem<Opal::Font>& font);
    virtual void SetFontRecursive(const Opal::SharedItem<Opal::Font>& font);

    // --- type and copies
    // The registered name of the class.
    virtual KString GetTypeName() const;
    // The type name or one of the names the classes added (ASCII case ignored).
    virtual bool IsA(const KString& type) const;
    // A copy through the class's creator, with copies of properties and
    // mutators; with `deep` the children are copied too. None when the class
    // has no creator.
    virtual std::unique_ptr<DisplayObject> Clone(bool deep);
    // Gives this object and its children, pair by pair, what a fresh deep
    // copy of `source` (Clone(true)) starts with, for using a finished copy
    // again instead of making one: the state record (placement, scale,
    // alpha, shades, visibility, z-order, the animation values and so a
    // sprite's cel), the time, paused, update flags, layout, tags, type names
    // and the cached transforms with their stamps, plus what each class adds
    // (RestoreOwnState); its mutators are cleared and weak references to it
    // expire. It costs no allocation where the copy already held what it
    // takes back. False when it cannot give that: a class in either tree
    // that does not restore its own state, trees of different shape or
    // classes, properties on either side, mutators waiting on the source or
    // child changes queued on the copy; the copy may then be partly restored
    // and is to be dropped. The parent is the caller's: a pooled copy has
    // none.
    bool RestoreFrom(const DisplayObject& source);

    // --- geometry
    virtual bool HitTest(int x, int y);
    // The cached transforms, rebuilt first when out of date. The reference
    // stays valid until the object's next transform request.
    virtual const Opal::Transform& GetWorldTransform();
    virtual const Opal::Transform& GetLocalTransform();
    virtual Opal::Color GetWorldColor();
    virtual Opal::RectF GetWorldClipRect();
    virtual float GetWorldHighlight();

    virtual void SetName(const KString& text) { name = text; }
    virtual KString GetName() const { return name; }
    virtual KString GetLayout() const { return layout; }
    virtual void SetLayout(const KString& text) { layout = text; }
    // Runs the layout script (LayoutEvaluation.cpp); with `recursive` the
    // children's too.
    virtual void EvaluateLayout(bool recursive);

    virtual void SetPosition(const Opal::PointF& point, bool global);
    virtual Opal::PointF GetPosition(bool global);
    virtual float GetWidth() const { return width; }
    virtual void SetWidth(float value);
    virtual float GetHeight() const { return height; }
    virtual void SetHeight(float value);
    // 0 for an index above 4.
    virtual float GetAnimationValue(unsigned index) const;
    // False for an index above 4; values below -1 store -1.
    virtual bool SetAnimationValue(unsigned index, float value);
    virtual void SetRotation(float radians);
    virtual float GetRotation() const { return rotation; }
    // Centres are given from the top-left corner unless `centred`.
    virtual void SetRotationCenter(const Opal::PointF& point, bool centred);
    virtual Opal::PointF GetRotationCenter(bool centred) const;
    virtual void SetXRotation(float radians);
    virtual float GetXRotation() const { return x_rotation; }
    virtual void SetYRotation(float radians);
    virtual float GetYRotation() const { return y_rotation; }
    virtual void SetXRotationCenter(const Opal::PointF& point, bool centred);
    virtual Opal::PointF GetXRotationCenter(bool centred) const;
    virtual void SetYRotationCenter(const Opal::PointF& point, bool centred);
    virtual Opal::PointF GetYRotationCenter(bool centred) const;
    virtual void SetClipRect(const Opal::RectF& rect) { clip_rect = rect; }
    // The clip rectangle, or the whole game area when there is none.
    virtual Opal::RectF GetClipRect() const;
    virtual bool GetClipChildren() const { return clip_children; }
    virtual void SetClipChildren(bool flag) { clip_children = flag; }
    virtual bool GetClipIgnore() const { return clip_ignore; }
    virtual void SetClipIgnore(bool flag) { clip_ignore = flag; }
    virtual float GetScaleX() const { return scale_x; }
    virtual float GetScaleY() const { return scale_y; }
    virtual void SetScaleX(float value);
    virtual void SetScaleY(float value);
    virtual float GetSkewX() const { return skew_x; }
    virtual void SetSkewX(float value);
    virtual float GetSkewY() const { return skew_y; }
    virtual void SetSkewY(float value);
    // Clamped to 0..1.
    virtual void SetAlpha(float value);
    virtual float GetAlpha() const { return alpha; }
    virtual bool GetMirrorX() const { return mirror_x; }
    virtual bool GetMirrorY() const { return mirror_y; }
    virtual void SetMirrorX(bool flag);
    virtual void SetMirrorY(bool flag);
    virtual float GetShade() const { return shade; }
    virtual void SetShade(float value) { shade = value; }
    virtual float GetRShade() const { return r_shade; }
    virtual void SetRShade(float value) { r_shade = value; }
    virtual float GetGShade() const { return g_shade; }
    virtual void SetGShade(float value) { g_shade = value; }
    virtual float GetBShade() const { return b_shade; }
    virtual void SetBShade(float value) { b_shade = value; }
    virtual float GetHighlight() const { return highlight; }
    // Clamped to 0..1.
    virtual void SetHighlight(float value);
    virtual void SetBlendMode(int mode) { blendmode = mode; }
    virtual int GetBlendMode() const { return blendmode; }
    // Visible, and so is every ancestor.
    virtual bool IsVisibleInTree() const;
    virtual void SetVisible(bool flag) { visible = flag; }
    virtual void SetVisibleRecursive(bool flag);
    virtual bool GetMouseVisible() const { return mouse_visible; }
    virtual void SetMouseVisible(bool flag) { mouse_visible = flag; }
    virtual int GetZOrder() const { return z_order; }
    // Re-sorts the parent's children; does not mark dirty.
    virtual void SetZOrder(int value);
    // The four corners through the world transform, then the first again.
    virtual Opal::Polygon GetWorldPolygon();
    // Post-load initialisation; empty here.
    virtual void Init();
    virtual void InitAll();
    virtual void SetPaused(bool flag) { paused = flag; }
    virtual bool IsPaused() const { return paused; }
    // A float property of that name (classes may add values of their own).
    virtual bool HasValue(const KString& valueName);
    virtual float GetValue(const KString& valueName);
    // Fix-up of a fresh clone; empty here.
    virtual void OnCloned(const DisplayObject* source);

    // --- not virtual
    void AddTypeName(const KString& typeName) { type_names.insert(typeName); }
    static bool IsOfType(const DisplayObject* object, const KString& type);
    Opal::Properties* GetProperties();
    bool HasProperties() const { return properties != nullptr; }
    // None when no mutator framework is installed.
    MutatorManager* GetMutatorManager();
    bool HasMutators() const;
    // A manager exists (it may be empty); GetMutatorManager would not make one.
    bool HasMutatorManager() const { return mutators != nullptr; }
    void AddMutator(std::unique_ptr<Mutator> mutator, bool front);
    [[nodiscard]] bool AddMutatorList(std::unique_ptr<MutatorList> list, bool front);
    [[nodiscard]] bool AddMutatorListByName(const KString& listName, Opal::ObjectLibrary* library, bool front);
    void ClearMutators(bool recursive);
    void AddUpdateFlags(int bits);
    int GetUpdateFlags() const { return update_flags; }
    void SetX(float value);
    void SetY(float value);
    float GetX() const { return x; }
    float GetY() const { return y; }
    void SetDirty();
    void ClearDirty() { transform_dirty = false; }
    bool IsDirty() const { return transform_dirty; }
    void SetAlwaysDirty(bool flag);
    int GetTransformStamp() const { return transform_stamp; }
    bool IsTransformCurrent() const;
    Opal::Transform GetInverseWorldTransform();
    Opal::PointF LocalToGlobal(const Opal::PointF& point);
    Opal::PointF GlobalToLocal(const Opal::PointF& point);
    WeakRef GetWeakRef();
    float GetTime() const { return time; }
    // Restarts (or moves) the accumulated time.
    void SetTime(float seconds) { time = seconds; }
    const TagSet& GetTags() const { return tags; }
    void AddTag(const KString& tag) { tags.insert(tag); }
    bool HasTag(const KString& tag) const { return tags.count(tag) != 0; }
    // The tags in set order joined with ";".
    KString GetTagsString() const;
    void WriteChildrenDOM(Opal::DOMWriter* writer);
    // Adds a deep copy of every child to `target`.
    void CloneChildren(DisplayObject* target);

protected:
    // The object's own drawing state on top of the clip the caller set: its
    // blend mode, its world colour when it tints (alpha or a shade below 1),
    // then its local transform. Render uses it, and so do the objects that
    // show a picture of their children instead.
    void ApplyOwnDrawState(Opal::Graphics* graphics);
    // Applies the queued child changes (Update, InitAll, SetFontRecursive).
    void FlushChildren() { FlushPending(); }
    // RestoreFrom's step for what the classes add to DisplayObject, `source`
    // being of the same class: a class restores its own fields, then calls
    // its base's. Base: nothing.
    virtual void RestoreOwnState(const DisplayObject& source);
    // The class RestoreFrom may restore: a class answers its own type once
    // RestoreOwnState (its own or its base's) covers every field it adds.
    // A class that does not is never restored (RestoreFrom is false for it),
    // so one that adds state later is not reused with that state stale.
    virtual const std::type_info& RestorableType() const;

private:
    friend class DisplayObjectContainer;

    void ParseMutators(const Opal::DOMNodeIterator& element, Opal::ObjectLibrary* library);
    void ParseNodeAttributes(const Opal::DOMNodeIterator& node);
    static int DrawStamp();
    void AdvanceStamp();
    bool IsChainCurrentFrom(const DisplayObject* ancestor, int stamp) const;
    Opal::PointF MiddlePoint() const;

    // What every Update and every transform check reads comes first, next to
    // the children and the parent, so a walk touches few cache lines.
    float time = 0.0f;
    bool paused = false;
    bool transform_dirty = true;
    int update_flags = 0;
    int transform_stamp = 0;
    int parent_stamp = 0;
    std::unique_ptr<MutatorManager> mutators;
    std::shared_ptr<DisplayObject> self_ref;
    KString layout;
    TagSet type_names;
    Opal::Transform local_transform;
    Opal::Transform world_transform;
    Opal::Transform inverse_world_transform;
    bool inverse_valid = false;
    std::unique_ptr<Opal::Properties> properties;
    TagSet tags;
};

// Drops from a layout the statements that assign `variable` (the statement,
// after leading spaces, starts with the variable followed by ' ' or '='); the
// kept statements each end with ";".
std::string RemoveLayoutStatements(const std::string& layout, const std::string& variable);

}  // namespace OpalAnimation
