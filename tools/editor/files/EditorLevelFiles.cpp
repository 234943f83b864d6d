// The editor's level files: the reader's root rule for every operation,
// renames that never replace and renumberings that undo themselves.

#include "tools/editor/files/EditorLevelFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/files/KPathRules.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "game/level/LevelFile.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/shell/AppFolders.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

std::string UserRoot()
{
    return KPathRules::getUserDataFolder().c_str();
}

std::string GameRoot()
{
    return KPathRules::getGameFolder().c_str();
}

// The error_code overload keeps a failing disk query from throwing; such a path counts as not a
// file.
bool IsFileOnDisk(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool Rename(const std::string& from, const std::string& to)
{
    return Opal::RenameFile(KString(from.c_str()), KString(to.c_str()));
}

// The renames of one operation, undone last first when a later step fails.
class RenameJournal {
public:
    // The text is borrowed, not copied, so it must outlive the journal; the callers pass literals.
    explicit RenameJournal(const char* what) : m_what(what) {}
    [[nodiscard]] bool Do(const std::string& from, const std::string& to)
    {
        if (!Rename(from, to)) {
            KLog::print("Editor: %s: '%s' cannot become '%s'", m_what, from.c_str(), to.c_str());
            return false;
        }
        // A rename is recorded after it has succeeded, so Undo does not try to reverse the one
        // that failed.
        m_done.emplace_back(from, to);
        return true;
    }
    void Undo()
    {
        if (!m_done.empty())
            KLog::print("Editor: %s failed; %zu rename(s) undone", m_what, m_done.size());
        // The order matters because a later rename may have taken a name that an earlier one
        // freed. After 7 to 8 and 6 to 7, the file at 7 must go back to 6 before 8 can return to
        // 7. A failed step is logged and the rest are still tried.
        for (auto it = m_done.rbegin(); it != m_done.rend(); ++it)
            if (!Rename(it->second, it->first))
                KLog::print("Editor: %s: undo failed, the file '%s' belongs at '%s'", m_what, it->second.c_str(),
                            it->first.c_str());
        m_done.clear();
    }

private:
    const char* m_what;
    std::vector<std::pair<std::string, std::string>> m_done;
};

}  // namespace

std::string EditorLevelFiles::ResolveFolder(const std::string& setting)
{
    // The empty setting already means the main set, so it passes without a log line.
    if (setting.empty())
        return setting;
    if (!LevelFile::IsValidSetName(setting)) {
        KLog::print("Editor: the level set '%s' is no folder name; the main set is used", setting.c_str());
        return std::string();
    }
    const std::vector<std::string> sets = LevelFile::ListLevelFolders();
    if (std::find(sets.begin(), sets.end(), setting) == sets.end()) {
        KLog::print("Editor: the level set '%s' does not exist; the main set is used", setting.c_str());
        return std::string();
    }
    return setting;
}

std::vector<std::string> EditorLevelFiles::FindCopies(int level) const
{
    std::vector<std::string> copies;
    if (level < 0)
        return copies;
    // The user-data root comes first because FindPath takes the front entry as the copy the reader
    // uses.
    for (const std::string& root : {UserRoot(), GameRoot()}) {
        const std::string path = LevelFile::MakePath(level, root, m_folder);
        if (IsFileOnDisk(path))
            copies.push_back(path);
    }
    return copies;
}

std::string EditorLevelFiles::FindPath(int level) const
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the editor's level files are used on the update thread only");
    const std::vector<std::string> copies = FindCopies(level);
    return copies.empty() ? std::string() : copies.front();
}

bool EditorLevelFiles::HasArchivedCopy(int level) const
{
    const std::string path = LevelFile::MakePath(level, GameRoot(), m_folder);
    return !path.empty() && Opal::ResourceLoader::FileExists(path.c_str()) == 1;
}

bool EditorLevelFiles::HasLevel(int level) const
{
    return !FindPath(level).empty() || HasArchivedCopy(level);
}

