// Font descriptions from hostile documents: the bytes are an XML document
// whose first element is read as a font element and as per-object
// overrides; the resulting font then measures and lays out a text.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <memory>

#include "sources/opal/document/DOM.h"
#include "sources/opal/font/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::unique_ptr<Opal::DOMDoc> doc(Opal::DOMDoc::FromBytes(data, size, Opal::DOMDOC_XML));
    if (!doc)
        return 0;
    Opal::DOMNodeIterator element = doc->GetRoot().ChildrenBegin();
    if (!element.IsValid())
        return 0;
    Opal::FontRenderer font(12);
    KString exportName;
    font.ParseDOM(exportName, element, nullptr, "fonts/", "");
    font.ParseAttributes(element);
    // Glyph lookup needs ascending codes, as files list them.
    std::sort(font.glyphs.begin(), font.glyphs.end(),
              [](const Opal::FontGlyph& a, const Opal::FontGlyph& b) { return a.code < b.code; });
    static const char* text = "Wrap me \xE4\xB8\x80\xE4\xB8\x81 into a box, please\nsecond";
    volatile float w = font.StringWidth(text) + font.GetMaxLineWidth(text, 100.0f);
    volatile long long h =
        static_cast<long long>(font.GetWrappedHeight(text, 0, 40, 0, 4)) + font.GetWrappedHeight(text, 0, 40, 0, 3);
    (void)w;
    (void)h;
    return 0;
}
