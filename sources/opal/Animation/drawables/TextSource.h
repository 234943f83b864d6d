#pragma once

// What text objects ask of the resource library besides its images: strings
// by id and fonts by name. The resource library (`Opal::Library`, which falls
// back to its parent chain and, for strings, to the application properties)
// implements it next to Opal::ObjectLibrary; a text object finds it by
// asking the library it reads with (dynamic_cast), and reads literal text
// only when the library has none. Tests implement it on their own library.

#include "engine/system/KString.h"
#include "engine/system/SharedItem.h"

namespace Opal {

class Font;

class TextSource {
public:
    virtual ~TextSource() = default;
    // The string of that id; the application property of that name when the
    // library chain has none; empty when neither has it.
    virtual KString GetString(const KString& id) = 0;
    // The font of that name, or an empty item after the library's log line.
    virtual SharedItem<Font> GetFont(const KString& name) = 0;
};

}  // namespace Opal
