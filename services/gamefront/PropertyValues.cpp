#include "services/gamefront/PropertyValues.h"

#include "engine/system/StringUtils.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/properties/PropertyNumbers.h"
#include "sources/opal/shell/LayoutServices.h"

int PropertyInt(const char* name, int fallback)
{
    const Opal::Properties* properties = Opal::GetAppProperties();
    if (properties == nullptr)
        return fallback;
    const KString text = properties->GetStringOr(name, "");
    int value = 0;
    if (!text.empty()) {
        // The text of config.xml follows the rule for numbers: one that states
        // no int is named, and the value counts as not given.
        switch (Opal::ReadDecimalInt(text, value)) {
        case Opal::DecimalRead::Exact: return value;
        case Opal::DecimalRead::PastRange:
            Opal::LogNumberLeftOut("config.xml", "integer", name, text, Opal::kNumberPastIntRange);
            break;
        case Opal::DecimalRead::NotDecimal:
            Opal::LogNumberLeftOut("config.xml", "integer", name, text, Opal::kNumberUnreadable);
            break;
        }
    }
    return properties->GetIntegerOr(name, fallback);
}
