#pragma once

// Whether this build has a store: the application property "store_active"
// (false when absent). The windows and buttons that offer purchases ask it.
bool IsStoreActive();
