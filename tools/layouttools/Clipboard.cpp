/*
 * Sets the clipboard at once on the main thread, or posts a task that does so later, and escapes
 * text for XML attribute values. A refused clipboard is only logged, so callers get no result.
 */
#include "tools/layouttools/Clipboard.h"

#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "engine/threads/RunnableTask.h"
#include "engine/threads/TaskQueues.h"
#include "engine/window/KWindowServices.h"

namespace {

void SetNow(const std::string& text)
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the clipboard is set on the main thread only");
    if (!KSystem::setClipboardText(text.c_str()))
        KLog::print("Layout tools: the clipboard took no text (%zu bytes)", text.size());
}

}  // namespace

void PutTextOnClipboard(const std::string& text)
{
    if (KSystem::isMainThread()) {
        SetNow(text);
        return;
    }
    // The text is captured by copy, since the task may run after the caller's string is gone.
    KSystem::postMainThreadTask(
        new Opal::RunnableTask<void>([text] { SetNow(text); }, Opal::RunnableTaskBase::kMainThread));
}

// Each input character is looked at once, so the ampersands of entities just written are not
// escaped again.
std::string EscapeXmlAttribute(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}
