// Walks the tokens of every built-in shader blob: version, instructions
// (opcode and length), end token; checks that each constant register a
// shader reads is either defined in the blob or named by its uniform table,
// and that a model-3 pair's vertex outputs feed its pixel inputs. The
// lighting pairs are also run on a small interpreter of the instructions
// they use and compared with the lighting formulas; a device of model 2
// refuses them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "engine/crypto/KEncoding.h"
#include "engine/render/dx9/KShaderProgramD3D9.h"
#include "tests/engine/render/dx9/DX9TestSupport.h"
#include "tests/support/process/ChildExit.h"

namespace {

constexpr uint32_t kEndToken = 0x0000FFFFu;
constexpr uint32_t kCommentOpcode = 0xFFFEu;
constexpr uint32_t kDefOpcode = 81;
constexpr uint32_t kDclOpcode = 31;
constexpr uint32_t kDefiOpcode = 48;
constexpr uint32_t kRepOpcode = 38;
constexpr uint32_t kEndRepOpcode = 39;
constexpr int kInputRegister = 1;
constexpr int kConstRegister = 2;
constexpr int kOutputRegister = 6;
constexpr int kIntRegister = 7;
constexpr int kColorOutRegister = 8;
constexpr uint32_t kUsagePosition = 0;

// Operand tokens of each opcode the built-ins use.
int operandCount(uint32_t opcode)
{
    switch (opcode) {
    case kEndRepOpcode: return 0;
    case kRepOpcode: return 1;
    case 1:
    case 6:
    case 7:
    case 36: return 2;  // mov rcp rsq nrm
    case 2:
    case 5:
    case 8:
    case 9:
    case 10:  // add mul dp3 dp4 min
    case 11:
    case 12:
    case 13:
    case 20:  // max slt sge m4x4
    case 32:
    case 66: return 3;  // pow texld
    case 4:
    case 18:
    case 88: return 4;  // mad lrp cmp
    case kDclOpcode: return 2;
    case kDefOpcode:
    case kDefiOpcode: return 5;
    default: return -1;
    }
}

int registerType(uint32_t token)
{
    return static_cast<int>(((token >> 28) & 7) | ((token >> 8) & 0x18));
}
int registerNumber(uint32_t token)
{
    return static_cast<int>(token & 0x7FF);
}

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

// A declared input or output register (model 3: with its usage).
struct Declaration {
    int type;
    int number;
    uint32_t usage;  // usage | index << 16
    uint32_t mask;   // write mask bits, x = 1
};

struct Walk {
    std::string error;               // empty when the blob is well formed
    uint32_t version = 0;            // major << 8 | minor
    std::set<int> definedConstants;  // def c#
    std::set<int> readConstants;     // c# used as a source
    std::set<int> readIntegers;      // i# used as a source
    std::vector<Declaration> declarations;
};

// Walks the instruction stream from the version token to the end token.
Walk walk(const Blob& blob, uint32_t versionKind)
{
    Walk w;
    const std::vector<uint32_t>& t = blob.words;
    const int model = t.empty() ? 0 : static_cast<int>((t[0] >> 8) & 0xFF);
    if (t.empty() || (t[0] & 0xFFFF0000u) != versionKind || model < 2 || model > 3) {
        w.error = "bad version token";
        return w;
    }
    w.version = t[0] & 0xFFFF;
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
            // dcl: the first operand is the usage token; def: operands 2-5 are values.
            if ((opcode == kDclOpcode && k == 1) || ((opcode == kDefOpcode || opcode == kDefiOpcode) && k > 1))
                continue;
            if (!(operand & 0x80000000u)) {
                w.error = "operand without its marker bit at " + std::to_string(i + k);
                return w;
            }
            // The destination is the first operand, except for rep's source.
            const bool source = k > 1 || opcode == kRepOpcode;
            if (opcode == kDclOpcode)
                w.declarations.push_back(
                    {registerType(operand), registerNumber(operand), t[i + 1] & 0x000F001Fu, (operand >> 16) & 0xF});
            else if (opcode == kDefOpcode && registerType(operand) == kConstRegister)
                w.definedConstants.insert(registerNumber(operand));
            else if (source && registerType(operand) == kConstRegister)
                w.readConstants.insert(registerNumber(operand));
            else if (source && registerType(operand) == kIntRegister)
                w.readIntegers.insert(registerNumber(operand));
        }
        i += 1 + length;
    }
    w.error = "no end token";
    return w;
}

