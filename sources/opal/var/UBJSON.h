#pragma once

// Value trees in UBJSON (Universal Binary JSON): big-endian numbers, one
// marker byte per value, counted containers on write.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sources/opal/var/JSONWriter.h"
#include "sources/opal/var/OpalJSONParser.h"

// Reads UBJSON into the value stack of an OpalJSONParser. Reading stops at the
// first error; the error becomes the context's error text.
class UBJParser {
public:
    // Containers may nest this deep.
    static constexpr int kMaxDepth = 512;
    // Counted containers whose elements take no bytes (null, no-op, true,
    // false) may claim at most this many elements in one document, all such
    // containers together, so a few bytes cannot ask for billions of values
    // (one container at a time, or many small ones side by side).
    static constexpr int64_t kMaxEmptyElements = 65536;

    explicit UBJParser(OpalJSONParser& context) : context(context) {}

    // The input must start with "{" or "[". True when no error was set.
    bool Parse(const uint8_t* data, std::size_t size);

    struct ContainerParams {
        int type = 0;  // the element marker, 0 when none was given
        int64_t count = 0;
        bool counted = false;
    };
    ContainerParams CheckContainerParams();
    std::string ReadString();
    void ReadTypedValue(int marker);
    void ReadUnTypedValue();

private:
    bool Failed() const { return !context.GetError().empty(); }
    void Fail(const std::string& text);
    int PeekByte() const { return pos < end ? *pos : -1; }
    uint8_t ReadByte() { return pos < end ? *pos++ : 0; }
    // Big-endian, `n` bytes; bytes past the end read as zero.
    uint64_t ReadBig(int n);
    int64_t ReadInteger(int marker);
    void ReadContainer(bool object);

    OpalJSONParser& context;
    const uint8_t* pos = nullptr;
    const uint8_t* end = nullptr;
    int depth = 0;
    int64_t emptyElementsLeft = kMaxEmptyElements;
};

namespace Opal {

class UBJWriter : public JSONWriter {
public:
    void WriteNull() override;
    void WriteBool(bool value) override;
    void WriteInt(int value) override;
    void WriteInt64(int64_t value) override;
    void WriteUInt64(uint64_t value) override;
    void WriteUInt(unsigned int value) override;
    void WriteFloat(float value) override;
    void WriteString(const std::string& text) override;
    void StartObject() override;
    void EndObject() override;
    void StartArray() override;
    void EndArray() override;
    void WriteMap(const OpalVarMap& map) override;
    void WriteArray(const OpalVarArray& array) override;

private:
    // The integer with the smallest marker that holds it.
    void PutInteger(int64_t value);
    void PutBig(uint64_t value, int bytes);
};

// The value as UBJSON bytes; an empty buffer (and a log line) on error.
Buffer OpalVarToUBJBuffer(const OpalVar& value);
// The value read from UBJSON; an empty value on failure (nothing logged).
OpalVar UBJBufferToOpalVar(const Buffer& buffer);
OpalVar UBJBytesToOpalVar(const uint8_t* data, std::size_t size);

}  // namespace Opal
