// Walks the tokens of every built-in shader blob: version, instructions
// (opcode and length), end token; and checks that each constant register a
// pixel shader reads is either defined in the blob or named by its uniform
// table.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/crypto/KEncoding.h"
#include "engine/render/dx9/KShaderProgramD3D9.h"

namespace {

constexpr uint32_t kEndToken = 0x0000FFFFu;
constexpr uint32_t kCommentOpcode = 0xFFFEu;
constexpr uint32_t kDefOpcode = 81;
constexpr uint32_t kDclOpcode = 31;
constexpr int kConstRegister = 2;

// Operand tokens of each opcode the built-ins use.
int operandCount(uint32_t opcode)
{
    switch (opcode) {
    case 1: case 6: case 7: return 2;               // mov rcp rsq
    case 2: case 5: case 8: case 9: case 11:        // add mul dp3 dp4 max
    case 32: case 66: return 3;                     // pow texld
    case 4: case 18: case 88: return 4;             // mad lrp cmp
    case kDclOpcode: return 2;
    case kDefOpcode: return 5;
    default: return -1;
    }
}

int registerType(uint32_t token) { return static_cast<int>(((token >> 28) & 7) | ((token >> 8) & 0x18)); }
int registerNumber(uint32_t token) { return static_cast<int>(token & 0x7FF); }

struct Blob {
    std::vector<uint32_t> words;
};

Blob decode(const char* hex)
{
    const std::vector<uint8_t> bytes = KEncoding::hexDecode(hex);
    Blob blob;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        blob.words.push_back(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
                             uint32_t(bytes[i + 3]) << 24);
    EXPECT_EQ(bytes.size() % 4, 0u);
    return blob;
}

struct Walk {
    std::string error;                 // empty when the blob is well formed
    std::set<int> definedConstants;    // def c#
    std::set<int> readConstants;       // c# used as a source
};

// Walks the instruction stream from the version token to the end token.
Walk walk(const Blob& blob, uint32_t versionKind)
{
    Walk w;
    const std::vector<uint32_t>& t = blob.words;
    if (t.empty() || (t[0] & 0xFFFF0000u) != versionKind || ((t[0] >> 8) & 0xFF) != 2) {
        w.error = "bad version token";
        return w;
    }
    size_t i = 1;
    while (i < t.size()) {
        const uint32_t opcode = t[i] & 0xFFFF;
        if (t[i] == kEndToken) {
            if (i + 1 != t.size())
                w.error = "tokens after the end token";
            return w;
        }
        if (opcode == kCommentOpcode) {
            i += 1 + ((t[i] >> 16) & 0x7FFF);
            continue;
        }
        const int expected = operandCount(opcode);
        const int length = static_cast<int>((t[i] >> 24) & 0xF);
        if (expected < 0 || length != expected || i + 1 + length > t.size()) {
            w.error = "bad instruction token " + std::to_string(t[i]) + " at " + std::to_string(i);
            return w;
        }
        for (int k = 1; k <= length; ++k) {
            const uint32_t operand = t[i + k];
            // dcl: the first operand is the usage token; def: operands 2-5 are floats.
            if ((opcode == kDclOpcode && k == 1) || (opcode == kDefOpcode && k > 1))
                continue;
            if (!(operand & 0x80000000u)) {
                w.error = "operand without its marker bit at " + std::to_string(i + k);
                return w;
            }
            if (registerType(operand) != kConstRegister)
                continue;
            if (opcode == kDefOpcode)
                w.definedConstants.insert(registerNumber(operand));
            else if (k > 1)
                w.readConstants.insert(registerNumber(operand));
        }
        i += 1 + length;
    }
    w.error = "no end token";
    return w;
}

// Registers a uniform table names (a matrix covers four).
std::set<int> tableRegisters(const char* table)
{
    std::set<int> regs;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, colon, type;
        int reg = -1;
        if (!(fields >> name >> colon >> reg >> colon >> type) || type.rfind("sampler", 0) == 0 ||
            type.rfind("int", 0) == 0)
            continue;
        const int span = type.rfind("mat", 0) == 0 ? 4 : 1;
        for (int k = 0; k < span; ++k)
            regs.insert(reg + k);
    }
    return regs;
}

constexpr uint32_t kVertexKind = 0xFFFE0000u;
constexpr uint32_t kPixelKind = 0xFFFF0000u;

TEST(BuiltInShadersDX9, EveryBlobWalksToItsEndTokenAndReadsOnlyKnownConstants)
{
    for (int32_t number = 0; number <= 9; ++number) {
        SCOPED_TRACE(number);
        const KD3D9BuiltInShader& s = builtInShaderDX9(number);
        const Walk vertex = walk(decode(s.vertexHex), kVertexKind);
        EXPECT_EQ(vertex.error, "");
        const Walk pixel = walk(decode(s.pixelHex), kPixelKind);
        EXPECT_EQ(pixel.error, "");
        std::set<int> known = tableRegisters(s.pixelUniforms);
        known.insert(pixel.definedConstants.begin(), pixel.definedConstants.end());
        for (int reg : pixel.readConstants)
            EXPECT_TRUE(known.count(reg)) << "pixel shader reads c" << reg << " which nothing sets";
    }
}

TEST(BuiltInShadersDX9, EachEffectHasItsOwnPixelShader)
{
    // 7 is texture x colour like 0; every other number computes something else.
    std::set<std::string> distinct;
    for (int32_t number = 0; number <= 9; ++number)
        if (number != 7)
            distinct.insert(builtInShaderDX9(number).pixelHex);
    EXPECT_EQ(distinct.size(), 9u);
    EXPECT_STREQ(builtInShaderDX9(7).pixelHex, builtInShaderDX9(0).pixelHex);
}

TEST(BuiltInShadersDX9, MalformedBlobsAreCaught)
{
    const std::string good = builtInShaderDX9(4).pixelHex;
    struct Case {
        const char* what;
        std::string hex;
        const char* errorStart;
    };
    std::string wrongLength = good;
    // The first instruction after the version token is def (length 5): claim 4.
    wrongLength.replace(8 + 6, 2, "04");
    const Case cases[] = {
        {"vertex version in a pixel blob", std::string("0002feff") + good.substr(8), "bad version token"},
        {"no end token", good.substr(0, good.size() - 8), "no end token"},
        {"trailing word", good + "00000000", "tokens after the end token"},
        {"wrong length", wrongLength, "bad instruction token"},
        {"unknown opcode", std::string("0002ffff") + "63000001" + "ffff0000", "bad instruction token"},
        {"cut operand", std::string("0002ffff") + "01000002" + "00080f80" + "ffff0000", "operand without"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Walk w = walk(decode(c.hex.c_str()), kPixelKind);
        EXPECT_EQ(w.error.rfind(c.errorStart, 0), 0u) << w.error;
    }
}

} // namespace
