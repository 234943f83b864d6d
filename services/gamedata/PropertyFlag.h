#pragma once

// A switch of the application properties (read-only data and config.xml),
// read the one way the game and the services share: a text value first
// (config.xml turns its attributes into texts: "true", "yes" or a number
// other than 0 count as true, anything else as false), else a boolean one,
// else `fallback`; the fallback too without application properties. Read at
// each call; needs nothing installed.
bool PropertyFlag(const char* name, bool fallback);
