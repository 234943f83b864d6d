// Feeds arbitrary bytes as an XML document; the first element is read as an
// image description and as an atlas frame description, then written back.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sources/opal/document/DOM.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/image/ImageFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<Opal::DOMDoc> doc(Opal::DOMDoc::FromBytes(data, size, Opal::DOMDOC_XML));
    if (!doc)
        return 0;
    Opal::DOMNodeIterator root = doc->GetRoot();
    Opal::DOMNodeIterator element = root.ChildrenBegin();
    if (!element.IsValid())
        return 0;
    Opal::ImageBase image(nullptr);
    image.ParseDOM(element, nullptr, "");
    image.GetAnimCel(12345);
    image.GetCelRect(7);
    image.PixelHitTest(3, 4);
    image.GeometryHitTest(3.5f, 4.5f);
    Opal::ImageFrame frame(nullptr);
    frame.ParseDOM(element, nullptr, "");
    frame.PixelHitTest(1, 2);
    frame.GeometryHitTest(1.5f, 2.5f);
    std::unique_ptr<Opal::DOMWriter> writer(Opal::CreateDOMWriter(Opal::DOMDOC_XML));
    image.WriteDOM(*writer, true);
    frame.WriteDOM(*writer, true);
    return 0;
}
