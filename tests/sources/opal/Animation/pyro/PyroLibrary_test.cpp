/*
 * Checks how particle files are loaded into a PyroLibrary and how effects are found in them by
 * name. One test opens the real content library and asks it for the effects the game names, which
 * helpers gather partly by scanning source text for calls. Others write small or damaged files to
 * a temporary folder and look at what stays loaded, what is logged, which file wins when a name
 * occurs twice, and how copies and clones differ. Opening a library document needs the game folder
 * set first.
 */
#include "sources/opal/Animation/pyro/PyroLibrary.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string_view>

#include "engine/files/KPathRules.h"
#include "platform/particles/PyroKit.h"
#include "sources/opal/Animation/pyro/PyroEffect.h"
#include "sources/opal/Animation/pyro/PyroRenderCommands.h"
#include "sources/opal/library/LibraryObjectRegistry.h"
#include "sources/opal/library/store/Library.h"
#include "tests/sources/opal/Animation/pyro/PyroTestFiles.h"
#include "tests/support/log/LogCapture.h"

namespace {

// Library documents are read only below the game folder.
class GameFolder {
public:
    // The folder is a process-wide setting, so the destructor resets it for the tests that follow.
    // Where it is used it is declared before the Opal library and so outlives it.
    explicit GameFolder(const std::string& path) { KPathRules::setGameFolder(path.c_str()); }
    ~GameFolder() { KPathRules::setGameFolder(""); }
};

// The name in quotes at `at` of the code `text` (lower-case letters, '_' and,
// with `digits`, digits), or "" when none is there.
std::string QuotedName(std::string_view text, std::size_t at, bool digits)
{
    if (at >= text.size() || text[at] != '"')
        return {};
    std::size_t end = at + 1;
    // The casts are needed because std::islower and std::isdigit are undefined for negative char
    // values, which bytes above 127 can give.
    while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '_' ||
                                 (digits && std::isdigit(static_cast<unsigned char>(text[end])))))
        ++end;
    // An empty name is refused, and so is one where the scan stopped at anything but the closing
    // quote: with digits off, "gate_2" stops at the 2 and gives nothing, not gate_.
    if (end == at + 1 || end >= text.size() || text[end] != '"')
        return {};
    return std::string(text.substr(at + 1, end - at - 1));
}

// The names of `Pyro(<anything without a comma>, "<name>"` calls in `text`.
std::vector<std::string> PyroCallNames(std::string_view text)
{
    std::vector<std::string> names;
    for (std::size_t at = text.find("Pyro("); at != std::string_view::npos; at = text.find("Pyro(", at + 1)) {
        // 5 is the length of Pyro(, so the search starts at the first argument and stops at the
        // comma after it. For Pyro(layer, "coin_fly" the position then moves over the space to the
        // quote.
        std::size_t quote = text.find(',', at + 5);
        // No comma from here on means that no later call can match either.
        if (quote == std::string_view::npos)
            break;
        ++quote;
        while (quote < text.size() && std::isspace(static_cast<unsigned char>(text[quote])))
            ++quote;
        if (std::string name = QuotedName(text, quote, true); !name.empty())
            names.push_back(name);
    }
    return names;
}

// The names of `Numbered("<name>"` calls in `text`.
std::vector<std::string> NumberedNames(std::string_view text)
{
    std::vector<std::string> names;
    // 9 is the length of Numbered(, and the quote must follow at once, since blanks are not
    // skipped. Digits are refused; the caller appends the number itself.
    for (std::size_t at = text.find("Numbered("); at != std::string_view::npos; at = text.find("Numbered(", at + 1))
        if (std::string name = QuotedName(text, at + 9, false); !name.empty())
            names.push_back(name);
    return names;
}

// Joins a list kept by hand with names scanned from the files directly in game/bonuses, so an
// effect used only elsewhere is checked only if it is in the list. A name may appear more than
// once, which merely repeats its lookup.
std::vector<std::string> EffectNamesUsedByTheGame()
{
    // Every literal effect name the game's code passes to Pyro(...), with
    // numbered names widened to their numbers.
    std::vector<std::string> names = {"bricks_swap",
                                      "brick_explode",
                                      "match_collapse",
                                      "bricks_collapse",
                                      "coin_flash",
                                      "coin_fly",
                                      "cell_clouds",
                                      "teleport_in",
                                      "teleport_out",
                                      "locker_explode",
                                      "locker_unlocked",
                                      "statue_explode",
                                      "sack_explode",
                                      "brick_hint",
                                      "completed_star_fly",
                                      "bonus_row_fly",
                                      "bonus_row_distortion",
                                      "bonus_row_disappear",
                                      "bonus_double_explode",
                                      "bonus_double_distortion",
                                      "bonus_magnet_distortion",
                                      "fluid_item_explode"};
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VELTRA_SOURCE_DIR) + "/game/bonuses")) {
        const std::vector<uint8_t> bytes = pyrotest::ReadBytes(entry.path().string());
        const std::string text(bytes.begin(), bytes.end());
        for (const std::string& name : PyroCallNames(text))
            names.push_back(name);
        // A scanned stem such as coin_ adds coin_1 to coin_5; the wave names further down start at
        // 0 instead, which makes six.
        for (const std::string& name : NumberedNames(text))
            for (int n = 1; n <= 5; ++n)
                names.push_back(name + std::to_string(n));
    }
    for (int n = 0; n <= 5; ++n)
        names.push_back("wave_distortion" + std::to_string(n));
    return names;
}

}  // namespace

