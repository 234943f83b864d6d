#pragma once

// What the sound code needs of the application object and its resource
// library, as one narrow interface. The shell's application object
// (`Opal::OpalAppBase`) implements it and installs itself with SetSoundHost
// when it is constructed, before it creates the managers; the sample and
// stream lookups belong to its resource library (`Opal::Library`) and answer
// "not found" until the shell owns one. Tests install
// tests/support/opal/TestSoundHost.h.

#include <cstdint>
#include <vector>

#include "engine/system/KString.h"

namespace Opal {

class SoundManager;
class MusicManager;

class SoundHost {
public:
    virtual ~SoundHost() = default;
    // True once the game window exists with its native handle.
    virtual bool HasWindow() = 0;
    // The application's managers; none before they are created.
    virtual SoundManager* GetSoundManager() = 0;
    virtual MusicManager* GetMusicManager() = 0;
    // The library's sample and stream ids of a name; -1, after the library's
    // "ERROR: Opal::Library::GetSample: '%s' not found" (or GetStream) log
    // line, when absent.
    virtual int GetSample(const char* name) = 0;
    virtual int GetStream(const char* name) = 0;
    // The names in the library's sample repository.
    virtual std::vector<KString> GetSampleExportNames() = 0;
    // A modal message box with an "OK" button and the caption as its title.
    virtual void ShowMessageBox(const KString& text, const KString& caption) = 0;
    // Milliseconds of the process-wide game clock (KSysClock::getTime).
    virtual std::uint32_t GetTime() = 0;
};

// The installed host; none until the shell installs one.
SoundHost* GetSoundHost();
void SetSoundHost(SoundHost* host);

}  // namespace Opal
