#pragma once

// Measuring tools of the shell. TimeStat keeps the minimum, maximum and mean
// of samples (the main loop's update, draw and loop times). RateCounter counts
// calls per second ("Draw FPS" counts presented frames). PerfMonitor is a
// listener that, over one interval, measures how often Update, UpdateF and
// Draw run and hands the rates to a callback. Profiler sums the time of named
// sections between Start and Stop. All read ShellMilliseconds. Each belongs
// to the thread that ticks it; nothing is locked.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/system/KString.h"
#include "sources/opal/shell/EventListener.h"

namespace Opal {

class TimeStat {
public:
    explicit TimeStat(const KString& name) : m_name(name) {}
    void Add(double sample);
    // "%s [Min:%0.2f Max:%0.2f Avg:%0.2f]".
    KString ToString() const;
    double GetAverage() const { return m_average; }
    double GetCount() const { return m_count; }

private:
    KString m_name;
    double m_min = 3.4028234663852886e38;
    double m_max = 0.0;
    double m_count = 0.0;
    double m_average = 0.0;
};

class RateCounter {
public:
    explicit RateCounter(const KString& name = KString()) : m_name(name) {}
    // The first tick only starts the counter; later ones recompute the rate
    // once more than a second has passed, then count.
    void Tick();
    // rate = count x 1000 / elapsed ms; 0 when no time has passed.
    void Recompute();
    // "%s: %3d Hz", "-" for a rate of 0; rates above 1000 as "%3.2f kHz" and
    // above 1,000,000 as "%3.2f MHz".
    KString ToString();
    void Reset(const KString& name);
    int GetRate() const { return m_rate; }

private:
    KString m_name;
    int m_count = 0;
    uint32_t m_start = 0;  // 0: not started
    int m_rate = 0;
};

// The process-wide "Draw FPS" counter, ticked after each present.
RateCounter& DrawFpsCounter();

struct PerfMonitorSample {
    int drawRate = 0;
    int updateRate = 0;
    int updateFRate = 0;
};

struct PerfMonitorChange {
    int drawDifference = 0;
    int updateDifference = 0;
    int updateFDifference = 0;
    float drawRatio = 0.0f;
    float updateRatio = 0.0f;
    float updateFRatio = 0.0f;
};

class PerfMonitor : public EventListener {
public:
    using Callback = std::function<void(const PerfMonitorSample&)>;
    PerfMonitor() = default;

    // Measures for `seconds`, then calls `callback` once with the rates.
    void Start(float seconds, Callback callback);
    // Differences and ratios (last / previous - 1) of the last two samples;
    // all zero with fewer than two.
    PerfMonitorChange GetLastChange() const;
    const std::vector<PerfMonitorSample>& GetHistory() const { return m_history; }

    void Update() override;
    void UpdateF(float seconds) override;
    void Draw(Graphics* graphics) override;

private:
    void TakeSample();

    std::vector<PerfMonitorSample> m_history;
    RateCounter m_update{"update"};
    RateCounter m_updateF{"updatef"};
    RateCounter m_draw{"draw"};
    uint32_t m_startTime = 0;
    float m_interval = 0.0f;
    Callback m_callback;
};

class Profiler {
public:
    static void Start();
    static void Stop();
    static bool IsRunning();
    // Record the start and end of a named section (ignored while stopped).
    static void Begin(const char* section);
    static void End(const char* section);
    // "Total Time: %lu ms\n", then one line per section, largest total first.
    static KString Report();
};

}  // namespace Opal
