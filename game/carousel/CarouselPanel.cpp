/*
 * Lays carousel items out in a table of slots and moves them along curves built from that table.
 * Pointer input and CenterItem choose a motion, a direction and a speed; OnUpdate feeds them to
 * the controller, which answers through CommitStep, BeginStep and ReverseStep, and PlaceItems then
 * draws the controller's position. Each item holds the slot it leaves and the slot it heads for,
 * and the controller holds how far it has come. InitAll must collect the items and build the slots
 * before anything can be placed, and a change of size builds the slots again.
 */
#include "game/carousel/CarouselPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/os/KSysClock.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

bool NameIs(const KString& name, const char* wanted)
{
    return KString::compareNoCaseAscii(name.c_str(), wanted) == 0;
}

}  // namespace

// Looping is the default, and WriteOwnDOM relies on it: it writes "looped" only for a controller
// that does not loop.
CarouselPanel::CarouselPanel() : controller(std::make_unique<LoopingCarouselController>(this))
{
    AddTypeName("CarouselPanel");
}

// The controller is made anew because it points back to its panel, so the copy starts at position
// 0 even if the source is in mid-step. The item pointers are left out, as they name the source's
// children. A new field has to be added to this list by hand.
CarouselPanel::CarouselPanel(const CarouselPanel& other)
    : Opal::Widget(other),
      items_shown(other.items_shown),
      start_item(other.start_item),
      slots(other.slots),
      front_scale(other.front_scale),
      back_scale(other.back_scale),
      hidden_scale(other.hidden_scale),
      spacing(other.spacing),
      item_width(other.item_width),
      curves(other.curves),
      motion(other.motion),
      controller(other.controller->MakeFor(this)),
      listener(other.listener),
      direction(other.direction),
      speed(other.speed),
      max_speed(other.max_speed),
      min_speed(other.min_speed),
      last_x(other.last_x),
      press_x(other.press_x),
      press_time(other.press_time),
      swipe_taken(other.swipe_taken)
{}

CarouselPanel::~CarouselPanel() = default;

// ---- document

void CarouselPanel::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Opal::Widget::ParseDOM(node, library);
    if (!node.IsValid())
        return;
    // Remembers an explicit hidden_scale, because the derived one has to wait until the other
    // attributes are read, in whatever order they come. With front 1, back 0.75 and 3 shown it
    // becomes 0.5; with 5 shown, 0.625.
    bool hiddenGiven = false;
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString key = a.GetName();
        if (NameIs(key, "items_shown")) {
            // Setting the lowest bit makes the count odd, so that one slot is the middle: 4
            // becomes 5 and 0 becomes 1.
            items_shown = static_cast<int>(a.AsUInt(3) | 1u);
        } else if (NameIs(key, "front_scale")) {
            front_scale = a.AsFloat(front_scale);
        } else if (NameIs(key, "back_scale")) {
            back_scale = a.AsFloat(back_scale);
        } else if (NameIs(key, "hidden_scale")) {
            hidden_scale = a.AsFloat(hidden_scale);
            hiddenGiven = true;
        } else if (NameIs(key, "looped")) {
            SetLooped(a.AsBool(true));
        } else if (NameIs(key, "min_speed")) {
            min_speed = a.AsFloat(min_speed);
        } else if (NameIs(key, "max_speed")) {
            max_speed = a.AsFloat(max_speed);
        } else if (NameIs(key, "start_item")) {
            start_item = a.AsInt(start_item);
        }
    }
    // One or no shown item still divides by 1: the hidden slot then lies one
    // scale step below the back slots.
    if (!hiddenGiven)
        hidden_scale = back_scale - (front_scale - back_scale) / static_cast<float>(std::max(items_shown / 2, 1));
    speed = min_speed;
    // InitAll changes this to rest once the items have their slots.
    motion = kMotionUnbuilt;
}

