#pragma once

// An analytics sink: receives every event and purchase the analytics core
// delivers, on the core's worker thread, one record at a time.
//
// A sink joins with Join (the most-derived constructor calls it as its last
// step, so the worker never sees a half-built sink) and leaves with Leave
// (the most-derived destructor calls it first; the base destructor calls it
// again, which does nothing). Leave waits while the worker delivers a record
// to the sink. A sink that joins while no core runs waits for the next core
// and then sees only the records logged after that core started; when a
// core stops, its sinks wait again. Any thread may join and leave.

#include <cstdint>
#include <map>

#include "engine/system/KString.h"

// Parameter name -> value text with its kind prefix ("s:", "i:", "f:"),
// sorted by name.
using KAnalyticsParamMap = std::map<KString, KString>;

class KAnalyticsEventListener {
public:
    KAnalyticsEventListener() = default;
    KAnalyticsEventListener(const KAnalyticsEventListener&) = delete;
    KAnalyticsEventListener& operator=(const KAnalyticsEventListener&) = delete;
    virtual ~KAnalyticsEventListener();

    // `params` is null when the record has none. The time stamp is the
    // core's clock in milliseconds, 0 without a clock.
    virtual void OnEvent(const KString& name, int count, float sum, uint32_t timeStamp,
                         const KAnalyticsParamMap* params);
    virtual void OnPurchase(const KString& sku, uint32_t timeStamp, const KAnalyticsParamMap* params);

    void Join();
    void Leave();
};

// The sinks of the outside analytics services, which do nothing on this
// platform. One of each per process, made on first use.
class FacebookAnalytics : public KAnalyticsEventListener {
public:
    static FacebookAnalytics& Instance();
    FacebookAnalytics() { Join(); }
    ~FacebookAnalytics() override { Leave(); }
};

class FirebaseAnalytics : public KAnalyticsEventListener {
public:
    static FirebaseAnalytics& Instance();
    FirebaseAnalytics() { Join(); }
    ~FirebaseAnalytics() override { Leave(); }
};
