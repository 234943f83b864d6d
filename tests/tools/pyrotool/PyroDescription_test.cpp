/*
 * Checks the path from a JSON description to a particle file and back. ReadPyroDescription fills a
 * PyroFileData from the text, MakePyroFileBytes turns such a text into file bytes, and
 * ReadPyroBytes loads those bytes again. The tests look at parsed values and defaults, at the
 * reasons given for refusals, and at the written bytes, and they hand the content folder to the
 * code under test as its base folder.
 */
#include "tools/pyrotool/PyroDescription.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/particles/PyroFileReader.h"
#include "platform/particles/PyroMeanings.h"

using namespace PyroParticles;
using namespace PyroTool;

namespace {

// Binary mode keeps the bytes as they are on disk, which the comparison of whole files below
// needs. A file that cannot be opened reads as empty text.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kContent = std::string(VELTRA_SOURCE_DIR) + "/content";

}  // namespace

TEST(PyroDescriptionTest, CurvesByMeaningOrNumberWithDefaultsForTheRest)
{
    const std::string json = R"({"version": "0x2F000", "emitters": [{"name": "e", "curves": {"width": 8},
        "layers": [{"name": "l", "additive": true, "flags": 2,
                    "curves": {"rate": [[0, 10], [1, 0]], "curve31": 5,
                               "alpha_over_life": {"keys": [[0, 1], [1, 0]], "smooth": true}}}]}]})";
    PyroFileData f;
    std::string error;
    ASSERT_TRUE(ReadPyroDescription(json, kContent, f, error)) << error;
    const PyroEmitterRecord& e = f.emitters.at(0);
    const PyroLayerRecord& l = e.layers.at(0);
    EXPECT_EQ(8.0f, e.Curve(PyroMeaning::kEmitterWidth).Evaluate(0));
    // The emitter gives no rate, so its default of 1 shows; the "rate" in the layer is a separate
    // curve and must not reach it.
    EXPECT_EQ(1.0f, e.Curve(PyroMeaning::kEmitterRate).Evaluate(0));
    // The keys fall from 10 at 0 to 0 at 1, so halfway the curve gives 5.
    EXPECT_EQ(5.0f, l.Curve(PyroMeaning::kRate).Evaluate(0.5f));
    EXPECT_EQ(5.0f, l.Curve(31).Evaluate(0));
    EXPECT_TRUE(l.Curve(PyroMeaning::kAlphaOverLife).smooth);
    EXPECT_EQ(32.0f, l.Curve(PyroMeaning::kSize).Evaluate(0));
    EXPECT_EQ(1, l.additive);
    EXPECT_EQ(2, l.flags);
}

TEST(PyroDescriptionTest, MistakesAreNamed)
{
    const struct {
        const char* json;
        const char* reason;
    } cases[] = {
        {R"([1])", "the description is not an object"},
        {R"({"version": "0x30000"})", "\"version\" is not a version"},
        {R"({"colour": 1})", "unknown key \"colour\""},
        {R"({"emitters": [{"layers": []}]})", "emitter 0: no \"name\""},
        {R"({"emitters": [{"name": "e", "curves": {"wobble": 1}}]})", "unknown curve \"wobble\""},
        {R"({"emitters": [{"name": "e", "layers": [{"curves": {"rate": [[1, 0], [0, 1]]}}]}]})",
         "curve \"rate\" is not"},
        {R"({"shapes": [{"name": "s", "frames": ["nowhere.png"]}]})", "cannot read \"nowhere.png\""},
        {R"({"version": "0x2E000", "emitters": [{"name": "e", "render_commands": "x"}]})",
         "render commands need version 0x2F000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        PyroFileData f;
        std::string error;
        EXPECT_FALSE(ReadPyroDescription(c.json, kContent, f, error));
        // A substring is enough, so a reason may carry a prefix that says where the mistake is.
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
    }
}

TEST(PyroDescriptionTest, TheContentFilesAreWhatTheirDescriptionsMakeAndReadBack)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kContent + "/particle-sources")) {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(MakePyroFileBytes(ReadText(entry.path().string()), kContent, bytes, error)) << error;
        const std::string committed = ReadText(kContent + "/particles/" + name + ".pyro");
        // The bytes must match exactly, so a change to a source or to the writer fails here until
        // the particle file is made again.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), committed)
            << "run (in content/): ../build/pyrotool particle-sources/" << name << ".json particles/" << name
            << ".pyro";
        EXPECT_NO_THROW(ReadPyroBytes(bytes.data(), bytes.size()));
        ++files;
    }
    // Without this floor the test would pass on an empty source folder, because the loop would
    // check nothing.
    EXPECT_GE(files, 7);
}

// The width must survive the round trip: halving without doubling would give 10 back, doubling
// without halving 40.
TEST(PyroDescriptionTest, OldFilesStoreHalfTheWidthThatTheReaderDoubles)
{
    const std::string json =
        R"({"version": "0x24000", "emitters": [{"name": "e", "curves": {"width": 20, "height": 20}}]})";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(MakePyroFileBytes(json, kContent, bytes, error)) << error;
    const PyroFileData back = ReadPyroBytes(bytes.data(), bytes.size());
    EXPECT_EQ(20.0f, back.emitters[0].Curve(PyroMeaning::kEmitterWidth).Evaluate(0));
    EXPECT_EQ(20.0f, back.emitters[0].Curve(PyroMeaning::kEmitterHeight).Evaluate(0));
}
