#pragma once

// The skeleton packer: reads a skeleton's JSON text and writes the same tree
// in its binary form (UBJSON), which the runtime's binary reader takes through
// the same builder. The tree is built once on the way (every attachment
// without a picture), so a skeleton the runtime would refuse is refused here
// with the builder's error text.

#include <cstdint>
#include <string>
#include <vector>

namespace SkelPack {

// False with the reason in `error`.
[[nodiscard]] bool PackSkeleton(const std::string& json, std::vector<uint8_t>& out, std::string& error);

}  // namespace SkelPack
