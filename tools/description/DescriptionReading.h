#pragma once

// How the tools that turn JSON texts into game files (leveltool, pyrotool,
// skelpack) read them: the parse, values of one kind each (a reader refuses a
// value of another kind rather than convert it, and leaves its output alone
// then), the lists and objects a key must hold, and whole files. Error texts
// name what is at fault; the texts of each tool's own rules stay with the
// tool.

#include <cstdint>
#include <string>
#include <vector>

#include "sources/opal/var/OpalVar.h"

namespace Description {

// Stores `text` as the reason; false, so that a refusal is one return.
bool Fail(std::string& error, const std::string& text);

// Parses a description; "not JSON: " and the parser's reason when it is none.
[[nodiscard]] bool ParseDescription(const std::string& json, Opal::OpalVar& root, std::string& error);

// "<where>: unknown key \"<key>\"" (without "<where>: " when it is empty).
bool FailUnknownKey(std::string& error, const std::string& where, const std::string& key);

// The list or object `value` holds, else null with "<what> is not a list"
// ("... an object") as the reason.
const Opal::OpalVarArray* ListOf(const Opal::OpalVar& value, const std::string& what, std::string& error);
const Opal::OpalVarMap* ObjectOf(const Opal::OpalVar& value, const std::string& what, std::string& error);

// A JSON integer within the range of int32_t (2.5 or "2" are refused).
[[nodiscard]] bool ReadInt(const Opal::OpalVar& value, int32_t& out);
// As ReadInt, or a text that is wholly an integer in C notation ("12",
// "0x2F000", "010" is eight), for values written more readably in hex.
[[nodiscard]] bool ReadIntOrText(const Opal::OpalVar& value, int32_t& out);
// true and false as 1 and 0, or what ReadIntOrText takes.
[[nodiscard]] bool ReadFlag(const Opal::OpalVar& value, int32_t& out);
// Any JSON number.
[[nodiscard]] bool ReadFloat(const Opal::OpalVar& value, float& out);
[[nodiscard]] bool ReadText(const Opal::OpalVar& value, std::string& out);

// The whole file as it is on disk; false when it cannot be opened.
[[nodiscard]] bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out);
[[nodiscard]] bool ReadFileText(const std::string& path, std::string& out);

}  // namespace Description
