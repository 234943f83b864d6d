#pragma once

// Reads JSON text into a value tree. The reader is tolerant: it also takes
// single-quoted strings, unquoted words, comments and the keyword nil, and
// commas and colons carry no meaning. The UBJSON reader shares its value
// stack and error text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sources/opal/text/OpalJSONLexer.h"
#include "sources/opal/var/OpalVar.h"

class OpalJSONParser {
public:
    // Containers may nest this deep; deeper input fails with an error, so a
    // hostile text can exhaust neither the stack nor the memory.
    static constexpr std::size_t kMaxDepth = 512;

    OpalJSONParser();

    // Parses `length` bytes of text. False on a tokenizer failure (silent) or a
    // grammar error (logged, see GetError).
    bool Parse(const char* text, std::size_t length);
    bool Parse(const std::string& text) { return Parse(text.data(), text.size()); }

    // The value on top of the value stack; an empty value when there is none.
    Opal::OpalVar TakeResult();
    const std::string& GetError() const { return error; }

    // Used by the UBJSON reader, which fills the same stack.
    void Push(Opal::OpalVar value) { values.push_back(std::move(value)); }
    std::size_t StackSize() const { return values.size(); }
    // Replaces the placeholder at `placeholder` by an array or a map of the
    // values above it, which are removed.
    void BuildArray(std::size_t placeholder);
    void BuildMap(std::size_t placeholder);
    void SetError(const std::string& text) { error = text; }
    void ResetStack() { values.clear(); }

private:
    bool Report(const std::string& message);
    // Handles one token; false on a grammar error.
    bool Step(const OpalJSONTokenView& token, int previous);
    // A value token after another value, or outside any container.
    bool ReportUnexpected(const OpalJSONTokenView& token, int previousKind);
    // Pushes the value of a number, word or string token.
    void PushValue(const OpalJSONTokenView& token, int previous);
    static Opal::OpalVar ReadNumber(std::string_view text);

    std::string error;
    std::vector<std::string> reports;  // grammar errors, logged at the end
    std::vector<Opal::OpalVar> values;
    // Stack index of each open container's placeholder; the values above it
    // were added inside it.
    std::vector<std::size_t> containers;
    OpalJSONLexer lexer;
};