// The lines of a uniform table: name -> (register, type word).
std::map<std::string, std::pair<int, std::string>> tableLines(const char* table)
{
    std::map<std::string, std::pair<int, std::string>> entries;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, colon, type;
        int reg = -1;
        if (fields >> name >> colon >> reg >> colon >> type)
            entries[name] = {reg, type};
    }
    return entries;
}

// Float registers a uniform table names (a matrix covers four), or with
// `integers` the integer registers.
std::set<int> tableRegisters(const char* table, bool integers = false)
{
    std::set<int> regs;
    for (const auto& [name, entry] : tableLines(table)) {
        const std::string& type = entry.second;
        if (type.rfind("sampler", 0) == 0 || (type.rfind("int", 0) == 0) != integers)
            continue;
        const int span = type.rfind("mat", 0) == 0 ? 4 : 1;
        for (int k = 0; k < span; ++k)
            regs.insert(entry.first + k);
    }
    return regs;
}

// Every constant the blob reads is defined in it or named by its table.
void expectKnownConstants(const Walk& w, const char* table, const char* stage)
{
    std::set<int> known = tableRegisters(table);
    known.insert(w.definedConstants.begin(), w.definedConstants.end());
    for (int reg : w.readConstants)
        EXPECT_TRUE(known.count(reg)) << stage << " shader reads c" << reg << " which nothing sets";
    const std::set<int> integers = tableRegisters(table, true);
    for (int reg : w.readIntegers)
        EXPECT_TRUE(integers.count(reg)) << stage << " shader reads i" << reg << " which nothing sets";
}

const Declaration* findDeclaration(const Walk& w, int type, uint32_t usage)
{
    for (const Declaration& d : w.declarations)
        if (d.type == type && d.usage == usage)
            return &d;
    return nullptr;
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
        expectKnownConstants(vertex, s.vertexUniforms, "vertex");
        expectKnownConstants(pixel, s.pixelUniforms, "pixel");
        // The lighting pairs need integer registers and loops: model 3.
        const uint32_t version = number == 7 || number == 8 ? 0x0300u : 0x0200u;
        EXPECT_EQ(vertex.version, version);
        EXPECT_EQ(pixel.version, version);
    }
}

TEST(BuiltInShadersDX9, ModelThreeVertexOutputsFeedEveryPixelInput)
{
    for (int32_t number : {7, 8}) {
        SCOPED_TRACE(number);
        const Walk vertex = walk(decode(builtInShaderDX9(number).vertexHex), kVertexKind);
        const Walk pixel = walk(decode(builtInShaderDX9(number).pixelHex), kPixelKind);
        EXPECT_NE(findDeclaration(vertex, kOutputRegister, kUsagePosition), nullptr);
        for (const Declaration& in : pixel.declarations) {
            if (in.type != kInputRegister)
                continue;
            const Declaration* out = findDeclaration(vertex, kOutputRegister, in.usage);
            ASSERT_NE(out, nullptr) << "no vertex output for pixel input v" << in.number;
            EXPECT_EQ(out->mask & in.mask, in.mask) << "pixel input v" << in.number << " reads unwritten parts";
        }
    }
}

