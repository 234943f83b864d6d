/*
 * Builds and draws two diagnostic panels, one with build, window, device and batching figures, the
 * other with the pointer position and draw rate. EnsureDebugOverlay makes the font and drawing
 * context once; without a font nothing is gathered or drawn. In each pass of the main loop
 * PrepareDebugOverlays fills m_debugFacts and m_drawRateText before the update pass starts, and
 * the two Draw methods read those copies at its end. The loop waits for the pass to finish before
 * preparing again, so the copies need no lock.
 */
#include "sources/opal/app/DebugOverlay.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "engine/os/KSystem.h"
#include "engine/render/KDeferredRenderer.h"
#include "engine/system/KLog.h"
#include "engine/window/KWindow.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/font/FontFiles.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/font/GraphicsText.h"
#include "sources/opal/font/TextMarkupCache.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/PerfMonitor.h"

namespace Opal {

namespace {

// The attribute makes the compiler check the arguments against the format string. It has its own
// declaration because GCC rejects it after the declarator of a definition.
KString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
KString Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    KString text = KString::formatV(format, args);
    va_end(args);
    return text;
}

// An unlisted kind gives an empty name, so the panel line then reads "Windowed  [SingleThreaded]"
// with two spaces.
const char* DeviceName(int renderKind)
{
    switch (renderKind) {
    case 1: return "OpenGL";
    case 3: return "DX9";
    default: return "";
    }
}

// A share in percent; 0 when nothing was drawn.
double Percent(uint32_t part, uint32_t whole)
{
    // The casts come before the division: 1 of 4 gives 25, where integer division would give 0.
    return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole) * 100.0;
}

}  // namespace

KString FormatLocalTime(std::time_t time)
{
    // localtime_r fills this local buffer instead of static storage shared between threads, since
    // the lines may be built on the game thread. A time it can't convert gives an empty string.
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr)
        return KString();
    char text[64];
    // strftime returns 0 when the text doesn't fit and leaves the buffer unspecified, so the
    // string is built from the returned length.
    const std::size_t n = std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
    return KString(std::string(text, n));
}

std::vector<KString> BuildDebugInfoLines(const DebugInfoFacts& f)
{
    // Each figure counts only what exists: the used memory and the unbatched
    // primitives never go below 0.
    const uint32_t usedKB = f.videoTotalKB > f.videoAvailableKB ? f.videoTotalKB - f.videoAvailableKB : 0;
    // Without this cap, 100 primitives with 120 batched would wrap the unsigned difference below
    // to about four billion; with it the line shows 100 batched and 0 unbatched.
    const uint32_t batched = f.batchedPrimitives < f.primitives ? f.batchedPrimitives : f.primitives;
    const uint32_t unbatched = f.primitives - batched;
    // Memory figures are cut to whole MB separately, so they need not add up: 3072 KB in total
    // with 1536 KB available prints 1 used, 1 available and 3 total.
    return {
        Format("^FFFFFF^Game Version: %s, Current Time: %s", f.version.c_str(), FormatLocalTime(f.now).c_str()),
        Format("^FFFF00^%s %s [%s]", f.windowed ? "Windowed" : "Fullscreen", DeviceName(f.renderKind),
               f.gameThread ? "MultiThreaded" : "SingleThreaded"),
        Format("^FFFF00^BackBuffer: %dx%dx%d  DisplayMode: %dx%d @ %dHz", f.clientWidth, f.clientHeight, f.bitDepth,
               f.monitorWidth, f.monitorHeight, f.refreshRate),
        Format("^FF8000^%s", f.rendererName.c_str()),
        Format("^FF00FF^%s %s", f.osName.c_str(), f.osVersion.c_str()),
        Format("^00FF80^Video Memory: [%u MB] Used / [%u MB] Avail / [%u MB] Total", usedKB / 1024,
               f.videoAvailableKB / 1024, f.videoTotalKB / 1024),
        Format("^b0b0b0^Primitives Drawn: [ %u ] Batched:  %u [%.0f%%] UnBatched:  %u [%.0f%%]", f.primitives, batched,
               Percent(batched, f.primitives), unbatched, Percent(unbatched, f.primitives)),
    };
}

