/*
 * Stands in for a device mesh while calls are being recorded. A set or update call copies its
 * array into a command through recordCopy, and execute later hands that copy to the device mesh.
 * When the command cannot be recorded, the same call goes to the device mesh at once. The set
 * calls also store their counts in this object, so its getters run ahead of the device until
 * replay. Readiness and draw descriptions are asked of the device mesh directly.
 */
#include "engine/render/KStaticGeometryDeferred.h"

#include <cstring>
#include <vector>

#include "engine/render/KDeferredRenderer.h"
#include "engine/render/KGeometry.h"

namespace {

// Stored in the command by recordCopy and switched on in execute, so a new operation needs an
// entry in both places.
enum GeometryCode : int32_t {
    CODE_SET_VERTICES = 0,
    CODE_UPDATE_VERTICES = 1,
    CODE_SET_INDICES = 2,
    CODE_UPDATE_INDICES = 3,
    CODE_SET_NORMALS = 4,
    CODE_UPDATE_NORMALS = 5,
};

// Owns the copied array for as long as the command holds it. The bytes are untyped; the command's
// code tells execute which element type to cast them to.
struct ArrayPayload : KCommandPayload {
    std::vector<uint8_t> bytes;
};

}  // namespace

KStaticGeometryDeferred::KStaticGeometryDeferred(KDeferredRenderer* renderer, KStaticGeometry* device)
    : m_renderer(renderer), m_device(device)
{}

// Clearing the device pointer first turns later calls on this object into no-ops or false before
// the renderer is told to retire it.
KStaticGeometryDeferred::~KStaticGeometryDeferred()
{
    m_device = nullptr;
    m_renderer->retireStaticGeometry(this);
}

// Works from the command's target and payload alone and never touches the recording object. The
// unnamed flag is ignored, so uploads happen even when drawing is skipped. The result is the
// device's own answer for updates and true for set calls.
bool KStaticGeometryDeferred::execute(KRenderCommand& command, bool)
{
    auto* device = static_cast<KStaticGeometry*>(command.target);
    auto* array = static_cast<ArrayPayload*>(command.payload);
    if (device == nullptr || array == nullptr) {
        command.releasePayload();
        return false;
    }
    const void* data = array->bytes.data();
    const int32_t count = command.args[0];
    bool result = true;
    switch (command.code) {
    // The second argument depends on the code: the primitive type when vertices are set, the flags
    // when they are updated. The other codes leave it unused.
    case CODE_SET_VERTICES: device->setVertices(static_cast<const KBatchVertex*>(data), count, command.args[1]); break;
    case CODE_UPDATE_VERTICES:
        result = device->updateVertices(static_cast<const KBatchVertex*>(data), count, command.args[1]);
        break;
    case CODE_SET_INDICES: device->setIndices(static_cast<const uint16_t*>(data), count); break;
    case CODE_UPDATE_INDICES: result = device->updateIndices(static_cast<const uint16_t*>(data), count); break;
    case CODE_SET_NORMALS: device->setNormals(static_cast<const float*>(data), count); break;
    case CODE_UPDATE_NORMALS: result = device->updateNormals(static_cast<const float*>(data), count); break;
    default: result = false; break;
    }
    // Must follow the switch, because data points into the payload's bytes.
    command.releasePayload();
    return result;
}

// Frees the copied array without passing it to the device mesh.
bool KStaticGeometryDeferred::release(KRenderCommand& command, bool)
{
    command.releasePayload();
    return true;
}

// Returns false with nothing queued when there is no device mesh, the renderer is not recording,
// or the command is refused. The caller then makes the call on the device mesh itself, while its
// array is still valid.
bool KStaticGeometryDeferred::recordCopy(int32_t code, const void* data, size_t bytes, int32_t count, int32_t third)
{
    if (!m_device || !m_renderer->recordsCalls())
        return false;
    auto* array = new ArrayPayload;
    if (data != nullptr && bytes > 0)
        array->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
    KRenderCommand command;
    command.execute = execute;
    command.release = release;
    command.code = code;
    // The device mesh is stored directly, so replay does not have to read it from this object.
    command.target = m_device;
    command.owner = this;
    command.payload = array;
    command.args[0] = count;
    command.args[1] = third;
    if (m_renderer->newCommand(command))
        return true;
    // A refused command leaves the copy with this function, so it is freed here before the caller
    // falls back to the direct call.
    delete array;
    return false;
}

