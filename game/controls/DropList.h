#pragma once

// A fold-out menu made of its children: the last child is the head (a
// button), the others are the entries. Clicking the head makes the entries
// fly out from the head to their layout places (a back-out easing, so they
// overshoot slightly) and fade in over 0.3 s; clicking it again, pressing
// anywhere outside the list, or moving the list folds them back. Folded
// entries take no pointer input. The list starts folded: its first frame
// puts every entry on the head, invisible, and reports OnClosed.
// Registered as "DropList".

#include <vector>

#include "sources/opal/Animation/controls/ButtonListener.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class DropListListener {
public:
    virtual ~DropListListener() = default;
    // The list has come fully open / fully folded.
    virtual void OnOpened() {}
    virtual void OnClosed() {}
};

class DropList : public OpalAnimation::DisplayObject, public Opal::ButtonListener, public Opal::EventListener {
public:
    struct Item {
        OpalAnimation::DisplayObject* object = nullptr;
        float homeX = 0.0f;
        float homeY = 0.0f;
    };

    DropList();
    // The copy has no items and no listener until its Init.
    DropList(const DropList& other);
    ~DropList() override;

    KString GetTypeName() const override { return "DropList"; }
    // The frame update is the display object's (the listener's per-step
    // Update is not subscribed).
    using OpalAnimation::DisplayObject::Update;
    void OnUpdate(float dt) override;
    bool HitTest(int x, int y) override;
    void SetPosition(const Opal::PointF& point, bool global) override;
    void Init() override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    // A child taken out of the list leaves its items (all of them when it
    // was the head) until the next Init.
    void OnChildrenChanged() override;
    virtual void SetListener(DropListListener* listener) { m_listener = listener; }

    void Open(bool animated);
    void Close(bool animated);
    bool IsClosing() const { return m_closing; }
    bool IsAnimating() const { return m_animating; }
    float GetOpenness() const { return m_openness; }
    // Item 0 is the head, then the entries from the last child to the first.
    const std::vector<Item>& GetItems() const { return m_items; }

    // The head's click (ButtonListener).
    void OnButtonClicked(Opal::ButtonWidget* button) override;
    // An application press outside the list folds it (EventListener).
    void MouseDown(int x, int y, int button) override;

private:
    void SetEntriesMouseVisible(bool flag);
    void Subscribe(bool on);

    bool m_closing = true;
    bool m_animating = false;
    std::vector<Item> m_items;
    float m_openness = 0.0f;
    float m_duration = 0.3f;
    DropListListener* m_listener = nullptr;
    bool m_subscribed = false;
};

// Documents create DropList by the name "DropList".
static const OpalAnimation::CDisplayObjectConcreteCreator<DropList> kDropListCreator("DropList", 0);