std::vector<KString> BuildMouseInfoLines(int gameX, int gameY, const KString& drawRate)
{
    return {Format("Mouse: %d, %d", gameX, gameY), drawRate};
}

// Measuring the raw string would count the characters of escapes such as "^FFFFFF^" and make the
// backdrop too wide.
float ColoredTextWidth(const Font& font, const KString& line)
{
    TextMarkupLine tokens;
    TextMarkupCache::ParseLine(line, tokens);
    float width = 0.0f;
    for (const TextMarkupToken& token : tokens) {
        if (token.kind == TextMarkupToken::Text)
            width += font.StringWidth(token.text.c_str());
    }
    return width;
}

// --- the overlays of the application -------------------------------------

namespace {

constexpr const char* kDebugFontFile = "arial.ttf";
constexpr int kDebugFontSize = 11;
// Stands in when neither the debug font nor the default font loads.
constexpr const char* kSystemFallbackFontFile = "DejaVuSans.ttf";

}  // namespace

void OpalAppBase::EnsureDebugOverlay()
{
    // Without a font manager the flag stays unset, so a later call can still make the overlay.
    if (m_debugOverlayMade || !m_fontManager)
        return;
    // Made once, whatever the outcome: the fallbacks are logged once.
    m_debugOverlayMade = true;
    m_debugFont = MakeDebugFont();
    m_debugGraphics = std::make_unique<Graphics>(true);
    m_debugGraphics->SetFont(m_debugFont.get());
}

// Tries the debug font, then a copy of the default font, then the system fallback. The caller owns
// the result; null keeps both panels hidden.
std::unique_ptr<Font> OpalAppBase::MakeDebugFont()
{
    auto load = [this](const char* file) -> std::unique_ptr<Font> {
        const KString path = FindSystemFontFile(file);
        if (path.empty())
            return nullptr;
        std::unique_ptr<Font> font(m_fontManager->CreateFontRenderer(path, kDebugFontSize));
        // A font that did not load is destroyed here and reported as null, which sends the caller
        // on to its next choice.
        return font->IsLoaded() ? std::move(font) : nullptr;
    };
    if (std::unique_ptr<Font> font = load(kDebugFontFile))
        return font;
    FontRenderer* standIn = m_fontManager->_GetDefaultFont();
    if (standIn != nullptr && standIn->IsLoaded()) {
        KLog::print("OPAL: debug font '%s' not loaded from '%s'; the debug overlays use the default font",
                    kDebugFontFile, GetSystemFontsFolder().c_str());
        // The returned pointer deletes what it holds, so it gets a clone and not the font
        // manager's own default font.
        return std::unique_ptr<Font>(standIn->Clone());
    }
    if (std::unique_ptr<Font> font = load(kSystemFallbackFontFile)) {
        KLog::print("OPAL: debug font '%s' not loaded and no default font; the debug overlays use '%s'", kDebugFontFile,
                    kSystemFallbackFontFile);
        return font;
    }
    KLog::print(
        "ERROR: Opal::OpalAppBase: no font for the debug overlays ('%s', the default font and '%s' are "
        "missing); they stay hidden",
        kDebugFontFile, kSystemFallbackFontFile);
    return nullptr;
}

void OpalAppBase::ReleaseDebugOverlay()
{
    // The drawing context was given a raw pointer to the font, so it goes first. The made flag
    // stays set, so EnsureDebugOverlay does not build the overlay again.
    m_debugGraphics.reset();
    m_debugFont.reset();
}

