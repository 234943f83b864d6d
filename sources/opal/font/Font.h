#pragma once

// The loaded, drawable font. Font is the abstract font every text object
// holds through SharedItem<Font>; FontRenderer is its one concrete class: it
// queues one textured quad per glyph into the font manager's shared batch,
// switching the batch's picture when the glyph's page changes, measures
// text and lays out wrapped text.
//
// Loading (Load, LoadFile) runs on loader threads under the font's lock;
// drawing, measuring and layout run on the update thread without a lock.

#include <cstdint>

#include <mutex>

#include "sources/opal/font/FontState.h"

class KBatch;
class KGraphic;
class KShaderProgram;

namespace Opal {

class Graphics;
class FontRenderer;
class PageBinder;

// Where a font's glyph quads go. The default output feeds the font
// manager's batch with the page pictures; tests record instead.
class GlyphOutput {
public:
    virtual ~GlyphOutput() = default;
    // A run of glyphs of this page starts (any number: pages outside 0-7 or
    // without an image drop their quads).
    virtual void BeginPage(const FontRenderer& font, int page) = 0;
    // Source rectangle (right and bottom exclusive) drawn 1:1 at (dx, dy).
    virtual void AddQuad(float sx1, float sy1, float sx2, float sy2, float dx, float dy) = 0;
    // The current run ends: draw what was queued.
    virtual void EndPage() = 0;
};

class Font : public FontState {
public:
    Font();
    explicit Font(int size);
    ~Font() override;

    // CopyFrom, then the shader program is dropped and the script pending.
    void SetState(const FontState& state) { CopyFrom(state); }
    void CopyFrom(const FontState& state) override;
    void Reset() override;

    [[nodiscard]] virtual bool Load();
    virtual Font* Clone() = 0;
    virtual bool IsLoaded() = 0;
    [[nodiscard]] virtual bool LoadFile(const KString& path);
    virtual int GetAscent() const { return ascent; }
    virtual int GetDescent() const { return descent; }
    virtual int GetLineHeight() const { return height; }
    virtual int GetSize() const { return size; }
    virtual void DrawString(const char* text, float x, float y) = 0;
    virtual void DrawStringRight(const char* text, float x, float y) = 0;
    virtual void DrawStringClipped(const char* text, float x1, float y1, float x2, float y2, float xOffset,
                                   float yOffset) = 0;
    virtual void DrawStringWrapped(const char* text, int x1, int y1, int x2, int y2, int justify, int xOffset,
                                   int yOffset) = 0;
    virtual void BeginDraw(Graphics& g) = 0;
    virtual void EndDraw(Graphics& g) = 0;
    virtual void SetSmoothing(bool on) = 0;
    virtual void SetLineSpacing(float spacing) = 0;
    virtual float GetLineSpacing() const = 0;
    virtual void SetDrawMode(int mode) = 0;
    virtual void SetColor(float r, float g, float b, float a) = 0;
    virtual float GetSpacing() const { return spacing; }
    virtual void SetSpacing(float value) { spacing = value; }
    virtual bool HasGlyph(uint32_t code) const = 0;
    virtual int GetWrappedHeight(const char* text, int x1, int x2, int y, int justify) = 0;
    virtual float StringWidth(const char* text) const = 0;
    virtual float CharWidth(uint32_t code) const = 0;
    virtual float GetWrappedHeightSpaced(const char* text, float width, float lineSpacing) = 0;
    virtual float GetMaxLineWidth(const char* text, float limit) const = 0;

    // The glyph record of a code point (binary search; the table must be in
    // ascending code order), or none.
    const FontGlyph* FindGlyph(uint32_t code) const;

    KShaderProgram* GetShaderProgram() const { return m_shaderProgram; }

    // The lock loading holds. Readers of a font that may be loading on
    // another thread (the font manager) take it with TryLockLoad (held
    // while the returned lock lives, when it owns the lock) and skip the
    // font when it is busy, so they never wait on a load that itself
    // waits for the manager.
    std::unique_lock<std::recursive_mutex> TryLockLoad()
    {
        return std::unique_lock<std::recursive_mutex>(m_loadLock, std::try_to_lock);
    }

    // Loads the glyph pages the plane list names through the shared image
    // repository and registers the font's load data with the font manager.
    [[nodiscard]] static bool LoadImagePlanesFromState(Font& font);

protected:
    KShaderProgram* m_shaderProgram = nullptr;  // owned by the font manager
    std::recursive_mutex m_loadLock;
    bool m_scriptPending = true;
};

class FontRenderer : public Font {
public:
    FontRenderer();
    explicit FontRenderer(int size);
    ~FontRenderer() override;

    Font* Clone() override;
    bool IsLoaded() override;
    int GetLineHeight() const override;
    void DrawString(const char* text, float x, float y) override;
    void DrawStringRight(const char* text, float x, float y) override;
    void DrawStringClipped(const char* text, float x1, float y1, float x2, float y2, float xOffset,
                           float yOffset) override;
    void DrawStringWrapped(const char* text, int x1, int y1, int x2, int y2, int justify, int xOffset,
                           int yOffset) override;
    void BeginDraw(Graphics& g) override;
    void EndDraw(Graphics& g) override;
    void SetSmoothing(bool on) override;
    void SetLineSpacing(float value) override { m_lineSpacing = value; }
    float GetLineSpacing() const override { return m_lineSpacing; }
    void SetDrawMode(int mode) override;
    void SetColor(float r, float g, float b, float a) override;
    bool HasGlyph(uint32_t code) const override { return FindGlyph(code) != nullptr; }
    int GetWrappedHeight(const char* text, int x1, int x2, int y, int justify) override;
    float StringWidth(const char* text) const override;
    float CharWidth(uint32_t code) const override;
    float GetWrappedHeightSpaced(const char* text, float width, float lineSpacing) override;
    float GetMaxLineWidth(const char* text, float limit) const override;

    // Lays out and, in mode 2, draws wrapped text; returns the y below the
    // last line. Mode 0 only measures.
    float LayoutText(const char* text, int x1, int y1, int x2, int y2, int justify, int xOffset, int yOffset,
                     float charExtra, int lineHeight, float lineSpacing, int mode);

    int GetDrawMode() const { return m_drawMode; }
    float GetSpaceExtra() const { return m_spaceExtra; }
    KBatch* GetBatch() const { return m_batch; }
    // The picture of a page (0-7), or none.
    KGraphic* GetPagePicture(int page) const;
    // Where glyph quads go; none means the font manager's batch.
    void SetGlyphOutput(GlyphOutput* output) { m_output = output; }

    // Takes over everything of another font as Clone does (pages shared).
    void CopyFontFrom(const FontRenderer& other);

    // Runs the shader script now (BeginDraw does it when pending).
    void RunShaderScript();

private:
    GlyphOutput& Output() const;
    float LineWidth(const uint32_t* line, float charExtra) const;
    void DrawLine(PageBinder& binder, const uint32_t* line, int x1, int y1, int x2, int y2, int xOffset, int yOffset,
                  float charExtra);

    int m_drawMode = 1;
    float m_spaceExtra = 0.0f;
    float m_lineSpacing = 0.0f;
    KBatch* m_batch = nullptr;
    GlyphOutput* m_output = nullptr;
};

// A float as int, limited to the int range (NaN gives 0).
int SaturateToInt(float v);

// Rounding of glyph positions: the floor, plus 1 when the dropped fraction
// is at least 0.5.
float RoundGlyphPosition(float v);

}  // namespace Opal
