#pragma once

// The level browser of the editor's dialogs "WindowLoadLevel" and
// "WindowSelectLevel": the levels of one level set, newest first, as
// "LevelIndicator" cards of the dialog's "GridTable", a preview card (the
// dialog's first "LevelIndicator") of the chosen level, the set's name in
// "LabelFolder" ("MAIN" for the main set) and a "Folder" button that opens
// "WindowChangeFolder" (WindowFolderSelect) to change the set. A click on a
// card chooses it; the dialog's buttons "LevelPrev" and "LevelNext", when it
// has them, step through the list. The grid's cards are deleted when the
// window closes. Like every window, it blurs the screen behind it while it
// shows (WindowBase). Update thread only.

#include <string>
#include <vector>

#include "game/controls/GridTable.h"
#include "game/windows/WindowController.h"

class LevelIndicator;
class ListSelector;

class WindowLevelLoad : public WindowBase, public GridTableListener {
public:
    WindowLevelLoad(Opal::ScreenWidget* owner, WindowControllerListener* listener);

    // The levels in the order shown, the set and the level being edited
    // (chosen when listed, else the first).
    void ShowFolder(const std::vector<int>& levels, const std::string& folder, int current);
    // The preview's level; 0 without a preview.
    int GetSelectedLevel() const;
    const std::vector<int>& GetLevels() const { return m_levels; }
    const std::string& GetFolder() const { return m_folder; }

    void OnDialogButton(const KString& dialogName, const KString& buttonName) override;
    void OnCellClicked(GridTable* table, OpalAnimation::DisplayObject* cell) override;
    GridTable* GetGrid() const { return m_grid; }

protected:
    // The grid's listener is the window from the end of the show animation
    // to the end of the close; then its cards go.
    void OnShown() override;
    void OnClosed() override;

private:
    LevelIndicator* Preview() const;
    GridTable* FindGrid() const;
    void Choose(size_t index);
    void OpenFolderWindow();

    std::vector<int> m_levels;
    std::string m_folder;
    size_t m_chosen = 0;
    GridTable* m_grid = nullptr;  // not owned
};

// "WindowChangeFolder": the level sets, "MAIN" first, in the dialog's
// ListSelector "Folders" (or, in a dialog without one, stepped with
// "FolderPrev"/"FolderNext" and shown in the Label "FolderName"); "Select"
// stores the chosen set as the editor's level set. It opens over the level
// browser, whose blur already lies behind it, so it leaves the blur alone: a
// switch-off at its close would clear the screen behind the browser still
// open.
class WindowFolderSelect : public WindowController {
public:
    explicit WindowFolderSelect(Opal::ScreenWidget* owner) : WindowController(owner, nullptr) {}

    void ShowFolders(const std::vector<std::string>& folders, const std::string& current);
    // "" for MAIN.
    std::string GetSelectedFolder() const;

    void OnDialogButton(const KString& dialogName, const KString& buttonName) override;

private:
    ListSelector* FolderList() const;
    void ShowChoice();

    std::vector<std::string> m_items;  // "" stands for MAIN
    size_t m_chosen = 0;
};