TEST(BuiltInShadersDX9, EachEffectHasItsOwnPixelShader)
{
    std::set<std::string> distinct;
    for (int32_t number = 0; number <= 9; ++number)
        distinct.insert(builtInShaderDX9(number).pixelHex);
    EXPECT_EQ(distinct.size(), 10u);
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

// The hex of each blob is what assemble.py makes of its kept source (one
// run for all files), so the sources and the built-ins cannot drift apart.
TEST(BuiltInShadersDX9, AssemblySourcesGiveTheBuiltInBlobs)
{
    const std::string folder = std::string(VELTRA_SOURCE_DIR) + "/engine/render/dx9/shaders/";
    struct Case {
        const char* file;
        int32_t number;
        bool vertex;
    };
    const Case cases[] = {
        {"builtin3_outline_shadow.ps20.asm", 3, false}, {"builtin4_outline.ps20.asm", 4, false},
        {"builtin5_inner_shadow.ps20.asm", 5, false},   {"builtin6_drop_shadow.ps20.asm", 6, false},
        {"builtin7_vertex_lighting.vs30.asm", 7, true}, {"builtin7_textured.ps30.asm", 7, false},
        {"builtin8_pixel_lighting.vs30.asm", 8, true},  {"builtin8_pixel_lighting.ps30.asm", 8, false},
        {"builtin9_color_matrix.ps20.asm", 9, false},
    };
    std::string command = "python3 '" + folder + "assemble.py'";
    for (const Case& c : cases)
        command += " '" + folder + c.file + "'";
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        GTEST_SKIP() << "python3 is not available";
    ASSERT_TRUE(testsupport::CommandExitedWith(status, 0, out)) << out;
    std::istringstream lines(out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string hex;
        std::getline(lines, hex);
        const KD3D9BuiltInShader& s = builtInShaderDX9(c.number);
        EXPECT_EQ(hex, c.vertex ? s.vertexHex : s.pixelHex);
    }
}

// --- Running the lighting pairs ---------------------------------------------

using Vec4 = std::array<float, 4>;

// Registers of one shader run, by type and number.
struct Machine {
    std::map<std::pair<int, int>, Vec4> regs;
    std::map<int, int> integers;  // i# .x
    Vec4 texel{};                 // what texld returns

    Vec4& at(int type, int number) { return regs[{type, number}]; }
};

Vec4 readSource(Machine& m, uint32_t token)
{
    const Vec4 raw = m.at(registerType(token), registerNumber(token));
    Vec4 out;
    for (int k = 0; k < 4; ++k)
        out[k] = raw[(token >> (16 + 2 * k)) & 3];
    if (((token >> 24) & 0xF) == 1)
        for (float& f : out)
            f = -f;
    return out;
}

float dot(const Vec4& a, const Vec4& b, int n)
{
    float sum = 0;
    for (int k = 0; k < n; ++k)
        sum += a[k] * b[k];
    return sum;
}

// Runs the arithmetic, def and rep instructions the lighting shaders use;
// anything else fails the test.
void run(Machine& m, const Blob& blob)
{
    const std::vector<uint32_t>& t = blob.words;
    std::vector<std::pair<size_t, int>> loops;  // body start, passes left
    size_t i = 1;
    while (i < t.size() && t[i] != kEndToken) {
        const uint32_t opcode = t[i] & 0xFFFF;
        const size_t next = i + 1 + ((t[i] >> 24) & 0xF);
        const uint32_t* a = &t[i + 1];
        i = next;
        if (opcode == kDclOpcode)
            continue;
        if (opcode == kDefOpcode) {
            Vec4& c = m.at(kConstRegister, registerNumber(a[0]));
            std::memcpy(c.data(), a + 1, sizeof c);
            continue;
        }
        if (opcode == kRepOpcode) {
            const int count = m.integers[registerNumber(a[0])];
            if (count > 0) {
                loops.push_back({next, count});
                continue;
            }
            for (int depth = 1; depth > 0 && i < t.size(); i += 1 + ((t[i] >> 24) & 0xF))
                depth += (t[i] & 0xFFFF) == kRepOpcode ? 1 : (t[i] & 0xFFFF) == kEndRepOpcode ? -1 : 0;
            continue;
        }
        if (opcode == kEndRepOpcode) {
            if (--loops.back().second > 0)
                i = loops.back().first;
            else
                loops.pop_back();
            continue;
        }
        const Vec4 s0 = readSource(m, a[1]);
        const Vec4 s1 = operandCount(opcode) > 2 && opcode != 66 ? readSource(m, a[2]) : Vec4{};
        const Vec4 s2 = operandCount(opcode) > 3 ? readSource(m, a[3]) : Vec4{};
        Vec4 r{};
        for (int k = 0; k < 4; ++k) {
            switch (opcode) {
            case 1: r[k] = s0[k]; break;
            case 2: r[k] = s0[k] + s1[k]; break;
            case 4: r[k] = s0[k] * s1[k] + s2[k]; break;
            case 5: r[k] = s0[k] * s1[k]; break;
            case 6: r[k] = 1.0f / s0[0]; break;
            case 7: r[k] = 1.0f / std::sqrt(std::fabs(s0[0])); break;
            case 8: r[k] = dot(s0, s1, 3); break;
            case 11: r[k] = std::max(s0[k], s1[k]); break;
            case 12: r[k] = s0[k] < s1[k] ? 1.0f : 0.0f; break;
            case 36: r[k] = s0[k] / std::sqrt(dot(s0, s0, 3)); break;
            case 66: r[k] = m.texel[k]; break;
            case 88: r[k] = s0[k] >= 0 ? s1[k] : s2[k]; break;
            default: FAIL() << "no interpreter for opcode " << opcode;
            }
        }
        Vec4& d = m.at(registerType(a[0]), registerNumber(a[0]));
        for (int k = 0; k < 4; ++k)
            if (a[0] & (1u << (16 + k)))
                d[k] = (a[0] & (1u << 20)) ? std::clamp(r[k], 0.0f, 1.0f) : r[k];
    }
}

// Sets a uniform of a table by name: float4 values, four rows for a matrix,
// or the count of an integer line.
struct Uniforms {
    Machine& m;
    const char* table;
    void set(const std::string& name, const std::vector<Vec4>& rows)
    {
        const auto entries = tableLines(table);
        const auto found = entries.find(name);
        ASSERT_NE(found, entries.end()) << name;
        for (size_t k = 0; k < rows.size(); ++k)
            m.at(kConstRegister, found->second.first + static_cast<int>(k)) = rows[k];
    }
    void count(const std::string& name, int n)
    {
        const auto entries = tableLines(table);
        ASSERT_NE(entries.find(name), entries.end()) << name;
        m.integers[entries.at(name).first] = n;
    }
};

struct Vec3 {
    float x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float dot3(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 scaled(Vec3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
Vec4 vec4(Vec3 a, float w)
{
    return {a.x, a.y, a.z, w};
}

// Matrices are four registers; a vector goes through them as
// v.x * row0 + v.y * row1 + v.z * row2 + v.w * row3.
using Rows = std::vector<Vec4>;
Vec4 through(const Rows& rows, const Vec4& v)
{
    Vec4 out{};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            out[k] += v[r] * rows[r][k];
    return out;
}

struct Light {
    Vec4 color;        // rgb, intensity
    Vec3 vector;       // direction, or position
    Vec3 attenuation;  // constant, linear, quadratic
};

// The lighting formulas: colour.rgb += rgb * intensity * max(dot(n, -dir), 0)
// for directional lights; point lights divide max(dot(pointNormal,
// normalize(v)), 0) by 1 + constant + linear * d + quadratic * d^2.
void addDirectional(Vec4& colour, Vec3 n, const std::vector<Light>& lights, int count)
{
    for (int i = 0; i < std::min<int>(count, static_cast<int>(lights.size())); ++i) {
        const float f = lights[i].color[3] * std::max(-dot3(n, lights[i].vector), 0.0f);
        for (int k = 0; k < 3; ++k)
            colour[k] += lights[i].color[k] * f;
    }
}

void addPoint(Vec4& colour, Vec3 n, Vec3 at, const std::vector<Light>& lights, int count)
{
    for (int j = 0; j < std::min<int>(count, static_cast<int>(lights.size())); ++j) {
        const Vec3 v = lights[j].vector - at;
        const float d = std::sqrt(dot3(v, v));
        const Vec3 a = lights[j].attenuation;
        const float f =
            lights[j].color[3] * std::max(dot3(n, scaled(v, 1.0f / d)), 0.0f) / (1.0f + a.x + a.y * d + a.z * d * d);
        for (int k = 0; k < 3; ++k)
            colour[k] += lights[j].color[k] * f;
    }
}

struct LightingScene {
    Rows mvp{{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, -0.1f, 0.2f}, {0.3f, -0.2f, 0.4f, 1}};
    // A rotation about z by 90 degrees, then a translation.
    Rows normalMatrix{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {2, 1, -3, 1}};
    Vec4 ambient{0.1f, 0.2f, 0.3f, 0.5f};
    std::vector<Light> directional{{{1, 0.5f, 0.25f, 0.8f}, {0, 0, -1}, {}},
                                   {{0.2f, 1, 0.4f, 0.6f}, {0.6f, -0.8f, 0}, {}},
                                   {{0.3f, 0.3f, 1, 1.2f}, {-0.6f, 0, -0.8f}, {}},
                                   {{1, 1, 1, 0.3f}, {0, 0.8f, -0.6f}, {}}};
    std::vector<Light> point{{{1, 0.8f, 0.6f, 2}, {3, 2, 1}, {0.5f, 0.25f, 0.1f}},
                             {{0.4f, 0.6f, 1, 1.5f}, {-1, 4, -2}, {0, 0.5f, 0.05f}},
                             {{0.9f, 0.1f, 0.5f, 1}, {2, -1, 2}, {0.2f, 0, 0.3f}},
                             {{0.5f, 1, 0.5f, 3}, {1, 1, 4}, {1, 0.1f, 0.01f}}};
    Vec4 position{0.5f, -1.5f, 2, 1};
    Vec3 normal{0.3f, 0.9f, 0.3f};
    Vec4 texcoord{0.25f, 0.75f, 0, 1};
    Vec4 colour{0.2f, 0.3f, 0.1f, 0.9f};
    Vec4 texel{0.5f, 0.8f, 1, 0.6f};

    // The normal through the normal matrix (w = 0), y negated, normalised.
    Vec3 lightNormal() const
    {
        const Vec4 n = through(normalMatrix, vec4(normal, 0));
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        return {n[0] / len, -n[1] / len, n[2] / len};
    }
    Vec3 lightPosition() const
    {
        const Vec4 w = through(normalMatrix, position);
        return {w[0], w[1], w[2]};
    }
};

// Runs a lighting vertex shader on one vertex of the scene with the counts
// given, setting every uniform its table names.
Machine runVertex(const LightingScene& scene, int32_t number, int dirCount, int pointCount)
{
    const KD3D9BuiltInShader& s = builtInShaderDX9(number);
    const Walk w = walk(decode(s.vertexHex), kVertexKind);
    Machine m;
    Uniforms u{m, s.vertexUniforms};
    u.set("kMVPMatrix", scene.mvp);
    u.set("kNormalMatrix", scene.normalMatrix);
    u.set("sAmbient_ColorIntensity", {scene.ambient});
    u.count("sVertDirLightCounts", dirCount);
    u.count("sVertPointLightCounts", pointCount);
    const auto entries = tableLines(s.vertexUniforms);
    for (int i = 0; i < 4; ++i) {
        u.set("sDirLight_Vert_ColorIntensity" + std::to_string(i), {scene.directional[i].color});
        u.set("sDirLight_Vert_Direction" + std::to_string(i), {vec4(scene.directional[i].vector, 0)});
    }
    for (int j = 0; j < 2 && entries.count("sPointLight_Vert_Position0"); ++j) {
        u.set("sPointLight_Vert_ColorIntensity" + std::to_string(j), {scene.point[j].color});
        u.set("sPointLight_Vert_Position" + std::to_string(j), {vec4(scene.point[j].vector, 0)});
        u.set("sPointLight_Vert_Attenuation" + std::to_string(j), {vec4(scene.point[j].attenuation, 0)});
    }
    // Inputs by usage: position 0, normal 3, texcoord 5, color 10.
    const std::map<uint32_t, Vec4> inputs = {
        {0, scene.position}, {3, vec4(scene.normal, 1)}, {5, scene.texcoord}, {10, scene.colour}};
    for (const Declaration& d : w.declarations)
        if (d.type == kInputRegister)
            m.at(kInputRegister, d.number) = inputs.at(d.usage);
    run(m, decode(s.vertexHex));
    return m;
}

// The value a shader wrote to the output (vertex) register of a usage.
Vec4 output(Machine& m, int32_t number, uint32_t usage)
{
    const Walk w = walk(decode(builtInShaderDX9(number).vertexHex), kVertexKind);
    const Declaration* d = findDeclaration(w, kOutputRegister, usage);
    EXPECT_NE(d, nullptr) << "usage " << usage;
    return d ? m.at(kOutputRegister, d->number) : Vec4{};
}

// Runs a pixel shader on the outputs of a vertex run, joined by usage.
Vec4 runPixel(Machine& vertex, const LightingScene& scene, int32_t number, int dirCount, int pointCount)
{
    const KD3D9BuiltInShader& s = builtInShaderDX9(number);
    Machine m;
    m.texel = scene.texel;
    if (number == 8) {
        Uniforms u{m, s.pixelUniforms};
        u.count("sPixDirLightCounts", dirCount);
        u.count("sPixPointLightCounts", pointCount);
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i);
            u.set("sDirLight_Pix_ColorIntensity" + n, {scene.directional[i].color});
            u.set("sDirLight_Pix_Direction" + n, {vec4(scene.directional[i].vector, 0)});
            u.set("sPointLight_Pix_ColorIntensity" + n, {scene.point[i].color});
            u.set("sPointLight_Pix_Position" + n, {vec4(scene.point[i].vector, 0)});
            u.set("sPointLight_Pix_Attenuation" + n, {vec4(scene.point[i].attenuation, 0)});
        }
    }
    for (const Declaration& d : walk(decode(s.pixelHex), kPixelKind).declarations)
        if (d.type == kInputRegister)
            m.at(kInputRegister, d.number) = output(vertex, number, d.usage);
    run(m, decode(s.pixelHex));
    return m.at(kColorOutRegister, 0);
}

void expectNear(const Vec4& got, const Vec4& want)
{
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], want[k], 1e-4f * std::max(1.0f, std::fabs(want[k]))) << "component " << k;
}

