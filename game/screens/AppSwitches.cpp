#include "game/screens/AppSwitches.h"

#include "engine/os/KSystem.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/app/ScreenScale.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/LayoutServices.h"

namespace {

constexpr float kRetinaScreenScale = 1.56f;

}  // namespace

bool IsRetinaDisplay()
{
    const bool byScale = Opal::GetScreenScale().scaleY > kRetinaScreenScale;
    const Opal::Properties* properties = Opal::GetAppProperties();
    return properties != nullptr ? properties->GetBoolean("retina_flag", byScale) : byScale;
}

int GetDeviceSize()
{
    const int system = KSystem::getDeviceSizeClass();
    const Opal::Properties* properties = Opal::GetAppProperties();
    return properties != nullptr ? properties->GetIntegerOr("device_size", system) : system;
}

bool IsSmallDevice()
{
    return GetDeviceSize() == 1;
}

bool IsTouchMode()
{
    Opal::OpalAppBase* app = Opal::GetApp();
    return app != nullptr && app->IsTouchMode();
}
