#pragma once

// The application's text-input host: the keyboard state the application
// reads (so tests that script it script the edit box too), the window
// system's clipboard, and the application's text-input flag, which the
// next back or escape event only clears.

#include "sources/opal/shell/TextInputHost.h"

namespace Opal {

class OpalAppBase;

class AppTextInputHost : public TextInputHost {
public:
    explicit AppTextInputHost(OpalAppBase& app) : m_app(app) {}

    bool IsKeyDown(int keyCode) override;
    KString GetClipboardText() override;
    bool SetClipboardText(const KString& text) override;
    void SetTextInputActive(bool active) override;

private:
    OpalAppBase& m_app;
};

}  // namespace Opal
