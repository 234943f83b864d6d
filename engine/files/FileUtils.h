#pragma once

// Path splitting and folder creation. Both '/' and '\' count as separators.

#include "engine/system/KString.h"

namespace Opal {

// The part before the last separator, with it when `withSeparator`; "" when
// the path has none.
KString GetFileDir(const KString& path, bool withSeparator);
// The part after the last separator (the whole path when there is none);
// with `stripExtension`, without the last '.' and what follows, when that '.'
// comes after the last separator.
KString GetFileName(const KString& path, bool stripExtension);
// The part after the last '.' anywhere in the path; "" when there is none.
KString GetFileExt(const KString& path);
// Creates every folder along the path, then the path itself. Returns the
// result of the last creation (false when it already existed).
[[nodiscard]] bool CreateDirectories(const KString& path);

}  // namespace Opal
