/*
 * Reads one flag from the application properties, answering false when there are no properties.
 */
#include "game/controls/StoreActive.h"

#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/LayoutServices.h"

bool IsStoreActive()
{
    Opal::Properties* properties = Opal::GetAppProperties();
    return properties != nullptr && properties->GetBoolean("store_active", false);
}
