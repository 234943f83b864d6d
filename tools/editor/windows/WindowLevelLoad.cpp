/*
 * Drives two windows: one browses the levels of a set, the other picks the set. In the browser,
 * ShowFolder, a click on a card and the step buttons all end in Choose, which keeps the index and
 * loads the preview card; the selected level is then read back from that preview. The "Folder"
 * button opens the second window, whose close callback lists the levels of the picked set and runs
 * ShowFolder again. Both windows look up their dialog's children by name or type and carry on
 * without those they do not find.
 */
#include "tools/editor/windows/WindowLevelLoad.h"

#include <algorithm>
#include <utility>

#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "game/controls/ListSelector.h"
#include "game/level/LevelFile.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/StringCompare.h"
#include "game/windows/OpenWindow.h"
#include "sources/opal/Animation/controls/Dialog.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "tools/editor/files/EditorLevelFiles.h"
#include "tools/editor/windows/LevelIndicator.h"

namespace {

bool Is(const KString& a, const char* b)
{
    return Opal::StringCompare(a, b) == 0;
}

// Does nothing when there is no dialog, or when the named child is absent or not a Label.
void SetLabel(OpalAnimation::DisplayObject* root, const char* name, const std::string& text)
{
    if (root == nullptr)
        return;
    if (auto* label = dynamic_cast<OpalAnimation::Label*>(root->FindChild(name)))
        label->SetText(text.c_str());
}

}  // namespace

WindowLevelLoad::WindowLevelLoad(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener)
{}

LevelIndicator* WindowLevelLoad::Preview() const
{
    Opal::Dialog* dialog = GetDialog();
    return dialog != nullptr ? dynamic_cast<LevelIndicator*>(dialog->FindChildOfType(LevelIndicator::kTypeName))
                             : nullptr;
}

// Looks the grid up afresh instead of using m_grid, which is null until OnShown; ShowFolder can
// therefore fill the cards before the window has finished showing.
GridTable* WindowLevelLoad::FindGrid() const
{
    Opal::Dialog* dialog = GetDialog();
    return dialog != nullptr ? dynamic_cast<GridTable*>(dialog->FindChildOfType("GridTable")) : nullptr;
}

void WindowLevelLoad::ShowFolder(const std::vector<int>& levels, const std::string& folder, int current)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the level load window runs on the update thread only");
    // The list and the folder must be stored before Choose, which reads both. A current level that
    // is not listed gives index 0.
    m_levels = levels;
    m_folder = folder;
    const auto at = std::find(m_levels.begin(), m_levels.end(), current);
    Choose(at != m_levels.end() ? size_t(at - m_levels.begin()) : 0);
    if (GridTable* grid = FindGrid()) {
        // One cell per level, in list order. A cell that is not a LevelIndicator is left alone and
        // makes the count differ, which the log line below reports.
        grid->SetCellCount(int(levels.size()));
        int cards = 0;
        for (size_t i = 0; i < levels.size(); ++i)
            if (auto* card = dynamic_cast<LevelIndicator*>(grid->GetCell(int(i)))) {
                card->SetLevel(levels[i], folder);
                ++cards;
            }
        if (size_t(cards) != levels.size())
            KLog::print("Editor: the level browser made %d card(s) for %zu level(s) (prototype '%s')", cards,
                        levels.size(), grid->GetPrototype().c_str());
    }
    SetLabel(GetDialog(), "LabelFolder", folder.empty() ? std::string("MAIN") : folder);
}

void WindowLevelLoad::OnShown()
{
    m_grid = FindGrid();
    if (m_grid != nullptr)
        m_grid->listener = this;
}

void WindowLevelLoad::OnClosed()
{
    // The listener is detached before the cells are cleared, so the window hears nothing from a
    // grid that is being emptied. m_grid is null if OnShown did not run or found no grid.
    if (m_grid != nullptr) {
        m_grid->listener = nullptr;
        m_grid->ClearCells();
    }
    m_grid = nullptr;
}

void WindowLevelLoad::OnCellClicked(GridTable* table, OpalAnimation::DisplayObject* cell)
{
    auto* card = dynamic_cast<LevelIndicator*>(cell);
    if (table != m_grid || card == nullptr)
        return;
    // The card knows its level, not its position, so the index is searched for; if a number were
    // listed twice, the first one would be chosen.
    const auto at = std::find(m_levels.begin(), m_levels.end(), card->GetLevel());
    if (at != m_levels.end())
        Choose(size_t(at - m_levels.begin()));
}

void WindowLevelLoad::Choose(size_t index)
{
    m_chosen = index;
    LevelIndicator* preview = Preview();
    if (preview == nullptr)
        return;
    // With an empty list the index is out of range and the preview gets level 0, which
    // GetSelectedLevel then returns.
    preview->SetLevel(index < m_levels.size() ? m_levels[index] : 0, m_folder);
}

int WindowLevelLoad::GetSelectedLevel() const
{
    // The preview card is the source of the answer, not m_chosen; a dialog without that card
    // reports 0 even after a level was chosen.
    const LevelIndicator* preview = Preview();
    return preview != nullptr ? preview->GetLevel() : 0;
}