// The literals compared here repeat defaults set elsewhere, such as the 3 in ParseDOM; a default
// changed in one place must be changed in the other.
void CarouselPanel::WriteOwnDOM(Opal::DOMWriter* writer)
{
    if (items_shown != 3)
        writer->WriteAttribute("items_shown", items_shown);
    // InitAll sets start_item to -1 once it is used, so the index is taken from the item that sits
    // in the middle slot now.
    const CarouselItem* centre = nullptr;
    for (const CarouselItem* item : items)
        if (item->GetSlot() == GetMiddleSlot())
            centre = item;
    const int centreIndex = centre != nullptr ? centre->GetIndex() : 0;
    if (centreIndex != 1)
        writer->WriteAttribute("start_item", centreIndex);
    if (front_scale != 1.0f)
        writer->WriteAttribute("front_scale", front_scale);
    if (back_scale != 0.75f)
        writer->WriteAttribute("back_scale", back_scale);
    if (hidden_scale != 0.5f)
        writer->WriteAttribute("hidden_scale", hidden_scale);
    if (max_speed != 10.0f)
        writer->WriteAttribute("max_speed", max_speed);
    if (min_speed != 1.0f)
        writer->WriteAttribute("min_speed", min_speed);
    if (!controller->IsLooping())
        writer->WriteAttribute("looped", false);
}

// An empty list is what makes InitAll collect the clone's own children.
void CarouselPanel::OnCloned(const OpalAnimation::DisplayObject* source)
{
    Opal::Widget::OnCloned(source);
    items.clear();
    target_item = nullptr;
    pressed_item = nullptr;
}

// Replaces the controller even when the kind stays the same. The position inside a running step is
// lost, and a pointer to the old controller must not be kept across the call.
void CarouselPanel::SetLooped(bool looped)
{
    if (looped)
        controller = std::make_unique<LoopingCarouselController>(this);
    else
        controller = std::make_unique<FixedCarouselController>(this);
    controller->Reset();
}

// ---- slot table

CarouselSlot CarouselPanel::GetSlot(int slot) const
{
    if (slots.empty())
        return CarouselSlot{};
    // Entry 0 is slot -1, so the table covers slots -1 to items_shown. Slots farther out share the
    // hidden entry of their side: with 3 shown there are 5 entries, and slot 7 ends at entry 4.
    const int entry = std::clamp(slot + 1, 0, static_cast<int>(slots.size()) - 1);
    return slots[static_cast<std::size_t>(entry)];
}

