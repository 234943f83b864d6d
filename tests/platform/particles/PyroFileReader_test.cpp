/*
 * Checks the .pyro reader with bytes it must accept and bytes it must refuse. Most tests start
 * from a marked file, whose numbers tell which field they came from, change it as a record before
 * writing or as raw bytes afterwards, and compare what is read back or the text of the exception.
 * The version given to the fixture selects the format under test. The last two tests need no file
 * and evaluate curves and gradients directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/particles/PyroException.h"
#include "platform/particles/PyroFileReader.h"
#include "tests/support/particles/PyroFixtures.h"
#include "tools/pyrotool/PyroWriter.h"

using namespace PyroParticles;
using testsupport::MarkedBytes;
using testsupport::MarkedFile;

namespace {

// The text the reader throws for the bytes, "" when it reads them.
std::string Refusal(const std::vector<uint8_t>& bytes)
{
    // Only the reader's own exception counts as a refusal. Anything else, such as a failed
    // allocation after a huge count, escapes and fails the test.
    try {
        (void)ReadPyroBytes(bytes.data(), bytes.size());
        return "";
    } catch (const CPyroException& e) {
        return e.what();
    }
}

void PutInt(std::vector<uint8_t>& bytes, std::size_t at, int32_t v)
{
    // Lowest byte first, over four bytes that must already exist: 0x2F001 becomes 01 F0 02 00. The
    // cast to unsigned makes the shift well defined for negative values, so -1 gives four FF
    // bytes.
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

std::vector<float> Values(const PyroCurve& c)
{
    std::vector<float> out;
    for (const PyroKey& k : c.keys)
        out.push_back(k.value);
    return out;
}

// Magic, version, then the empty mesh block (four counts of 0).
constexpr std::size_t kShapeCountAt = 4 + 4 + 16;

}  // namespace

TEST(PyroFileReaderTest, EachVersionReadsBackWhatWasWrittenWithItsFixUps)
{
    // The first and last are the oldest and newest versions accepted; the header test below shows
    // their neighbours 0x23FFF and 0x2F001 refused.
    const int32_t versions[] = {0x24000, 0x25000, 0x26000, 0x27000, 0x28000, 0x29000,
                                0x2B000, 0x2C000, 0x2D000, 0x2E000, 0x2F000};
    for (int32_t v : versions) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        const PyroFileData f = ReadPyroBytes(MarkedBytes(v).data(), MarkedBytes(v).size());
        ASSERT_EQ(1u, f.shapes.size()) << "the unused shape is dropped";
        EXPECT_EQ("spark", f.shapes[0].name);
        ASSERT_EQ(2u, f.shapes[0].frames.size());
        EXPECT_EQ(v >= 0x25000 ? 1 : 0, f.shapes[0].byteFlags[2]);
        ASSERT_EQ(1u, f.emitters.size());
        const PyroEmitterRecord& e = f.emitters[0];
        const PyroLayerRecord& l = e.layers.at(0);
        EXPECT_EQ("burst", e.name);
        EXPECT_EQ("sparks", l.name);
        EXPECT_EQ(v >= 0x2F000, !e.renderCommands.empty());
        EXPECT_EQ(v >= 0x2F000, !l.renderCommands.empty());
        // Emitter curves 13 and 14.
        if (v >= 0x25000) {
            // Emitter curves carry their own number and that plus a half; layer curves do the same
            // from 100 up, so layer curve 17 holds 117 and 117.5.
            EXPECT_EQ((std::vector<float>{13, 13.5f}), Values(e.Curve(13)));
            EXPECT_EQ((std::vector<float>{14, 14.5f}), Values(e.Curve(14)));
            EXPECT_EQ(22u, e.valueB);
        } else {
            // Files before 0x25000 give 26 and 27, twice the marks 13 and 13.5, and curve 14 comes
            // out equal to curve 13.
            EXPECT_EQ((std::vector<float>{26, 27}), Values(e.Curve(13)));
            EXPECT_EQ(Values(e.Curve(13)), Values(e.Curve(14)));
            EXPECT_EQ(21u, e.valueB);
        }
        EXPECT_EQ(v >= 0x2D000 ? 23u : 0u, e.valueC);
        EXPECT_EQ(v >= 0x29000 ? (std::vector<float>{17, 17.5f}) : std::vector<float>{1}, Values(e.Curve(17)));
        // Layer curves 17 to 19, 27 and 28 to 30.
        if (v >= 0x26000) {
            EXPECT_EQ((std::vector<float>{117, 117.5f}), Values(l.Curve(17)));
        } else {
            // Before 0x26000 layer curves 17, 18 and 19 come back as copies of curves 2, 9 and 13.
            EXPECT_EQ(Values(l.Curve(2)), Values(l.Curve(17)));
            EXPECT_EQ(Values(l.Curve(9)), Values(l.Curve(18)));
            EXPECT_EQ(Values(l.Curve(13)), Values(l.Curve(19)));
        }
        EXPECT_EQ(v >= 0x27000 ? (std::vector<float>{127, 127.5f}) : std::vector<float>{0}, Values(l.Curve(27)));
        if (v >= 0x29000) {
            EXPECT_EQ((std::vector<float>{130, 130.5f}), Values(l.Curve(30)));
        } else {
            EXPECT_EQ(std::vector<float>{0.5f}, Values(l.Curve(28)));
            EXPECT_EQ(std::vector<float>{0}, Values(l.Curve(29)));
            EXPECT_EQ(std::vector<float>{1}, Values(l.Curve(30))) << "(0,1),(1,1) reduced to its first key";
        }
        // Older files leave this curve without keys, unlike curve 27, which gets a single key of
        // 0.
        EXPECT_EQ(v >= 0x2C000 ? (std::vector<float>{144, 144.5f}) : std::vector<float>{}, Values(l.Curve(44)));
        EXPECT_EQ(v >= 0x2E000 ? 31u : 0u, l.value2);
        EXPECT_EQ(1, l.flagPair[1]);
        EXPECT_EQ(2, l.gradient.entries.size());
        ASSERT_EQ(1u, l.nodes.size());
        EXPECT_EQ(2, l.nodes[0].weight);
        // The key's middle values come back in memory order.
        EXPECT_EQ((std::array<uint32_t, 5>{1, 2, 3, 4, 5}), e.Curve(1).keys[0].extra);
    }
}

TEST(PyroFileReaderTest, TheKeysMiddleValuesAreSwappedInTheFile)
{
    std::vector<uint8_t> bytes = MarkedBytes(0x2F000);
    // The third and fourth of the values 1 to 5 change places in the file. A round trip alone
    // would also pass if reader and writer both forgot the swap, so the raw bytes are searched
    // here.
    const std::vector<uint8_t> marked = {1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), marked.begin(), marked.end()), bytes.end());
}

TEST(PyroFileReaderTest, OlderFilesInvertTheLayerFlagUnderAnEmitterWithBitZero)
{
    for (int32_t v : {0x2A000, 0x2B000}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        PyroFileData f = MarkedFile(v);
        f.emitters[0].flags = 1;
        // The flags are set before this copy, so the nested emitter has bit zero as well and its
        // layer is checked for the same inversion.
        f.emitters[0].layers[0].subEmitters.push_back(f.emitters[0]);
        const std::vector<uint8_t> bytes = PyroTool::WritePyroFile(f);
        const PyroFileData back = ReadPyroBytes(bytes.data(), bytes.size());
        // The written 1 reads back as 0 from version 0x2A000 and stays 1 from 0x2B000.
        const int expected = v < 0x2B000 ? 0 : 1;
        EXPECT_EQ(expected, back.emitters[0].layers[0].flagPair[1]);
        EXPECT_EQ(expected, back.emitters[0].layers[0].subEmitters[0].layers[0].flagPair[1]);
        EXPECT_EQ(1, back.emitters[0].layers[0].flagPair[0]);
    }
}

TEST(PyroFileReaderTest, FlatTwoKeyCurvesOfTheListedLayerCurvesKeepOneKey)
{
    PyroFileData f = MarkedFile(0x2F000);
    // All three curves get the same flat keys, so only the curve number can explain a different
    // key count. Dropping the second key of a flat curve loses nothing, as its value is 3
    // throughout.
    for (int n : {13, 14, 20})
        f.emitters[0].layers[0].Curve(n) = PyroCurve::Linear({{0, 3}, {1, 3}});
    const std::vector<uint8_t> bytes = PyroTool::WritePyroFile(f);
    const PyroLayerRecord l = ReadPyroBytes(bytes.data(), bytes.size()).emitters[0].layers[0];
    EXPECT_EQ(1u, l.Curve(13).keys.size());
    EXPECT_EQ(1u, l.Curve(14).keys.size());
    EXPECT_EQ(2u, l.Curve(20).keys.size()) << "curve 20 is not in the list";
}

TEST(PyroFileReaderTest, HostileHeadersAreRefusedWithTheirTexts)
{
    const std::vector<uint8_t> good = MarkedBytes(0x2F000);
    struct Case {
        const char* what;
        std::size_t at;
        int32_t value;
        std::string text;
    } cases[] = {
        {"bad magic", 0, 0x4F525951, "Invalid .pyro file ID"},
        {"old version", 4, 0x23FFF, "File was saved using old Pyro editor. Please, update this .pyro file."},
        {"new version", 4, 0x2F001,
         "File was saved using new Pyro editor. Please, make sure your are using SDK from the same distribution."},
        {"negative count", kShapeCountAt, -1, "Invalid or corrupted .pyro file "},
        {"huge count", kShapeCountAt, 0x7FFFFFFF, "Archive serialization error: Cannot read 2147483647 bytes, "},
        {"huge mesh bitmap count", 8, 100000000, "Archive serialization error: Cannot read 900000000 bytes, "},
    };
    // Each case damages one integer in a fresh copy of the good file. Only the start of the text
    // is compared, because short-read messages end with a byte count that depends on the file's
    // size. The bitmap case shows a count being weighed at nine bytes an entry: 100000000 gives
    // 900000000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        PutInt(bytes, c.at, c.value);
        EXPECT_EQ(0u, Refusal(bytes).rfind(c.text, 0)) << Refusal(bytes);
    }
    // One byte left over is an error too: the reader must end exactly at the end of the data.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_EQ("Invalid or corrupted .pyro file ", Refusal(longer));
    EXPECT_EQ("", Refusal(good));
}

TEST(PyroFileReaderTest, EveryTruncationIsAShortRead)
{
    const std::vector<uint8_t> good = MarkedBytes(0x2F000);
    // Each proper prefix, the empty one included, must fail as a short read and not as a corrupted
    // file. ASSERT stops at the first length that does not.
    for (std::size_t n = 0; n < good.size(); ++n) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        const std::string text = Refusal(cut);
        ASSERT_EQ(0u, text.rfind("Archive serialization error: Cannot read ", 0)) << n << ": " << text;
    }
    EXPECT_EQ("Archive serialization error: Cannot read 4 bytes, 0 readed", Refusal({}));
    EXPECT_EQ("Archive serialization error: Cannot read 4 bytes, 2 readed", Refusal({'P', 'Y'}));
}

TEST(PyroFileReaderTest, StringLengthsTakeOneTwoOrFourBytes)
{
    struct Case {
        std::size_t length;
        std::vector<uint8_t> prefix;
    } cases[] = {
        {254, {254}},
        {300, {255, 0x2C, 0x01}},
        {0xFFFD, {255, 0xFD, 0xFF}},
        {0x10000, {255, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        PyroFileData f = MarkedFile(0x2F000);
        f.emitters[0].name = std::string(c.length, 'n');
        const std::vector<uint8_t> bytes = PyroTool::WritePyroFile(f);
        std::vector<uint8_t> expected = c.prefix;
        // Eight letters after the prefix tie the match to the name itself. For 300 the prefix is
        // 255, then 0x012C low byte first; for 0x10000 the two-byte field holds 0xFFFF and four
        // more bytes carry the length.
        expected.insert(expected.end(), 8, 'n');
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), expected.begin(), expected.end()), bytes.end());
        EXPECT_EQ(f.emitters[0].name, ReadPyroBytes(bytes.data(), bytes.size()).emitters[0].name);
    }
}

TEST(PyroFileReaderTest, StringLengthsBeyondTheFileOrBelowZeroAreRefusedBeforeAllocating)
{
    PyroFileData f = MarkedFile(0x2F000);
    f.emitters[0].name = std::string(300, 'n');
    std::vector<uint8_t> bytes = PyroTool::WritePyroFile(f);
    const std::vector<uint8_t> prefix = {255, 0x2C, 0x01, 'n'};
    const auto at = std::size_t(std::search(bytes.begin(), bytes.end(), prefix.begin(), prefix.end()) - bytes.begin());
    // If the name were not found, at would be the file's size and the bad lengths would land after
    // the data, testing something else.
    ASSERT_LT(at, bytes.size());
    // 0xFFFF and a 4-byte length of two gigabytes in place of the name.
    std::vector<uint8_t> huge(bytes.begin(), bytes.begin() + std::ptrdiff_t(at));
    // The last four bytes are 0x7FFFFFFF, low byte first. The 40 zeros added next are all that
    // remains, hence the 40 in the message.
    huge.insert(huge.end(), {255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    huge.insert(huge.end(), 40, 0);
    EXPECT_EQ("Archive serialization error: Cannot read 2147483647 bytes, 40 readed", Refusal(huge));
    std::vector<uint8_t> negative(bytes.begin(), bytes.begin() + std::ptrdiff_t(at));
    // Here the four-byte length is 0xFFFFFFFB, which is -5 as a signed number, and it is refused
    // as corruption, not as a short read.
    negative.insert(negative.end(), {255, 0xFF, 0xFF, 0xFB, 0xFF, 0xFF, 0xFF});
    negative.insert(negative.end(), 40, 0);
    EXPECT_EQ("Invalid or corrupted .pyro file ", Refusal(negative));
}

TEST(PyroFileReaderTest, MeshBlockOnlyTakesGeometryObjectsAndNestingIsBounded)
{
    PyroFileData f = MarkedFile(0x2F000);
    PyroMeshObject o;
    o.type = 2;
    f.mesh.objects.push_back(o);
    EXPECT_EQ("Invalid or corrupted .pyro file ", Refusal(PyroTool::WritePyroFile(f)));
    // The same object with type 1 is accepted, together with a bitmap and a node, so the refusal
    // above came from the type.
    f.mesh.objects[0].type = 1;
    f.mesh.objects[0].mesh.vertices = {{0, 0, 0}};
    f.mesh.bitmaps.push_back(PyroMeshBitmap{3, "tex", {1, 2}});
    f.mesh.nodes.push_back(PyroMeshNode{1, 0, {}});
    EXPECT_EQ("", Refusal(PyroTool::WritePyroFile(f)));

    PyroFileData deep = MarkedFile(0x2F000);
    PyroEmitterRecord nested = deep.emitters[0];
    // Each round wraps the chain in another copy of the plain emitter, which stays unchanged until
    // the loop is over. Twenty rounds give 21 emitters one inside the other; the test shows that
    // this is too deep, not where the limit lies.
    for (int depth = 0; depth < 20; ++depth) {
        PyroEmitterRecord outer = deep.emitters[0];
        outer.layers[0].subEmitters = {nested};
        nested = outer;
    }
    deep.emitters[0] = nested;
    EXPECT_EQ("Invalid or corrupted .pyro file ", Refusal(PyroTool::WritePyroFile(deep)));
}

TEST(PyroFileReaderTest, StreamsAreReadWhole)
{
    testsupport::MemoryPyroStream stream(MarkedBytes(0x2E000));
    EXPECT_EQ("burst", ReadPyroFile(stream).emitters.at(0).name);
}

TEST(PyroCurveTest, KeysInterpolateLinearlyOrSmoothly)
{
    PyroCurve c = PyroCurve::Linear({{0, 2}, {1, 4}});
    EXPECT_FLOAT_EQ(3.0f, c.Evaluate(0.5f));
    EXPECT_FLOAT_EQ(2.0f, c.Evaluate(-1.0f));
    EXPECT_FLOAT_EQ(4.0f, c.Evaluate(7.0f));
    c.smooth = true;
    EXPECT_FLOAT_EQ(3.0f, c.Evaluate(0.5f));
    // Smooth keys ease the position t to t * t * (3 - 2t): 0.25 becomes 0.15625, and 2 + 2 *
    // 0.15625 is 2.3125. At 0.5 the easing changes nothing, so that point alone could not tell the
    // two modes apart.
    EXPECT_FLOAT_EQ(2.3125f, c.Evaluate(0.25f));
    const PyroCurve wide = PyroCurve::Linear({{0, 0}, {2, 4}, {4, 0}});
    // The position is taken within the pair of keys around it: 1 is halfway from 0 to 2, and 3
    // halfway from 2 to 4.
    EXPECT_FLOAT_EQ(2.0f, wide.Evaluate(1.0f));
    EXPECT_FLOAT_EQ(2.0f, wide.Evaluate(3.0f));
    EXPECT_FLOAT_EQ(0.0f, PyroCurve().Evaluate(1.0f));
}

TEST(PyroCurveTest, GradientsInterpolateAndRepeat)
{
    PyroGradient g;
    g.entries = {PyroGradientEntry{0.0f, {0, 0, 0, 1}}, PyroGradientEntry{1.0f, {1, 0.5f, 0, 0}}};
    EXPECT_FLOAT_EQ(0.5f, g.Evaluate(0.5f)[0]);
    EXPECT_FLOAT_EQ(0.5f, g.Evaluate(0.5f)[3]);
    EXPECT_FLOAT_EQ(1.0f, g.Evaluate(3.0f)[0]);
    g.repeat = 2.0f;
    EXPECT_FLOAT_EQ(0.5f, g.Evaluate(0.25f)[0]);
    // With a repeat of 2 the position 0.75 becomes 1.5 and wraps to 0.5, the same point that 0.25
    // reaches without wrapping.
    EXPECT_FLOAT_EQ(0.5f, g.Evaluate(0.75f)[0]);
    EXPECT_FLOAT_EQ(1.0f, PyroGradient().Evaluate(0.3f)[1]);
}
