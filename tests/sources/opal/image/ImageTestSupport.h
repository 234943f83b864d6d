#pragma once

// Helpers of the image tests: image files written into a temporary game
// folder, description elements parsed from XML text, and descriptions written
// back as XML.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/KImageBuffer.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/document/DOM.h"
#include "tests/engine/files/FilesTestSupport.h"

namespace image_test {

inline uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | g << 8 | b << 16 | a << 24;
}

inline KPixelArray Pixels(const std::vector<uint32_t>& values)
{
    KPixelArray pixels;
    pixels.Allocate(values.size());
    for (std::size_t k = 0; k < values.size(); ++k)
        pixels[k] = values[k];
    return pixels;
}

inline KPixelArray Filled(int w, int h, uint32_t value)
{
    return Pixels(std::vector<uint32_t>(static_cast<std::size_t>(w * h), value));
}

// Encodes pixels in the format of the name's extension and writes the file.
inline void WriteImage(const std::string& path, int w, int h, const std::vector<uint32_t>& values, bool hasAlpha = true)
{
    KImageBuffer buffer;
    buffer.Set(w, h, hasAlpha, Pixels(values));
    unsigned char* data = nullptr;
    int size = 0;
    ASSERT_TRUE(buffer.Encode(KImageBuffer::GetTypeFromExtension(path.c_str()), &data, &size, 90)) << path;
    files_test::writeFile(path, std::string(reinterpret_cast<char*>(data), static_cast<std::size_t>(size)));
    delete[] data;
}

// A parsed XML document and its first element of the given name.
struct Element {
    std::unique_ptr<Opal::DOMDoc> doc;
    Opal::DOMNodeIterator node;
};

inline Element ParseElement(const std::string& xml, const char* name, int kind = Opal::DOMDOC_XML)
{
    Element e;
    e.doc.reset(Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), kind));
    if (e.doc)
        e.node = e.doc->GetRoot().FindChild(name);
    return e;
}

// What an object's WriteDOM(writer, true) writes, as XML (or another form's)
// text.
template <typename T>
std::string WriteXml(T& object, int kind = Opal::DOMDOC_XML)
{
    std::unique_ptr<Opal::DOMWriter> writer(Opal::CreateDOMWriter(kind));
    object.WriteDOM(*writer, true);
    writer->Flush();
    const Opal::Buffer& buffer = writer->GetBuffer();
    const auto* data = reinterpret_cast<const char*>(buffer.GetData());
    return data ? std::string(data, static_cast<std::size_t>(buffer.GetDataSize())) : std::string();
}

}  // namespace image_test
