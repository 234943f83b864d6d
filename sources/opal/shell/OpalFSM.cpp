/*
 * Runs a machine of named states with enter and exit callbacks and event handlers. Start enters a
 * state, GotoState leaves one for another, Stop moves to the end state, and SendEvent calls the
 * current state's handler. While m_inTransition is set, requests made from callbacks are queued,
 * and RunQueued performs them once the transition is complete. No lock is taken, so calls on one
 * machine must not overlap between threads.
 */
#include "sources/opal/shell/OpalFSM.h"

#include <cstdio>

#include "sources/opal/core/Log.h"

namespace Opal {

namespace {
bool SameName(const KString& a, const KString& b)
{
    return KString::compareNoCaseAscii(a.c_str(), b.c_str()) == 0;
}
}  // namespace

const OpalFSMState::Callback* OpalFSMState::FindEventHandler(const KString& event) const
{
    auto it = m_handlers.find(event);
    return it != m_handlers.end() ? &it->second : nullptr;
}

OpalFSM::OpalFSM(const KString& name) : m_name(name)
{
    m_startCallback = [this] { OnStart(); };
    m_stopCallback = [this] { OnStop(); };
}

OpalFSM::~OpalFSM()
{
    if (m_running && m_logging && m_verbose)
        LogPrintf("FSM: %s died in [%s] State.", m_name.c_str(), m_currentName.c_str());
}

OpalFSMState& OpalFSM::AddState(const KString& name, Callback onEnter)
{
    // Adding a name that exists reuses its state: the enter callback is replaced, while the exit
    // callback and event handlers stay.
    OpalFSMState& state = m_states[name];
    state.onEnter = std::move(onEnter);
    return state;
}

OpalFSMState& OpalFSM::GetState(const KString& name)
{
    return m_states[name];
}

OpalFSMState* OpalFSM::FindState(const KString& name)
{
    auto it = m_states.find(name);
    return it != m_states.end() ? &it->second : nullptr;
}

void OpalFSM::SetLogging(bool enabled, bool verbose)
{
    m_logging = enabled;
    m_verbose = verbose;
}

void OpalFSM::Write(const KString& line)
{
    // The history gets the line whether or not verbose is on; verbose only adds the log output.
    m_history.push_back(line);
    if (m_verbose)
        LogPrintf("%s", line.c_str());
}

void OpalFSM::Note(const KString& text)
{
    if (!m_logging)
        return;
    const KString state = m_currentName.empty() ? KString("INVALID!") : m_currentName;
    Write(m_name + ".[" + state + "]: " + text);
}

void OpalFSM::Step(const KString& text, const KString& target)
{
    if (!m_logging)
        return;
    const KString state = m_currentName.empty() ? KString("INVALID!") : m_currentName;
    KString line = m_name + ".[" + state + "] + {" + text + "}";
    if (!target.empty())
        line += " => [" + target + "]";
    Write(line);
}

void OpalFSM::Start(const KString& name)
{
    if (m_inTransition) {
        m_queue.emplace_back(name, Request::Start);
        return;
    }
    m_inTransition = true;
    if (!m_running) {
        m_running = true;
        if (m_startCallback)
            m_startCallback();
        // Requests made by the start callback were queued because m_inTransition is set; they are
        // dropped here, and the machine goes on to the state chosen below.
        m_queue.clear();
    }
    // The first non-empty name wins: the argument, the current state, the configured start state,
    // then PRESTART. With "MENU" current, an empty argument enters MENU again.
    KString target = name;
    if (target.empty())
        target = m_currentName;
    if (target.empty())
        target = m_startStateName;
    if (target.empty())
        target = "PRESTART";
    OpalFSMState* state = FindState(target);
    if (state == nullptr) {
        Note("Could Not Start State: " + target);
        m_inTransition = false;
        return;
    }
    Step("FSM.Start", target);
    m_currentName = target;
    m_current = state;
    if (state->onEnter) {
        Note(target + "::OnEnterState()");
        // Called through a copy, so the function stays alive even if the callback replaces this
        // state's onEnter.
        Callback enter = state->onEnter;
        enter();
    }
    m_inTransition = false;
    RunQueued();
}

void OpalFSM::GotoState(const KString& name)
{
    if (m_inTransition) {
        m_queue.emplace_back(name, Request::Goto);
        return;
    }
    // Going to the current state, ignoring ASCII case, runs neither callback; Start does enter it
    // again.
    if (SameName(name, m_currentName))
        return;
    OpalFSMState* next = FindState(name);
    if (next == nullptr) {
        Note("Could Not Goto State: " + name);
        return;
    }
    m_inTransition = true;
    Step("gotoState:" + name, name);
    // Stop clears m_current but keeps m_currentName, so the state is found again by name and its
    // exit callback still runs.
    if (m_current == nullptr)
        m_current = FindState(m_currentName);
    if (m_current != nullptr && m_current->onExit) {
        Note(m_currentName + "::OnExitState()");
        Callback exit = m_current->onExit;
        exit();
    }
    // Switched between the two callbacks: the exit callback still sees the old state as current,
    // the enter callback the new one.
    m_current = next;
    m_currentName = name;
    if (next->onEnter) {
        Note(name + "::OnEnterState()");
        Callback enter = next->onEnter;
        enter();
    }
    m_inTransition = false;
    RunQueued();
}

void OpalFSM::Stop()
{
    if (m_inTransition) {
        m_queue.emplace_back(KString(), Request::Stop);
        return;
    }
    Step("FMS.Stop", m_endStateName);
    // Creates the end state if it was never added; without it GotoState would refuse the move.
    GetState(m_endStateName);
    GotoState(m_endStateName);
    m_inTransition = true;
    if (m_running) {
        m_running = false;
        m_current = nullptr;
        if (m_stopCallback)
            m_stopCallback();
        // Drops what the stop callback requested and, when Stop itself came from the queue, the
        // requests still waiting behind it.
        m_queue.clear();
    }
    m_inTransition = false;
}

void OpalFSM::SendEvent(const KString& event)
{
    Step(event, KString());
    if (!m_running || m_current == nullptr)
        return;
    Note(m_currentName + ": Event." + event);
    const Callback* handler = m_current->FindEventHandler(event);
    if (handler != nullptr && *handler) {
        // m_inTransition is not set here, so a GotoState made by the handler normally takes effect
        // before the handler returns; the copy keeps the function alive meanwhile.
        Callback call = *handler;
        call();
    }
}

void OpalFSM::Perform(Request kind, const KString& name)
{
    switch (kind) {
    case Request::Start: Start(name); break;
    case Request::Stop: Stop(); break;
    case Request::Goto: GotoState(name); break;
    }
}

void OpalFSM::RunQueued()
{
    // A performed request can end in RunQueued again; returning here leaves the work to the outer
    // loop instead of recursing. With A and B queued, a request for C from A's enter callback runs
    // after B.
    if (m_draining)
        return;
    m_draining = true;
    while (!m_queue.empty()) {
        auto request = m_queue.front();
        m_queue.pop_front();
        Perform(request.second, request.first);
    }
    m_draining = false;
}

}  // namespace Opal
