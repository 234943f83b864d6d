#pragma once

// The library object "CustomLibrary": chooses further library documents by
// the kind of display (high-density or small) and reads them, with the rest
// of its element, into the library that reads it. The object itself stays
// empty and is never copied.
//
// The display kind is told by the game at start-up (SetCustomLibraryDisplay);
// until then the display is neither high-density nor small.

#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/library/LibraryObjectRegistry.h"

namespace Opal {

void SetCustomLibraryDisplay(bool retina, bool small);

class CustomLibrary : public LibraryObject {
public:
    KString GetTypeName() const override { return "CustomLibrary"; }
    // `type` "retina" / "small" drops the whole element on other displays;
    // each `import` child opens its first eligible alternative that exists;
    // then the element is read as a library body (prefix and folder empty).
    // Does nothing when `library` is not an Opal::Library.
    void ParseDOM(const DOMNodeIterator& node, ObjectLibrary* library) override;
};

// Documents create CustomLibrary by the name "CustomLibrary".
static const Opal::CLibraryObjectConcreteCreator<CustomLibrary> kCustomLibraryLibraryCreator("CustomLibrary");

}  // namespace Opal
