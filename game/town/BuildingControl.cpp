/*
 * Switches a building between its stage children, either at once or through a queue of disappear
 * and appear steps. Init maps the children to numbers and listens to those that are movies; until
 * it has filled the map, SetStage changes no stage. An animated SetStage only adds entries,
 * OnUpdate starts the front one, and the movie's completion callback marks it done so that a later
 * update can go on. The current stage moves as soon as a change is queued, so it can be ahead of
 * what is on the screen.
 */
#include "game/town/BuildingControl.h"

#include "engine/system/VeltraAssert.h"
#include "game/town/PreviewControl.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

const char* const kIdleName = "idle";
const char* const kAppearName = "appear";
const char* const kDisappearName = "disappear";

// Pauses a hidden stage as well, so that it does not go on animating unseen. The object must not
// be null.
void Show(OpalAnimation::DisplayObject* object, bool shown)
{
    object->SetVisible(shown);
    object->SetPaused(!shown);
}

}  // namespace

// The movies are left out, since their unique_ptr owners cannot be copied. The copied stage
// pointers still name the source's children until OnCloned clears them.
BuildingControl::BuildingControl(const BuildingControl& other)
    : OpalAnimation::DisplayObject(other),
      m_stages(other.m_stages),
      m_current(other.m_current),
      m_target(other.m_target),
      m_queue(other.m_queue)
{}

BuildingControl::~BuildingControl()
{
    ClearMovies();
}

void BuildingControl::ClearMovies()
{
    // Listeners are taken off first, so that no movie can call back into this building while it is
    // being destroyed.
    for (auto& [stage, movie] : m_movies)
        movie->SetListener(nullptr);
    m_movies.clear();
}

void BuildingControl::OnCloned(const OpalAnimation::DisplayObject* source)
{
    OpalAnimation::DisplayObject::OnCloned(source);
    m_stages.clear();
    ClearMovies();
}

void BuildingControl::Init()
{
    m_stages.clear();
    ClearMovies();
    m_queue.clear();
    m_current = -1;
    m_target = -1;
    // Stage 0 gets an entry even without a child, because the map's size is the stage count.
    // Children "1" and "2" make 3 entries: GetStageCount gives 2 and SetStage(3) wraps to 0.
    m_stages[0] = nullptr;
    ObjectList stages;
    CollectChildrenByTag("stage", stages, false);
    for (OpalAnimation::DisplayObject* child : stages) {
        Show(child, false);
        int number = 0;
        if (!ReadStageNumber(child->GetName(), number)) {
            Opal::LogPrintf("GAME: BuildingControl '%s': stage '%s' is no stage number; it is stage 0",
                            GetName().c_str(), child->GetName().c_str());
            number = 0;
        }
        std::unique_ptr<StageMovie> movie = MakeStageMovie(child);
        // A child that is no movie gives null here and later switches without animation.
        if (movie) {
            movie->SetListener(this);
            movie->SetLoop(kIdleName, true);
            movie->SetDefaultMix(0.5f);
            // Appear starts with no blend from idle or disappear; other changes use the default
            // mix of 0.5.
            movie->SetMix(kIdleName, kAppearName, 0.0f);
            movie->SetMix(kDisappearName, kAppearName, 0.0f);
        }
        if (m_stages[number] != nullptr) {
            Opal::LogPrintf("GAME: BuildingControl '%s': stage %d named twice; the later one counts", GetName().c_str(),
                            number);
            Show(m_stages[number], false);
        }
        m_stages[number] = child;
        // The earlier child's movie goes even when the later child has none, or MovieOf would pair
        // this number with the wrong object.
        if (auto old = m_movies.find(number); old != m_movies.end()) {
            old->second->SetListener(nullptr);
            m_movies.erase(old);
        }
        if (movie)
            m_movies[number] = std::move(movie);
        // Without a stage 0 child m_current stays -1, so the first SetStage has no old stage to
        // hide.
        if (number == 0) {
            Show(child, true);
            if (StageMovie* m = MovieOf(0))
                m->Play(kIdleName);
            m_current = 0;
        }
    }
}

OpalAnimation::DisplayObject* BuildingControl::GetStageObject(int stage) const
{
    const auto it = m_stages.find(stage);
    return it != m_stages.end() ? it->second : nullptr;
}

StageMovie* BuildingControl::MovieOf(int stage) const
{
    const auto it = m_movies.find(stage);
    return it != m_movies.end() ? it->second.get() : nullptr;
}

void BuildingControl::Hide(int stage)
{
    if (OpalAnimation::DisplayObject* object = GetStageObject(stage))
        Show(object, false);
}