// Fills the table from the middle outwards: the middle entry h + 1, then pairs at distance k on
// both sides, with a hidden entry at each end. This needs an odd items_shown; with an even one the
// outermost pair would overwrite the right hidden entry. LayoutItems must have set item_width
// before the first call.
void CarouselPanel::BuildSlots()
{
    const int n = items_shown;
    const int h = n / 2;
    const float w = item_width;
    const float panelWidth = GetWidth();

    slots.assign(static_cast<std::size_t>(n + 2), CarouselSlot{});
    // Scales fall evenly from the middle and reach back_scale at k = h. With 5 shown, front 1 and
    // back 0.75 they are 0.875 and 0.75. With one shown item h is 0, but then the loop below never
    // calls this, so nothing is divided by 0.
    const auto sideScale = [&](int k) {
        return back_scale + static_cast<float>(h - k) * (front_scale - back_scale) / static_cast<float>(h);
    };
    float oneSide = 0.0f;
    slots[0] = CarouselSlot{0.0f, 0.0f, 0.0f, hidden_scale, 0};
    slots[static_cast<std::size_t>(n + 1)] = CarouselSlot{0.0f, 0.0f, 0.0f, hidden_scale, 0};
    slots[static_cast<std::size_t>(h + 1)] = CarouselSlot{0.0f, 0.0f, 1.0f, front_scale, h + 1};
    for (int k = 1; k <= h; ++k) {
        const CarouselSlot side{0.0f, 0.0f, 1.0f, sideScale(k), h + 1 - k};
        slots[static_cast<std::size_t>(h + 1 - k)] = side;
        slots[static_cast<std::size_t>(h + 1 + k)] = side;
        oneSide += side.scale;
    }
    // A field rather than a local, because MouseDrag uses it to turn pixels into slots. It turns
    // negative when the items are too wide for the panel.
    spacing = (panelWidth - w * (front_scale + oneSide)) / static_cast<float>(n + 1);

    const float y = GetHeight() / 2.0f;
    slots[0].y = y;
    for (std::size_t j = 1; j < slots.size(); ++j) {
        slots[j].y = slots[j - 1].y;
        // The distance between two centres is half of each scaled item plus half the spacing.
        slots[j].x = slots[j - 1].x + w * slots[j - 1].scale / 2.0f + spacing / 2.0f + w * slots[j].scale / 2.0f;
    }
    // Stretch so the hidden slots' centres lie half a hidden item beyond the
    // edges, then centre the middle slot.
    const std::size_t mid = static_cast<std::size_t>(h + 1);
    if (slots[mid].x != 0.0f) {
        // With a panel 400 wide, items 100 wide, 3 shown and scales 1, 0.75 and 0.5, the spacing
        // is 56.25 and the middle lies at 206.25. The factor 225 / 206.25 moves it to 225, and the
        // shift of -25 then puts it at 200 and the hidden centres at -25 and 425, where a hidden
        // item 50 wide just touches the edge.
        const float factor = (hidden_scale * w / 2.0f + panelWidth / 2.0f) / slots[mid].x;
        for (CarouselSlot& s : slots)
            s.x *= factor;
    }
    const float shift = panelWidth / 2.0f - slots[mid].x;
    for (CarouselSlot& s : slots)
        s.x += shift;

    // The curves take the entries in table order, so their parameter is the slot plus 1. They have
    // to be rebuilt whenever the table changes, or moving items would part from resting ones.
    std::vector<float> xs, scales, alphas;
    for (const CarouselSlot& s : slots) {
        xs.push_back(s.x);
        scales.push_back(s.scale);
        alphas.push_back(s.alpha);
    }
    curves.Build(xs, scales, alphas);
}

// ---- layout and placement

void CarouselPanel::InitAll()
{
    Opal::Widget::InitAll();
    if (items.empty())
        LayoutItems();
    // Comes after LayoutItems, as CenterItem steps from the slots given out there. An index beyond
    // the list is ignored.
    if (start_item > 0 && start_item < GetItemCount())
        CenterItem(items[static_cast<std::size_t>(start_item)], false);
    // Used up, so that a later InitAll does not centre the same item again.
    start_item = -1;
    motion = kMotionRest;
}

void CarouselPanel::EvaluateLayout(bool recursive)
{
    const float oldWidth = GetWidth();
    const float oldHeight = GetHeight();
    Opal::Widget::EvaluateLayout(recursive);
    if (items.empty() || (GetWidth() == oldWidth && GetHeight() == oldHeight))
        return;
    // The height is set for every item here, because PlaceItem leaves Y alone and PlaceItems skips
    // items far out of view.
    BuildSlots();
    for (CarouselItem* item : items)
        item->SetY(GetSlot(item->GetTargetSlot()).y - std::floor(item->GetHeight() / 2.0f));
    PlaceItems();
}

void CarouselPanel::LayoutItems()
{
    item_width = 0.0f;
    // The cast below rests on the type name alone, so whatever answers to "CarouselItem" must
    // derive from that class. The widest item sets the width for all slots.
    for (const OpalAnimation::ChildEntry& entry : GetChildren())
        if (entry.child != nullptr && entry.child->IsA("CarouselItem")) {
            items.push_back(static_cast<CarouselItem*>(entry.child));
            item_width = std::max(item_width, entry.child->GetWidth());
        }
    BuildSlots();
    for (int i = 0; i < GetItemCount(); ++i) {
        CarouselItem* item = items[static_cast<std::size_t>(i)];
        // Items past the right hidden slot are given its place, since GetSlot limits the entry,
        // but they keep their own slot number i.
        const CarouselSlot slot = GetSlot(i);
        item->SetVisible(i < items_shown);
        item->SetIndex(i);
        item->SetSlot(i);
        item->SetTargetSlot(i);
        item->SetX(slot.x - std::floor(item->GetWidth() / 2.0f));
        item->SetY(slot.y - std::floor(item->GetHeight() / 2.0f));
        item->SetScaleX(slot.scale);
        item->SetScaleY(slot.scale);
        item->SetCarouselScale(slot.scale);
        if (item->GetZOrder() != slot.z_order)
            item->SetZOrder(slot.z_order);
        SetItemState(item, i, i, false, 0.0f);
    }
}

