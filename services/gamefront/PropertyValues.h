#pragma once

// A number of the application properties that config.xml may also set: its
// attributes arrive as texts, so a text that reads as a number counts first,
// then the integer value, then the fallback. A text that is no whole decimal
// int is named in a line (the rule of sources/opal/properties/
// PropertyNumbers.h) and does not count. Without properties, the
// fallback. (Switches read the same way through PropertyFlag, AppSwitches.h.)

int PropertyInt(const char* name, int fallback);
