#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "engine/files/KResourceFileHandle.h"
#include "tests/engine/files/FilesTestSupport.h"

using namespace files_test;

namespace {
// Adds nothing to ResourceTest; it only gives these tests a suite name of their own.
class SearchListTest : public ResourceTest {};
}  // namespace

TEST_F(SearchListTest, ArchivesInMountOrderThenTheGameFolder)
{
    // "readme.txt" is in both packs; "secret.txt" only in the second;
    // "only-on-disk.txt" only in the game folder.
    writeFile(m_game + "/only-on-disk.txt", "disk");
    // This copy is a decoy: a lookup that tried the disk before the packs would return "disk
    // readme".
    writeFile(m_game + "/readme.txt", "disk readme");
    ASSERT_EQ(KResource::addArchive(fixture("concat.tar").c_str(), 0, nullptr), K_RES_OK);
    ASSERT_EQ(KResource::addArchive(fixture("mixed.zip").c_str(), 0, "pw"), K_RES_OK);
    // A tar member's data follows its 512-byte header, so bytes 512 to 5191 of the raw pack are
    // the expected text. This holds only while readme.txt is the pack's first member.
    EXPECT_EQ(loadString("readme.txt"), readFile(fixture("concat.tar")).substr(512, 4680));
    EXPECT_EQ(loadString("secret.txt").size(), 270u);
    EXPECT_EQ(loadString("only-on-disk.txt"), "disk");
    // No secret.txt exists on disk, so the game folder must be cut from the name before the
    // archives are searched.
    EXPECT_EQ(loadString((m_game + "/secret.txt").c_str()).size(), 270u) << "absolute name inside the game folder";
    // The archive a read takes a name from.
    EXPECT_EQ(std::string(KResource::archiveHolding("readme.txt")), fixture("concat.tar"));
    EXPECT_EQ(std::string(KResource::archiveHolding("\\secret.txt")), fixture("mixed.zip"));
    // The empty string means "in no archive"; a file on disk and a name found nowhere give the
    // same answer.
    EXPECT_EQ(std::string(KResource::archiveHolding("only-on-disk.txt")), "");
    EXPECT_EQ(std::string(KResource::archiveHolding("nowhere.txt")), "");

    // Unmounting the last pack leaves the first.
    EXPECT_EQ(KResource::removeArchive(fixture("mixed.zip").c_str()), K_RES_OK);
    EXPECT_EQ(loadString("secret.txt"), "<none>");
    EXPECT_EQ(loadString("readme.txt").size(), 4680u);
    EXPECT_EQ(KResource::removeArchive(fixture("mixed.zip").c_str()), K_RES_NOT_FOUND);
    // The pack was mounted under its full fixture path, so the bare file name does not identify it
    // even though that pack is still mounted.
    EXPECT_EQ(KResource::removeArchive("concat.tar"), K_RES_NOT_FOUND) << "names match byte for byte";
}

TEST_F(SearchListTest, MissingArchive)
{
    EXPECT_EQ(KResource::addArchive((m_game + "/none.pak").c_str(), 0, nullptr), K_RES_NO_ARCHIVE);
    EXPECT_NE(log().find("Resource: missing archive"), std::string::npos);
    // The first call has already logged the message, so searching for it again would prove
    // nothing; only an unchanged log length shows the second call was silent.
    std::size_t before = log().size();
    EXPECT_EQ(KResource::addArchive((m_game + "/none.pak").c_str(), 1, nullptr), K_RES_NO_ARCHIVE);
    EXPECT_EQ(log().size(), before) << "flag bit 0 keeps it quiet";
}

TEST_F(SearchListTest, LoadFileRefusesEmptyAndMissingFiles)
{
    writeFile(m_game + "/empty.txt", "");
    // The file exists, yet a zero-length file loads just like a missing one.
    EXPECT_EQ(loadString("empty.txt"), "<none>");
    EXPECT_EQ(loadString("missing.txt"), "<none>");
    EXPECT_NE(log().find("Resource: failed to open 'missing.txt'"), std::string::npos);
    EXPECT_EQ(loadString("/"), "<none>") << "a folder is not a file";
}