std::vector<int> EditorLevelFiles::ListLevels() const
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the editor's level files are used on the update thread only");
    return LevelFile::ListLevels(m_folder);
}

int EditorLevelFiles::ProposeNumber() const
{
    // The binary search relies on the list being in ascending order. With levels 1, 2 and 4 the
    // loop stops at 3; a level 0 has no influence.
    const std::vector<int> levels = ListLevels();
    int n = 1;
    while (std::binary_search(levels.begin(), levels.end(), n))
        ++n;
    return n;
}

int EditorLevelFiles::NextMainNumber()
{
    const std::vector<int> levels = LevelFile::ListLevels(std::string());
    // The last entry is the highest because the list ascends. Gaps are not filled: 1, 2 and 5 give
    // 6, where ProposeNumber would give 3 for the same numbers.
    return levels.empty() ? 1 : levels.back() + 1;
}

bool EditorLevelFiles::Read(LevelMap* map, LevelInfo& info, int level) const
{
    return level >= 0 && LevelFile::Read(map, info, level, m_folder);
}

bool EditorLevelFiles::Write(const LevelMap& map, const LevelInfo& info, int level) const
{
    if (level < 0) {
        KLog::print("Editor: level %d not saved: no such number", level);
        return false;
    }
    std::vector<uint8_t> bytes;
    // Encoding comes before any file is touched, so a map that cannot be written leaves the saved
    // level as it was.
    if (!LevelFile::Encode(map, info, bytes)) {
        KLog::print("Editor: level %d not saved: its map cannot be written", level);
        return false;
    }
    // The copy the reader reads next time is the one that changes. A shipped
    // copy that may not be written (outside developer mode) gets a user-data
    // copy, which the reader prefers from then on.
    const std::string path = FindPath(level);
    if (path.empty())
        return LevelFile::SaveBuffer(bytes, level, m_folder);
    if (Opal::ResourceLoader::SaveFile(path.c_str(), bytes.data(), bytes.size()))
        return true;
    const std::string user = LevelFile::MakePath(level, UserRoot(), m_folder);
    // When the failed path was already the user-data one, a second try would repeat the same save,
    // so it is skipped.
    if (user != path && !user.empty() && Opal::ResourceLoader::SaveFile(user.c_str(), bytes.data(), bytes.size())) {
        KLog::print("Editor: level %d saved to '%s' in place of '%s'", level, user.c_str(), path.c_str());
        return true;
    }
    KLog::print("Editor: level %d not saved", level);
    return false;
}

// To insert after level 4, d is +1 and levels 5, 6, 7 move as 7 to 8, 6 to 7, 5 to 6. To close the
// gap a removed level 4 leaves, d is -1 and they move as 5 to 4, 6 to 5, 7 to 6. In both
// directions each file moves into a name that was just freed, which matters because a rename does
// not replace a file.
bool EditorLevelFiles::Shift(int after, int d) const
{
    if (d != 1 && d != -1)
        return false;
    std::vector<int> levels = ListLevels();
    levels.erase(std::remove_if(levels.begin(), levels.end(), [after](int n) { return n <= after; }), levels.end());
    if (d > 0)
        std::reverse(levels.begin(), levels.end());
    // Every affected level is checked before the first rename, so this refusal leaves nothing to
    // undo. A level packed in an archive cannot be renamed on disk and would keep its old number
    // while its neighbours moved.
    for (int n : levels)
        if (HasArchivedCopy(n)) {
            KLog::print("Editor: levels above %d not renumbered: level %d is packed in an archive", after, n);
            return false;
        }
    RenameJournal journal("renumbering");
    for (int n : levels) {
        // Both roots are renamed in the same step. If one copy stayed behind, the old number would
        // still show a level.
        for (const std::string& root : {UserRoot(), GameRoot()}) {
            const std::string from = LevelFile::MakePath(n, root, m_folder);
            if (!IsFileOnDisk(from))
                continue;
            if (!journal.Do(from, LevelFile::MakePath(n + d, root, m_folder))) {
                journal.Undo();
                return false;
            }
        }
    }
    return true;
}

