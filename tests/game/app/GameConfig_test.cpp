/*
 * Checks how the game takes in its configuration: XML elements applied to two property sets, a
 * config.xml looked up in the game folder, archive passwords read from a settings file, and a
 * charset report written as UTF-8. The first two tests parse text in memory and call
 * ApplyConfigElement directly; the third goes through LoadConfigDocument with real files. The file
 * tests work in temporary folders. Where a test points the process-wide KPathRules at its folder,
 * it puts the empty path back at the end, so that later tests don't inherit a folder that is gone.
 */
#include "game/app/GameConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/files/KPathRules.h"
#include "game/screens/AppSwitches.h"
#include "sources/opal/properties/Properties.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/temp/TempFolder.h"

namespace {

std::unique_ptr<Opal::DOMDoc> Parse(const std::string& xml)
{
    // The caller owns the document FromBytes returns, hence the unique_ptr. The length is passed
    // along, so the bytes need no terminator.
    return std::unique_ptr<Opal::DOMDoc>(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), Opal::DOMDOC_XML));
}

}  // namespace

TEST(GameConfig, SoundAndMusicChildrenSwitchTheSettingsBeforeTheManagersExist)
{
    struct Case {
        const char* children;
        int noSound;  // -1 unset
        int noMusic;
    };
    // The flags are inverted: value '0' turns sound off, so NoSound becomes 1. An empty or absent
    // value leaves the setting unset rather than false. Element names match in any case, an
    // unknown element between two known ones is skipped, and the last of two equal elements wins:
    // music 'false' then 'yes' ends with NoMusic 0.
    const Case cases[] = {
        {"<sound value='0'/>", 1, -1},
        {"<SOUND value='1'/>", 0, -1},
        {"<sound value=''/>", -1, -1},
        {"<sound/>", -1, -1},
        {"<music value='true'/>", -1, 0},
        {"<music value='false'/><music value='yes'/>", -1, 0},
        {"<sound value='0'/><other value='1'/><music value='0'/>", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        auto document = Parse(std::string("<config cheat_keys='true' title='x'>") + c.children + "</config>");
        ASSERT_TRUE(document);
        Opal::Properties properties;
        Opal::Properties settings;
        // Attributes of the element land in the first set, the sound and music switches in the
        // second, so each is looked for in its own place below.
        ApplyConfigElement(FirstElement(*document), properties, settings);
        EXPECT_EQ(properties.GetString("cheat_keys"), KString("true"));
        const auto& booleans = settings.Booleans();
        // The key is counted first because at() throws for a missing one; -1 keeps "never set"
        // apart from a stored false.
        EXPECT_EQ(booleans.count("NoSound") ? int(booleans.at("NoSound")) : -1, c.noSound);
        EXPECT_EQ(booleans.count("NoMusic") ? int(booleans.at("NoMusic")) : -1, c.noMusic);
    }
}

TEST(GameConfig, PropertiesChildrenAreParsedIntoTheProperties)
{
    auto document = Parse(
        "<config><Properties><Boolean id='developer' value='true'/><Integer id='n' value='4'/></Properties>"
        "</config>");
    Opal::Properties properties;
    Opal::Properties settings;
    ApplyConfigElement(FirstElement(*document), properties, settings);
    EXPECT_TRUE(properties.GetBoolean("developer", false));
    EXPECT_EQ(properties.GetIntegerOr("n", 0), 4);
}

TEST(GameConfig, AMissingConfigIsTheNormalCaseAndADamagedOneIsWarnedAbout)
{
    struct Case {
        const char* name;
        const char* text;  // none: no file
        bool loaded;
        const char* logged;
    };
    const Case cases[] = {
        {"no config", nullptr, false, "no config.xml"},
        {"a config", "<config developer='true'/>", true, ""},
        {"a damaged config", "<config developer='true'", false, "WARNING: Can't parse config.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder("config");
        KPathRules::setGameFolder(folder.c_str());
        if (c.text != nullptr)
            std::ofstream(folder / "config.xml") << c.text;
        testsupport::LogCapture log;
        Opal::Properties properties;
        Opal::Properties settings;
        EXPECT_EQ(LoadConfigDocument(properties, settings), c.loaded);
        // In the damaged case the attribute itself is complete and just the tag's end is missing,
        // yet nothing of it may reach the properties.
        EXPECT_EQ(properties.GetString("developer"), KString(c.loaded ? "true" : ""));
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
        // A game without the file is normal, so its absence must not be logged as an error.
        if (c.text == nullptr) {
            EXPECT_FALSE(log.contains("ERROR")) << log.text();
        }
        KPathRules::setGameFolder("");
    }
}

TEST(GameConfig, ArchivePasswordsAreSettingsWithDefaultsAndNeverLogged)
{
    TempFolder folder("config");
    testsupport::LogCapture log;
    // A file that doesn't exist still yields usable passwords, and the two differ from each other.
    const ArchivePasswords defaults = ReadArchivePasswords((folder / "missing.xml").c_str());
    EXPECT_FALSE(defaults.main.empty());
    EXPECT_FALSE(defaults.settings.empty());
    EXPECT_NE(defaults.main, defaults.settings);
    std::ofstream(folder / "settings.xml")
        << "<Properties><String id='MainPakPassword' value='s3cret-main'/></Properties>";
    const ArchivePasswords user = ReadArchivePasswords((folder / "settings.xml").c_str());
    EXPECT_EQ(user.main, KString("s3cret-main"));
    // Each password falls back by itself: the file names just the main one, so the other keeps its
    // default.
    EXPECT_EQ(user.settings, defaults.settings);
    EXPECT_FALSE(log.contains("s3cret"));
    // The capture began before the first read, so it covers the default passwords as well as the
    // one from the file.
    EXPECT_FALSE(log.contains(defaults.main.c_str()));
}

TEST(GameConfig, CharsetReportGoesToTheGivenFolderAsUtf8WithAByteOrderMark)
{
    TempFolder folder("charset");
    KPathRules::setUserDataFolder(folder.c_str());
    const KString dir = KString(folder.c_str()) + "/";
    EXPECT_TRUE(WriteCharsetReport(dir, "de", {0x41, 0xE4, 0x20AC, 0x1F600}));
    std::ifstream in(folder / "charset_de.txt", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The three mark bytes come first, then one to four bytes per character: 0x41 is A, 0xE4 is C3
    // A4, 0x20AC is E2 82 AC and 0x1F600 is F0 9F 98 80. The literal is split after the mark
    // because a hex escape takes in all hex digits that follow, and A is one.
    EXPECT_EQ(bytes,
              "\xEF\xBB\xBF"
              "A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
    // A language that is no language id never becomes a file name.
    testsupport::LogCapture log;
    EXPECT_FALSE(WriteCharsetReport(dir, "../../x", {0x41}));
    EXPECT_TRUE(log.contains("no charset report"));
    EXPECT_FALSE(std::filesystem::exists(folder / "../../x.txt"));
    KPathRules::setUserDataFolder("");
}
