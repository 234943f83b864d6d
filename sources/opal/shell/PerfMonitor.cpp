/*
 * Measures call rates and section times against the shell's millisecond clock. A RateCounter turns
 * ticks into a rate by closing a window once it is over a second old. PerfMonitor runs three of
 * them, and its Update decides when the interval is over, stores a sample and hands it to the
 * callback. The profiler works in two stages: Begin and End append records, and Stop replays them
 * into per-section totals that Report prints. Its state is one process-wide object, so a new Start
 * discards the previous run.
 */
#include "sources/opal/shell/PerfMonitor.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "sources/opal/shell/ShellClock.h"

namespace Opal {

// The mean is updated without keeping the samples: after a 10, adding 20 gives (10 * 1 + 20) / 2 =
// 15. The maximum starts at 0, so it suits samples that are not negative.
void TimeStat::Add(double sample)
{
    m_min = std::min(m_min, sample);
    m_max = std::max(m_max, sample);
    m_average = (m_average * m_count + sample) / (m_count + 1.0);
    m_count += 1.0;
}

KString TimeStat::ToString() const
{
    char text[256];
    std::snprintf(text, sizeof text, "%s [Min:%0.2f Max:%0.2f Avg:%0.2f]", m_name.c_str(), m_min, m_max, m_average);
    return KString(text);
}

void RateCounter::Tick()
{
    const uint32_t now = ShellMilliseconds();
    if (m_start == 0) {
        // A clock that reads 0 still starts the counter.
        m_start = now != 0 ? now : 1u;
        m_count = 0;
        return;
    }
    // Unsigned subtraction keeps the elapsed time right when the clock wraps. The tick that closes
    // a window is counted in the next one: with a tick every 10 ms from 5000, the one at 6010
    // finds 100 counted over 1010 ms, stores a rate of 99 and leaves a count of 1.
    if (now - m_start > 1000u)
        Recompute();
    ++m_count;
}

void RateCounter::Recompute()
{
    const uint32_t now = ShellMilliseconds();
    const uint32_t elapsed = now - m_start;
    // No time passed: no rate can be told (the old code divided by zero).
    m_rate = elapsed > 0 ? static_cast<int>(m_count * (1000.0 / elapsed)) : 0;
    m_count = 0;
    m_start = now != 0 ? now : 1u;
}

KString RateCounter::ToString()
{
    // A started counter with no rate yet closes its window early, so that the text can show a rate
    // before the first full second. This opens a new window, so asking for the text changes the
    // counter.
    if (m_rate == 0 && m_start != 0 && ShellMilliseconds() != m_start)
        Recompute();
    char value[64];
    if (m_rate == 0)
        std::snprintf(value, sizeof value, "-");
    else if (m_rate <= 1000)
        std::snprintf(value, sizeof value, "%3d Hz", m_rate);
    else if (m_rate <= 1000000)
        std::snprintf(value, sizeof value, "%3.2f kHz", m_rate / 1000.0);
    else
        std::snprintf(value, sizeof value, "%3.2f MHz", m_rate / 1000000.0);
    return KString(m_name + ": " + value);
}

void RateCounter::Reset(const KString& name)
{
    m_name = name;
    m_count = 0;
    m_start = 0;
    m_rate = 0;
}

RateCounter& DrawFpsCounter()
{
    static RateCounter counter("Draw FPS");
    return counter;
}

void PerfMonitor::Start(float seconds, Callback callback)
{
    m_interval = seconds * 1000.0f;
    m_callback = std::move(callback);
    m_startTime = ShellMilliseconds();
    AddEventFlags(kUpdateEvents | kDrawEvents);
    // Reset puts each counter back to not started, so its first tick only opens the window and the
    // time before that tick is left out of the rate.
    m_updateF.Reset("updatef");
    m_update.Reset("update");
    m_draw.Reset("draw");
}

void PerfMonitor::Update()
{
    m_update.Tick();
    // An interval of 0 means that no measurement is running. Only Update makes this check, so the
    // sample is taken at the first Update past the interval, not at its exact end.
    if (m_interval > 0.0f && static_cast<float>(ShellMilliseconds() - m_startTime) > m_interval)
        TakeSample();
}

void PerfMonitor::UpdateF(float)
{
    m_updateF.Tick();
}

void PerfMonitor::Draw(Graphics*)
{
    m_draw.Tick();
}

void PerfMonitor::TakeSample()
{
    RemoveEventFlags(kUpdateEvents | kDrawEvents);
    m_interval = 0.0f;
    // Closes each window by hand, so that an interval shorter than a second can still give rates.
    // A counter that never ticked has a count of 0 and yields 0.
    m_update.Recompute();
    m_updateF.Recompute();
    m_draw.Recompute();
    PerfMonitorSample sample{m_draw.GetRate(), m_update.GetRate(), m_updateF.GetRate()};
    m_history.push_back(sample);
    // The callback is moved out before it runs, because it may call Start and install a new one. A
    // moved-from std::function has an unspecified content, hence the explicit clear.
    Callback callback = std::move(m_callback);
    m_callback = nullptr;
    if (callback)
        callback(sample);
}

PerfMonitorChange PerfMonitor::GetLastChange() const
{
    PerfMonitorChange change;
    if (m_history.size() < 2)
        return change;
    const PerfMonitorSample& last = m_history.back();
    const PerfMonitorSample& previous = m_history[m_history.size() - 2];
    // A rate of 60 after 50 gives 60 / 50 - 1 = 0.2; a previous rate of 0 gives 0 instead of a
    // division by zero.
    auto ratio = [](int a, int b) { return b != 0 ? static_cast<float>(a) / static_cast<float>(b) - 1.0f : 0.0f; };
    change.drawDifference = last.drawRate - previous.drawRate;
    change.updateDifference = last.updateRate - previous.updateRate;
    change.updateFDifference = last.updateFRate - previous.updateFRate;
    change.drawRatio = ratio(last.drawRate, previous.drawRate);
    change.updateRatio = ratio(last.updateRate, previous.updateRate);
    change.updateFRatio = ratio(last.updateFRate, previous.updateFRate);
    return change;
}

namespace {

struct ProfileSample {
    KString name;
    uint32_t time;
    bool begin;
};

// Times in milliseconds for one name. The depth is the number of Begins still open, and the start
// belongs to the outermost of them.
struct ProfileSection {
    unsigned calls = 0;
    int depth = 0;
    uint32_t start = 0;
    unsigned long total = 0;
    unsigned longest = 0;
};

struct ProfilerState {
    bool running = false;
    uint32_t start = 0;
    uint32_t total = 0;
    uint32_t flushTime = 0;
    std::vector<ProfileSample> samples;
    std::map<KString, ProfileSection> sections;
};

ProfilerState& State()
{
    static ProfilerState state;
    return state;
}

// Replays the records in order. Nested Begins of one name each add a call, but only the outermost
// pair adds time: Begins at 10 and 12 with Ends at 15 and 20 give 2 calls and 10 ms.
void Flush()
{
    ProfilerState& s = State();
    const uint32_t begun = ShellMilliseconds();
    for (const ProfileSample& sample : s.samples) {
        if (sample.begin) {
            ProfileSection& section = s.sections[sample.name];
            ++section.calls;
            if (section.depth++ == 0)
                section.start = sample.time;
            continue;
        }
        auto it = s.sections.find(sample.name);
        // An End with no open Begin, such as one whose Begin ran before Start, is dropped.
        if (it == s.sections.end() || it->second.depth == 0)
            continue;
        ProfileSection& section = it->second;
        if (--section.depth == 0) {
            const uint32_t spent = sample.time - section.start;
            section.total += spent;
            section.longest = std::max(section.longest, spent);
        }
    }
    s.samples.clear();
    s.flushTime += ShellMilliseconds() - begun;
}

}  // namespace

void Profiler::Start()
{
    ProfilerState& s = State();
    s.sections.clear();
    s.samples.clear();
    s.flushTime = 0;
    s.running = true;
    s.start = ShellMilliseconds();
}

void Profiler::Stop()
{
    ProfilerState& s = State();
    // Flushing comes first so that its own duration is known and can be taken out: a start at 100,
    // a flush of 5 ms and a clock at 1105 give 1105 - 5 - 100 = 1000.
    Flush();
    s.running = false;
    s.total = ShellMilliseconds() - s.flushTime - s.start;
}

bool Profiler::IsRunning()
{
    return State().running;
}

void Profiler::Begin(const char* section)
{
    if (State().running)
        State().samples.push_back(ProfileSample{section, ShellMilliseconds(), true});
}

void Profiler::End(const char* section)
{
    if (State().running)
        State().samples.push_back(ProfileSample{section, ShellMilliseconds(), false});
}

KString Profiler::Report()
{
    const ProfilerState& s = State();
    char line[512];
    std::snprintf(line, sizeof line, "Total Time: %lu ms\n", static_cast<unsigned long>(s.total));
    KString report(line);
    std::vector<std::pair<KString, ProfileSection>> sorted(s.sections.begin(), s.sections.end());
    // The sort is stable, so sections with equal totals keep the order of the map.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second.total > b.second.total; });
    for (const auto& [name, section] : sorted) {
        // Differently named sections that nest each count the shared time, so the shares can add
        // up to more than 100.
        const double share = s.total > 0 ? section.total * 100.0 / s.total : 0.0;
        const double mean = section.calls > 0 ? static_cast<double>(section.total) / section.calls : 0.0;
        std::snprintf(line, sizeof line, "%s (%u calls, %%%.2f time): %lums (%.2fms avg, %ums max)\n", name.c_str(),
                      section.calls, share, section.total, mean, section.longest);
        report += line;
    }
    return report;
}

}  // namespace Opal
