#pragma once

// Vertex-stream kinds, primitive types and their fixed numbers.
//
// Stride rule (every back end follows it, GL and D3D9 alike): the stride of a
// stream is the byte size of one element exactly as the device reads it, with
// the elements tightly packed.
//   kind 0  KBatchVertex                 36 bytes
//   kind 1  16-bit indices                2 bytes (one unsigned short; the
//                                         index count of a range is size / 2)
//   kind 2  two floats                    8 bytes
//   kind 3  four floats (second colour)  16 bytes
//   kind 4  three floats (normal)        12 bytes
//   kind 5  one float (blend weight)      4 bytes
//   kind 6  four floats (user vector)    16 bytes
// Kind -1 marks "no stream" (a geometry without indices). A kind above 6 has
// no stride of its own: kindStride() answers the fallback given to it.

#include <cstdint>

using KVertexComponentKind = int32_t;
using KPrimitiveType = int32_t;

enum : KVertexComponentKind {
    K_STREAM_NONE = -1,
    K_STREAM_BATCH_VERTEX = 0,
    K_STREAM_INDEX16 = 1,
    K_STREAM_FLOAT2 = 2,
    K_STREAM_FLOAT4_COLOR = 3,
    K_STREAM_FLOAT3 = 4,
    K_STREAM_FLOAT1 = 5,
    K_STREAM_FLOAT4 = 6,
    K_STREAM_KIND_COUNT = 7,
};

enum : KPrimitiveType {
    K_PRIMITIVE_POINT_LIST = 1,
    K_PRIMITIVE_LINE_LIST = 2,
    K_PRIMITIVE_LINE_STRIP = 3,
    K_PRIMITIVE_TRIANGLE_LIST = 4,
    K_PRIMITIVE_TRIANGLE_STRIP = 5,
    K_PRIMITIVE_TRIANGLE_FAN = 6,
    K_PRIMITIVE_NONE = 7,  // static geometry without vertices
};

// Stride in bytes of a stream of the given kind; `fallback` for kinds
// outside 0..6.
inline int32_t kindStride(KVertexComponentKind kind, int32_t fallback = 0)
{
    static constexpr int32_t strides[K_STREAM_KIND_COUNT] = {36, 2, 8, 16, 12, 4, 16};
    if (kind < 0 || kind >= K_STREAM_KIND_COUNT)
        return fallback;
    return strides[kind];
}

// Number of primitives drawn from n vertices (integer division toward zero);
// unknown types count as triangle lists.
inline int32_t primitiveCount(KPrimitiveType type, int32_t n)
{
    switch (type) {
    case K_PRIMITIVE_POINT_LIST: return n;
    case K_PRIMITIVE_LINE_LIST: return n / 2;
    case K_PRIMITIVE_LINE_STRIP: return n - 1;
    case K_PRIMITIVE_TRIANGLE_STRIP:
    case K_PRIMITIVE_TRIANGLE_FAN: return n - 2;
    default: return n / 3;
    }
}