struct LightCounts {
    int directional;
    int point;
    bool offLightAtLitPoint;  // point lights 1 and 3 (switched off) sit at the lit point
};
// None, one kind only, some, all, more than there are lights (clamped), and
// switched-off lights whose distance is zero.
const LightCounts kCounts[] = {{0, 0, false}, {2, 0, false}, {0, 3, false}, {3, 2, false},
                               {4, 4, false}, {9, 7, false}, {2, 1, true}};

LightingScene sceneFor(const LightCounts& c)
{
    LightingScene scene;
    if (c.offLightAtLitPoint)
        scene.point[1].vector = scene.point[3].vector = scene.lightPosition();
    return scene;
}

TEST(BuiltInShadersDX9, PerVertexLightingMatchesTheLightingFormulas)
{
    for (const LightCounts& c : kCounts) {
        SCOPED_TRACE(std::to_string(c.directional) + " directional, " + std::to_string(c.point) + " point");
        const LightingScene scene = sceneFor(c);
        Machine vertex = runVertex(scene, 7, c.directional, c.point);
        Vec4 colour = scene.colour;
        addDirectional(colour, scene.lightNormal(), scene.directional, c.directional);
        addPoint(colour, scene.lightNormal(), scene.lightPosition(), {scene.point[0], scene.point[1]}, c.point);
        for (int k = 0; k < 3; ++k)
            colour[k] += scene.ambient[k] * scene.ambient[3];
        expectNear(output(vertex, 7, kUsagePosition), through(scene.mvp, scene.position));
        expectNear(output(vertex, 7, 5), {scene.texcoord[0], scene.texcoord[1], 0, 0});
        expectNear(output(vertex, 7, 10), colour);
        Vec4 lit;
        for (int k = 0; k < 4; ++k)
            lit[k] = colour[k] * scene.texel[k];
        expectNear(runPixel(vertex, scene, 7, 0, 0), lit);
    }
}

