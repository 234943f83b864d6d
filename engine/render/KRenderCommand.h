#pragma once

// What the recording renderer stores for one frame: the recorded calls and
// the copies of the geometry descriptions and texture-stage commands they
// use. Every store keeps its elements between frames, so recording a frame
// allocates nothing once the stores have grown to the frame's needs.

#include <cstdint>
#include <vector>

#include "engine/render/KGeometry.h"
#include "engine/render/KRenderSystem.h"

// Data a command owns beyond its inline arguments (copied pixels, texts,
// vertex arrays); deleted by the command's execute or release function.
struct KCommandPayload {
    virtual ~KCommandPayload() = default;
};

struct KRenderCommand {
    using ExecuteFn = bool (*)(KRenderCommand& command, bool skipDrawing);
    using ReleaseFn = bool (*)(KRenderCommand& command, bool flag);

    static bool doNothing(KRenderCommand&, bool) { return true; }

    ExecuteFn execute = doNothing;
    ReleaseFn release = doNothing;
    int32_t code = 0;
    void* target = nullptr;  // the back end, or a device object
    void* owner = nullptr;   // the renderer or a wrapper, by code
    KCommandPayload* payload = nullptr;
    int32_t args[3] = {0, 0, 0};
    union {
        float f[16];
        int32_t i[16];
    } data = {};
    uint8_t flags[2] = {0, 0};

    // Back to a fresh command (frees nothing: execute or release did).
    void spend() { *this = KRenderCommand{}; }
    // Frees the payload without executing.
    void releasePayload()
    {
        delete payload;
        payload = nullptr;
    }
};

// A list of recorded commands; it grows by 256 whenever it is full.
class KRenderCommandList {
public:
    static constexpr int32_t kGrowth = 256;

    KRenderCommandList() : m_commands(kGrowth) {}
    // Appends a copy at index count.
    void append(const KRenderCommand& command)
    {
        if (m_count == static_cast<int32_t>(m_commands.size()))
            m_commands.resize(m_commands.size() + kGrowth);
        m_commands[static_cast<size_t>(m_count++)] = command;
    }
    int32_t count() const { return m_count; }
    int32_t capacity() const { return static_cast<int32_t>(m_commands.size()); }
    KRenderCommand& operator[](int32_t i) { return m_commands[static_cast<size_t>(i)]; }
    void setCount(int32_t count) { m_count = count; }

private:
    std::vector<KRenderCommand> m_commands;
    int32_t m_count = 0;
};

// Copies of values of one type, reused between frames; reading past the
// count yields an empty fallback.
template <typename T>
class KRecordStore {
public:
    static constexpr int32_t kGrowth = 64;

    KRecordStore() : m_items(kGrowth) {}
    int32_t add(const T& item)
    {
        if (m_count == static_cast<int32_t>(m_items.size()))
            m_items.resize(m_items.size() + kGrowth);
        m_items[static_cast<size_t>(m_count)] = item;
        return m_count++;
    }
    const T& get(int32_t i) const { return (i >= 0 && i < m_count) ? m_items[static_cast<size_t>(i)] : m_fallback; }
    T& at(int32_t i) { return m_items[static_cast<size_t>(i)]; }
    int32_t count() const { return m_count; }
    int32_t capacity() const { return static_cast<int32_t>(m_items.size()); }
    void clear() { m_count = 0; }

private:
    std::vector<T> m_items;
    int32_t m_count = 0;
    T m_fallback;
};

using KGeometryStore = KRecordStore<KGeometry>;
using KTextureCommandStore = KRecordStore<KTextureStageCommand>;
