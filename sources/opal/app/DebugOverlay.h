#pragma once

// The text of the debug overlays. The information panel (Ctrl+D, then F1)
// shows one colour-escaped line per fact about the build, the window, the
// device and the last frames; the facts are gathered on the main thread
// (some come from the device) and the lines are built and drawn by the
// thread that draws the frame. The mouse panel (F3) shows the pointer in
// game coordinates and the "Draw FPS" rate.

#include <cstdint>
#include <ctime>
#include <vector>

#include "engine/system/KString.h"

namespace Opal {

class Font;

struct DebugInfoFacts {
    KString version;
    std::time_t now = 0;
    bool windowed = false;
    int renderKind = 0;  // 1 OpenGL, 3 Direct3D 9
    bool gameThread = false;
    int clientWidth = 0;
    int clientHeight = 0;
    int bitDepth = 0;
    int monitorWidth = 0;
    int monitorHeight = 0;
    int refreshRate = 0;
    KString rendererName;
    KString osName;
    KString osVersion;
    // In KB, as the window reports them.
    uint32_t videoTotalKB = 0;
    uint32_t videoAvailableKB = 0;
    // Averages per frame of the recording renderer.
    uint32_t primitives = 0;
    uint32_t batchedPrimitives = 0;
};

// The panel's lines, top first.
std::vector<KString> BuildDebugInfoLines(const DebugInfoFacts& facts);
// Local date and time as "Sun Dec 13 19:57:44 2026" (no line break).
KString FormatLocalTime(std::time_t time);
// The two lines of the mouse panel.
std::vector<KString> BuildMouseInfoLines(int gameX, int gameY, const KString& drawRate);
// The width of the box the mouse panel fills.
constexpr const char* kMouseInfoTemplate = "Mouse: -0000, -00000";
// The drawn width of a line: its text runs, not its colour escapes.
float ColoredTextWidth(const Font& font, const KString& line);

}  // namespace Opal
