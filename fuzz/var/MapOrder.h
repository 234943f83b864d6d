#pragma once

// What every value tree read from outside must satisfy: each map's keys
// strictly ascending without ASCII case (so no key twice). A tree that breaks
// it stops the fuzzer.

#include <cstdlib>

#include "sources/opal/var/OpalVar.h"

inline void RequireOrderedMaps(const Opal::OpalVar& v)
{
    if (const Opal::OpalVarArray* array = v.ArrayOrNull()) {
        for (const Opal::OpalVar& element : *array)
            RequireOrderedMaps(element);
    } else if (const Opal::OpalVarMap* map = v.MapOrNull()) {
        const char* previous = nullptr;
        for (const auto& [key, member] : *map) {
            if (previous && KString::compareNoCaseAscii(previous, key.c_str()) >= 0)
                std::abort();
            previous = key.c_str();
            RequireOrderedMaps(member);
        }
    }
}
