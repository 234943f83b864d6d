#pragma once

// Decimal numbers as the text readers take them: an optional '-', digits,
// then an optional '.' and more digits. Reading stops at the first byte that
// does not fit (an exponent is not read), and '.' is the separator whatever
// the process locale.

namespace Opal {

// The number at the front of [first, last), rounded to the nearest float; 0
// when no digit is there. A number past the float range is infinite, one too
// small for it is zero.
float ReadDecimalFloat(const char* first, const char* last);

}  // namespace Opal
