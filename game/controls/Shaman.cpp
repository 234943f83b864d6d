/*
 * Plays an entrance and an exit scene on a privately owned skeletal movie. ParseDOM keeps the pose
 * and the library, Init clones the movie from that library, and Start and Stop pick scenes on it.
 * m_running gates both OnUpdate and Draw, so a movie that was never started neither advances nor
 * shows.
 */
#include "game/controls/Shaman.h"

#include "game/controls/AttributeNames.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/library/ObjectLibrary.h"

Shaman::Shaman()
{
    AddTypeName("Shaman");
}

Shaman::Shaman(const Shaman& other)
    : OpalAnimation::DisplayObject(other),
      DialogCharacter(other),
      m_pose(other.m_pose),
      m_running(false),
      m_library(other.m_library)
{}

Shaman::~Shaman() = default;

void Shaman::OnCloned(const OpalAnimation::DisplayObject* source)
{
    OpalAnimation::DisplayObject::OnCloned(source);
    m_movie.reset();
    m_running = false;
}

void Shaman::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    // Kept for Init, which gets no library of its own. The pointer is not owned and is handed on
    // to copies, so the library must still exist when any of them runs Init.
    m_library = library;
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "pose"))
            m_pose = a.GetValue();
    });
}

void Shaman::Init()
{
    OpalAnimation::DisplayObject::Init();
    if (m_movie == nullptr && m_library != nullptr) {
        std::unique_ptr<OpalAnimation::DisplayObject> object = m_library->Clone(kMovieName);
        // Ownership moves to m_movie only if the clone really is a SpineMovie; anything else is
        // destroyed with `object`. A movie from an earlier Init is kept.
        if (auto* movie = dynamic_cast<OpalAnimation::SpineMovie*>(object.get())) {
            (void)object.release();
            m_movie.reset(movie);
        }
    }
    m_running = false;
}

// Callers check m_movie first. With the pose "happy", the prefix "start_" plays the scene
// "start_happy".
bool Shaman::Play(const char* prefix)
{
    if (!m_movie->GotoAndPlay(KString(prefix) + m_pose, 0.0f, 0))
        return false;
    // The first frame of the scene is in place before the next draw.
    m_movie->OnUpdate(0.0f);
    return true;
}

void Shaman::Start()
{
    if (m_movie == nullptr)
        return;
    if (Play("start_"))
        m_running = true;
}

void Shaman::Stop(bool playExit)
{
    if (m_movie == nullptr || !m_running)
        return;
    // m_running stays true here, since clearing it would stop the exit scene from advancing and
    // drawing. A later Stop(false) still ends it at once.
    if (playExit)
        (void)Play("stop_");
    else
        m_running = false;
}

void Shaman::OnUpdate(float dt)
{
    OpalAnimation::DisplayObject::OnUpdate(dt);
    if (m_movie != nullptr && m_running)
        m_movie->OnUpdate(dt);
}

void Shaman::Draw(Opal::Graphics* graphics)
{
    if (m_movie == nullptr || !m_running)
        return;
    // Screen space: the parents' transforms (a dialog's show and hide
    // movements) do not carry the character. Render's state push and pop
    // put them back afterwards.
    graphics->ClearTransforms();
    graphics->PushTransform(Opal::Transform(GetX(), GetY(), GetScaleX(), GetScaleY()));
    m_movie->Draw(graphics);
}
