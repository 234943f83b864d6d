#pragma once

// A town's saved state: the profile blob "Town%d", little-endian, packed:
//
//   byte   version (1)
//   int16  n, then n pairs of int16: building index (from 0), stage
//   int16  m, then m int16: the building index each dock slot shows, in
//          dock order
//
// A record of another version, an empty one or one whose counts run past its
// bytes reads as no record (a fresh town); a later pair for the same building
// overwrites the earlier one. Values are whatever the record holds: callers
// check indices against the town they apply them to.

#include <map>
#include <vector>

namespace Opal {
class Buffer;
}

struct TownRecord {
    static constexpr int kVersion = 1;

    std::map<int, int> stages;  // building index to stage
    std::vector<int> dockOrder;

    bool operator==(const TownRecord& other) const = default;
};

// False, with the record emptied, when the blob holds no record of version
// 1 (a damaged one is logged). Reads from the blob's start.
bool ReadTownRecord(Opal::Buffer* blob, TownRecord& record);
// The record, stages in ascending building index, every value as int16.
void WriteTownRecord(const TownRecord& record, Opal::Buffer& out);

// The completion rule: the town has progress (total 0 or more), every stage
// is built and it has at least one.
bool IsTownComplete(int current, int total);
