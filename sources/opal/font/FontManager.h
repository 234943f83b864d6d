#pragma once

// The one font service of the application: a cache of fonts keyed by (file,
// variant), the data of loaded font files shared by every font of the same
// file and size, the default font, the glyph batch that every font queues
// its quads into, the distance-field shader programs and the character set
// that TrueType fonts are baked with.
//
// The default font is one object that lives as long as the manager: making
// another default font refills it, so a drawing state that holds its
// pointer never sees it deleted.

#include <map>
#include <memory>
#include <set>

#include "engine/threads/KSysLock.h"
#include "sources/opal/font/Font.h"

class KBatch;
class KShaderProgram;

namespace Opal {

class FontManager {
public:
    static constexpr int kBatchVertices = 1536;
    static constexpr int kBuiltInShaderCount = 10;

    // The process-wide instance, or none.
    static FontManager* GetInstance();

    FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;
    ~FontManager();

    // The cached font for the description's (path, variant). *needsLoading
    // tells whether the caller still has to load it.
    SharedItem<Font> GetFont(const FontState& description, bool* needsLoading = nullptr);
    // A handle on the default font; empty when there is none.
    SharedItem<Font> GetDefaultFont();
    // The default font; re-made from the first cached font when it is not
    // loaded; none when nothing can stand in.
    FontRenderer* _GetDefaultFont();
    // Makes the default font from the given one, or from "default.ttf" and
    // the system fonts when none is given (or it does not load).
    void SetDefaultFont(Font* font, int size);
    // A new font of that size loaded from the path (loaded or not); the
    // caller owns it.
    FontRenderer* CreateFontRenderer(const KString& path, int size);
    // Drops fonts nobody holds (all fonts and shader programs with `all`).
    void PurgeFonts(bool all);
    // Registers a loaded font's file data for fonts of the same file and size.
    void AddLoadedState(const Font& font);
    // The first registered entry not ordered before the description.
    FontLoadState FindLoadedState(const FontState& description);

    KShaderProgram* GetFontShader(Font& font);
    KShaderProgram* GetColorMatrixShader();
    KShaderProgram* GetShaderByPath(const KString& path);

    KBatch* GetGlyphBatch() const { return m_batch.get(); }
    // The code points TrueType fonts are baked with, as UTF-8.
    const KString& GetCharacterSet() const { return m_characterSet; }

    // Counts for tests and diagnostics.
    std::size_t GetFontCount();
    std::size_t GetLoadedStateCount();

private:
    struct FontKey {
        KString path;
        KString variant;
    };
    struct FontKeyLess {
        bool operator()(const FontKey& a, const FontKey& b) const;
    };
    struct LoadStateLess {
        bool operator()(const FontLoadState& a, const FontLoadState& b) const;
    };
    using FontRecord = SharedInfo<Font>;

    void MakeDefaultFromSystem(int size);

    std::set<FontLoadState, LoadStateLess> m_loaded;
    FontRenderer* m_defaultFont = nullptr;  // the one default object, owned by its record
    bool m_hasDefault = false;
    std::unique_ptr<FontRecord> m_defaultRecord;  // kept until the manager goes
    std::map<FontKey, std::unique_ptr<FontRecord>, FontKeyLess> m_fonts;
    KSysLock m_lock;
    std::unique_ptr<KBatch> m_batch;
    // Made on first use and kept (an invalid program too, so a file that
    // does not load is not read again) until everything is purged.
    std::unique_ptr<KShaderProgram> m_builtIn[kBuiltInShaderCount];
    std::map<std::string, std::unique_ptr<KShaderProgram>> m_custom;
    KString m_characterSet;
};

// The font manager's character set: printable ASCII, 84 Latin letters and
// signs, 66 Cyrillic letters (245 code points).
KString BuildFontCharacterSet();

}  // namespace Opal
