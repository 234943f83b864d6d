/*
 * Turns a wanted number of colours into a concrete list of distinct ones. LevelColourCount derives
 * the number from the level, and ChooseLevelColours picks a matching permutation or falls back to
 * random colours. The permutations live in one shared static that LoadBrickSet fills on first use
 * and SetBrickSet can replace, so the functions touching it do no locking and rely on the update
 * thread.
 */
#include "game/gameplay/LevelColours.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "engine/math/Random.h"
#include "engine/system/KLog.h"
#include "engine/system/StringUtils.h"
#include "engine/system/VeltraAssert.h"
#include "game/level/LevelInfo.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

constexpr int kColours = 9;

// An unset optional means not loaded yet, while an empty list is a valid result. A missing
// document is therefore looked up once, not for every level.
std::optional<std::vector<std::vector<int32_t>>>& BrickSet()
{
    static std::optional<std::vector<std::vector<int32_t>>> set;
    return set;
}

}  // namespace

std::vector<std::vector<int32_t>> ReadBrickSet(Opal::DOMDoc* document)
{
    std::vector<std::vector<int32_t>> set;
    if (document == nullptr)
        return set;
    const Opal::DOMNodeIterator root = document->GetRoot();
    const Opal::DOMNodeIterator first = root.ChildrenBegin();
    if (!first.IsValid() || first == root.ChildrenEnd() || first.GetName().compareNoCase("permutations") != 0)
        return set;
    for (const Opal::DOMNodeIterator& it : Opal::Children(first)) {
        if (it.GetName().compareNoCase("permutation") != 0)
            continue;
        std::vector<std::string> pieces;
        Opal::SplitString(std::string(it.GetText().c_str()), pieces, " ,;");
        std::vector<int32_t> permutation;
        for (const std::string& piece : pieces) {
            const int value = KString(piece.c_str()).toInt();
            // Zero and negative values go silently; only those above nine are logged. Dropping
            // shortens the permutation, so "3,12,5" ends up serving levels with two colours.
            if (value <= 0)
                continue;
            if (value > kColours) {
                KLog::print("GAME: brickset: colour %d dropped, colours are 1..%d", value, kColours);
                continue;
            }
            permutation.push_back(value);
        }
        if (!permutation.empty())
            set.push_back(std::move(permutation));
    }
    return set;
}

const std::vector<std::vector<int32_t>>& LoadBrickSet()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "level colours are chosen on the update thread only");
    std::optional<std::vector<std::vector<int32_t>>>& set = BrickSet();
    if (!set) {
        std::unique_ptr<Opal::DOMDoc> doc(Opal::DOMDoc::FromFileName("properties/brickset"));
        set = ReadBrickSet(doc.get());
    }
    return *set;
}

void SetBrickSet(std::vector<std::vector<int32_t>> permutations)
{
    BrickSet() = std::move(permutations);
}

int LevelColourCount(const LevelInfo& info)
{
    int n = info.GetParam(LevelParam::BricksCount);
    if (n == 0)
        n = info.GetParam(LevelParam::GridType) == 1 ? 5 : 6;
    // A count of -2 becomes 1 and 12 becomes 9. Zero never gets here, as it was replaced by the
    // grid's default.
    if (n < 1 || n > kColours) {
        const int held = n < 1 ? 1 : kColours;
        KLog::print("GAME: level %d asks for %d colours; it gets %d", info.GetParam(LevelParam::Number), n, held);
        n = held;
    }
    return n;
}

void ChooseLevelColours(std::vector<int32_t>& list, int n)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "level colours are chosen on the update thread only");
    n = n < 1 ? 1 : (n > kColours ? kColours : n);
    const std::vector<std::vector<int32_t>>& set = LoadBrickSet();
    list.clear();
    // The pointers refer into the shared set, which must not be replaced while they are in use.
    std::vector<const std::vector<int32_t>*> fitting;
    for (const std::vector<int32_t>& permutation : set)
        if (int(permutation.size()) == n)
            fitting.push_back(&permutation);
    std::set<int32_t> colours;
    // The check keeps Rand from being asked to pick out of zero entries.
    if (!fitting.empty())
        for (int32_t c : *fitting[Opal::Rand(uint32_t(fitting.size()))])
            colours.insert(c);
    // Repeated colours collapse in the set, so {3, 3, 5} for n = 3 leaves two and one more is
    // drawn. The loop can finish because n is at most nine and nine distinct values exist.
    while (int(colours.size()) < n)
        colours.insert(Opal::RandRange(1, kColours));
    list.assign(colours.begin(), colours.end());
}
