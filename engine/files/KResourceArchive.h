#pragma once

// A source of named resources on the search list, and the factory of one
// archive kind.

#include "engine/files/KResourceFile.h"

// Called once per reported name; returning false stops the enumeration.
using KResourceEnumCallback = bool (*)(const char* name, bool isDirectory, void* userData);

class KResourceArchive : public KObjectListable {
public:
    ~KResourceArchive() override = default;
    // The password (null or empty for none) is kept for reading protected
    // entries and is never logged.
    virtual KResourceError open(const char* fileName, int flags, const char* password) = 0;
    virtual bool enumerate(const char* folder, KResourceEnumCallback callback, void* userData) = 0;
    virtual bool stat(const char* name, KResourceStat* stat) = 0;
    // A new stream that the caller deletes, or null.
    virtual KResourceFile* openFile(const char* name) = 0;
    virtual const char* getName() const = 0;
};

class KResourceArchiveManager : public KObjectListable {
public:
    ~KResourceArchiveManager() override = default;
    // A new, unopened archive of this kind.
    virtual KResourceArchive* createArchive() = 0;
};
