#pragma once

// Screens that record what the screen manager does to them, and a manager
// with the start-up names registered, for the first-screen and back-key
// tests.

#include <memory>
#include <string>
#include <vector>

#include "sources/opal/screens/GameScreenManager.h"

namespace app_test {

class RecordingScreen : public Opal::GameScreen {
public:
    explicit RecordingScreen(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void OnInit() override { m_log->push_back("enter " + m_name); }
    void OnCleanup() override { m_log->push_back("leave " + m_name); }
    // Changes are immediate: no transition widgets without a host.
    std::unique_ptr<Transitions::TransitionWidget> GetEnterTransition(const KString&) override { return nullptr; }
    std::unique_ptr<Transitions::TransitionWidget> GetExitTransition(const KString&) override { return nullptr; }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

inline void Manage(Opal::GameScreenManager& manager, std::vector<std::string>& log,
                   std::initializer_list<const char*> names)
{
    for (const char* name : names)
        (void)manager.ManageGameScreen(name, std::make_unique<RecordingScreen>(&log, name), false);
}

inline std::string Stack(const Opal::GameScreenManager& manager)
{
    std::string out;
    for (const KString& name : manager.GetStack())
        out += (out.empty() ? "" : ",") + std::string(name.c_str());
    return out;
}

}  // namespace app_test
