#pragma once

// The edit box's host for tests: modifier keys held by the test, a clipboard
// string, and a log of the text-input flag. Installs itself for its lifetime.

#include <set>
#include <vector>

#include "sources/opal/shell/TextInputHost.h"

namespace testsupport {

class TestTextInputHost : public Opal::TextInputHost {
public:
    TestTextInputHost() { Opal::SetTextInputHost(this); }
    ~TestTextInputHost() override { Opal::SetTextInputHost(nullptr); }
    TestTextInputHost(const TestTextInputHost&) = delete;
    TestTextInputHost& operator=(const TestTextInputHost&) = delete;

    bool IsKeyDown(int keyCode) override { return held.count(keyCode) != 0; }
    KString GetClipboardText() override { return clipboard; }
    bool SetClipboardText(const KString& text) override
    {
        clipboard = text;
        return true;
    }
    void SetTextInputActive(bool active) override { textInput.push_back(active); }

    std::set<int> held;
    KString clipboard;
    std::vector<bool> textInput;
};

}  // namespace testsupport
