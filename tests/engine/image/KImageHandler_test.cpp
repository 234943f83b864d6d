// Damaged files: every cut of every fixture, and every fixture decoded with the
// other codecs. Nothing may crash, read out of bounds (ASan) or touch the
// buffer on failure; formats whose data size is known from the header fail on
// any cut.
#include "tests/engine/image/CorruptFixtures.h"

using namespace image_test;

namespace {

class CorruptDataTest : public LogTest {};

}  // namespace

TEST_F(CorruptDataTest, EveryCut)
{
    for (const auto& f : kFixtures) {
        Bytes data = readFixture(f.file);
        ASSERT_FALSE(data.empty()) << f.file;
        for (std::size_t cut = 0; cut < data.size(); ++cut) {
            Bytes head(data.begin(), data.begin() + long(cut));
            bool ok = decodeChecked(f.type, head, f.file);
            if (f.cutsFail && cut + f.tail < data.size()) {
                EXPECT_FALSE(ok) << f.file << " cut at " << cut;
            }
        }
    }
}

TEST_F(CorruptDataTest, OtherCodecs)
{
    for (const auto& f : kFixtures) {
        const Bytes data = readFixture(f.file);
        for (KImageType type : kAllTypes)
            if (type != f.type)
                decodeChecked(type, data, f.file);
    }
}
