#pragma once

// Reads a particle file into its records (PyroFileData.h), checking it as it
// goes; every refusal throws a CPyroException with one of the texts of
// PyroException.h:
// - a wrong magic: "Invalid .pyro file ID"; a version below 0x24000 or above
//   0x2F000: the old or new editor text;
// - a read past the end: "Archive serialization error: Cannot read N bytes,
//   M readed" (requested, obtained). A string length or a record count that
//   claims more bytes than are left is refused the same way before anything
//   is allocated (a count is checked against the least its records take), so
//   a small file never makes the reader reserve much memory;
// - a negative count or string length, a mesh object of a type other than
//   1, emitters nested more than 16 deep, bytes left over after the
//   trailer, or a file above kMaxFileBytes:
//   "Invalid or corrupted .pyro file ".
//
// Fix-ups for older files, applied as each record is read:
// - emitters below 0x25000: curve 13's values are doubled and curve 14 is a
//   copy of it; value b is value a;
// - emitters below 0x29000: curve 17 becomes the constant 1;
// - layers below 0x26000: curves 17, 18, 19 are copies of 2, 9, 13; below
//   0x27000 curve 27 is the constant 0; below 0x29000 curves 28, 29, 30
//   become 0.5, 0 and the keys (0, 1), (1, 1);
// - below 0x2B000, when bit 0 of an outermost emitter's flags is set, the
//   second flag of the flag pair of every layer under it (nested emitters
//   included) is inverted;
// - after each layer, its curves 13, 14, 15, 16, 19, 21, 25, 26, 30, 37, 38
//   and 42 that hold exactly two keys of one value keep only the first.
// Shapes that no layer uses are dropped.

#include <cstddef>
#include <cstdint>

#include "platform/particles/PyroFileData.h"
#include "platform/particles/PyroFileIO.h"

namespace PyroParticles {

// Larger streams are refused unread: particle files are small, and the
// reader holds the whole file while it reads.
inline constexpr int64_t kMaxFileBytes = 64 << 20;

PyroFileData ReadPyroFile(IPyroFileIO& stream);
PyroFileData ReadPyroBytes(const uint8_t* data, std::size_t size);

}  // namespace PyroParticles