bool EditorLevelFiles::Swap(int a, int b) const
{
    const std::string p = FindPath(a);
    const std::string q = FindPath(b);
    // Equal numbers must be refused here: both paths would be the same file, and after it was
    // parked the second rename would find nothing to move.
    if (p.empty() || q.empty() || a == b) {
        KLog::print("Editor: levels %d and %d not swapped: %s", a, b, a == b ? "the same level" : "a level is missing");
        return false;
    }
    const std::filesystem::path pp(p), qp(q);
    // The swap exchanges file names within one folder. Across folders it would also move each
    // level into the other root.
    if (pp.parent_path() != qp.parent_path()) {
        KLog::print("Editor: levels %d and %d not swapped: their files are in different folders", a, b);
        return false;
    }
    const std::string parked = p + "_";
    KLog::print("Editor: level file '%s' is parked as '%s' while levels %d and %d swap", p.c_str(), parked.c_str(), a,
                b);
    RenameJournal journal("swap");
    // With p as level 3 and q as level 5, file 3 is parked, file 5 becomes 3, and the parked file
    // becomes 5. The || stops at the first failure, and Undo then reverses the steps already done.
    if (!journal.Do(p, parked) || !journal.Do(q, p) || !journal.Do(parked, q)) {
        journal.Undo();
        return false;
    }
    return true;
}

bool EditorLevelFiles::Remove(int level) const
{
    // The path is the first copy found, so with copies in both roots the user-data one is deleted
    // and the game folder's one remains.
    const std::string path = FindPath(level);
    if (path.empty()) {
        KLog::print("Editor: level %d not removed: no file on disk", level);
        return false;
    }
    if (!Opal::RemoveFile(KString(path.c_str()))) {
        KLog::print("Editor: level %d not removed: '%s' cannot be deleted", level, path.c_str());
        return false;
    }
    return true;
}

std::string EditorLevelFiles::MainWriteRoot()
{
    const std::string game = GameRoot();
    const std::string folder = LevelFile::MakeFolderPath(game, std::string());
    const bool archived = !folder.empty() && Opal::ResourceLoader::IsDirectory(folder.c_str()) == 1;
    // All three conditions must hold for the game folder to be chosen; otherwise saves of the main
    // set go to the user-data root.
    if (!game.empty() && KPathRules::isDeveloperMode() && !archived)
        return game;
    return UserRoot();
}

bool EditorLevelFiles::MoveToMain(int level, int target) const
{
    if (m_folder.empty() || target < 0) {
        KLog::print("Editor: level %d not moved: %s", level, m_folder.empty() ? "it is in the main set" : "bad number");
        return false;
    }
    const std::vector<std::string> copies = FindCopies(level);
    // With a second copy the number would stay occupied after the move, and the renumbering at the
    // end could not close the gap.
    if (copies.size() != 1) {
        KLog::print("Editor: level %d not moved: %zu copies on disk (one expected)", level, copies.size());
        return false;
    }
    const std::string root = MainWriteRoot();
    const std::string folder = LevelFile::MakeFolderPath(root, std::string());
    if (folder.empty()) {
        KLog::print("Editor: level %d not moved: no folder to take it", level);
        return false;
    }
    std::error_code ec;
    // The error code is not examined, because a folder that could not be made shows up as a failed
    // rename just below.
    std::filesystem::create_directories(folder, ec);
    const std::string to = LevelFile::MakePath(target, root, std::string());
    if (!Rename(copies.front(), to)) {
        KLog::print("Editor: level %d not moved to '%s'", level, to.c_str());
        return false;
    }
    KLog::print("Editor: level %d of set '%s' is now main level %d ('%s')", level, m_folder.c_str(), target,
                to.c_str());
    // The move has freed this number, so the levels above can step down by one. The move itself is
    // outside the journal of Shift, so a failure here does not bring the file back.
    return Shift(level, -1);
}
