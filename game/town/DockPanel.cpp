/*
 * Runs the dock as a small state machine over m_items, m_zoomed and m_removing. Init collects and
 * places the items and makes the dock the listener of each item and of its inner buttons, so
 * presses and clicks arrive here. The handlers turn them into ZoomIn, ZoomOut or RemoveItem, which
 * change the state at once and leave the visible change to mutators queued on the items. The rest
 * and zoom places stored in the items are the common reference for all moves, and EvaluateLayout
 * shifts them when the dock's size changes.
 */
#include "game/town/DockPanel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/system/VeltraAssert.h"
#include "game/screens/MutatorLambda.h"
#include "game/screens/StringCompare.h"
#include "game/town/DockItem.h"
#include "game/town/MutatorDockItem.h"
#include "game/town/PreviewControl.h"
#include "sources/opal/Animation/mutators/framework/MutateProperty.h"
#include "sources/opal/Animation/mutators/framework/MutatorMoveTo.h"
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"
#include "sources/opal/Animation/tweener/EaseNames.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/sound/GameSound.h"

namespace {

using OpalTweener::BACK;
using OpalTweener::EASE_IN_OUT;
using OpalTweener::SINE;

// The item's scale eased to `scale` over `seconds`.
std::unique_ptr<OpalAnimation::Mutator> ScaleTo(const char* scale, float seconds)
{
    return std::make_unique<OpalAnimation::MutateProperty>("scale", scale, KString::fromFloat(seconds, 4).c_str(), SINE,
                                                           EASE_IN_OUT, "relative");
}

std::unique_ptr<OpalAnimation::Mutator> MoveTo(float x, float y, float seconds, int ease)
{
    return std::make_unique<OpalAnimation::MutatorMoveTo>(Opal::PointF(x, y), seconds, ease, EASE_IN_OUT);
}

}  // namespace

// The item pointers and the listener are not copied: the items are the source's children, and the
// copy's owner has to set a listener of its own.
DockPanel::DockPanel(const DockPanel& other)
    : OpalAnimation::DisplayObject(other), m_margins(other.m_margins), m_zoomTime(other.m_zoomTime)
{}

void DockPanel::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        if (KString::compareNoCaseAscii(a.GetName().c_str(), "margins") == 0)
            m_margins = a.AsFloat(m_margins);
    }
}

void DockPanel::OnCloned(const OpalAnimation::DisplayObject* source)
{
    OpalAnimation::DisplayObject::OnCloned(source);
    // An empty list also lets the copy's Init run, as it returns early when items are already
    // collected.
    m_items.clear();
    m_zoomed = nullptr;
    m_removing = nullptr;
}

void DockPanel::Init()
{
    if (!m_items.empty())
        return;
    ObjectList list;
    GetChildrenOfType("DockItem", list, false);
    float sum = 0.0f;
    for (OpalAnimation::DisplayObject* child : list)
        sum += child->GetWidth();
    const float n = static_cast<float>(list.size());
    // The row is the sum of the widths plus n - 1 margins. Three items of 100 with margins of 10
    // take 320; in a dock 800 wide they start at x = 240, 350 and 460.
    float x = std::floor((GetWidth() - (n * m_margins + sum - m_margins)) / 2.0f);
    for (OpalAnimation::DisplayObject* child : list) {
        child->SetX(x);
        child->SetY(GetHeight() - child->GetHeight());
        x += child->GetWidth() + m_margins;
        auto* item = dynamic_cast<DockItem*>(child);
        if (item == nullptr)
            continue;
        item->restX = item->GetX();
        item->restY = item->GetY();
        item->restWidth = item->GetWidth();
        item->restHeight = item->GetHeight();
        item->zoomX = std::floor(GetWidth() / 2.0f - item->GetWidth() / 2.0f);
        item->zoomY = std::floor(GetHeight() / 2.0f - item->GetHeight() / 2.0f);
        item->SetListener(this);
        item->SetIndex(-1);
        m_items.push_back(item);
        // The "Close" and "Buy" buttons inside a popup report to the dock, which tells them apart
        // by name in OnButtonClicked.
        ObjectList buttons;
        item->GetChildrenOfType("Button", buttons, true);
        for (OpalAnimation::DisplayObject* b : buttons) {
            if (auto* button = dynamic_cast<Opal::ButtonWidget*>(b))
                button->SetListener(this);
        }
    }
    m_zoomed = nullptr;
    m_removing = nullptr;
    m_laidOutWidth = GetWidth();
    m_laidOutHeight = GetHeight();
}

