/*
 * Keeps a plain pointer to the installed host and takes no ownership, so the host must be taken
 * away before it is destroyed.
 */
#include "sources/opal/shell/TextInputHost.h"

#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace Opal {

namespace {

TextInputHost* g_host = nullptr;

}  // namespace

TextInputHost* GetInstalledTextInputHost()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "edit boxes reach the text input host on the update thread only");
    return g_host;
}

void SetTextInputHost(TextInputHost* host)
{
    g_host = host;
}

}  // namespace Opal
