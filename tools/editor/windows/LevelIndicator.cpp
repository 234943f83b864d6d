/*
 * Turns a level number and a folder into a filled card in two stages. SetLevel stores both and
 * writes the number at once, then hands the file read to a background task whose continuation
 * calls Fill on the main thread. The two tasks share one LevelInfo through a shared_ptr, and the
 * card itself is held only weakly. Fill is static and works on any display object by child name,
 * so it needs no LevelIndicator.
 */
#include "tools/editor/windows/LevelIndicator.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/threads/RunnableTask.h"
#include "engine/threads/TaskQueues.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Image.h"
#include "tools/editor/files/EditorLevelFiles.h"

namespace {

// A name the card lacks is passed over, so layouts may leave out marks they do not want.
void Show(OpalAnimation::DisplayObject& card, const char* name, bool visible)
{
    if (OpalAnimation::DisplayObject* child = card.FindChild(name))
        child->SetVisible(visible);
}

// The feature child of each field type, by type.
constexpr const char* kFeatures[] = {"box",        "chain",       "ice",       "ground", "ground_lava", "stone",
                                     "stone_lava", "sack",        "butterfly", "skull",  "locker",      "statue",
                                     "wall",       "wall_bamboo", "teleport",  "path"};

}  // namespace

LevelIndicator::LevelIndicator()
{
    AddTypeName(kTypeName);
}

LevelIndicator::LevelIndicator(const LevelIndicator& other)
    : OpalAnimation::DisplayObject(other), m_level(other.m_level), m_folder(other.m_folder)
{}

void LevelIndicator::SetLevel(int level, const std::string& folder)
{
    m_level = level;
    m_folder = folder;
    // Pads to four digits, so level 7 reads "0007"; 16 bytes also hold the longest 32-bit value,
    // 11 characters and the terminator.
    if (auto* label = dynamic_cast<OpalAnimation::Label*>(FindChild("Level"))) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d", level);
        label->SetText(text);
    }
    // The file is read by a background worker; the card is filled on the
    // main thread, unless it was deleted meanwhile (a closed browser).
    auto info = std::make_shared<LevelInfo>();
    // The lambda must not capture this: the card may be gone by the time the file is read, and
    // only the weak reference can tell.
    OpalAnimation::DisplayObject::WeakRef card = GetWeakRef();
    auto* read = new Opal::RunnableTask<bool>(
        [info, level, folder] { return EditorLevelFiles(folder).Read(nullptr, *info, level); });
    // Built from the read task before that task is posted, so the continuation is in place when
    // the worker starts. It holds its own reference to info, which keeps the data alive between
    // the two threads.
    new Opal::ContinuationTask<bool>(
        read,
        [card, info](const bool& loaded) {
            if (std::shared_ptr<OpalAnimation::DisplayObject> alive = card.lock())
                Fill(*alive, *info, loaded);
        },
        Opal::RunnableTaskBase::kMainThread);
    KSystem::postBackgroundTask(read);
}

void LevelIndicator::Fill(OpalAnimation::DisplayObject& card, const LevelInfo& info, bool loaded)
{
    using namespace LevelParam;
    Show(card, "Updating", false);
    // Each mark is set both ways, so refilling a card clears what an earlier level left. A grid
    // type other than 1 or 2 shows neither grid.
    Show(card, "GridRect", loaded && info.GetParam(GridType) == 1);
    Show(card, "GridHex", loaded && info.GetParam(GridType) == 2);
    Show(card, "TimerMoves", loaded && info.GetParam(PlayType) == 0);
    Show(card, "TimerTime", loaded && info.GetParam(PlayType) == 1);

    struct Target {
        const char* name;
        int param;
    };
    static constexpr Target kTargets[] = {{"CollectCells", Solidity},     {"CollectFaller", CollectFaller},
                                          {"CollectGold", CollectGold},   {"CollectButterfly", CollectButterfly},
                                          {"CollectBrick1", Collect1},    {"CollectBrick2", Collect2},
                                          {"CollectStone", CollectStone}, {"CollectLava", CollectLava},
                                          {"CollectBomb1", CollectBomb1}, {"CollectBomb2", CollectBomb2}};
    // Collects the names of targets above zero in table order, which decides who gets the two
    // slots: with gold, stone and one bomb kind set, slot 1 shows "CollectGold", slot 2
    // "CollectStone" and the bomb is not shown.
    std::vector<const char*> targets;
    for (const Target& t : kTargets)
        if (loaded && info.GetParam(t.param) > 0)
            targets.push_back(t.name);
    for (int slot = 1; slot <= 2; ++slot) {
        const std::string name = "Collect" + std::to_string(slot);
        OpalAnimation::DisplayObject* holder = card.FindChild(name);
        if (holder == nullptr)
            continue;
        // Hides whatever kind was shown before, then brings back the holder itself, since the
        // recursive call hides it too and its child would stay unseen. With a single target, slot
        // 2 falls back to "Empty".
        holder->SetVisibleRecursive(false);
        holder->SetVisible(true);
        const size_t i = size_t(slot - 1);
        Show(*holder, i < targets.size() ? targets[i] : "Empty", true);
    }
    if (OpalAnimation::DisplayObject* hardness = card.FindChild("Hardness"))
        (void)hardness->SetAnimationValue(0, float(info.GetParam(Hardness)));
    if (OpalAnimation::DisplayObject* features = card.FindChild("Features")) {
        features->SetVisibleRecursive(false);
        features->SetVisible(true);
        // The field type is the index into kFeatures, so the order of that table must follow the
        // type numbers: type 0 is "box" and type 15 "path".
        for (int type = 0; type < int(sizeof kFeatures / sizeof kFeatures[0]); ++type)
            if (loaded && info.HasFieldType(type))
                Show(*features, kFeatures[type], true);
    }
    card.InitAll();
}
