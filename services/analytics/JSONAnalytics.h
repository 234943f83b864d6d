#pragma once

// A local record of one run's analytics: every event and purchase the core
// delivers is written into one JSON document in memory, which Save writes
// to a file at shutdown, replacing it or appending the run's document after
// a comma and a line feed (so an appended file is a comma-separated run of
// documents, not one JSON value).
//
// The document: "app_name", "session_id" (the start time in seconds, low 32
// bits in lower-case hexadecimal), "device_info" (name -> value texts), then
// one "event" member per event ("id", "count", "sum" when it differs from 0
// by 0.01 or more, "timeStamp" when not 0, "segmentations" with each
// parameter's text without its kind prefix) and one "purchase" member per
// purchase ("sku", "price", "currency", "timeStamp"), in the order they
// arrived.
//
// Threads: records arrive on the analytics worker; any thread may make the
// record (joining the core takes its lock). Save belongs to the main thread,
// where the core is flushed: it first waits until the worker has delivered
// everything queued, then closes the document under the lock the record
// writers take; records that come later are ignored.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "services/analytics/KAnalyticsEventListener.h"
#include "sources/opal/var/JSONWriter.h"

class JSONAnalytics : public KAnalyticsEventListener {
public:
    // A record of a run starting now on this device.
    static std::unique_ptr<JSONAnalytics> StartRun(const KString& appName);

    JSONAnalytics(const KString& appName, uint32_t sessionTime, const std::map<KString, KString>& deviceInfo);
    ~JSONAnalytics() override;

    void OnEvent(const KString& name, int count, float sum, uint32_t timeStamp,
                 const KAnalyticsParamMap* params) override;
    void OnPurchase(const KString& sku, uint32_t timeStamp, const KAnalyticsParamMap* params) override;

    // Closes the document and writes it to `path`; false (with a log line)
    // when it was saved before or cannot be written. A file that cannot be
    // read when appending counts as empty.
    [[nodiscard]] bool Save(const KString& path, bool append);

    // The value text without its two-character kind prefix; "" for a text
    // of fewer than three characters.
    static KString StripKind(const KString& value);

private:
    std::mutex m_lock;
    Opal::JSONWriter m_writer;
    bool m_open = true;
};