DebugInfoFacts OpalAppBase::CollectDebugInfoFacts()
{
    DebugInfoFacts f;
    f.version = m_version;
    f.now = std::time(nullptr);
    f.windowed = m_windowed;
    f.renderKind = m_renderKind;
    f.gameThread = m_useGameThread;
    f.refreshRate = m_refreshRate;
    f.osName = KSystem::getOsName();
    f.osVersion = KSystem::getOsVersionText();
    // Without a window, the remaining facts keep their zero or empty defaults.
    if (!m_window)
        return f;
    f.clientWidth = m_window->getClientWidth();
    f.clientHeight = m_window->getClientHeight();
    f.bitDepth = m_window->getBitDepth();
    f.monitorWidth = m_window->getScreenWidth();
    f.monitorHeight = m_window->getScreenHeight();
    f.rendererName = m_window->getRendererName();
    // The window's total is the largest free amount it has seen: the device
    // reports no total of its own.
    f.videoTotalKB = static_cast<uint32_t>(std::max(0, m_window->getPeakVideoMemory()));
    // A negative reading becomes 0 before the cast, which would turn -1 into 4294967295.
    f.videoAvailableKB = static_cast<uint32_t>(std::max(0, m_window->getAvailableVideoMemory()));
    // With another kind of render system both counts stay 0, and Percent then avoids dividing by
    // zero.
    if (auto* renderer = dynamic_cast<KDeferredRenderer*>(m_window->getRenderSystem())) {
        f.primitives = static_cast<uint32_t>(std::max(0, renderer->getAveragePrimitives()));
        f.batchedPrimitives = static_cast<uint32_t>(std::max(0, renderer->getAverageBatchPrimitives()));
    }
    return f;
}

void OpalAppBase::PrepareDebugOverlays()
{
    if (!m_debugFont || (!m_mouseInfoShown && m_debugPage != 1 && m_debugPage != 2))
        return;
    // The mouse panel alone needs the facts too: its position comes from the client size.
    m_debugFacts = CollectDebugInfoFacts();
    // The rate is copied as text because the main thread ticks the counter while the game thread
    // may be drawing.
    if (m_mouseInfoShown)
        m_drawRateText = DrawFpsCounter().ToString();
}

void OpalAppBase::DrawMouseInfo()
{
    if (!m_mouseInfoShown || !m_debugFont || !m_debugGraphics)
        return;
    Graphics& g = *m_debugGraphics;
    const float line = static_cast<float>(m_debugFont->GetLineHeight());
    // A fixed template keeps the box from changing width as the digits change.
    const float width = m_debugFont->StringWidth(kMouseInfoTemplate);
    // Two lines, to match what BuildMouseInfoLines returns.
    const float height = 2.0f * line;
    const float x = static_cast<float>(m_debugFacts.clientWidth) - width;
    const float y = static_cast<float>(m_debugFacts.clientHeight) - height;
    const int mouseX = m_widgets ? m_widgets->GetLastMouseX() : 0;
    const int mouseY = m_widgets ? m_widgets->GetLastMouseY() : 0;
    g.PushState();
    g.SetColor(Color(0.0f, 0.0f, 0.0f, 0.5f));
    g.FillRect(x, y, width, height);
    g.SetColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    float lineY = y;
    for (const KString& text : BuildMouseInfoLines(mouseX, mouseY, m_drawRateText)) {
        DrawString(g, text.c_str(), x, lineY, -1);
        lineY += line;
    }
    g.PopState();
}

void OpalAppBase::DrawDebugInfo()
{
    if ((m_debugPage != 1 && m_debugPage != 2) || !m_debugFont || !m_debugGraphics)
        return;
    Graphics& g = *m_debugGraphics;
    const std::vector<KString> lines = BuildDebugInfoLines(m_debugFacts);
    const float line = static_cast<float>(m_debugFont->GetLineHeight());
    float width = 0.0f;
    // The box is as wide as the longest line, measured without its colour escapes.
    for (const KString& text : lines)
        width = std::max(width, ColoredTextWidth(*m_debugFont, text));
    // Seven lines of 14 pixels make 98, so in a client area 720 high page 1 starts at 622.
    const float height = line * static_cast<float>(lines.size());
    // Page 1 sits at the bottom-left corner, page 2 at the top-left.
    const float top = m_debugPage == 1 ? static_cast<float>(m_debugFacts.clientHeight) - height : 0.0f;
    g.PushState();
    g.SetColor(Color(0.0f, 0.0f, 0.0f, 128.0f / 255.0f));
    g.FillRect(0.0f, top, width, height);
    g.SetColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    float y = top;
    for (const KString& text : lines) {
        // These lines carry colour escapes, so they need the colour-aware call, unlike the plain
        // mouse lines.
        DrawColoredString(g, text.c_str(), 0.0f, y, -1);
        y += line;
    }
    g.PopState();
}

}  // namespace Opal
