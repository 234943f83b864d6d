/*
 * Reads one application property as a switch, trying its text form before its boolean form.
 */
#include "services/gamedata/PropertyFlag.h"

#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/LayoutServices.h"

bool PropertyFlag(const char* name, bool fallback)
{
    const Opal::Properties* properties = Opal::GetAppProperties();
    if (properties == nullptr)
        return fallback;
    const KString text = properties->GetStringOr(name, "");
    if (text.empty())
        return properties->GetBoolean(name, fallback);
    if (KString::compareNoCase(text, "true") == 0 || KString::compareNoCase(text, "yes") == 0)
        return true;
    // Only the first character counts: "10" is true, while "0", "01" and "-1" are false.
    return text[0] >= '1' && text[0] <= '9';
}