void CarouselPanel::PlaceItems()
{
    const float position = controller->GetPosition();
    for (CarouselItem* item : items) {
        // An item beyond the hidden slots for the whole step stays out of
        // view: once hidden it needs no placing.
        const int s = item->GetSlot();
        const int t = item->GetTargetSlot();
        const bool beyond = (s < -1 && t < -1) || (s > items_shown && t > items_shown);
        if (beyond && !item->visible)
            continue;
        PlaceItem(item, position);
    }
}

void CarouselPanel::PlaceItem(CarouselItem* item, float position)
{
    const int s = item->GetSlot();
    const int t = item->GetTargetSlot();
    // The place on the curves, counted in table entries: a quarter of the way from slot 1 to 2
    // gives 2.25, and from slot 2 to 1 gives 2.75. A position above 1, as in the bounce at an
    // edge, reads the curves beyond the target slot.
    const float u = s < t ? static_cast<float>(s + 1) + position : static_cast<float>(s + 1) - position;
    const SlotCurveValues at = curves.At(u);
    const float scale = at.scale;
    const float alpha = at.alpha;
    item->SetX(at.x - item->GetWidth() / 2.0f);
    item->SetScaleX(scale);
    item->SetScaleY(scale);
    item->SetAlpha(alpha);
    // Taken from the target, so the stacking changes at the start of a step and not at its end.
    const int z = GetSlot(t).z_order;
    if (item->GetZOrder() != z)
        item->SetZOrder(z);
    item->SetVisible(alpha > 0.0f);
    item->SetPaused(alpha <= 0.0f);
    item->SetCarouselScale(scale);
    // Called last, so that the item's hook finds the new place and scale already set. A position
    // of exactly 0, or one outside the step, is reported as resting in the target slot.
    SetItemState(item, s, t, position > 0.0f && position < 1.0f, position);
}

// Ends the item's step at once by taking the target as its slot. It reads the table directly,
// which needs no controller position.
void CarouselPanel::SnapItem(CarouselItem* item)
{
    const int t = item->GetTargetSlot();
    item->SetSlot(t);
    const CarouselSlot slot = GetSlot(t);
    item->SetX(slot.x - item->GetWidth() / 2.0f);
    item->SetScaleX(slot.scale);
    item->SetScaleY(slot.scale);
    item->SetAlpha(slot.alpha);
    if (item->GetZOrder() != slot.z_order)
        item->SetZOrder(slot.z_order);
    item->SetVisible(slot.alpha > 0.0f);
    item->SetPaused(slot.alpha <= 0.0f);
    item->SetCarouselScale(slot.scale);
    SetItemState(item, t, t, false, 0.0f);
}

void CarouselPanel::SetItemState(CarouselItem* item, int s, int t, bool moving, float position)
{
    const int n = items_shown;
    const int m = GetMiddleSlot();
    if (moving) {
        // The middle is tested before the fading cases because with one shown item both apply,
        // slot 0 being middle and outermost at once. For fading, a quarter of the way into a step
        // an item leaving view is 0.25 out, and one coming into view is still 0.75 out.
        if (s == m)
            item->SetState(kCarouselLeaving, 1.0f - position);
        else if (t == m)
            item->SetState(kCarouselEntering, position);
        else if ((s == 0 && t == -1) || (s == n - 1 && t == n))
            item->SetState(kCarouselFading, position);
        else if ((s == -1 && t == 0) || (s == n && t == n - 1))
            item->SetState(kCarouselFading, 1.0f - position);
        else
            item->SetState(kCarouselShown, 1.0f);
        return;
    }
    if (t == m) {
        item->SetState(kCarouselCentered, 1.0f);
        // Placing an item that already rests in the middle reports it again, for instance after a
        // change of size, so a listener must accept repeats.
        if (listener != nullptr)
            listener->OnItemCentered(this, item);
    } else if (t < 0 || t > n) {
        item->SetState(kCarouselHidden, 1.0f);
    } else {
        item->SetState(kCarouselShown, 1.0f);
    }
}