void DockPanel::EvaluateLayout(bool recursive)
{
    OpalAnimation::DisplayObject::EvaluateLayout(recursive);
    // With an unchanged size nothing may be touched, since the code below would cut running
    // animations short.
    if (m_items.empty() || (GetWidth() == m_laidOutWidth && GetHeight() == m_laidOutHeight))
        return;
    // The row is centred across and fixed to the bottom, so it takes half of the width change but
    // all of the height change. Growing from 800x200 to 1000x220 moves rest places by 100 and 20,
    // and zoom places by 100 and 10.
    const float dx = (GetWidth() - m_laidOutWidth) / 2.0f;
    const float dy = GetHeight() - m_laidOutHeight;
    m_laidOutWidth = GetWidth();
    m_laidOutHeight = GetHeight();
    for (DockItem* item : m_items) {
        item->restX = std::floor(item->restX + dx);
        item->restY += dy;
        item->zoomX = std::floor(item->zoomX + dx);
        item->zoomY = std::floor(item->zoomY + dy / 2.0f);
    }
    for (DockItem* item : m_items) {
        // Its mutators must survive: the last of them clears m_removing, and until then "Buy" is
        // ignored.
        if (item == m_removing) {
            // Its return place is fixed in its moves; it only moves along.
            item->SetPosition(Opal::PointF(std::floor(item->GetX() + dx), item->GetY() + dy), false);
            continue;
        }
        // Cleared first, or an unfinished move would pull the item away from the place set next.
        item->ClearMutators(false);
        item->SetPosition(TargetOf(item), false);
        item->SetZoom(item == m_zoomed ? 1.0f : 0.0f);
    }
}

Opal::PointF DockPanel::TargetOf(const DockItem* item) const
{
    if (item == m_zoomed)
        return Opal::PointF(item->zoomX, item->zoomY);
    if (m_zoomed == nullptr)
        return Opal::PointF(item->restX, item->restY);
    // Those before the zoomed item stand moved right, those after it left,
    // as ZoomIn moves them.
    const float shift = std::floor(m_margins / 2.0f + m_zoomed->restWidth / 2.0f);
    const auto zoomed = std::find(m_items.begin(), m_items.end(), m_zoomed);
    const auto at = std::find(m_items.begin(), m_items.end(), item);
    return Opal::PointF(item->restX + (at < zoomed ? shift : -shift), item->restY);
}

void DockPanel::OnButtonPressed(Opal::ButtonWidget* button)
{
    // The popup's inner buttons fail this cast and are handled on click instead. A fully open item
    // ignores presses on itself, while one still on its way to zoom 1 turns back.
    auto* item = dynamic_cast<DockItem*>(button);
    if (item == nullptr || item->GetZoom() >= 1.0f)
        return;
    if (item != m_zoomed)
        Opal::PlaySound("TOWN_SLOT_ZOOMIN", 0.1f);
    if (item == m_zoomed)
        ZoomOut();
    else
        ZoomIn(item);
}

void DockPanel::OnButtonClicked(Opal::ButtonWidget* button)
{
    if (button == nullptr)
        return;
    const KString name = button->GetName();
    if (Opal::StringCompare(name, "Close") == 0) {
        ZoomOut();
        Opal::PlaySound("TOWN_SLOT_ZOOMOUT", 0.1f);
        return;
    }
    if (Opal::StringCompare(name, "Buy") != 0)
        return;
    // A purchase waits until the previous one has returned: its item may
    // not leave before, and a second press would pay for the same stage
    // twice.
    if (m_removing != nullptr)
        return;
    // OnBuy is asked while the item is still m_zoomed; a refused purchase only closes the popup.
    if (m_listener != nullptr && m_zoomed != nullptr) {
        if (m_listener->OnBuy(m_zoomed))
            (void)RemoveZoomed();
        else
            ZoomOut();
        return;
    }
    // Without a listener there is nobody to ask, so the open item goes through the removal
    // directly.
    if (m_zoomed != nullptr) {
        RemoveItem(m_zoomed);
        m_zoomed = nullptr;
    }
}

// Adds to whatever mutators the item has, so callers clear the old ones first unless they must be
// kept. The move and the zoom take the same time and end together.
void DockPanel::MoveItem(DockItem* item, float x, float y, int moveEase, float zoom)
{
    item->AddMutator(MoveTo(x, y, m_zoomTime, moveEase), false);
    item->AddMutator(std::make_unique<MutatorDockItem>(zoom, m_zoomTime, SINE, EASE_IN_OUT), false);
}

