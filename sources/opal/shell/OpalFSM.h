#pragma once

// A small named state machine whose states and event handlers are callbacks.
// A request (start, stop or go to a state) made while a transition is being
// carried out (from a callback) is queued and run after it, in order. With
// logging on, every step is kept as a history line; with verbose on too, the
// lines also go to the log. One thread; not locked.

#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "engine/system/KString.h"

namespace Opal {

struct NoCaseAsciiLess {
    bool operator()(const KString& a, const KString& b) const
    {
        return KString::compareNoCaseAscii(a.c_str(), b.c_str()) < 0;
    }
};

class OpalFSMState {
public:
    using Callback = std::function<void()>;
    Callback onEnter;
    Callback onExit;
    // The handler slot of an event (ASCII case ignored), created empty.
    Callback& GetEventHandler(const KString& event) { return m_handlers[event]; }
    const Callback* FindEventHandler(const KString& event) const;

private:
    std::map<KString, Callback, NoCaseAsciiLess> m_handlers;
};

class OpalFSM {
public:
    using Callback = std::function<void()>;

    explicit OpalFSM(const KString& name);
    virtual ~OpalFSM();
    OpalFSM(const OpalFSM&) = delete;
    OpalFSM& operator=(const OpalFSM&) = delete;

    virtual void OnStart() {}
    virtual void OnStop() {}

    OpalFSMState& AddState(const KString& name, Callback onEnter);
    OpalFSMState& GetState(const KString& name);
    void SetLogging(bool enabled, bool verbose);
    // The state Start enters when it has no name and none is current, and
    // the state Stop goes to.
    void SetStartStateName(const KString& name) { m_startStateName = name; }
    void SetEndStateName(const KString& name) { m_endStateName = name; }

    // Enters `name` (empty: the current state's name, else "PRESTART").
    void Start(const KString& name);
    // Enters "POSTEXIT" and stops.
    void Stop();
    void GotoState(const KString& name);
    void SendEvent(const KString& event);

    bool IsRunning() const { return m_running; }
    const KString& GetCurrentStateName() const { return m_currentName; }
    const std::vector<KString>& GetHistory() const { return m_history; }
    // Replace the default start and stop callbacks (OnStart and OnStop).
    void SetStartCallback(Callback callback) { m_startCallback = std::move(callback); }
    void SetStopCallback(Callback callback) { m_stopCallback = std::move(callback); }

private:
    enum class Request { Start, Stop, Goto };

    OpalFSMState* FindState(const KString& name);
    void Note(const KString& text);
    void Step(const KString& text, const KString& target);
    void Write(const KString& line);
    void RunQueued();
    void Perform(Request kind, const KString& name);

    std::map<KString, OpalFSMState, NoCaseAsciiLess> m_states;
    bool m_logging = false;
    bool m_verbose = false;
    bool m_running = false;
    bool m_inTransition = false;
    bool m_draining = false;
    KString m_name;
    KString m_currentName;
    KString m_startStateName = "PRESTART";
    KString m_endStateName = "POSTEXIT";
    OpalFSMState* m_current = nullptr;
    Callback m_startCallback;
    Callback m_stopCallback;
    std::vector<KString> m_history;
    std::deque<std::pair<KString, Request>> m_queue;
};

}  // namespace Opal