// ---- steps

bool CarouselPanel::BeginStep(int stepDirection)
{
    if (stepDirection != 0 && stepDirection != 1)
        return false;
    // Must come before the targets are set, because the looping controller may rewrite slots here.
    // An item at slot 4 of 5 heading right becomes -1 and gets target 0; the other order would
    // leave it a target of 5.
    if (!controller->PrepareStep(stepDirection))
        return false;
    const int offset = stepDirection == 1 ? 1 : -1;
    for (CarouselItem* item : items)
        item->SetTargetSlot(item->GetSlot() + offset);
    return true;
}

// Makes the targets the current slots. A seek ends once its item reaches the middle, a settle
// after a single step, and other motions go on. False means that Stop has already reset the
// controller, so the caller must not adjust the position or begin another step.
bool CarouselPanel::CommitStep()
{
    for (CarouselItem* item : items)
        item->SetSlot(item->GetTargetSlot());
    if (motion == kMotionSeek && target_item != nullptr && target_item->GetSlot() == GetMiddleSlot()) {
        Stop();
        return false;
    }
    if (motion == kMotionSettle) {
        Stop();
        return false;
    }
    return true;
}

// Swaps where each item comes from and where it goes. The items hold their place only if the
// position is mirrored as well, which Accumulate does right after this call.
void CarouselPanel::ReverseStep()
{
    for (CarouselItem* item : items) {
        const int s = item->GetSlot();
        item->SetSlot(item->GetTargetSlot());
        item->SetTargetSlot(s);
    }
}

void CarouselPanel::Stop()
{
    // The listener hears of the stop first, while target_item, direction and speed still describe
    // the run that ended.
    SetMotion(kMotionRest);
    target_item = nullptr;
    direction = -1;
    speed = min_speed;
    controller->Reset();
}

// Tells the listener only about leaving and reaching rest, so a drag that turns into a settle and
// then stops gives one start and one stop. The comparisons depend on the motion values that mean
// standing still being the lowest.
void CarouselPanel::SetMotion(int newMotion)
{
    const int old = motion;
    motion = newMotion;
    if (listener == nullptr)
        return;
    if (old <= kMotionRest && newMotion > kMotionRest)
        listener->OnScrollStarted(this);
    else if (old > kMotionRest && newMotion == kMotionRest)
        listener->OnScrollStopped(this);
}

// ---- owner's operations

void CarouselPanel::ScrollToItem(int itemIndex, bool animated)
{
    if (CarouselItem* item = GetItem(itemIndex))
        CenterItem(item, animated);
}

CarouselItem* CarouselPanel::GetItem(int itemIndex) const
{
    if (itemIndex < 0 || itemIndex >= GetItemCount())
        return nullptr;
    return items[static_cast<std::size_t>(itemIndex)];
}

CarouselItem* CarouselPanel::GetCenterItem() const
{
    // While the carousel moves, an item's slot is only where its step began, so no item counts as
    // centred.
    if (motion != kMotionRest)
        return nullptr;
    for (CarouselItem* item : items)
        if (item->GetSlot() == GetMiddleSlot())
            return item;
    return nullptr;
}

