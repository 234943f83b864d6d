#include "sources/opal/shell/TextInputHost.h"

namespace Opal {

namespace {

TextInputHost* g_host = nullptr;

}  // namespace

TextInputHost* GetInstalledTextInputHost()
{
    return g_host;
}

void SetTextInputHost(TextInputHost* host)
{
    g_host = host;
}

}  // namespace Opal
