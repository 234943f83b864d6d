#pragma once

// Writes particle-file records (platform/particles/PyroFileData.h) as the
// bytes of a ".pyro" file of the records' version: the fields a version
// does not have are left out, so reading the bytes back gives the records
// with the reader's fix-ups for that version. Strings take one length byte up
// to 254 bytes, 255 and a 16-bit length up to 0xFFFD, and 255, 0xFFFF and a
// 4-byte length above. For content tools and tests; the game only reads.

#include <cstdint>
#include <vector>

#include "platform/particles/PyroFileData.h"

namespace PyroTool {

std::vector<uint8_t> WritePyroFile(const PyroParticles::PyroFileData& file);

}  // namespace PyroTool