TEST_F(SearchListTest, DiskNamesMatchComponentsIgnoringCase)
{
    writeFile(m_game + "/Data/Levels/One.LVL", "one");
    EXPECT_EQ(loadString("data/levels/one.lvl"), "one");
    // Each component is matched on its own after backslashes count as separators: DATA finds Data,
    // LEVELS finds Levels, ONE.lvl finds One.LVL.
    EXPECT_EQ(loadString("DATA\\LEVELS\\ONE.lvl"), "one");
    KResourceStat st;
    ASSERT_TRUE(KResource::stat("data/LEVELS", &st));
    EXPECT_EQ(st.isDirectory, 1);
    EXPECT_EQ(st.inArchive, 0);
}

TEST_F(SearchListTest, NamesFromDataCannotLeaveTheirRoots)
{
    writeFile(m_root.path() + "/evil.txt", "outside");
    writeFile(m_user + "/settings.xml", "<Settings/>");
    // "data/../../evil.txt" goes down one folder and up two, ending one level above the game
    // folder. The last row is the counterpart that must load, so refusing every absolute name
    // would fail too.
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {"../evil.txt", "<none>"},
        {"data/../../evil.txt", "<none>"},
        {"..\\evil.txt", "<none>"},
        {m_root.path() + "/evil.txt", "<none>"},  // absolute, outside both roots
        {m_game + "/../evil.txt", "<none>"},
        {"C:\\evil.txt", "<none>"},
        {m_user + "/settings.xml", "<Settings/>"},  // absolute below the user-data folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadString(c.name.c_str()), c.expected) << c.name;
    EXPECT_NE(log().find("Resource: refused path"), std::string::npos);
}

