#pragma once

// Tokenizer shared by the JSON reader of value trees and the XJSN document
// reader. It only cuts the text: numbers, quoted strings, words, CDATA blocks,
// one- and two-character operators, line breaks and three comment styles.
// The readers decide what each token means and treat the kinds they do not
// use as separators.

#include <cstddef>
#include <string>
#include <vector>

struct OpalJSONToken {
    enum Kind : int {
        LineBreak = 0,
        Error = 1,      // 2..4 also count as errors; only 1 is produced
        Semicolon = 6,  // ";"
        Number = 7,
        Word = 8,  // also the single characters "&" and "|"
        String = 9,
        Assign = 10,        // "=" alone
        ShiftRight = 11,    // ">>"
        ShiftLeft = 12,     // "<<"
        LessEqual = 13,     // "<="
        NotEqual = 14,      // "!=" or "<>"
        AddAssign = 15,     // "+="
        SubAssign = 16,     // "-="
        MulAssign = 17,     // "*="
        DivAssign = 18,     // "/="
        ModAssign = 19,     // "%="
        Question = 20,      // "?"
        GreaterEqual = 21,  // ">="
        CData = 22,
        Less = 60,     // "<" alone
        Equal = 61,    // "=="
        Greater = 62,  // ">" alone
        // Any other operator character stands alone as its own character code.
    };

    int kind = Error;
    // The token's characters; for strings and CDATA only the content (string
    // escapes already resolved).
    std::string text;
    // Byte offset of the first character (first content byte for strings and
    // CDATA); -1 for line breaks.
    int offset = -1;

    static bool IsErrorKind(int kind) { return kind >= 1 && kind <= 4; }
};

// A token as it stands in the text, for readers that build their values
// straight from the text: nothing is copied, and a string's escapes are not
// resolved yet (`escaped` tells whether it has any).
struct OpalJSONTokenView {
    int kind = OpalJSONToken::Error;
    const char* text = nullptr;
    std::size_t length = 0;
    int offset = -1;  // as in OpalJSONToken
    bool escaped = false;

    // The token's text as OpalJSONToken holds it (escapes resolved).
    std::string Text() const;
    void AppendText(std::string& out) const;
};

class OpalJSONLexer {
public:
    // Forgets earlier tokens and tokenizes `length` bytes of `text` (or up to
    // its first zero byte). False as soon as an error token was produced; true
    // otherwise, also when the text holds no token.
    bool Tokenize(const char* text, std::size_t length);

    // Reading one token at a time instead of the whole list: Begin, then Next
    // until it gives null. The tokens are the ones Tokenize would list, an
    // error token included; each stays valid (and the caller may take its
    // text) until the next call.
    void Begin(const char* text, std::size_t length);
    OpalJSONToken* Next();
    // The same tokens without copying: null at the end of the text. The view
    // points into the text given to Begin and stays valid until the next call.
    const OpalJSONTokenView* Scan() { return pendingIndex < pendingCount ? &pending[pendingIndex++] : ScanMore(); }

    const std::vector<OpalJSONToken>& GetTokens() const { return tokens; }
    std::size_t GetTokenCount() const { return tokens.size(); }
    const OpalJSONToken& GetToken(std::size_t index) const { return tokens[index]; }

private:
    const OpalJSONTokenView* ScanMore();
    void NextToken();
    void SkipWhitespace(bool reportLineBreak);
    bool SkipComment();
    void ReadWord();
    void ReadNumber();
    void ReadString();
    bool ReadCData();
    void ReadOperator();
    void AddToken(int kind, const char* from, std::size_t count, const char* offsetOf, bool escaped = false);

    const char* start = nullptr;
    const char* pos = nullptr;
    const char* end = nullptr;
    std::vector<OpalJSONToken> tokens;
    // The batch of tokens cut last; Scan hands them out one by one.
    static constexpr int kBatch = 64;
    OpalJSONTokenView pending[kBatch];
    int pendingCount = 0;
    int pendingIndex = 0;
    OpalJSONToken current;  // the token Next gave last
};
