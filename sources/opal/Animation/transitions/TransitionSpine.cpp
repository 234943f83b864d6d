/*
 * Fades a colour by elapsed time while a skeletal movie from the library plays on top. Start sets
 * state, cover and scene for either part, OnUpdate advances the cover and the movie and goes idle
 * at the end, and Tick reports once it sees the idle state. The plant variant adds sounds and
 * chooses its movie from counters shared by all instances, so the choice passes from one widget to
 * the next.
 */
#include "sources/opal/Animation/transitions/TransitionSpine.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Transform.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/Animation/transitions/TransitionCover.h"
#include "sources/opal/app/ScreenScale.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/sound/GameSound.h"

namespace Transitions {

namespace {

// Gives null without a library, for an unknown name or for an object of another type; the callers'
// null checks then leave just the fade.
OpalAnimation::SpineMovie* LibraryMovie(const KString& name)
{
    Opal::ObjectLibrary* library = Opal::GetAppObjectLibrary();
    OpalAnimation::DisplayObject* object = library != nullptr ? library->GetDisplayObject(name) : nullptr;
    if (object == nullptr || !object->IsA("SpineMovie"))
        return nullptr;
    return dynamic_cast<OpalAnimation::SpineMovie*>(object);
}

// Kept outside the widgets because the two parts of a change run on separate widgets.
int g_changes = 0;
bool g_alternate = false;

}  // namespace

TransitionSpine::TransitionSpine(const KString& movieName, float seconds, const Opal::Color& coverColour)
    : duration(seconds), colour(coverColour), movie(LibraryMovie(movieName))
{}

void TransitionSpine::Start(int newState, float newCover, const char* scene)
{
    // Set before the movie check, so the part runs and completes without a movie too.
    state = newState;
    cover = newCover;
    if (movie == nullptr)
        return;
    (void)movie->GotoAndPlay(scene, 0.0f, 0);
    movie->OnUpdate(0.0f);  // poses the first frame
}

bool TransitionSpine::TransitionIn()
{
    Start(kTransitionUncovering, 1.0f, "TransitionIn");
    return true;
}

bool TransitionSpine::TransitionOut()
{
    Start(kTransitionCovering, 0.0f, "TransitionOut");
    return true;
}

void TransitionSpine::OnUpdate(float dt)
{
    // The share of the part that dt covers: 0.1 s of a 0.5 s part moves the cover by 0.2. A
    // duration of zero or less finishes the part in one update.
    const float step = duration > 0.0f ? dt / duration : 1.0f;
    if (state == kTransitionUncovering) {
        cover -= step;
        if (cover <= 0.0f) {
            cover = 0.0f;
            state = kTransitionIdle;
        }
    } else if (state == kTransitionCovering) {
        cover += step;
        if (cover >= 1.0f) {
            cover = 1.0f;
            state = kTransitionIdle;
        }
    }
    // Also runs once the part is idle, so the movie keeps moving until the widget is removed.
    if (movie != nullptr)
        movie->OnUpdate(dt);
}

// Idle is also the constructed state, so a part must be started before the first tick, or
// completion is reported at once.
void TransitionSpine::Tick()
{
    // Again on every tick: a listener may keep the widget while the next
    // screen prepares.
    if (state == kTransitionIdle && listener != nullptr)
        ReportComplete();
}

float TransitionSpine::GetMovieScale() const
{
    if (movie == nullptr)
        return 1.0f;
    const Opal::ScreenScale& s = Opal::GetScreenScale();
    const float w = movie->GetWidth();
    const float h = movie->GetHeight();
    // A movie without size covers nothing by scaling: it is drawn as it is.
    const float sx = w > 0.0f ? s.gameWidth / w : 0.0f;
    const float sy = h > 0.0f ? s.gameHeight / h : 0.0f;
    // The larger ratio leaves no gap: a 1000 by 500 movie over a 1200 by 800 area gives 1.2 and
    // 1.6, and at 1.6 it fills the height and overhangs the sides.
    const float scale = std::max(sx, sy);
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

void TransitionSpine::Draw(Opal::Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    graphics->PushState();
    (void)FillCover(graphics, colour, cover);
    if (movie != nullptr) {
        graphics->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
        graphics->ClearClipRect();
        const Opal::ScreenScale& s = Opal::GetScreenScale();
        const float scale = GetMovieScale();
        graphics->SetTransform(
            Opal::Transform(std::floor(s.gameWidth * 0.5f), std::floor(s.gameHeight * 0.5f), scale, scale));
        // The movie itself, not its Render: its own place and visibility do
        // not apply here.
        movie->Draw(graphics);
    }
    graphics->PopState();
}

// The movie is fixed at construction, so a later change of g_alternate affects only widgets made
// after it.
TransitionPlant::TransitionPlant()
    : TransitionSpine(g_alternate ? "Fadder2" : "Fadder1", 0.5f, Opal::Color(0.0f, 10.0f / 255.0f, 0.0f, 1.0f))
{}

bool TransitionPlant::TransitionOut()
{
    Opal::PlaySound("UI_LEAVES_APPEAR", 0.1f);
    ++g_changes;
    return TransitionSpine::TransitionOut();
}

bool TransitionPlant::TransitionIn()
{
    Opal::PlaySound("UI_LEAVES_OUT", 0.1f);
    // The out part has already raised the count. After the sixth change 6 % 6 is 0, so both
    // widgets of the seventh load "Fadder2"; its in part then finds 7 % 6 = 1 and switches back. A
    // count of 0 selects "Fadder2" as well.
    g_alternate = g_changes % 6 == 0;
    return TransitionSpine::TransitionIn();
}

int TransitionPlant::GetChangeCount()
{
    return g_changes;
}

bool TransitionPlant::IsAlternate()
{
    return g_alternate;
}

void TransitionPlant::ResetChangeCount()
{
    g_changes = 0;
    g_alternate = false;
}

}  // namespace Transitions
