#pragma once

// A tar archive built in memory for tests: ustar headers with checksums,
// folders (names ending in '/', type '5') and files, then the two zero
// blocks that end an archive.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline std::vector<uint8_t> MakeTar(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries)
{
    std::vector<uint8_t> out;
    for (const auto& [name, bytes] : entries) {
        uint8_t h[512] = {};
        const bool folder = !name.empty() && name.back() == '/';
        std::snprintf(reinterpret_cast<char*>(h), 100, "%s", name.c_str());
        std::snprintf(reinterpret_cast<char*>(h + 100), 8, "%07o", folder ? 0755 : 0644);
        std::snprintf(reinterpret_cast<char*>(h + 108), 8, "%07o", 0);
        std::snprintf(reinterpret_cast<char*>(h + 116), 8, "%07o", 0);
        std::snprintf(reinterpret_cast<char*>(h + 124), 12, "%011o", unsigned(bytes.size()));
        std::snprintf(reinterpret_cast<char*>(h + 136), 12, "%011o", 0);
        h[156] = folder ? '5' : '0';
        std::memcpy(h + 257, "ustar", 6);
        std::memcpy(h + 263, "00", 2);
        std::memset(h + 148, ' ', 8);
        unsigned sum = 0;
        for (uint8_t b : h)
            sum += b;
        std::snprintf(reinterpret_cast<char*>(h + 148), 8, "%06o", sum);
        out.insert(out.end(), h, h + 512);
        out.insert(out.end(), bytes.begin(), bytes.end());
        out.resize((out.size() + 511) / 512 * 512, 0);
    }
    out.resize(out.size() + 1024, 0);
    return out;
}

}  // namespace testsupport
