/*
 * Reads JSON descriptions and whole files, and reports a refusal by a false or null result. A
 * caller parses the text into a root value, narrows it with ObjectOf and ListOf, and hands the
 * single values to the typed readers. The parse and the narrowing store a reason through Fail,
 * while the typed readers and the file readers give no reason, so their caller has to word it.
 */
#include "tools/description/DescriptionReading.h"

#include <fstream>
#include <iterator>

#include "sources/opal/var/OpalJSONParser.h"

namespace Description {

using Opal::OpalVar;

namespace {

// One body serves both byte vectors and strings. The old content of `out` is replaced once the
// file is open and stays as it was when opening fails; an empty file counts as success.
template <typename Bytes>
bool ReadWholeFile(const std::string& path, Bytes& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

bool Fail(std::string& error, const std::string& text)
{
    error = text;
    return false;
}

bool ParseDescription(const std::string& json, OpalVar& root, std::string& error)
{
    OpalJSONParser parser;
    if (!parser.Parse(json))
        return Fail(error, "not JSON: " + parser.GetError());
    root = parser.TakeResult();
    return true;
}

bool FailUnknownKey(std::string& error, const std::string& where, const std::string& key)
{
    return Fail(error, (where.empty() ? std::string() : where + ": ") + "unknown key \"" + key + "\"");
}

const Opal::OpalVarArray* ListOf(const OpalVar& value, const std::string& what, std::string& error)
{
    const Opal::OpalVarArray* list = value.ArrayOrNull();
    if (!list)
        Fail(error, what + " is not a list");
    return list;
}

const Opal::OpalVarMap* ObjectOf(const OpalVar& value, const std::string& what, std::string& error)
{
    const Opal::OpalVarMap* object = value.MapOrNull();
    if (!object)
        Fail(error, what + " is not an object");
    return object;
}

bool ReadInt(const OpalVar& value, int32_t& out)
{
    if (!Opal::OpalVarIsInt(value) && !Opal::OpalVarIsInt64(value))
        return false;
    // The range is checked in 64 bits before narrowing, so 2147483648 is refused instead of
    // wrapping to a negative number.
    const int64_t n = Opal::OpalVarToInt64(value);
    if (n < INT32_MIN || n > INT32_MAX)
        return false;
    out = static_cast<int32_t>(n);
    return true;
}

bool ReadIntOrText(const OpalVar& value, int32_t& out)
{
    if (!Opal::OpalVarIsString(value))
        return ReadInt(value, out);
    const std::string text = Opal::OpalVarToString(value);
    // Base 0 lets the prefix choose the notation: "0x2F000" gives 192512 with all 7 characters
    // used. "12px" stops after 2 of 4 and is refused. std::stoll throws when there are no digits
    // or the number is too large, and the catch turns that into a refusal.
    try {
        std::size_t used = 0;
        const long long n = std::stoll(text, &used, 0);
        if (used != text.size() || n < INT32_MIN || n > INT32_MAX)
            return false;
        out = static_cast<int32_t>(n);
        return true;
    } catch (...) {
        return false;
    }
}

bool ReadFlag(const OpalVar& value, int32_t& out)
{
    if (Opal::OpalVarIsBool(value)) {
        out = OpalVarGetBool(value) ? 1 : 0;
        return true;
    }
    // Numbers are passed on as they are, so a flag given as 2 stays 2 and is not reduced to 1.
    return ReadIntOrText(value, out);
}

bool ReadFloat(const OpalVar& value, float& out)
{
    if (!Opal::OpalVarIsInt(value) && !Opal::OpalVarIsFloat(value) && !Opal::OpalVarIsInt64(value))
        return false;
    out = Opal::OpalVarToFloat(value);
    return true;
}

bool ReadText(const OpalVar& value, std::string& out)
{
    if (!Opal::OpalVarIsString(value))
        return false;
    out = Opal::OpalVarToString(value);
    return true;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out)
{
    return ReadWholeFile(path, out);
}

bool ReadFileText(const std::string& path, std::string& out)
{
    return ReadWholeFile(path, out);
}

}  // namespace Description
