#pragma once

// The strict UTF-8 of profile texts: well-formed sequences of one to four
// bytes for the scalar values U+0000 to U+10FFFF (no surrogates, no overlong
// forms). The writer counts code points with the same rule the reader decodes
// with, so the stored count always matches the stored bytes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ProfileUtf8 {

// Bytes of the well-formed sequence at `bytes` (at most `available` of them),
// or 0 when there is none.
std::size_t SequenceLength(const uint8_t* bytes, std::size_t available);

// The number of code points of a well-formed text; false when the text is
// not well-formed.
bool CountCodePoints(const std::string& text, std::size_t& count);

}  // namespace ProfileUtf8
