// The level editor's level files: load, save, new, the level dialogs and
// the renumberings, and the two level labels.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/system/KLog.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/StringCompare.h"
#include "game/windows/OpenWindow.h"
#include "sources/opal/Animation/controls/Dialog.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/properties/Properties.h"
#include "tools/editor/map/LevelCompletion.h"
#include "tools/editor/panel/EditorPanel.h"
#include "tools/editor/screen/EditorScreen.h"
#include "tools/editor/windows/LevelIndicator.h"
#include "tools/editor/windows/WindowLevelLoad.h"

namespace {

bool Is(const KString& a, const char* b)
{
    return Opal::StringCompare(a, b) == 0;
}

// Pads to four digits with zeros: 7 gives "0007", while 12345 keeps its five digits. Sixteen
// characters hold any int.
std::string Number(int level)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d", level);
    return text;
}

void SetLabel(OpalAnimation::DisplayObject* root, const char* name, const std::string& text)
{
    if (root == nullptr)
        return;
    // A child that is missing or is no Label is passed over, so a dialog layout may leave one out.
    if (auto* label = dynamic_cast<OpalAnimation::Label*>(root->FindChild(name)))
        label->SetText(text.c_str());
}

// Fills the named labels of a dialog with their texts before it shows.
std::function<bool(Opal::Dialog&)> LabelFiller(std::vector<std::pair<const char*, std::string>> texts)
{
    // The texts move into the returned function because it runs after the caller's list is gone.
    // The names stay plain pointers, so they must be string literals or live as long.
    return [texts = std::move(texts)](Opal::Dialog& dialog) {
        for (const auto& [name, text] : texts)
            SetLabel(&dialog, name, text);
        return true;
    };
}

// Reverses without sorting: the result descends only when the list comes in ascending.
std::vector<int> Descending(std::vector<int> levels)
{
    std::reverse(levels.begin(), levels.end());
    return levels;
}

}  // namespace

EditorLevelFiles EditorScreen::Files() const
{
    // Resolved anew on each call, so a changed editor folder counts from the next call on. Steps
    // that must share one folder keep the returned object.
    return EditorLevelFiles(EditorLevelFiles::ResolveFolder(GetEditorFolder().c_str()));
}

void EditorScreen::CompleteLevelInfo(LevelInfo& info) const
{
    // The leading :: reaches the free function; without it, lookup would stop at this one-argument
    // member and the call would not compile.
    if (m_map)
        ::CompleteLevelInfo(*m_map, info);
}

bool EditorScreen::IsEdited() const
{
    if (!m_map || m_panel == nullptr)
        return false;
    // With nothing loaded or saved yet, the map counts as edited once it differs from a blank 13 x
    // 10 one; the panel's settings are not compared.
    if (!m_hasSaved)
        return *m_map != [] {
            LevelMap empty;
            empty.Resize(kColumns, kRows);
            return empty;
        }();
    LevelInfo info = m_panel->GetLevelInfo();
    // Takes over the saved number, so that a different number alone is no edit. The info is then
    // completed just as RememberSaved does it, or derived values would show up as differences.
    info.SetParam(LevelParam::Number, m_savedInfo.GetParam(LevelParam::Number));
    CompleteLevelInfo(info);
    LevelInfo saved = m_savedInfo;
    return *m_map != m_savedMap || info != saved;
}

// Takes its snapshot from the panel and m_level, so both must already describe the level just
// loaded or saved.
void EditorScreen::RememberSaved()
{
    if (!m_map || m_panel == nullptr)
        return;
    m_savedMap = *m_map;
    m_savedInfo = m_panel->GetLevelInfo();
    m_savedInfo.SetParam(LevelParam::Number, m_level);
    CompleteLevelInfo(m_savedInfo);
    m_hasSaved = true;
}

// Tries the level asked for, then level 0, then falls back to a blank map. The result tells only
// about the first try: if 12 cannot be read but 0 can, level 0's map is shown, m_level is 0 and
// false comes back.
bool EditorScreen::LoadLevel(int level)
{
    const EditorLevelFiles files = Files();
    LevelInfo info;
    m_map = std::make_unique<LevelMap>();
    bool loaded = level >= 0 && files.Read(m_map.get(), info, level);
    if (!loaded) {
        info = LevelInfo();
        if (!files.Read(m_map.get(), info, 0)) {
            info = LevelInfo();
            m_map.reset();
            RebuildGrid(true);
        }
    }
    if (m_panel != nullptr)
        m_panel->SetLevelInfo(info);
    m_level = loaded ? level : 0;
    RememberSaved();
    UpdateLevelLabels();
    return loaded;
}

void EditorScreen::StoreEditorLevelSetting(int level)
{
    Opal::OpalAppBase* app = Opal::GetApp();
    Opal::Properties* settings = app != nullptr ? app->GetSettings() : nullptr;
    if (settings == nullptr)
        return;
    settings->SetInteger("EditorLevel", std::max(level, 0));
    if (!app->SaveSettings())
        KLog::print("Editor: the settings were not saved");
}

// The editor moves to the number it writes: SaveLevel(8) while 7 is shown goes on with 8. A failed
// write makes the level undefined (0), and that is also what the settings then store.
void EditorScreen::SaveLevel(int level)
{
    if (!m_map || m_panel == nullptr)
        return;
    LevelInfo info = m_panel->GetLevelInfo();
    info.SetParam(LevelParam::Number, level);
    CompleteLevelInfo(info);
    const bool written = Files().Write(*m_map, info, level);
    m_level = written ? level : 0;
    // Only a successful write renews the snapshot, so after a failure IsEdited still compares with
    // the last good state.
    if (written)
        RememberSaved();
    else
        KLog::print("Editor: level %d was not saved; the level is now undefined", level);
    StoreEditorLevelSetting(m_level);
    UpdateLevelLabels();
}