void BuildingControl::SetStage(int stage, bool animated)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a building runs on the update thread only");
    m_target = -1;
    const int count = static_cast<int>(m_stages.size());
    if (count == 0)
        return;
    if (stage < 0)
        stage = 0;
    // With 3 entries and stage 1 current, SetStage(2, true) queues disappear 1, then appear 2. A
    // further call before these have played queues its pair behind them, starting from stage 2.
    if (animated) {
        if (m_current >= 0)
            m_queue.push_back({m_current, kDisappear, kPending});
        m_current = stage % count;
        m_queue.push_back({m_current, kAppear, kPending});
        return;
    }
    // With the queue empty, a completion arriving late from a dropped animation is ignored.
    m_queue.clear();
    if (m_current >= 0)
        Hide(m_current);
    m_current = stage % count;
    if (OpalAnimation::DisplayObject* object = GetStageObject(m_current)) {
        Show(object, true);
        if (StageMovie* movie = MovieOf(m_current)) {
            movie->Play(kIdleName);
            movie->ResetPose();
        }
    }
}

void BuildingControl::OnUpdate(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a building runs on the update thread only");
    OpalAnimation::DisplayObject::OnUpdate(dt);
    // Finished entries are removed here and not in the callback. At most one entry starts per
    // update, and a running front holds back those behind it.
    while (!m_queue.empty() && m_queue.front().state == kDone)
        m_queue.pop_front();
    if (m_queue.empty() || m_queue.front().state != kPending)
        return;
    RunFront();
}

// Starts the front entry. It stays running only if its movie accepts the animation; in all other
// cases the switch happens here and the entry is done at once.
void BuildingControl::RunFront()
{
    StageAnimation& front = m_queue.front();
    OpalAnimation::DisplayObject* object = GetStageObject(front.stage);
    // Reached, for example, by the entry of a stage 0 that has no child.
    if (object == nullptr) {
        front.action = kNothing;
        front.state = kDone;
        return;
    }
    StageMovie* movie = MovieOf(front.stage);
    if (front.action == kDisappear) {
        if (movie != nullptr) {
            // The old stage stays visible while this plays; OnStageAnimationComplete hides it at
            // the end.
            if (movie->Play(kDisappearName)) {
                front.state = kRunning;
                return;
            }
            movie->Play(kIdleName);
        }
        Show(object, false);
        front.state = kDone;
        return;
    }
    if (front.action == kAppear) {
        Show(object, true);
        if (movie != nullptr) {
            if (movie->Play(kAppearName)) {
                movie->ResetPose();
                front.state = kRunning;
                return;
            }
            movie->Play(kIdleName);
            movie->ResetPose();
        }
    }
    front.state = kDone;
}

void BuildingControl::OnStageAnimationComplete(StageMovie* movie)
{
    if (m_queue.empty() || m_queue.front().state != kRunning)
        return;
    StageAnimation& front = m_queue.front();
    // Only the movie the front entry runs ends it (a looping idle elsewhere
    // completes too).
    if (movie == nullptr || movie != MovieOf(front.stage))
        return;
    front.state = kDone;
    if (front.action == kDisappear) {
        Hide(front.stage);
    } else if (front.action == kAppear) {
        movie->Play(kIdleName);
        movie->ResetPose();
    }
}

Opal::RectF BuildingControl::GetStageRect(int stage)
{
    Opal::RectF result;
    // The negative size tells callers that there is no rectangle.
    result.width = -1.0f;
    result.height = -1.0f;
    const int count = static_cast<int>(m_stages.size());
    OpalAnimation::DisplayObject* object = stage > 0 && stage < count ? GetStageObject(stage) : nullptr;
    if (object == nullptr)
        return result;
    StageMovie* movie = MovieOf(stage);
    const Opal::RectF bounds = movie != nullptr ? movie->GetSkeletonBounds() : Opal::RectF();
    if (bounds.width > 0.0f && bounds.height > 0.0f) {
        // The two corners may change order on the way to the screen, for instance under a
        // mirroring scale, so they are sorted: a.x 30 and b.x 10 give x 10 and width 20.
        const Opal::PointF a = object->LocalToGlobal(Opal::PointF(bounds.x, bounds.y));
        const Opal::PointF b = object->LocalToGlobal(Opal::PointF(bounds.x + bounds.width, bounds.y + bounds.height));
        result.x = a.x < b.x ? a.x : b.x;
        result.y = a.y < b.y ? a.y : b.y;
        result.width = a.x < b.x ? b.x - a.x : a.x - b.x;
        result.height = a.y < b.y ? b.y - a.y : a.y - b.y;
        return result;
    }
    Opal::Polygon outline = object->GetWorldPolygon();
    return outline.ComputeBounds();
}
