/*
 * Keeps one table from dialog name to maker function, which RegisterWindowMaker fills and
 * MakeWindow reads, falling back to a plain WindowBase without a listener when the name is
 * unknown, its function is empty or the function returns null.
 */
#include "game/windows/WindowMakers.h"

#include <map>

#include "engine/system/VeltraAssert.h"
#include "game/windows/WindowController.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

struct NoCaseLess {
    bool operator()(const KString& a, const KString& b) const
    {
        return KString::compareNoCaseAscii(a.c_str(), b.c_str()) < 0;
    }
};

std::map<KString, WindowMaker, NoCaseLess>& Makers()
{
    // Built on the first call, so a registration made during another file's static initialisation
    // would still find the table ready.
    static std::map<KString, WindowMaker, NoCaseLess> makers;
    return makers;
}

}  // namespace

void RegisterWindowMaker(const KString& dialogName, WindowMaker maker)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "window makers are registered on the update thread only");
    Makers()[dialogName] = std::move(maker);
}

WindowBase* MakeWindow(const KString& dialogName, Opal::ScreenWidget* owner)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "windows are made on the update thread only");
    const auto it = Makers().find(dialogName);
    if (it != Makers().end() && it->second)
        if (WindowBase* window = it->second(owner))
            return window;
    return new WindowBase(owner, nullptr);
}
