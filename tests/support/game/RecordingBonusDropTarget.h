/*
 * Turns each callback into one line of text appended to a shared log, so a test can compare names,
 * positions and call order as plain strings. Take() hands over the lines gathered so far and
 * leaves the log empty, so the next check sees only later calls.
 */
#pragma once

// A bonus drop target that writes every call into a log ("DropAt(BonusHammer,
// 300,200)") and answers DropAt with `accept`.

#include <string>
#include <vector>

#include "game/bonusbutton/BonusDropTarget.h"

namespace testsupport {

class RecordingBonusDropTarget : public BonusDropTarget {
public:
    void BeginDrag(const KString& name) override { Add("BeginDrag(" + S(name) + ")"); }
    void DragOver(const KString& name, int x, int y) override { Add("DragOver(" + S(name) + At(x, y) + ")"); }
    bool DropAt(const KString& name, int x, int y) override
    {
        // Logged before answering, so a refused drop leaves the same line as an accepted one.
        Add("DropAt(" + S(name) + At(x, y) + ")");
        return accept;
    }
    void EndDrag(const KString& name) override { Add("EndDrag(" + S(name) + ")"); }
    void PutBack(const KString& name) override { Add("PutBack(" + S(name) + ")"); }
    void OnNoBonusLeft(const KString& name) override { Add("OnNoBonusLeft(" + S(name) + ")"); }
    void OnBonusLocked(const KString& name) override { Add("OnBonusLocked(" + S(name) + ")"); }

    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    std::vector<std::string> log;
    bool accept = true;

private:
    static std::string S(const KString& k) { return k.c_str(); }
    // Starts with a comma so it can follow the name directly: At(300, 200) gives ",300,200".
    static std::string At(int x, int y) { return "," + std::to_string(x) + "," + std::to_string(y); }
    void Add(const std::string& line) { log.push_back(line); }
};

}  // namespace testsupport
