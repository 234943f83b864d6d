/*
 * Stores how the sound, music, widget and cursor managers are made, and makes them on request.
 * Each factory has its own atomic pointer, loaded once per creation so that the null test and the
 * call use the same value. Registering a factory affects later creations only. The audio functions
 * fall back to a silent manager, while the widget and cursor functions can return null, which
 * their callers must handle.
 */
#include <atomic>

#include "sources/opal/shell/AudioServices.h"
#include "sources/opal/shell/CursorServices.h"
#include "sources/opal/shell/WidgetServices.h"

namespace Opal {

namespace {
std::atomic<AudioManagerFactory> g_sound{nullptr};
std::atomic<AudioManagerFactory> g_music{nullptr};
std::atomic<WidgetManagerFactory> g_widgets{nullptr};
std::atomic<CursorManagerFactory> g_cursor{nullptr};

std::unique_ptr<AudioManagerControl> Make(AudioManagerFactory factory, bool off)
{
    std::unique_ptr<AudioManagerControl> made = factory != nullptr ? factory(off) : nullptr;
    // Covers both a missing factory and one that returned null, so audio callers need no null
    // test.
    return made ? std::move(made) : std::make_unique<SilentAudioManager>();
}
}  // namespace

void SetSoundManagerFactory(AudioManagerFactory factory)
{
    g_sound.store(factory);
}

void SetMusicManagerFactory(AudioManagerFactory factory)
{
    g_music.store(factory);
}

std::unique_ptr<AudioManagerControl> CreateSoundManager(bool off)
{
    return Make(g_sound.load(), off);
}

std::unique_ptr<AudioManagerControl> CreateMusicManager(bool off)
{
    return Make(g_music.load(), off);
}

void SetWidgetManagerFactory(WidgetManagerFactory factory)
{
    g_widgets.store(factory);
}

std::unique_ptr<WidgetManagerControl> CreateWidgetManager()
{
    WidgetManagerFactory factory = g_widgets.load();
    return factory != nullptr ? factory() : nullptr;
}

void SetCursorManagerFactory(CursorManagerFactory factory)
{
    g_cursor.store(factory);
}

std::unique_ptr<CursorManagerControl> CreateCursorManager()
{
    CursorManagerFactory factory = g_cursor.load();
    return factory != nullptr ? factory() : nullptr;
}

}  // namespace Opal