// False means only that the item is in the middle slot already, which MouseUp takes as a click. A
// null item answers true, so it cannot pass for one.
bool CarouselPanel::CenterItem(CarouselItem* item, bool animated)
{
    if (item == nullptr)
        return true;
    const int middle = GetMiddleSlot();
    if (item->GetSlot() == middle)
        return false;
    // Items left of the middle have to move right, and the others left. If the controller refuses
    // that way, the opposite one is tried.
    int toward = item->GetSlot() < middle ? 1 : 0;
    if (!controller->PrepareStep(toward))
        toward = 1 - toward;
    if (!animated) {
        // Clears the motion and the position first; in a seek or settle, CommitStep would
        // otherwise stop the panel in the middle of this loop.
        Stop();
        // Every step brings the item one slot nearer; the bound only guards
        // against a controller that lets a step begin without progress.
        const int bound = GetItemCount() + items_shown + 2;
        for (int i = 0; i < bound && item->GetSlot() != middle && BeginStep(toward); ++i)
            CommitStep();
        for (CarouselItem* each : items)
            SnapItem(each);
        return true;
    }
    direction = toward;
    target_item = item;
    // Direction, target item and target slots are set before SetMotion, so a listener told of the
    // start finds the panel ready to move.
    BeginStep(toward);
    SetMotion(kMotionSeek);
    // The farther the item is from the centre, the faster the seek starts, within the limits of
    // ClampSpeed.
    speed = ClampSpeed(std::fabs(GetWidth() / 2.0f - ItemCentreX(item)) / kPixelsPerSpeed + 0.49f);
    return true;
}

// ---- update

float CarouselPanel::ClampSpeed(float value) const
{
    // A max_speed below min_speed would give std::clamp bounds in the wrong order, which is
    // undefined; min_speed wins in that case.
    return std::clamp(value, min_speed, std::max(min_speed, max_speed));
}

void CarouselPanel::OnUpdate(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a carousel runs on the update thread only");
    Opal::Widget::OnUpdate(dt);
    // The speed loses 2 % per update, whatever dt is, but stays at min_speed or above, so a seek
    // or a settle does not die out on the way.
    speed = ClampSpeed(speed * 0.98f);
    switch (motion) {
    case kMotionCoast: {
        const bool moved = controller->Advance(speed * dt, direction, kMotionCoast);
        // A coast ends while it is still slightly faster than min_speed. From 10 with a min_speed
        // of 1 it drops to 1.25 after 103 updates, if no edge slows it sooner. This comes after
        // Advance, which may have turned the direction that EndRun reads.
        if (speed <= 1.25f * min_speed)
            EndRun();
        if (moved)
            PlaceItems();
        break;
    }
    // MouseDrag has already moved the position, so only the drawing is left, once per update
    // however many pointer events came in.
    case kMotionDrag: PlaceItems(); break;
    case kMotionRest:
    case kMotionSeek:
    case kMotionSettle:
        // At rest Advance answers false and nothing is placed. When it stops the panel it still
        // answers true, and the items get a last placement at position 0.
        if (controller->Advance(speed * dt, direction, motion))
            PlaceItems();
        break;
    default: break;
    }
}

// Hands a finished coast over to the motion the controller picks. Both controllers answer
// settling; Stop is for one that answers rest, which would otherwise leave the old direction and
// position behind.
void CarouselPanel::EndRun()
{
    const int next = controller->EndDrag(direction, motion);
    SetMotion(next);
    if (next == kMotionRest)
        Stop();
}

// ---- pointer

uint32_t CarouselPanel::Now() const
{
    return KSysClock::getTime();
}

float CarouselPanel::ItemCentreX(const CarouselItem* item)
{
    // Items scale about their centre.
    return item->GetX() + item->GetWidth() / 2.0f;
}

CarouselItem* CarouselPanel::ItemAt(int x, int y)
{
    // HitTest is given global coordinates, while pointer events arrive in the panel's own.
    const Opal::PointF screen = LocalToGlobal(Opal::PointF{static_cast<float>(x), static_cast<float>(y)});
    const int sx = static_cast<int>(screen.x);
    const int sy = static_cast<int>(screen.y);
    for (CarouselItem* item : items)
        if (item->visible && item->HitTest(sx, sy))
            return item;
    return nullptr;
}

