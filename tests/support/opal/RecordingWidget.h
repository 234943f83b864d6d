#pragma once

// A widget that writes every call the widget manager makes on it into a
// shared log ("name:Call(args)"), for tests that script event sequences and
// compare exact call logs. It can answer WantsFocus and IsModal, and run an
// action from its Tick.

#include <functional>
#include <string>
#include <vector>

#include "sources/opal/Animation/widgets/Widget.h"

namespace testsupport {

using CallLog = std::vector<std::string>;

class RecordingWidget : public Opal::Widget {
public:
    RecordingWidget(CallLog* callLog, const std::string& widgetName, float x, float y, float w, float h) : log(callLog)
    {
        name = widgetName;
        SetX(x);
        SetY(y);
        width = w;
        height = h;
    }

    void Tick() override
    {
        Record("Tick()");
        if (onTick)
            onTick();
    }
    void Draw(Opal::Graphics*) override { Record("Draw()"); }
    void KeyChar(uint32_t c) override { Record("KeyChar(" + std::to_string(c) + ")"); }
    void KeyDown(int k) override { Record("KeyDown(" + std::to_string(k) + ")"); }
    void KeyUp(int k) override { Record("KeyUp(" + std::to_string(k) + ")"); }
    void MouseEnter() override { Record("MouseEnter()"); }
    void MouseLeave() override { Record("MouseLeave()"); }
    void MouseMove(int x, int y) override { Record("MouseMove(" + Args({x, y}) + ")"); }
    void MouseDown(int x, int y, int code, int clicks) override
    {
        Record("MouseDown(" + Args({x, y, code, clicks}) + ")");
    }
    void MouseDown(int x, int y) override { Record("MouseDown(" + Args({x, y}) + ")"); }
    void MouseUp(int x, int y, int code) override { Record("MouseUp(" + Args({x, y, code}) + ")"); }
    void MouseUp(int x, int y) override { Record("MouseUp(" + Args({x, y}) + ")"); }
    void MouseDrag(int x, int y) override { Record("MouseDrag(" + Args({x, y}) + ")"); }
    void MouseWheel(int steps) override { Record("MouseWheel(" + std::to_string(steps) + ")"); }
    void GotFocus() override
    {
        Opal::Widget::GotFocus();
        Record("GotFocus()");
    }
    void LostFocus() override
    {
        Opal::Widget::LostFocus();
        Record("LostFocus()");
    }
    bool IsModal() const override { return modal; }

    bool modal = false;
    // Quiet widgets keep their moves out of the log.
    bool logMoves = true;
    std::function<void()> onTick;

private:
    static std::string Args(std::initializer_list<int> values)
    {
        std::string out;
        for (int v : values)
            out += (out.empty() ? "" : ",") + std::to_string(v);
        return out;
    }
    void Record(const std::string& call)
    {
        if (!logMoves && call.rfind("MouseMove(", 0) == 0)
            return;
        log->push_back(std::string(name.c_str()) + ":" + call);
    }

    CallLog* log;
};

}  // namespace testsupport