TEST(PyroLibraryTest, TheContentLibrariesLoadEveryFileAndEveryEffectTheGameAsksFor)
{
    testsupport::LogCapture log;
    GameFolder game(pyrotest::Content());
    Opal::Library library;
    ASSERT_TRUE(library.OpenRepository((pyrotest::Content() + "/particles/library.xml").c_str()));
    auto* effects = dynamic_cast<PyroLibrary*>(library.GetLibObject("Particles"));
    auto* waves = dynamic_cast<PyroLibrary*>(library.GetLibObject("ParticleWaves"));
    auto* gates = dynamic_cast<PyroLibrary*>(library.GetLibObject("ParticleGates"));
    ASSERT_NE(nullptr, effects);
    ASSERT_NE(nullptr, waves);
    ASSERT_NE(nullptr, gates);
    EXPECT_EQ(1, effects->GetFileCount());
    EXPECT_EQ(1, waves->GetFileCount());
    EXPECT_EQ(5, gates->GetFileCount());
    // The capture began before the repository was opened, so an error from any file loaded on the
    // way would be seen here.
    EXPECT_FALSE(log.contains("ERROR")) << log.text();
    // Distortions go to the "GfxWaves" layers, which name "ParticleWaves";
    // every other effect is in "Particles".
    for (const std::string& name : EffectNamesUsedByTheGame()) {
        SCOPED_TRACE(name);
        PyroLibrary* holder = name.find("distortion") != std::string::npos ? waves : effects;
        EXPECT_NE(nullptr, holder->CreateEmitter(name));
    }
    for (const char* name : {"gate_24000", "gate_25000", "gate_28000", "gate_2e000", "gate_2f000"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(nullptr, gates->CreateEmitter(name));
    }
    // The distortion layers carry render commands only from 0x2F000 on.
    std::unique_ptr<PyroParticles::CPyroParticleEmitter> wave = waves->CreateEmitter("wave_distortion1");
    EXPECT_NE(nullptr, wave->GetPrototype().GetLayer(0).GetRenderCommands());
}

TEST(PyroLibraryTest, HostileFilesAreRefusedWithTheirTextsAndLeaveNothing)
{
    TempFolder folder("pyro");
    const std::vector<uint8_t> good = testsupport::MarkedBytes(0x2F000);
    // Copies the good bytes on each call, so a case made with it differs from a valid file in one
    // byte only.
    auto with = [&](std::size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    std::vector<uint8_t> longer = good;
    longer.push_back(7);
    std::vector<uint8_t> cut(good.begin(), good.begin() + 60);
    // Byte 0 breaks the file's mark, while byte 6 alone makes the file too old with 0x01 and too
    // new with 0x03. One byte too many is refused as well, and a file cut to 60 bytes runs out
    // while being read.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string text;
    } cases[] = {
        {"magic", with(0, 'X'), "Invalid .pyro file ID"},
        {"old", with(6, 0x01), "File was saved using old Pyro editor. Please, update this .pyro file."},
        {"new", with(6, 0x03),
         "File was saved using new Pyro editor. Please, make sure your are using SDK from the same distribution."},
        {"longer", longer, "Invalid or corrupted .pyro file "},
        {"cut", cut, "Archive serialization error: Cannot read "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        PyroLibrary library;
        const std::string path = pyrotest::Write(folder, std::string(c.name) + ".pyro", c.bytes);
        EXPECT_FALSE(library.Load(path.c_str(), nullptr));
        // No quote closes the expected text, so it may be just the start of the message, as with
        // the cut file, whose byte counts are left out.
        EXPECT_TRUE(log.contains("ERROR: PyroLibrary file: '" + path + "' error: '" + c.text)) << log.text();
        EXPECT_EQ(0, library.GetFileCount());
        EXPECT_TRUE(library.GetRenderCommands().empty());
    }
    testsupport::LogCapture log;
    PyroLibrary library;
    // A missing file has no message of its own: it fails at the first read, where 4 bytes are
    // wanted and 0 come.
    EXPECT_FALSE(library.Load((folder / "missing.pyro").c_str(), nullptr));
    EXPECT_TRUE(log.contains("error: 'Archive serialization error: Cannot read 4 bytes, 0 readed'")) << log.text();
}

TEST(PyroLibraryTest, AnElementLoadsItsPathThenItsFilesAndAFailureStopsNoOther)
{
    TempFolder folder("pyro");
    pyrotest::Write(folder, "a.pyro", pyrotest::Effect("first"));
    pyrotest::Write(folder, "b.pyro", {1, 2, 3});
    pyrotest::Write(folder, "c.pyro", pyrotest::Effect("third"));
    // The slash binds tighter than the plus, so each folder and file name become a path before
    // they go into the XML text. The element itself names a.pyro; its children name b.pyro, whose
    // three bytes cannot load, and then c.pyro.
    const std::string text = "<Library><PyroLibrary export='P' path='" + folder / "a.pyro" + "'><file path='" +
                             folder / "b.pyro" + "'/><file path='" + folder / "c.pyro" + "'/></PyroLibrary></Library>";
    pyrotest::Write(folder, "lib.xml", std::vector<uint8_t>(text.begin(), text.end()));
    testsupport::LogCapture log;
    GameFolder game(folder.path());
    Opal::Library library;
    ASSERT_TRUE(library.OpenRepository((folder / "lib.xml").c_str()));
    auto* pyro = dynamic_cast<PyroLibrary*>(library.GetLibObject("P"));
    ASSERT_NE(nullptr, pyro);
    EXPECT_EQ(2, pyro->GetFileCount());
    EXPECT_NE(nullptr, pyro->CreateEmitter("first"));
    EXPECT_NE(nullptr, pyro->CreateEmitter("third"));
    EXPECT_EQ(1, log.count("ERROR: PyroLibrary file: '"));
}

TEST(PyroLibraryTest, NamesMatchExactlyAndTheFirstPathInByteOrderWins)
{
    TempFolder folder("pyro");
    PyroLibrary library;
    // b.pyro is loaded first, with its size set to 2 so that the two effects named boom can be
    // told apart. The 32 read later comes from a.pyro, so the path decides and not the order of
    // loading.
    ASSERT_TRUE(library.Load(pyrotest::Write(folder, "b.pyro",
                                             pyrotest::Effect("boom",
                                                              [](auto&, auto& l) {
                                                                  l.Curve(PyroParticles::PyroMeaning::kSize) =
                                                                      PyroParticles::PyroCurve::Constant(2);
                                                              }))
                                 .c_str(),
                             nullptr));
    ASSERT_TRUE(library.Load(pyrotest::Write(folder, "a.pyro", pyrotest::Effect("boom")).c_str(), nullptr));
    std::unique_ptr<PyroParticles::CPyroParticleEmitter> e = library.CreateEmitter("boom");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(32.0f, e->GetPrototype().GetRecord().layers[0].Curve(4).Evaluate(0)) << "a.pyro sorts first";
    EXPECT_EQ(nullptr, library.CreateEmitter("Boom"));
    // Loading a path again leaves one entry, the later file.
    ASSERT_TRUE(library.Load((folder / "a.pyro").c_str(), nullptr));
    EXPECT_EQ(2, library.GetFileCount());
}

TEST(PyroLibraryTest, ACreatorCopySharesTheStateAndFreesItOnceAndACloneIsEmpty)
{
    TempFolder folder("pyro");
    auto source = std::make_unique<PyroLibrary>();
    ASSERT_TRUE(source->Load(pyrotest::Write(folder, "a.pyro", pyrotest::Effect("boom")).c_str(), nullptr));
    std::unique_ptr<Opal::LibraryObject> clone = source->CloneObject(true);
    EXPECT_EQ(0, dynamic_cast<PyroLibrary*>(clone.get())->GetFileCount());
    PyroLibrary viaCopy(*source);
    EXPECT_TRUE(viaCopy.SharesStateWith(*source));
    // With the source gone, the copy is the last user of the shared state, so the lookup would
    // fail if the source had taken the files with it.
    source.reset();
    EXPECT_NE(nullptr, viaCopy.CreateEmitter("boom")) << "the copy keeps the files its source loaded";
}

TEST(PyroLibraryTest, DescribedCommands)
{
    EXPECT_EQ("{ SET_TEXTURE : Parent RTT : On Stage : 1 }",
              PyroLibrary::DescribeRenderCommand(PyroRenderCommand{SET_TEXTURE, PARENT_RTT, "", 1}));
    // The texts are compared to the character, down to the two spaces before LibraryImage. The
    // render command test for PyroEffect expects the same Parent RTT form in the log, so a change
    // of wording affects both.
    EXPECT_EQ("{ SET_TEXTURE :  LibraryImage : 'X' : On Stage : 2 }",
              PyroLibrary::DescribeRenderCommand(PyroRenderCommand{SET_TEXTURE, LIBRARY_IMAGE, "X", 2}));
    EXPECT_EQ("{ SET_TEXTURE : Sibling RTT : On Stage : 0 }",
              PyroLibrary::DescribeRenderCommand(PyroRenderCommand{SET_TEXTURE, SIBLING_RTT, "", 0}));
}