void DockPanel::ZoomIn(DockItem* item)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the dock runs on the update thread only");
    if (item == nullptr)
        return;
    // Resets m_zoomed; the moves it gives the items are replaced below by those for the new zoom.
    if (m_zoomed != nullptr && m_zoomed != item)
        ZoomOut();
    item->ClearMutators(false);
    MoveItem(item, item->zoomX, item->zoomY, BACK, 1.0f);
    // Its popup's buttons are in place once the zoom has ended.
    const auto at = std::find(m_items.begin(), m_items.end(), item);
    const int place = static_cast<int>(at - m_items.begin()) + 1;
    // The wait holds back the log entry until the move and the zoom before it are done.
    item->AddMutator(std::make_unique<OpalAnimation::MutatorWait>(0.0f, true), false);
    item->AddMutator(
        std::make_unique<MutatorLambda>([place] { Opal::LogPrintf("GAME: DockPanel: offer %d zoomed in", place); }),
        false);
    // The popup grows over its neighbours, badges and all, and stays on top
    // while it shrinks back.
    MoveChildToTop(item);
    // Positive for the items before the zoomed one and negated when the loop reaches it, so both
    // sides close in. TargetOf must use the same formula.
    float shift = std::floor(m_margins / 2.0f + item->restWidth / 2.0f);
    for (DockItem* other : m_items) {
        if (other == item) {
            shift = -shift;
            continue;
        }
        // The leaving item keeps its queued steps, which bring it back and clear m_removing.
        if (other != m_removing)
            other->ClearMutators(false);
        MoveItem(other, other->restX + shift, other->restY, BACK, 0.0f);
    }
    m_zoomed = item;
}

void DockPanel::ZoomOut()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the dock runs on the update thread only");
    for (DockItem* item : m_items) {
        // Moving it here would disturb its way to the new place.
        if (item == m_removing)
            continue;
        item->ClearMutators(false);
        MoveItem(item, item->restX, item->restY, BACK, 0.0f);
    }
    m_zoomed = nullptr;
}

bool DockPanel::CloseZoomed()
{
    if (m_zoomed == nullptr)
        return false;
    ZoomOut();
    return true;
}

bool DockPanel::RemoveZoomed()
{
    if (m_zoomed == nullptr || m_removing != nullptr)
        return false;
    RemoveItem(m_zoomed);
    m_zoomed = nullptr;
    return true;
}

// Queues the whole leave and return on the item, then reorders the list and sends the others to
// their new places. The item must be in m_items, because the steps that bring it back and clear
// m_removing are added only when the loop meets it.
void DockPanel::RemoveItem(DockItem* item)
{
    if (item == nullptr)
        return;
    const float half = m_zoomTime / 2.0f;
    item->ClearMutators(false);
    item->AddMutator(ScaleTo("0", half), false);
    // The popup drops to zoom 0 only after the shrink, so its size does not jump while it can be
    // seen.
    item->AddMutator(std::make_unique<OpalAnimation::MutatorWait>(0.0f, true), false);
    item->AddMutator(std::make_unique<MutatorDockItem>(0.0f, 0.0f, SINE, EASE_IN_OUT), false);

    // Where the bought item now sits in the list; it trades places with
    // each visible item behind it, so it ends after the last visible one
    // and the list stays in the order the player sees.
    std::size_t at = m_items.size();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        DockItem* other = m_items[i];
        if (other == item) {
            at = i;
            DockItem* last = nullptr;
            for (DockItem* candidate : m_items) {
                if (candidate->IsVisibleInTree())
                    last = candidate;
            }
            // Nothing is visible, so the first place serves as the target; the list cannot be
            // empty inside this loop.
            if (last == nullptr)
                last = m_items.front();
            // Copied before the swaps below, which change the rest places of the items behind.
            const float targetX = last->restX;
            const float targetY = last->restY;
            auto* preview = dynamic_cast<PreviewControl*>(item->FindChildOfType("PreviewControl"));
            // Decided now and captured, so whatever OnItemReturned does to the preview does not
            // change whether the item shows again.
            const bool lastStage = preview == nullptr || preview->IsLastStage();
            item->AddMutator(MoveTo(targetX, targetY, 0.0f, SINE), false);
            item->AddMutator(ScaleTo("1", half), false);
            item->AddMutator(std::make_unique<MutatorLambda>([this, item, lastStage, targetX, targetY] {
                                 if (m_listener != nullptr)
                                     m_listener->OnItemReturned(item);
                                 item->SetVisible(!lastStage);
                                 item->restX = targetX;
                                 item->restY = targetY;
                             }),
                             false);
            // m_removing is cleared after the growth has ended, which keeps a second purchase out
            // until then.
            item->AddMutator(std::make_unique<OpalAnimation::MutatorWait>(0.0f, true), false);
            item->AddMutator(std::make_unique<MutatorLambda>([this] { m_removing = nullptr; }), false);
            continue;
        }
        // Items A B C D rest at 10, 120, 230 and 340, and B is bought. C swaps with B and gets
        // 120, then D swaps and gets 230, leaving A C D B with B at 340. Hidden items are passed
        // over and keep their slot.
        if (at < m_items.size() && other->IsVisibleInTree()) {
            std::swap(other->restX, item->restX);
            std::swap(other->restY, item->restY);
            std::swap(m_items[at], m_items[i]);
            at = i;
        }
        other->ClearMutators(false);
        MoveItem(other, other->restX, other->restY, SINE, 0.0f);
    }
    m_removing = item;
}