namespace {
// A zero or negative count gives 0 bytes, which recordCopy turns into an empty payload. Widening
// before the multiplication keeps a negative count from becoming a huge size and the product from
// overflowing 32 bits.
size_t bytesOf(int32_t count, size_t each)
{
    return count > 0 ? static_cast<size_t>(count) * each : 0;
}
}  // namespace

void KStaticGeometryDeferred::setVertices(const KBatchVertex* vertices, int32_t count, KPrimitiveType type)
{
    if (!m_device)
        return;
    // Counts and type are stored now, so the getters answer for the new mesh before the device has
    // received it.
    KStaticGeometry::setVertices(vertices, count, type);
    if (!recordCopy(CODE_SET_VERTICES, vertices, bytesOf(count, sizeof(KBatchVertex)), count, type))
        m_device->setVertices(vertices, count, type);
}

// True from the recorded path means the update was queued; the device compares the count only at
// replay, and its answer becomes the result of execute. On the direct path the device's answer is
// returned at once. The counts kept here do not change.
bool KStaticGeometryDeferred::updateVertices(const KBatchVertex* vertices, int32_t count, int32_t flags)
{
    if (!m_device)
        return false;
    if (recordCopy(CODE_UPDATE_VERTICES, vertices, bytesOf(count, sizeof(KBatchVertex)), count, flags))
        return true;
    return m_device->updateVertices(vertices, count, flags);
}

void KStaticGeometryDeferred::setIndices(const uint16_t* indices, int32_t count)
{
    if (!m_device)
        return;
    KStaticGeometry::setIndices(indices, count);
    if (!recordCopy(CODE_SET_INDICES, indices, bytesOf(count, sizeof(uint16_t)), count, 0))
        m_device->setIndices(indices, count);
}

bool KStaticGeometryDeferred::updateIndices(const uint16_t* indices, int32_t count)
{
    if (!m_device)
        return false;
    if (recordCopy(CODE_UPDATE_INDICES, indices, bytesOf(count, sizeof(uint16_t)), count, 0))
        return true;
    return m_device->updateIndices(indices, count);
}

// The count is in normals, not floats: 10 normals copy 10 * 3 * 4 = 120 bytes.
void KStaticGeometryDeferred::setNormals(const float* normals, int32_t count)
{
    if (!m_device)
        return;
    KStaticGeometry::setNormals(normals, count);
    if (!recordCopy(CODE_SET_NORMALS, normals, bytesOf(count, 3 * sizeof(float)), count, 0))
        m_device->setNormals(normals, count);
}

bool KStaticGeometryDeferred::updateNormals(const float* normals, int32_t count)
{
    if (!m_device)
        return false;
    if (recordCopy(CODE_UPDATE_NORMALS, normals, bytesOf(count, 3 * sizeof(float)), count, 0))
        return true;
    return m_device->updateNormals(normals, count);
}

bool KStaticGeometryDeferred::isReady()
{
    return m_device ? m_device->isReady() : false;
}

// Checks readiness first, as the describe functions of the base expect. Otherwise the geometry is
// reset, so the caller does not go on with whatever description it held before.
void KStaticGeometryDeferred::getGeometryRange(KGeometry& geometry, int32_t first, int32_t count)
{
    if (m_device && m_device->isReady())
        m_device->getGeometryRange(geometry, first, count);
    else
        geometry.reset();
}

void KStaticGeometryDeferred::getGeometry(KGeometry& geometry)
{
    if (m_device && m_device->isReady())
        m_device->getGeometry(geometry);
    else
        geometry.reset();
}