TEST(BuiltInShadersDX9, PerPixelLightingMatchesTheLightingFormulas)
{
    for (const LightCounts& c : kCounts) {
        SCOPED_TRACE(std::to_string(c.directional) + " directional, " + std::to_string(c.point) + " point");
        const LightingScene scene = sceneFor(c);
        // The vertex part lights with its own directional lights and ambient;
        // the pixel part adds its directional and point lights.
        Machine vertex = runVertex(scene, 8, c.directional, c.point);
        Vec4 colour = scene.colour;
        addDirectional(colour, scene.lightNormal(), scene.directional, c.directional);
        for (int k = 0; k < 3; ++k)
            colour[k] += scene.ambient[k] * scene.ambient[3];
        expectNear(output(vertex, 8, kUsagePosition), through(scene.mvp, scene.position));
        addDirectional(colour, scene.lightNormal(), scene.directional, c.directional);
        addPoint(colour, scene.lightNormal(), scene.lightPosition(), scene.point, c.point);
        for (int k = 0; k < 4; ++k)
            colour[k] *= scene.texel[k];
        expectNear(runPixel(vertex, scene, 8, c.directional, c.point), colour);
    }
}

class ShaderModelFixture : public DX9Fixture, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ShaderModelFixture, LightingPairsNeedModelThree)
{
    // On a model-2 device the lighting pairs fail to load with the device's
    // message (drawing then uses the built-in programs); the others load.
    const bool modelThree = GetParam() == 0x0300u;
    m_runtime.script.caps.vertexShaderVersion = GetParam();
    m_runtime.script.caps.pixelShaderVersion = GetParam();
    ASSERT_TRUE(create()) << log();
    for (int32_t number = 0; number <= 9; ++number) {
        SCOPED_TRACE(number);
        const bool loads = modelThree || (number != 7 && number != 8);
        KShaderProgramD3D9 program(m_rs.get());
        EXPECT_EQ(program.loadBuiltInShader(number), loads);
        EXPECT_EQ(program.isLoaded(), loads);
    }
    const std::string text = log();
    const std::string line = "ERROR: KShaderProgramD3D9::loadVertexShader could not create shader.";
    int refused = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++refused;
    EXPECT_EQ(refused, modelThree ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(Models, ShaderModelFixture, ::testing::Values(0x0200u, 0x0300u));

}  // namespace
