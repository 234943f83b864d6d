/*
 * Caches fonts, the data of loaded font files and shader programs for the whole process. GetFont
 * looks a font up by path and variant and, on a miss, fills the new one from m_loaded if the same
 * file and size is registered there. Loaders feed m_loaded through AddLoadedState, and PurgeFonts
 * rebuilds it from the fonts that remain. The default font stands apart from the cache: it is
 * refilled in place, and borrows from the first cached font when it is not loaded. Several methods
 * take m_lock while a caller in this class already holds it, so the lock has to be re-entrant.
 */
#include "sources/opal/font/FontManager.h"

#include <atomic>

#include "engine/render/KBatch.h"
#include "engine/render/KRenderSystem.h"
#include "engine/render/KShaderProgram.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/font/FontFiles.h"
#include "sources/opal/shell/AppServices.h"

namespace Opal {

namespace {

std::atomic<FontManager*> g_instance{nullptr};

int ComparePathNoCase(const KString& a, const KString& b)
{
    return KString::compareNoCase(a, b);
}

// Gives null without a render system. The callers' slot then stays empty, so the next request
// tries again.
std::unique_ptr<KShaderProgram> MakeBuiltIn(int kind)
{
    KRenderSystem* rs = GetAppRenderSystem();
    if (rs == nullptr)
        return nullptr;
    std::unique_ptr<KShaderProgram> program(rs->createShaderProgram());
    // A built-in that fails has logged why; the program is kept all the
    // same, invalid.
    if (program != nullptr)
        static_cast<void>(program->loadBuiltInShader(kind));
    return program;
}

}  // namespace

KString BuildFontCharacterSet()
{
    KString set;
    // Stopping at 126 also keeps the counter in range where char is signed: it ends at 127 and
    // never has to pass it.
    for (char c = 32; c <= 126; ++c)
        set += c;
    set += "¡¢£¥§©®¿ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝßàáâãäåæçèéêëìíîïðñòóôõöøùúûüýÿĄąĆćĘęŁłŃńŚśŹźŻż";
    set += "йцукенгшщзхъфывапролджэячсмитьбюЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮїЎ";
    return set;
}

// Paths ignore letter case but variants do not: "A.ttf" and "a.ttf" share an entry, while variants
// "b" and "B" are two. Size is no part of the key, so a request that differs only in size gets the
// font already cached.
bool FontManager::FontKeyLess::operator()(const FontKey& a, const FontKey& b) const
{
    const int byPath = ComparePathNoCase(a.path, b.path);
    if (byPath != 0)
        return byPath < 0;
    return a.variant.compare(b.variant) < 0;
}

// Orders by size, then by path without regard to case. Nothing else counts, so two fonts of one
// file and size are the same entry whatever their variant or effects.
bool FontManager::LoadStateLess::operator()(const FontLoadState& a, const FontLoadState& b) const
{
    if (a.size != b.size)
        return a.size < b.size;
    return ComparePathNoCase(a.path, b.path) < 0;
}

FontManager* FontManager::GetInstance()
{
    return g_instance.load(std::memory_order_acquire);
}

FontManager::FontManager()
{
    g_instance.store(this, std::memory_order_release);
    // Has to be ready before SetDefaultFont below, which may load a TrueType font that is baked
    // with this set.
    m_characterSet = BuildFontCharacterSet();
    m_batch = std::make_unique<KBatch>();
    m_batch->allocate(kBatchVertices);
    m_defaultFont = new FontRenderer(12);
    m_defaultRecord = std::make_unique<FontRecord>(m_defaultFont, false);
    SetDefaultFont(nullptr, 12);
}

FontManager::~FontManager()
{
    // Fonts and programs go first, then the default font. Its record owns it, so m_defaultFont is
    // only cleared, not deleted.
    PurgeFonts(true);
    m_defaultRecord.reset();
    m_defaultFont = nullptr;
    FontManager* self = this;
    // Clears the global pointer only if it still names this manager; a newer instance stays
    // registered.
    g_instance.compare_exchange_strong(self, nullptr);
}

SharedItem<Font> FontManager::GetFont(const FontState& description, bool* needsLoading)
{
    if (needsLoading != nullptr)
        *needsLoading = true;
    KSysLockGuard guard(&m_lock);
    FontKey key{description.path, description.variant};
    auto found = m_fonts.find(key);
    if (found != m_fonts.end()) {
        if (needsLoading != nullptr)
            *needsLoading = false;
        return SharedItem<Font>(found->second.get());
    }
    auto* font = new FontRenderer(-1);
    auto& record = m_fonts[key];
    record = std::make_unique<FontRecord>(font, false);
    font->SetState(description);
    // The count test matters because FindLoadedState may return a neighbour instead of a match.
    // With the lock held across both calls, the entry counted here is the one copied.
    if (m_loaded.count(description) == 1) {
        font->CopyLoadState(FindLoadedState(description));
        if (needsLoading != nullptr)
            *needsLoading = false;
    }
    return SharedItem<Font>(record.get());
}

SharedItem<Font> FontManager::GetDefaultFont()
{
    // Called for its effect as well: it may refill the default font, which is the very object the
    // record below hands out.
    if (_GetDefaultFont() == nullptr)
        return SharedItem<Font>();
    return SharedItem<Font>(m_defaultRecord.get());
}

FontRenderer* FontManager::_GetDefaultFont()
{
    if (m_hasDefault && m_defaultFont->IsLoaded())
        return m_defaultFont;
    m_hasDefault = false;
    m_defaultFont->Reset();
    m_defaultFont->glyphs.clear();
    KSysLockGuard guard(&m_lock);
    if (!m_fonts.empty()) {
        // Only the first font in key order is tried. If it is no FontRenderer or its load lock is
        // not obtained, there is no default this time, and the next call tries again.
        Font* first = m_fonts.begin()->second->Get();
        auto* renderer = dynamic_cast<FontRenderer*>(first);
        if (renderer != nullptr) {
            if (const auto load = renderer->TryLockLoad()) {
                m_defaultFont->CopyFontFrom(*renderer);
                m_hasDefault = true;
            }
        }
    }
    return m_hasDefault ? m_defaultFont : nullptr;
}

void FontManager::SetDefaultFont(Font* font, int size)
{
    m_hasDefault = false;
    if (size < 0)
        size = 12;
    // Guards against copying the default font onto itself. If it is passed in but not loaded,
    // control falls through to the system fonts.
    if (font == m_defaultFont && m_defaultFont->IsLoaded()) {
        m_hasDefault = true;
        return;
    }
    if (font != nullptr && font != m_defaultFont) {
        if (auto* renderer = dynamic_cast<FontRenderer*>(font)) {
            m_defaultFont->CopyFontFrom(*renderer);
        } else {
            // Another kind of Font is asked for a clone, which is used only if it turns out to be
            // a FontRenderer. The clone is temporary and its contents are copied.
            std::unique_ptr<Font> clone(font->Clone());
            if (auto* cloned = dynamic_cast<FontRenderer*>(clone.get()))
                m_defaultFont->CopyFontFrom(*cloned);
        }
        m_hasDefault = true;
        if (m_defaultFont->IsLoaded())
            return;
        LogString("Opal::FontManager:: WARNING : can't set new default font");
    }
    MakeDefaultFromSystem(size);
}

void FontManager::MakeDefaultFromSystem(int size)
{
    // The same object is refilled: pointers to it stay valid.
    m_defaultFont->Reset();
    m_defaultFont->SetState(FontState());
    m_defaultFont->size = size;
    // Set before anything is loaded. If no candidate works, _GetDefaultFont sees that the font is
    // not loaded and turns to the cache.
    m_hasDefault = true;
    // "default.ttf" among the resources first, then the system fonts, then
    // the DejaVu Sans of the system (any of its folders).
    const KString candidates[] = {
        KString("default.ttf"),
        FindSystemFontFile("arial.ttf"),
        FindSystemFontFile("Arial.ttf"),
        FindSystemFontFile("arial unicode.ttf"),
        FindSystemFontFile("helvetica.ttf"),
        FindSystemFontFile("DejaVuSans.ttf"),
    };
    for (const KString& candidate : candidates) {
        if (candidate.empty() || FontFileExists(candidate) == 0)
            continue;
        // Set again for each candidate, so that each starts from the requested size whatever the
        // previous attempt left behind.
        m_defaultFont->size = size;
        if (m_defaultFont->LoadFile(candidate) && m_defaultFont->IsLoaded())
            return;
    }
    LogString("Opal::FontManager:: ERROR : can't create default font");
}

FontRenderer* FontManager::CreateFontRenderer(const KString& path, int size)
{
    // This font never enters m_fonts, so neither GetFont nor PurgeFonts knows of it.
    auto* font = new FontRenderer(size);
    // A font that fails to load is handed out all the same, with no glyphs
    // (the loaders log why).
    static_cast<void>(font->LoadFile(path));
    return font;
}

void FontManager::PurgeFonts(bool all)
{
    KSysLockGuard guard(&m_lock);
    for (auto it = m_fonts.begin(); it != m_fonts.end();) {
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        if (all || it->second->GetUseCount() <= 0)
            it = m_fonts.erase(it);
        else
            ++it;
    }
    // Dropped as a whole and rebuilt below from the surviving fonts, so data of purged files does
    // not linger. A font whose load lock is not obtained is left out.
    m_loaded.clear();
    if (all) {
        // Raw program pointers handed out earlier must not be used past this point. A partial
        // purge keeps the programs.
        for (std::unique_ptr<KShaderProgram>& program : m_builtIn)
            program.reset();
        m_custom.clear();
        return;
    }
    for (const auto& entry : m_fonts) {
        Font* font = entry.second->Get();
        if (font != nullptr) {
            if (const auto load = font->TryLockLoad())
                m_loaded.insert(FontLoadState(*font));
        }
    }
}

void FontManager::AddLoadedState(const Font& font)
{
    KSysLockGuard guard(&m_lock);
    // The set keeps an existing entry, so registering the same file and size again changes
    // nothing.
    m_loaded.insert(FontLoadState(font));
}

FontLoadState FontManager::FindLoadedState(const FontState& description)
{
    KSysLockGuard guard(&m_lock);
    // This finds a lower bound, not an exact match. With sizes 12 and 16 registered, asking for 14
    // returns the entry of size 16, and asking for 20 returns an empty state. Callers needing a
    // match must check first, as GetFont does.
    auto it = m_loaded.lower_bound(description);
    return it != m_loaded.end() ? *it : FontLoadState();
}

KShaderProgram* FontManager::GetFontShader(Font& font)
{
    KSysLockGuard guard(&m_lock);
    if (!font.effects)
        return nullptr;
    if (!font.shaderPath.empty())
        return GetShaderByPath(font.shaderPath);
    // The order of the tests decides. The shadow_inner attribute sets innerShadow and shadow
    // together, so innerShadow is tested before shadow; the other way round, 5 would lose to 6.
    // With an outline as well, such a font gets 3.
    int kind = 2;
    if (font.outline && font.shadow)
        kind = 3;
    else if (font.outline)
        kind = 4;
    else if (font.innerShadow)
        kind = 5;
    else if (font.shadow)
        kind = 6;
    if (m_builtIn[kind] == nullptr)
        m_builtIn[kind] = MakeBuiltIn(kind);
    return m_builtIn[kind].get();
}

KShaderProgram* FontManager::GetColorMatrixShader()
{
    KSysLockGuard guard(&m_lock);
    if (m_builtIn[9] == nullptr)
        m_builtIn[9] = MakeBuiltIn(9);
    return m_builtIn[9].get();
}

KShaderProgram* FontManager::GetShaderByPath(const KString& path)
{
    KSysLockGuard guard(&m_lock);
    auto found = m_custom.find(path);
    if (found != m_custom.end())
        return found->second.get();
    std::unique_ptr<KShaderProgram> program;
    // A missing file or render system leaves the program null, and that null is cached too. Later
    // calls return it without looking again until everything is purged.
    if (FontFileExists(path) != 0) {
        if (KRenderSystem* rs = GetAppRenderSystem()) {
            program.reset(rs->createShaderProgram());
            // A program that fails to load has logged why; it is kept all the
            // same, invalid, so the file is not read again.
            if (program != nullptr)
                static_cast<void>(program->loadShaderProgram(path.c_str()));
        }
    }
    // Taken before the move, which leaves program empty.
    KShaderProgram* kept = program.get();
    m_custom[path] = std::move(program);
    return kept;
}

std::size_t FontManager::GetFontCount()
{
    KSysLockGuard guard(&m_lock);
    return m_fonts.size();
}

std::size_t FontManager::GetLoadedStateCount()
{
    KSysLockGuard guard(&m_lock);
    return m_loaded.size();
}

}  // namespace Opal
