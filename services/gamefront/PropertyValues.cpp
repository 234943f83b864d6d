#include "services/gamefront/PropertyValues.h"

#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/LayoutServices.h"

int PropertyInt(const char* name, int fallback)
{
    const Opal::Properties* properties = Opal::GetAppProperties();
    if (properties == nullptr)
        return fallback;
    const KString text = properties->GetStringOr(name, "");
    int value = 0;
    if (!text.empty() && text.toInt(&value))
        return value;
    return properties->GetIntegerOr(name, fallback);
}