void EditorScreen::SaveCurrentLevel(bool ask)
{
    if (m_level != 0 || !ask) {
        SaveLevel(m_level);
        return;
    }
    // Fixed before the dialog opens, so the number shown is the number saved.
    const int proposed = Files().ProposeNumber();
    WindowOpening opening{.fill = LabelFiller({{"LevelIndicator", Number(proposed)}})};
    opening.onClosed = [this, proposed](const KString& result) {
        if (Is(result, "Save"))
            SaveLevel(proposed);
    };
    OpenWindow("WindowSave", this, std::move(opening));
}

void EditorScreen::NewLevel()
{
    SaveLevel(m_level);
    m_level = 0;
    // The panel is reset before the grid is rebuilt, because RebuildGrid reads the grid type from
    // it.
    if (m_panel != nullptr)
        m_panel->SetLevelInfo(LevelInfo());
    RebuildGrid(true);
    SaveLevel(0);
    UpdateLevelLabels();
}

void EditorScreen::ShowOpenWindow()
{
    SaveLevel(m_level);
    auto* window = new WindowLevelLoad(this, nullptr);
    const std::string folder = Files().GetFolder();
    WindowOpening opening{.window = window};
    opening.fill = [this, window, folder](Opal::Dialog&) {
        window->ShowFolder(Descending(Files().ListLevels()), folder, m_level);
        return true;
    };
    opening.onClosed = [this, window, folder](const KString& result) {
        int level = 0;
        // Without "Open" the level stays as it is, unless the folder was changed in the dialog;
        // then level 0 of the new folder is loaded.
        if (Is(result, "Open"))
            level = window->GetSelectedLevel();
        else if (Files().GetFolder() == folder)
            return;
        // LoadLevel runs first and fills the panel, from which RebuildGrid takes the grid type.
        RebuildGrid(!LoadLevel(level));
        UpdateLevelLabels();
    };
    OpenWindow("WindowLoadLevel", this, std::move(opening));
}

void EditorScreen::ShowInsertWindow()
{
    auto* window = new WindowLevelLoad(this, nullptr);
    WindowOpening opening{.window = window};
    opening.fill = [this, window](Opal::Dialog&) {
        window->ShowFolder(Descending(Files().ListLevels()), Files().GetFolder(), 0);
        return true;
    };
    opening.onClosed = [this, window](const KString& result) {
        if (Is(result, "Select"))
            ShiftAndSave(window->GetSelectedLevel());
    };
    OpenWindow("WindowSelectLevel", this, std::move(opening));
}

void EditorScreen::ShiftAndSave(int after)
{
    // Shifting frees the number after the selected one: with 5 selected, 6 and 7 become 7 and 8,
    // and the edited map is saved as 6.
    if (Files().Shift(after, +1))
        SaveLevel(after + 1);
    else
        KLog::print("Editor: no level inserted after %d", after);
}

void EditorScreen::ShowMoveWindow()
{
    const int target = EditorLevelFiles::NextMainNumber();
    WindowOpening opening{.fill =
                              LabelFiller({{"LevelIndicator1", Number(m_level)}, {"LevelIndicator2", Number(target)}})};
    opening.onClosed = [this, target](const KString& result) {
        if (!Is(result, "Move"))
            return;
        SaveLevel(m_level);
        // Read after the save, because a failed save sets m_level to 0 and the check below must
        // then stop the move.
        const int level = m_level;
        if (level <= 0) {
            KLog::print("Editor: an undefined level is not moved");
            return;
        }
        (void)Files().MoveToMain(level, target);
        (void)LoadLevel(level);
    };
    OpenWindow("WindowMoveLevel", this, std::move(opening));
}

void EditorScreen::ShowRemoveWindow()
{
    WindowOpening opening{.fill = LabelFiller({{"LevelIndicator", Number(m_level)}})};
    opening.onClosed = [this](const KString& result) {
        if (!Is(result, "Remove") || m_level <= 0)
            return;
        const int level = m_level;
        const EditorLevelFiles files = Files();
        // The number must be free before the levels above move down into it.
        if (!files.Remove(level) || files.HasLevel(level))
            return;
        // After removing 5, the old 6 becomes 5 and is the level loaded next. If 5 was the last
        // one, LoadLevel falls back to level 0.
        if (!files.Shift(level, -1))
            KLog::print("Editor: the levels above %d keep their numbers", level);
        (void)LoadLevel(level);
    };
    OpenWindow("WindowRemoveLevel", this, std::move(opening));
}

bool EditorScreen::SwapLevels(int a, int b)
{
    // Changes files only; the map, the panel and m_level stay as they are until the next load.
    return Files().Swap(a, b);
}

void EditorScreen::UpdateLevelLabels()
{
    if (auto* label = dynamic_cast<OpalAnimation::Label*>(FindChild("LevelNumber"))) {
        // Level 12 in a folder "extra" reads "Level: 0012 (extra)".
        std::string text = m_level < 1 ? std::string("Level: UNDEFINED") : "Level: " + Number(m_level);
        const std::string folder = Files().GetFolder();
        if (!folder.empty())
            text += " (" + folder + ")";
        label->SetText(text.c_str());
    }
    if (auto* card = dynamic_cast<LevelIndicator*>(FindChild("LevelInfo"))) {
        if (m_panel != nullptr) {
            // Completes a local copy, so the derived values reach the card but not the panel.
            LevelInfo info = m_panel->GetLevelInfo();
            CompleteLevelInfo(info);
            LevelIndicator::Fill(*card, info, true);
        }
    }
}
