// Damaged files: random byte changes of every fixture (fixed seed). Some
// changed headers ask for the largest images allowed, hence a slow test.
#include <random>

#include "tests/engine/image/CorruptFixtures.h"

using namespace image_test;

namespace {

class CorruptDataSlowTest : public LogTest {};

}  // namespace

TEST_F(CorruptDataSlowTest, ChangedBytes)
{
    std::mt19937 random(12345);
    for (const auto& f : kFixtures) {
        const Bytes data = readFixture(f.file);
        for (int round = 0; round < 300; ++round) {
            Bytes changed = data;
            int edits = 1 + int(random() % 4);
            for (int e = 0; e < edits; ++e) {
                std::size_t at = random() % changed.size();
                changed[at] = (random() % 3 == 0) ? uint8_t(0xFF) : uint8_t(random());
            }
            decodeChecked(f.type, changed, f.file);
        }
    }
}
