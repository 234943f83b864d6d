#pragma once

// The thread that runs the update pass while UseGameThread is on. Each wake
// runs one OpalAppBase::UpdateFrame with the frame timer the main loop handed
// over; while it runs, it is the thread that pumps the main-thread tasks.

#include <atomic>

#include "engine/threads/KSysWorkerThread.h"

namespace Opal {

class OpalAppBase;
struct FrameTimer;

class OpalGameThread : public KSysWorkerThread {
public:
    OpalGameThread() : KSysWorkerThread("OpalGameThread") {}
    ~OpalGameThread() override { stopAndWaitForEnd(); }
    void Bind(OpalAppBase* app, FrameTimer* timer)
    {
        m_app.store(app);
        m_timer.store(timer);
    }

protected:
    void run() override;

private:
    std::atomic<OpalAppBase*> m_app{nullptr};
    std::atomic<FrameTimer*> m_timer{nullptr};
};

}  // namespace Opal
