#pragma once

// The level browser of the editor's dialogs "WindowLoadLevel" and
// "WindowSelectLevel": the levels of one level set, newest first, a preview
// card (the dialog's first "LevelIndicator") of the chosen level, the set's
// name in "LabelFolder" ("MAIN" for the main set) and a "Folder" button that
// opens "WindowChangeFolder" (WindowFolderSelect) to change the set.
//
// Until the controls library's grid table is in, the dialog's buttons
// "LevelPrev" and "LevelNext" step the preview through the list; a "GridTable"
// of cards will take their place. Update thread only.

#include <string>
#include <vector>

#include "game/windows/WindowController.h"

class LevelIndicator;

class WindowLevelLoad : public WindowController {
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

private:
    LevelIndicator* Preview() const;
    void Choose(size_t index);
    void OpenFolderWindow();

    std::vector<int> m_levels;
    std::string m_folder;
    size_t m_chosen = 0;
};

// "WindowChangeFolder": the level sets, "MAIN" first, stepped with
// "FolderPrev"/"FolderNext" and shown in the Label "FolderName"; "Select"
// stores the chosen set as the editor's level set.
class WindowFolderSelect : public WindowController {
public:
    explicit WindowFolderSelect(Opal::ScreenWidget* owner) : WindowController(owner, nullptr) {}

    void ShowFolders(const std::vector<std::string>& folders, const std::string& current);
    // "" for MAIN.
    std::string GetSelectedFolder() const;

    void OnDialogButton(const KString& dialogName, const KString& buttonName) override;

private:
    void ShowChoice();

    std::vector<std::string> m_items;  // "" stands for MAIN
    size_t m_chosen = 0;
};