TEST_F(SearchListTest, NameRules)
{
    // One name has two results: the form without a root, and the path on disk. With m_game as
    // "/g", "/g/images/a.png" gives "images/a.png" and "/g/images/a.png", while "/gx/a.png" lacks
    // the separator after "/g" and gives "gx/a.png" and "/g/gx/a.png".
    struct Case {
        std::string name;
        std::string normalized;
        std::string filesystem;
    } cases[] = {
        {"data\\x.png", "data/x.png", m_game + "/data/x.png"},
        {"\\data\\x.png", "data/x.png", m_game + "/data/x.png"},
        {"C:\\data\\x.png", "C:/data/x.png", "C:/data/x.png"},
        {":x", "x", m_game + "/x"},
        {"", "", m_game},
        {m_game + "/images/a.png", "images/a.png", m_game + "/images/a.png"},
        // Only a name that begins with the game folder and a separator is cut.
        {"pre" + m_game + "/a.png", "pre" + m_game + "/a.png", m_game + "/pre" + m_game + "/a.png"},
        // An absolute name outside both roots is a name from data written
        // with a leading '/': taken below the game folder, as archives do.
        {m_game + "x/a.png", m_game.substr(1) + "x/a.png", m_game + m_game + "x/a.png"},
        {"/data/x.png", "data/x.png", m_game + "/data/x.png"},
        {m_user + "/a.xml", m_user.substr(1) + "/a.xml", m_user + "/a.xml"},
        {"/C:/x.png", "C:/x.png", "/C:/x.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(KResource::normalizeName(c.name.c_str())), c.normalized) << c.name;
        EXPECT_EQ(std::string(KResource::resolveFilesystemPath(c.name.c_str())), c.filesystem) << c.name;
    }
}

TEST_F(SearchListTest, FileHandleTurnsFailuresIntoCodes)
{
    writeFile(m_game + "/ten.bin", "0123456789");
    KResourceFileHandle h;
    char buffer[16];
    std::int64_t position = 0;
    // Before any open, each operation must answer with a code rather than touch a file.
    EXPECT_EQ(h.read(buffer, 1), K_RES_NOT_OPEN);
    EXPECT_EQ(h.seek(0, 0), K_RES_NOT_OPEN);
    EXPECT_EQ(h.tell(&position), K_RES_NOT_OPEN);
    // A refused mode leaves the handle closed, so the same object can be opened again below.
    EXPECT_EQ(h.open("ten.bin", 1001), K_RES_BAD_MODE);
    EXPECT_FALSE(h.isOpen());
    EXPECT_EQ(h.open("missing.bin", K_RES_MODE_READ), K_RES_NOT_FOUND);
    ASSERT_EQ(h.open("ten.bin", K_RES_MODE_READ), K_RES_OK);
    // Origin 2 counts from the end: 10 bytes minus 4 gives position 6.
    EXPECT_EQ(h.seek(-4, 2), K_RES_OK);
    EXPECT_EQ(h.tell(&position), K_RES_OK);
    EXPECT_EQ(position, 6);
    EXPECT_EQ(h.read(buffer, 4), K_RES_OK);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    // The previous read took bytes 6 to 9 and stopped at the end; asking for more than remains is
    // an error, not a smaller count.
    EXPECT_EQ(h.read(buffer, 1), K_RES_IO_ERROR) << "short read";
}

TEST_F(SearchListTest, VerboseLogsEverySuccessfulOpen)
{
    writeFile(m_game + "/a.txt", "a");
    ASSERT_EQ(KResource::addArchive(fixture("nofolders.zip").c_str(), 0, nullptr), K_RES_OK);
    KResource::setVerbose(true);
    // The caller owns the returned file. Deleting a null pointer does nothing, so a failed open
    // shows up as a missing log line below.
    delete KResource::openFile("a.txt");
    delete KResource::openFile("a/b/c.txt");
    EXPECT_NE(log().find("Resource: opened 'a.txt' (filesystem)"), std::string::npos);
    EXPECT_NE(log().find("Resource: opened 'a/b/c.txt' (archive)"), std::string::npos);
}

TEST(KListTest, AppendInsertAndRemove)
{
    // getNext needs only the item, not the list, so the link travels with the item. The items live
    // on the stack, so the list must not delete them.
    struct Item : KObjectListable {
        explicit Item(int v) : value(v) {}
        int value;
    };
    KList<Item> list;
    Item a(1), b(2), c(3);
    list.append(&b);
    list.insertFront(&a);
    list.append(&c);
    // Walks from the first item and joins the values, so one string checks both order and
    // contents.
    auto values = [&] {
        std::string s;
        for (Item* i = list.getFirst(); i; i = KList<Item>::getNext(i))
            s += std::to_string(i->value);
        return s;
    };
    EXPECT_EQ(values(), "123");
    EXPECT_EQ(list.getCount(), 3);
    // Removing the middle item must join its neighbours: 1 now leads straight to 3.
    list.remove(&b);
    EXPECT_EQ(values(), "13");
    list.remove(&a);
    list.remove(&c);
    EXPECT_EQ(list.getCount(), 0);
    // Both ends must be cleared, or the list would keep pointing at a removed item.
    EXPECT_EQ(list.getFirst(), nullptr);
    EXPECT_EQ(list.getLast(), nullptr);
}

// A name with a leading '/' finds the same file on disk as in an archive.
TEST_F(SearchListTest, LeadingSlashFindsTheFileOnDiskAsInArchives)
{
    writeFile(m_game + "/data/levels/0001.lvl", "on disk");
    EXPECT_EQ(loadString("/data/levels/0001.lvl"), "on disk");
    KResourceStat st;
    EXPECT_TRUE(KResource::stat("/data/levels/0001.lvl", &st));
    // Once the pack is mounted, the same name gives its entry instead of the disk file.
    ASSERT_EQ(KResource::addArchive(fixture("prefix.tar").c_str(), 0, nullptr), K_RES_OK);
    EXPECT_EQ(loadString("/data/levels/0001.lvl"), "<Level id=\"1\" moves=\"20\"/>\n");
}

// Symbolic links cannot lead reads out of the game and user-data folders,
// nor writes out of the user-data folder; links that stay inside work.
TEST_F(SearchListTest, SymbolicLinksCannotLeaveTheRoots)
{
    const std::string outside = m_root.path() + "/outside";
    writeFile(outside + "/evil.txt", "outside");
    writeFile(m_game + "/data/good.txt", "inside");
    writeFile(m_user + "/saved.txt", "saved");
    ASSERT_EQ(symlink(outside.c_str(), (m_game + "/linked").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/evil.txt").c_str(), (m_game + "/evil.txt").c_str()), 0);
    ASSERT_EQ(symlink((m_game + "/data").c_str(), (m_game + "/alias").c_str()), 0);
    // This link crosses from one root into the other, which is allowed because the target still
    // lies inside a root.
    ASSERT_EQ(symlink((m_user + "/saved.txt").c_str(), (m_game + "/saved.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (m_user + "/linked").c_str()), 0);

    struct ReadCase {
        std::string name;
        std::string expected;
    } reads[] = {
        {"linked/evil.txt", "<none>"},           {"LINKED/EVIL.TXT", "<none>"}, {"evil.txt", "<none>"},
        {m_user + "/linked/evil.txt", "<none>"}, {"alias/good.txt", "inside"},  {"saved.txt", "saved"},
    };
    for (const ReadCase& c : reads)
        EXPECT_EQ(loadString(c.name.c_str()), c.expected) << c.name;
    EXPECT_NE(log().find("Resource: refused path '" + m_game + "/linked/evil.txt' (a symbolic link leads outside"),
              std::string::npos)
        << log();

    EXPECT_TRUE(KPathRules::resolveWrite((m_user + "/linked/x.txt").c_str()).empty());
    // The folder "new" does not exist, so the link has to be noticed in the part of the path that
    // does.
    EXPECT_TRUE(KPathRules::resolveWrite((m_user + "/linked/new/x.txt").c_str()).empty());
    EXPECT_NE(log().find("Resource: refused to write '" + m_user + "/linked/x.txt' (a symbolic link leads outside"),
              std::string::npos);
    // Folders that do not exist yet are no reason to refuse a write.
    EXPECT_FALSE(KPathRules::resolveWrite((m_user + "/new/folder/x.txt").c_str()).empty());
    EXPECT_FALSE(KPathRules::resolveWrite((m_user + "/saved.txt").c_str()).empty());

    // A folder outside the roots is not even listed to match a name's case.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, outside.c_str(), IN_OPEN), 0);
    // The upper-case name could only be matched by listing folders, which would open the outside
    // one and raise an event.
    EXPECT_EQ(loadString("LINKED/EVIL.TXT"), "<none>");
    EXPECT_TRUE(KPathRules::checkRead((m_game + "/linked/Evil.TXT").c_str()).empty());
    char events[4096];
    // With IN_NONBLOCK, a read with no queued event fails at once instead of waiting, so a
    // negative result is the pass.
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the outside folder was opened";
    close(watch);

    // Roots reached through a link themselves still work.
    const std::string gameLink = m_root.path() + "/game-link";
    ASSERT_EQ(symlink(m_game.c_str(), gameLink.c_str()), 0);
    KPathRules::setGameFolder(gameLink.c_str());
    // The file's real path lies below m_game, not below the link's own path, so the root must be
    // resolved as well before the two are compared.
    EXPECT_EQ(loadString("data/good.txt"), "inside");
    EXPECT_EQ(loadString("linked/evil.txt"), "<none>");
}
