/*
 * Runs the out part as a chain of phases that Tick steps through: the layout fades in through the
 * widget's alpha, the listener is polled, then Render fills black over the result. The in part
 * only counts the cover down. `cover` and `reached` serve both fades of the out part, so they are
 * reset between them. The layout is borrowed from the library, so it is removed from the tree
 * without being deleted.
 */
#include "sources/opal/Animation/transitions/TransitionWait.h"

#include <algorithm>

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/transitions/TransitionCover.h"
#include "sources/opal/library/AppLibrary.h"

namespace Transitions {

namespace {
constexpr const char* kLayoutName = "GameplayTransitionLayout";
constexpr const char* kAnimationName = "GameplayTransitionAnimation";
}  // namespace

TransitionWait::TransitionWait()
{
    // This rectangle holds until AddedToManager lays the widget over the game area.
    const Opal::RectF rect = GetCoverRect();
    SetPosition(Opal::PointF(rect.x, rect.y), false);
    SetWidth(rect.width);
    SetHeight(rect.height);
}

TransitionWait::~TransitionWait()
{
    // The layout is the library's: it must leave this tree alive.
    RemoveAllChildren(false);
}

bool TransitionWait::TransitionOut()
{
    cover = 0.0f;
    state = kTransitionCovering;
    phase = kPhaseReset;
    reached = false;
    SetAlpha(0.0f);
    ShowLibraryLayout();
    return true;
}

bool TransitionWait::TransitionIn()
{
    cover = 1.0f;
    state = kTransitionUncovering;
    reached = false;
    return true;
}

void TransitionWait::ShowLibraryLayout()
{
    Opal::ObjectLibrary* library = Opal::GetAppObjectLibrary();
    if (library == nullptr)
        return;
    // A layout still shown by another transition stays where it is.
    OpalAnimation::DisplayObject* layout = library->GetDisplayObject(kLayoutName);
    if (layout != nullptr && layout->GetParent() == nullptr)
        AddChild(layout, false);
    std::unique_ptr<Opal::LibraryObject> copy = library->CloneLibObject(kAnimationName, true);
    // The type check makes the static_cast valid. An object of another type stays in `copy` and is
    // destroyed with it.
    if (copy && copy->GetTypeName() == "MutatorList") {
        std::unique_ptr<OpalAnimation::MutatorList> list(static_cast<OpalAnimation::MutatorList*>(copy.release()));
        (void)AddMutatorList(std::move(list), false);
    }
}

// Tests before raising, so a cover that has just arrived at 1 must be drawn before the phase can
// move on.
bool TransitionWait::CoverReached()
{
    const bool done = cover >= 1.0f && reached;
    if (done)
        cover = 1.0f;
    cover = std::min(cover + step, 1.0f);
    return done;
}

void TransitionWait::Tick()
{
    if (state == kTransitionUncovering) {
        cover -= step;
        if (cover < 0.0f && reached) {
            cover = 0.0f;
            state = kTransitionIdle;
            ReportComplete();
        }
        return;
    }
    if (state != kTransitionCovering)
        return;
    switch (phase) {
    case kPhaseReset:
        SetAlpha(0.0f);
        cover = 0.0f;
        reached = false;
        phase = kPhaseLayoutIn;
        break;
    case kPhaseLayoutIn:
        if (CoverReached())
            phase = kPhaseWaiting;
        SetAlpha(cover);
        break;
    case kPhaseWaiting:
        if (listener != nullptr && listener->IsReadyToFinish())
            phase = kPhaseBlackIn;
        // Reset on every waiting tick, including the one that leaves the phase, so the black fade
        // starts from 0.
        cover = 0.0f;
        reached = false;
        break;
    case kPhaseBlackIn:
        if (CoverReached())
            phase = kPhaseDone;
        break;
    // kPhaseDone runs on the tick after the black fade ends. Going idle first keeps later ticks
    // from reporting again.
    default:
        state = kTransitionIdle;
        // The layout goes back to the library before the listener may let
        // go of the widget.
        RemoveAllChildren(false);
        ReportComplete();
        break;
    }
}

// Draws nothing; it only records whether the cover stands at its target, which lets the in part
// and the layout fade finish.
void TransitionWait::Draw(Opal::Graphics*)
{
    const float drawn = ClampCover(cover);
    if (state == kTransitionUncovering)
        reached = drawn == 0.0f;
    else if (state == kTransitionCovering)
        reached = drawn == 1.0f;
}

void TransitionWait::Render(Opal::Graphics* graphics)
{
    // Comes first so that the black lies over the layout. A widget that runs just the in part
    // stays in kPhaseReset and gets no fill.
    DisplayObject::Render(graphics);
    if (phase == kPhaseBlackIn || phase == kPhaseDone)
        reached = FillCover(graphics, colour, cover) == 1.0f;
}

}  // namespace Transitions