void WindowLevelLoad::OnDialogButton(const KString& dialogName, const KString& buttonName)
{
    if (IsBusy())
        return;
    if (Is(buttonName, "LevelNext") || Is(buttonName, "LevelPrev")) {
        // Guards the modulo below against a division by zero.
        if (m_levels.empty())
            return;
        const size_t n = m_levels.size();
        // Steps wrap at both ends. Adding n before subtracting 1 keeps the unsigned value from
        // passing below zero: with 5 levels, Prev from 0 gives (0 + 5 - 1) % 5 = 4, and Next from
        // 4 gives 0.
        Choose(Is(buttonName, "LevelNext") ? (m_chosen + 1) % n : (m_chosen + n - 1) % n);
        return;
    }
    if (Is(buttonName, "Folder")) {
        OpenFolderWindow();
        return;
    }
    WindowBase::OnDialogButton(dialogName, buttonName);
}

void WindowLevelLoad::OpenFolderWindow()
{
    Opal::ScreenWidget* owner = GetOwner();
    if (owner == nullptr)
        return;
    auto* folders = new WindowFolderSelect(owner);
    WindowOpening opening{.window = folders};
    opening.fill = [folders](Opal::Dialog&) {
        folders->ShowFolders(LevelFile::ListLevelFolders(), EditorLevelFiles::ResolveFolder(GetEditorFolder().c_str()));
        return true;
    };
    // Runs for every result, but only "Select" reloads the list. Current level 0 makes ShowFolder
    // choose the first entry, unless a level 0 is listed.
    opening.onClose = [this, folders](const KString& result) {
        if (Is(result, "Select")) {
            const std::string folder = folders->GetSelectedFolder();
            std::vector<int> levels = EditorLevelFiles(folder).ListLevels();
            std::reverse(levels.begin(), levels.end());
            ShowFolder(levels, folder, 0);
        }
        // Brings the browser back after a cancel as well as after a selection, undoing the
        // "SubWindowHide" played when the folder window opened.
        if (Opal::ScreenWidget* screen = GetOwner())
            (void)screen->PlayMutatorList(GetDialog(), "SubWindowShow", false, false);
    };
    // The browser steps aside only for a folder window that shows.
    if (OpenWindow("WindowChangeFolder", owner, std::move(opening)) != nullptr)
        (void)owner->PlayMutatorList(GetDialog(), "SubWindowHide", false, false);
}

ListSelector* WindowFolderSelect::FolderList() const
{
    Opal::Dialog* dialog = GetDialog();
    return dialog != nullptr ? dynamic_cast<ListSelector*>(dialog->FindChild("Folders")) : nullptr;
}

void WindowFolderSelect::ShowFolders(const std::vector<std::string>& folders, const std::string& current)
{
    // Entry 0 is the empty string for the main set, and the folders follow from 1. The search
    // starts past entry 0 but the index counts from the beginning: for folders "a" and "b",
    // current "b" gives 2. An empty or unknown current gives 0.
    m_items.assign(1, std::string());
    m_items.insert(m_items.end(), folders.begin(), folders.end());
    const auto at = std::find(m_items.begin() + 1, m_items.end(), current);
    m_chosen = current.empty() || at == m_items.end() ? 0 : size_t(at - m_items.begin());
    if (ListSelector* list = FolderList()) {
        list->Rebuild();
        // Rows are added in the order of m_items, so a list index can be used directly as an index
        // into it.
        Opal::ListWidget::ItemBatch batch(list);
        for (const std::string& item : m_items)
            batch.Add(item.empty() ? "MAIN" : item.c_str());
        batch.Create("width=parent.width;height=30");
        (void)list->SelectIndex(int(m_chosen));
    }
    ShowChoice();
}

std::string WindowFolderSelect::GetSelectedFolder() const
{
    // When the list exists, its selection decides and m_chosen is not consulted. Index 0, a
    // negative index or one past the items yields the empty string, the main set.
    if (const ListSelector* list = FolderList()) {
        const int index = list->GetSelectedIndex();
        return index > 0 && size_t(index) < m_items.size() ? m_items[size_t(index)] : std::string();
    }
    return m_chosen < m_items.size() ? m_items[m_chosen] : std::string();
}

void WindowFolderSelect::ShowChoice()
{
    const std::string name = GetSelectedFolder();
    SetLabel(GetDialog(), "FolderName", name.empty() ? std::string("MAIN") : name);
}

void WindowFolderSelect::OnDialogButton(const KString& dialogName, const KString& buttonName)
{
    if (IsBusy())
        return;
    if (Is(buttonName, "FolderNext") || Is(buttonName, "FolderPrev")) {
        // At least 1, so the modulo is valid even before ShowFolders has filled the items.
        const size_t n = std::max<size_t>(m_items.size(), 1);
        m_chosen = Is(buttonName, "FolderNext") ? (m_chosen + 1) % n : (m_chosen + n - 1) % n;
        // The list has to move before ShowChoice, which reads the name back from the list's
        // selection.
        if (ListSelector* list = FolderList())
            (void)list->SelectIndex(int(m_chosen));
        ShowChoice();
        return;
    }
    // Stores the set and then falls through, so the base class still handles the button press.
    if (Is(buttonName, "Select"))
        SetEditorFolder(GetSelectedFolder().c_str());
    WindowController::OnDialogButton(dialogName, buttonName);
}
