/*
 * Formats grid callbacks as text lines and keeps them in call order in one public vector. Nothing
 * here empties it, so lines pile up until the test clears them.
 */
#pragma once

// A grid listener that records every event as a line ("down 1,0 1",
// "drag -1,-1 2,3", "leavepressed 4,5", "enter", "leave").

#include <string>
#include <vector>

#include "game/grid/GridListener.h"

namespace testsupport {

class RecordingGridListener : public GridListener {
public:
    void OnGridEnter() override { events.push_back("enter"); }
    void OnGridLeave() override { events.push_back("leave"); }
    void OnCellEnter(int c, int r) override { Add("cellenter", c, r); }
    void OnCellLeave(int c, int r) override { Add("cellleave", c, r); }
    void OnCellLeavePressed(int c, int r) override { Add("leavepressed", c, r); }
    void OnCellDown(int c, int r, int code) override { Add("down", c, r, code); }
    void OnCellDrag(int c1, int r1, int c2, int r2) override
    {
        // Built here because Add takes a single cell; coordinates are written unchecked, so -1,-1
        // shows as it came.
        events.push_back("drag " + std::to_string(c1) + "," + std::to_string(r1) + " " + std::to_string(c2) + "," +
                         std::to_string(r2));
    }
    void OnCellUp(int c, int r) override { Add("up", c, r); }

    std::vector<std::string> events;

private:
    void Add(const char* name, int c, int r, int extra = 0)
    {
        std::string s = std::string(name) + " " + std::to_string(c) + "," + std::to_string(r);
        // Zero counts as no extra: code 1 on cell 1,0 gives "down 1,0 1", code 0 just "down 1,0".
        if (extra)
            s += " " + std::to_string(extra);
        events.push_back(s);
    }
};

}  // namespace testsupport
