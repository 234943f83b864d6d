#pragma once

// Pure readers of the texts the operating system gives about itself: the
// kernel release, /etc/os-release and locale names. Kept apart from the
// services that fetch those texts so they can be fed fixed samples.

#include "engine/system/KString.h"

#include <string_view>

namespace KSystem {

// Reads "major.minor.patch" from a kernel release such as "6.1.0-18-amd64";
// missing numbers read as 0. False when the text does not start with a digit.
bool parseKernelRelease(std::string_view release, unsigned* major, unsigned* minor, unsigned* build);

// The value of KEY in an os-release text (KEY=value lines, values optionally
// in single or double quotes with backslash escapes); "" when absent.
KString parseOsReleaseValue(std::string_view text, std::string_view key);

// Splits a locale name such as "de_AT.UTF-8@euro" or "pt-BR" into a lower-case
// language and country (each at most 8 letters; "" for a part that is absent).
// "C" and "POSIX" give "en" and "us". False when no language can be read.
bool parseLocaleName(std::string_view name, KString* language, KString* country);

}  // namespace KSystem