// Tests the resting places of the slots, not the items, as squares with the side of a scaled item.
// A point outside them gives -2, because -1 is the left hidden slot.
int CarouselPanel::SlotAt(int x, int y) const
{
    for (int s = -1; s <= items_shown; ++s) {
        const CarouselSlot slot = GetSlot(s);
        const float half = item_width * slot.scale / 2.0f;
        if (std::fabs(static_cast<float>(x) - slot.x) <= half && std::fabs(static_cast<float>(y) - slot.y) <= half)
            return s;
    }
    return -2;
}

CarouselItem* CarouselPanel::FindItemAtTarget(int slot) const
{
    for (CarouselItem* item : items)
        if (item->GetTargetSlot() == slot)
            return item;
    return nullptr;
}

// Measures how far the nearest item on the side the items come from is from the centre: with
// centres at 74, 200 and 326 in a panel 400 wide, heading right gives 126. An item exactly at the
// centre does not count, and with none on that side the answer is one and a half panel widths.
float CarouselPanel::DistanceToNext(int fromDirection) const
{
    const float centre = GetWidth() / 2.0f;
    float best = 1.5f * GetWidth();
    for (const CarouselItem* item : items) {
        const float c = ItemCentreX(item);
        if (fromDirection == 1 && c < centre)
            best = std::min(best, centre - c);
        else if (fromDirection == 0 && c > centre)
            best = std::min(best, c - centre);
    }
    return best;
}

void CarouselPanel::CancelPress()
{
    if (pressed_item != nullptr) {
        CarouselItem* item = pressed_item;
        // Cleared before the hook runs, so a call that comes back here from the hook does not
        // cancel twice.
        pressed_item = nullptr;
        item->OnPressCancelled();
    }
}

void CarouselPanel::MouseLeave()
{
    Opal::Widget::MouseLeave();
    pressed_item = nullptr;
    // Every visible item is told, not just the pressed one, so OnPressCancelled must cope with an
    // item that was never pressed.
    for (CarouselItem* item : items)
        if (item->visible)
            item->OnPressCancelled();
}

void CarouselPanel::MouseDown(int x, int y)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a carousel runs on the update thread only");
    // Both start at the press, but last_x follows the drag while press_x stays, so that MouseUp
    // can measure the whole swipe.
    last_x = press_x = x;
    press_time = Now();
    swipe_taken = false;
    // Pressing a coasting or settling carousel catches it at once, with no drag threshold. A seek
    // goes on until the pointer has moved far enough.
    if (motion == kMotionCoast || motion == kMotionSettle)
        SetMotion(kMotionDrag);
    if (CarouselItem* item = ItemAt(x, y)) {
        pressed_item = item;
        item->OnPressed();
        if (listener != nullptr)
            listener->OnItemPressed(this, item);
    }
}

void CarouselPanel::MouseDrag(int x, int y)
{
    (void)y;
    // Once a swipe has been taken, the rest of this press must not disturb the coast; the next
    // MouseDown clears the flag.
    if (swipe_taken)
        return;
    const uint32_t now = Now();
    // A press held too long can no longer become a swipe, and 0 marks that. The first test covers
    // a clock that reads earlier than the press, where the unsigned difference would be
    // meaningless.
    if (press_time != 0 && (now < press_time || now - press_time > kSwipeWindowMs))
        press_time = 0;
    const int threshold = motion == kMotionSeek ? kDragStartPixelsSeeking : kDragStartPixels;
    // last_x does not change before a drag begins, so this measures the whole way from the press
    // and slow movements add up.
    if (motion != kMotionDrag && motion != kMotionCoast && std::abs(x - last_x) > threshold) {
        SetMotion(kMotionDrag);
        const int d = last_x < x ? 1 : 0;
        if (controller->PrepareStep(d)) {
            direction = d;
            BeginStep(d);
        }
    }
    if (motion == kMotionDrag) {
        // Pixels per slot: items 100 wide at a back scale of 0.75 with a spacing of 56.25 give
        // 131.25. Too wide items can make this 0 or less, hence the fallback to 1 before the
        // division.
        float slotWidth = item_width * back_scale + spacing;
        if (slotWidth <= 0.0f)
            slotWidth = 1.0f;
        const float distance = static_cast<float>(std::abs(x - last_x)) / slotWidth;
        controller->Advance(distance, last_x < x ? 1 : 0, kMotionDrag);
        last_x = x;
    }
}

