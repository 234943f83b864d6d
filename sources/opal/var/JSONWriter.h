#pragma once

// Writes value trees as indented JSON text (CRLF line ends, one tab per
// level). It is also the base of the UBJSON writer, which replaces the text
// output by binary markers and shares the container stack and error handling.

#include <cstdint>
#include <string>
#include <vector>

#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/var/OpalVar.h"

namespace Opal {

class JSONWriter {
public:
    JSONWriter() = default;
    virtual ~JSONWriter() = default;

    virtual void WriteNull();
    virtual void WriteBool(bool value);
    virtual void WriteInt(int value);
    virtual void WriteInt64(int64_t value);
    virtual void WriteUInt64(uint64_t value);
    virtual void WriteUInt(unsigned int value);
    virtual void WriteFloat(float value);
    virtual void WriteString(const std::string& text);
    virtual void StartObject();
    virtual void EndObject();
    virtual void StartArray();
    virtual void EndArray();
    virtual void WriteMap(const OpalVarMap& map);
    virtual void WriteArray(const OpalVarArray& array);

    // A map or an array root; any other root logs and writes nothing. True
    // when no error was set.
    bool SerializeOpalVar(const OpalVar& value);
    // Writes one value by its kind.
    void WriteOpalVar(const OpalVar& value);

    Buffer GetBuffer() const;
    const std::string& GetText() const { return output; }
    bool HasError() const { return errorFlag; }
    const std::string& GetError() const { return errorText; }

protected:
    enum ContainerKind { ObjectContainer = 3, ArrayContainer = 4 };
    struct Container {
        ContainerKind kind;
        int count;
    };

    void SetError(const char* text);
    // Pops the innermost container after checking it is of `kind`; false (with
    // the error set) when there is none or it is of the other kind.
    bool PopContainer(ContainerKind kind);
    void Put(const std::string& bytes) { output += bytes; }
    void Put(char byte) { output += byte; }

    std::string output;
    std::string errorText;
    bool errorFlag = false;
    std::vector<Container> containers;

private:
    // Separators and indentation before a value of `type` (0 null, 1 false,
    // 2 true, 3 object, 4 array, 5 string, 6 number).
    void BeforeValue(int type);
    void NewLine(std::size_t depth);
    void EndContainer(ContainerKind kind, char closing);
};

// The value as JSON text in a buffer; an empty buffer (and a log line) on error.
Buffer OpalVarToJSONBuffer(const OpalVar& value);
// The value read from JSON text; an empty value on failure.
OpalVar JSONBufferToOpalVar(const Buffer& buffer);
OpalVar JSONTextToOpalVar(const char* text, std::size_t length);

}  // namespace Opal
