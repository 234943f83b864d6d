/*
 * Builds one JSON document piece by piece while the program runs. The constructor opens the root
 * object, writes the header members and joins the core; from then on OnEvent and OnPurchase append
 * members on the worker thread, and Save closes the root and hands the text to a file. The writer
 * is fed names and values in strict alternation, so each name must be followed by exactly one
 * value or object. m_lock guards the writer and m_open, which tells whether the root object can
 * still take members.
 */
#include "services/analytics/JSONAnalytics.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"
#include "services/analytics/KAnalyticsCore.h"
#include "sources/opal/buffer/Buffer.h"

namespace {

KString Hex(uint32_t value)
{
    // A 32-bit value needs at most eight digits and the terminator, so the text fits; 255 gives
    // "ff".
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

const KString* Find(const KAnalyticsParamMap* params, const char* name)
{
    // A record without parameters arrives as null and reads like one that lacks the name.
    if (params == nullptr)
        return nullptr;
    const auto it = params->find(name);
    return it != params->end() ? &it->second : nullptr;
}

}  // namespace

std::unique_ptr<JSONAnalytics> JSONAnalytics::StartRun(const KString& appName)
{
    return std::make_unique<JSONAnalytics>(appName, static_cast<uint32_t>(std::time(nullptr)),
                                           KSystem::getDeviceInfo());
}

JSONAnalytics::JSONAnalytics(const KString& appName, uint32_t sessionTime, const std::map<KString, KString>& deviceInfo)
{
    // This object stays open after the constructor; its end is written in Save.
    m_writer.StartObject();
    m_writer.WriteString("app_name");
    m_writer.WriteString(appName);
    m_writer.WriteString("session_id");
    m_writer.WriteString(Hex(sessionTime));
    m_writer.WriteString("device_info");
    m_writer.StartObject();
    for (const auto& [name, value] : deviceInfo) {
        m_writer.WriteString(name);
        m_writer.WriteString(value);
    }
    m_writer.EndObject();
    // The header is written without the lock because no other thread knows the record before this
    // call. Joining earlier could let an event land in the middle of the header.
    Join();
}

JSONAnalytics::~JSONAnalytics()
{
    // The base destructor would be too late: the lock and the writer are gone by then, while the
    // worker could still be using them.
    Leave();
}

KString JSONAnalytics::StripKind(const KString& value)
{
    // "s:EUR" gives "EUR", and a bare "s:" gives an empty text.
    return value.size() < 3 ? KString() : KString(value.substr(2));
}

void JSONAnalytics::OnEvent(const KString& name, int count, float sum, uint32_t timeStamp,
                            const KAnalyticsParamMap* params)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Tested under the lock, so a record cannot slip in behind the end of the root object while
    // Save closes it.
    if (!m_open)
        return;
    m_writer.WriteString("event");
    m_writer.StartObject();
    m_writer.WriteString("id");
    m_writer.WriteString(name);
    m_writer.WriteString("count");
    m_writer.WriteInt(count);
    // The absolute value keeps negative sums: -0.5 is written, 0.005 is left out.
    if (std::fabs(sum) >= 0.01f) {
        m_writer.WriteString("sum");
        m_writer.WriteFloat(sum);
    }
    if (timeStamp != 0) {
        m_writer.WriteString("timeStamp");
        m_writer.WriteUInt(timeStamp);
    }
    // Without parameters the member is missing altogether, not an empty object.
    if (params != nullptr) {
        m_writer.WriteString("segmentations");
        m_writer.StartObject();
        for (const auto& [key, value] : *params) {
            m_writer.WriteString(key);
            m_writer.WriteString(StripKind(value));
        }
        m_writer.EndObject();
    }
    m_writer.EndObject();
}

void JSONAnalytics::OnPurchase(const KString& sku, uint32_t timeStamp, const KAnalyticsParamMap* params)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_open)
        return;
    m_writer.WriteString("purchase");
    m_writer.StartObject();
    m_writer.WriteString("sku");
    m_writer.WriteString(sku);
    // logPurchase sends the price as text, for example "f:0.9900"; it is stripped and parsed so
    // that the document holds a number and not a string.
    if (const KString* price = Find(params, "price")) {
        m_writer.WriteString("price");
        m_writer.WriteFloat(StripKind(*price).toFloat());
    }
    if (const KString* currency = Find(params, "currency_code")) {
        m_writer.WriteString("currency");
        m_writer.WriteString(StripKind(*currency));
    }
    if (timeStamp != 0) {
        m_writer.WriteString("timeStamp");
        m_writer.WriteUInt(timeStamp);
    }
    m_writer.EndObject();
}

bool JSONAnalytics::Save(const KString& path, bool append)
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the analytics record is saved on the main thread only");
    // What was logged before the save belongs in the file.
    KAnalyticsCore::Flush();
    Opal::Buffer document;
    {
        // Taken only after the flush: the worker needs this lock to finish a delivery, so waiting
        // for it with the lock held would never end.
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_open) {
            KLog::print("KAnalytics: the analytics record was saved before");
            return false;
        }
        // The root can be closed only once, so a second Save is refused even when the first one
        // failed to write its file.
        m_open = false;
        m_writer.EndObject();
        // The file work below uses this buffer, outside the lock, so a late record on the worker
        // does not wait for the disk.
        document = m_writer.GetBuffer();
    }
    Opal::Buffer file;
    // A missing or empty file takes the other branch, so the file never starts with a separator.
    // Otherwise old text, comma, line feed and new document are joined in memory and the whole
    // file is written again.
    if (append && Opal::LoadFileToBuffer(path.c_str(), file) && file.GetDataSize() > 0) {
        const int size = file.GetDataSize();
        Opal::Buffer joined;
        joined.WriteBytes(file.GetData(), size);
        joined.WriteBytes(",\n", 2);
        joined.WriteBytes(document.GetData(), document.GetDataSize());
        file = std::move(joined);
    } else {
        file = std::move(document);
    }
    if (!Opal::SaveBufferToFile(path.c_str(), file)) {
        KLog::print("WARNING: KAnalytics: the analytics record '%s' could not be written", path.c_str());
        return false;
    }
    return true;
}