bool CarouselPanel::OnSwipe(int swipeDirection, float speedPixelsPerMs)
{
    // Cleared even if the swipe is refused, so the same press is not timed again.
    press_time = 0;
    // On a refusal MouseUp goes on and treats the release as an ordinary one.
    if (!controller->CanMove(swipeDirection))
        return false;
    swipe_taken = true;
    SetMotion(kMotionCoast);
    speed = ClampSpeed(speed + speedPixelsPerMs);
    direction = swipeDirection;
    return true;
}

void CarouselPanel::MouseUp(int x, int y)
{
    if (swipe_taken)
        return;
    if (press_time != 0) {
        const uint32_t now = Now();
        const float seconds = now >= press_time ? static_cast<float>(now - press_time) / 1000.0f : 0.0f;
        // Without elapsed time there is no speed to compute, and the division below would be by 0.
        // A press of 0.1 seconds over 120 pixels gives 1.2 pixels per millisecond.
        if (seconds > 0.0f) {
            const int delta = x - press_x;
            const float pixelsPerMs = std::fabs(static_cast<float>(delta) / seconds / 1000.0f);
            // OnSwipe stands last because it starts the coast; it may run only once distance and
            // speed have passed.
            if (std::abs(delta) > kSwipeMinPixels && pixelsPerMs > kSwipeMinPixelsPerMs &&
                OnSwipe(delta > 0 ? 1 : 0, pixelsPerMs)) {
                CancelPress();
                return;
            }
        }
    }
    switch (motion) {
    case kMotionSeek:
    case kMotionSettle: HandleTapWhileMoving(x, y); break;
    case kMotionRest:
        if (CarouselItem* item = ItemAt(x, y)) {
            // Forgotten here so that CancelPress at the end does not cancel a press that was
            // properly released. If the press began on another item, that one is still cancelled.
            if (item == pressed_item)
                pressed_item = nullptr;
            item->OnReleased();
            if (!CenterItem(item, true)) {
                item->OnClicked();
                if (listener != nullptr)
                    listener->OnItemClicked(this, item);
            }
        }
        break;
    case kMotionDrag:
        // EndDrag sets the settling direction before it returns, so the distance on the next line
        // is measured for the way the items will really go.
        SetMotion(controller->EndDrag(direction, kMotionDrag));
        speed = ClampSpeed(DistanceToNext(direction) / kPixelsPerSpeed);
        break;
    default: break;
    }
    // A press that turned into a drag, or whose release missed its item,
    // ends here all the same.
    CancelPress();
}

// Slots are those at the start of the current step. A tap on an item seeks it, unless no item
// started from the middle, or the item hit did, or it is the one being sought already.
void CarouselPanel::HandleTapWhileMoving(int x, int y)
{
    const int middle = GetMiddleSlot();
    bool middleTaken = false;
    for (const CarouselItem* item : items)
        middleTaken = middleTaken || item->GetSlot() == middle;
    if (CarouselItem* hit = ItemAt(x, y)) {
        if (!middleTaken || hit->GetSlot() == middle || hit == target_item)
            return;
        CenterItem(hit, true);
        return;
    }
    // A tap on the side the items come from seeks the item heading for the
    // slot under the point.
    const int tapSide = static_cast<float>(x) <= GetWidth() / 2.0f ? 1 : 0;
    if (tapSide != direction)
        return;
    // Between items there is nothing to hit yet, so the slot under the point is matched with the
    // item whose step ends there.
    CarouselItem* heading = FindItemAtTarget(SlotAt(x, y));
    if (heading != nullptr && heading != target_item)
        CenterItem(heading, true);
}
