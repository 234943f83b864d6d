/*
 * Turns the records of a particle file into emitter prototypes, mesh buffers and textures. Create
 * comes first, then Init, which keeps the device: a file whose nodes have mesh triangles needs it
 * while loading, and textures need it later. Loading hands the records to CPyroFile, and the
 * prototypes point into them instead of copying. Textures are a separate step that may be repeated
 * or undone while the file lives. New instances take seeds from the library's counter, so the
 * order of creation decides their particles.
 */
#include "platform/particles/PyroKit.h"

#include <map>
#include <utility>

#include "platform/particles/PyroException.h"
#include "platform/particles/PyroFileReader.h"

namespace PyroParticles {

using PyroGraphics::CBitmap;
using PyroGraphics::IDevice;
using PyroGraphics::ITexture;
using PyroGraphics::IVertexBuffer2;

namespace {

constexpr int kParticleBufferVertices = 4 * kParticleBufferQuads;

struct MeshVertex {
    float x, y, z, u, v;
    uint32_t color;
};
static_assert(sizeof(MeshVertex) == PyroGraphics::kMeshVertexStride);

// The index comes from the file, so one outside the list gives 0 instead of a read past its end:
// with 8 vertices, both -1 and 8 give 0. The component c must be 0 to 2.
float Component(const std::vector<std::array<PyroValue, 3>>& list, int32_t index, int c)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size()
               ? ValueToFloat(list[static_cast<std::size_t>(index)][static_cast<std::size_t>(c)])
               : 0.0f;
}

// The triangles of one geometry object as 24-byte vertices; indexes outside
// the object's lists give zeros.
std::vector<MeshVertex> MeshTriangles(const PyroMeshData& mesh)
{
    // Each face corner gets its own vertex, so no index buffer is needed: 12 triangles give 36
    // vertices, in file order.
    std::vector<MeshVertex> out;
    for (const PyroMeshGroup& g : mesh.groups)
        for (const auto& face : g.faces)
            for (PyroValue raw : face) {
                const int32_t i = static_cast<int32_t>(raw);
                MeshVertex v{};
                v.x = Component(mesh.vertices, i, 0);
                v.y = Component(mesh.vertices, i, 1);
                v.z = Component(mesh.vertices, i, 2);
                // Positions belong to the whole object and texture coordinates to the group, but
                // one index serves both. A group with fewer coordinates leaves u and v at the 0
                // set by the initialiser.
                if (i >= 0 && static_cast<std::size_t>(i) < g.uvs.size()) {
                    v.u = ValueToFloat(g.uvs[static_cast<std::size_t>(i)][0]);
                    v.v = ValueToFloat(g.uvs[static_cast<std::size_t>(i)][1]);
                }
                v.color = 0xFFFFFFFFu;
                out.push_back(v);
            }
    return out;
}

class CPyroFile final : public IPyroFile {
public:
    // The records are moved into m_data first and read from there: the prototypes keep addresses
    // into it, so its emitters must not change afterwards. If a mesh buffer fails, the exception
    // leaves the constructor and no file results.
    CPyroFile(CPyroParticleLibrary& library, PyroFileData data) : m_library(&library), m_data(std::move(data))
    {
        // emplace keeps the first entry, so when two shapes share an id the layers get the earlier
        // one.
        std::map<int32_t, int> shapeById;
        for (std::size_t i = 0; i < m_data.shapes.size(); ++i)
            shapeById.emplace(m_data.shapes[i].id, static_cast<int>(i));
        for (const PyroEmitterRecord& e : m_data.emitters) {
            std::vector<int> shapes;
            for (const PyroLayerRecord& l : e.layers) {
                const auto found = l.hasShape ? shapeById.find(l.shapeId) : shapeById.end();
                shapes.push_back(found != shapeById.end() ? found->second : -1);
            }
            m_prototypes.push_back(std::make_unique<CPyroParticleEmitterPrototype>(*this, e, std::move(shapes)));
        }
        m_textures.resize(m_data.shapes.size());
        m_bitmaps.resize(m_data.shapes.size());
        BuildMeshBuffers();
    }

    void CreateTextures() override
    {
        // MakeShapeTextures appends, so without this a second call would leave every frame in the
        // lists twice.
        DestroyTextures();
        try {
            MakeMeshBitmaps();
            for (std::size_t s = 0; s < m_data.shapes.size(); ++s)
                MakeShapeTextures(s);
        } catch (...) {
            DestroyTextures();
            throw;
        }
    }

    void DestroyTextures() override
    {
        // Only the inner lists are emptied; the outer ones keep one entry per shape, so shape
        // indexes stay valid. Mesh buffers are left alone, since they are built only at load.
        for (auto& list : m_textures)
            list.clear();
        for (auto& list : m_bitmaps)
            list.clear();
        m_meshBitmaps.clear();
    }

    int GetNumShapes() const override { return static_cast<int>(m_data.shapes.size()); }
    const std::string& GetShapeName(int index) const override
    {
        return m_data.shapes[static_cast<std::size_t>(index)].name;
    }
    const std::vector<std::unique_ptr<ITexture>>& GetShapeTextures(int index) const override
    {
        return m_textures[static_cast<std::size_t>(index)];
    }
    int GetNumEmitters() const override { return static_cast<int>(m_prototypes.size()); }
    IPyroParticleEmitter* GetFileEmitter(int index) override
    {
        return index >= 0 && index < GetNumEmitters() ? m_prototypes[static_cast<std::size_t>(index)].get() : nullptr;
    }
    CPyroParticleEmitterPrototype* FindEmitter(const std::string& name) override
    {
        // The first emitter in file order wins when a name occurs twice.
        for (auto& p : m_prototypes)
            if (p->GetName() == name)
                return p.get();
        return nullptr;
    }
    std::unique_ptr<CPyroParticleEmitter> CreateEmitter(const std::string& name) override
    {
        CPyroParticleEmitterPrototype* p = FindEmitter(name);
        // The seed is taken only when the name is found, so a failed lookup does not shift the
        // seeds of later instances.
        return p ? std::make_unique<CPyroParticleEmitter>(*p, m_library->NextSeed()) : nullptr;
    }
    const PyroFileData& GetData() const override { return m_data; }
    CPyroParticleLibrary& GetLibrary() const override { return *m_library; }

private:
    IDevice& Device() const
    {
        IDevice* d = m_library->GetDevice();
        if (!d)
            throw PyroGraphics::CPyroGraphicsException("No graphics device");
        return *d;
    }

    // Every node's geometry object becomes a vertex buffer of its triangles.
    void BuildMeshBuffers()
    {
        std::map<int32_t, const PyroMeshObject*> objects;
        for (const PyroMeshObject& o : m_data.mesh.objects)
            objects.emplace(o.id, &o);
        for (const PyroMeshNode& node : m_data.mesh.nodes) {
            const auto found = objects.find(node.objectId);
            // Nodes without a matching object, or whose object has no faces, get no buffer, so a
            // position in m_meshBuffers is not a node number. Two nodes naming one object each get
            // their own buffer.
            if (found == objects.end())
                continue;
            const std::vector<MeshVertex> vertices = MeshTriangles(found->second->mesh);
            if (vertices.empty())
                continue;
            std::unique_ptr<IVertexBuffer2> buffer;
            const int count = static_cast<int>(vertices.size());
            // A failed creation, a missing buffer and a failed write all end the load. The write
            // size is in bytes: 36 vertices take 864.
            if (Device().CreateVertexBuffer2(buffer, count, PyroGraphics::kMeshVertexStride,
                                             PyroGraphics::kMeshVertexFormat, 0) != 0 ||
                !buffer || buffer->Write(vertices.data(), 0, count * PyroGraphics::kMeshVertexStride, 0) != 0)
                throw PyroGraphics::CPyroGraphicsException(PyroErrors::kMeshBuffer);
            m_meshBuffers.push_back(std::move(buffer));
        }
    }

    void MakeMeshBitmaps()
    {
        for (const PyroMeshBitmap& b : m_data.mesh.bitmaps) {
            std::unique_ptr<CBitmap> bitmap;
            if (Device().CreateEncodedBitmap(bitmap, b.image.data(), static_cast<int>(b.image.size()), 1) != 0 ||
                !bitmap)
                throw PyroGraphics::CPyroGraphicsException(PyroErrors::kMeshBitmap);
            m_meshBitmaps.push_back(std::move(bitmap));
        }
    }

    void MakeShapeTextures(std::size_t s)
    {
        const PyroShape& shape = m_data.shapes[s];
        // External image files need a loader the program does not give.
        if (shape.flags & 1)
            throw PyroGraphics::CPyroGraphicsException(
                CPyroException::Format(PyroErrors::kShapeBitmap, shape.name.c_str()).what());
        for (const PyroShapeFrame& frame : shape.frames) {
            std::unique_ptr<CBitmap> bitmap;
            if (Device().CreateEncodedBitmap(bitmap, frame.image.data(), static_cast<int>(frame.image.size()), 1) !=
                    0 ||
                !bitmap)
                throw PyroGraphics::CPyroGraphicsException(
                    CPyroException::Format(PyroErrors::kShapeBitmap, shape.name.c_str()).what());
            std::unique_ptr<ITexture> texture;
            if (Device().CreateTexture(texture, *bitmap, 0) != 0 || !texture)
                throw PyroGraphics::CPyroGraphicsException(
                    CPyroException::Format(PyroErrors::kShapeTexture, shape.name.c_str()).what());
            // The size can be checked only here, because an encoded bitmap reports 0 by 0 until a
            // texture has been made from it.
            if (bitmap->width <= 0 || bitmap->height <= 0)
                throw PyroGraphics::CPyroGraphicsException(PyroErrors::kSetSize);
            m_textures[s].push_back(std::move(texture));
            m_bitmaps[s].push_back(std::move(bitmap));
        }
    }

    // Asked for the device and for seeds after loading too, so the library must outlive the file.
    CPyroParticleLibrary* m_library;
    // Declared before m_prototypes, so it is destroyed after the prototypes that point into it.
    PyroFileData m_data;
    std::vector<std::unique_ptr<CPyroParticleEmitterPrototype>> m_prototypes;
    std::vector<std::vector<std::unique_ptr<ITexture>>> m_textures;
    std::vector<std::vector<std::unique_ptr<CBitmap>>> m_bitmaps;
    std::vector<std::unique_ptr<CBitmap>> m_meshBitmaps;
    std::vector<std::unique_ptr<IVertexBuffer2>> m_meshBuffers;
};

}  // namespace

CPyroParticleEmitterPrototype::CPyroParticleEmitterPrototype(IPyroFile& file, const PyroEmitterRecord& record,
                                                             std::vector<int> layerShapes)
    : m_file(&file), m_record(&record)
{
    for (std::size_t i = 0; i < record.layers.size(); ++i)
        m_layers.emplace_back(record.layers[i], i < layerShapes.size() ? layerShapes[i] : -1);
}

std::unique_ptr<CPyroParticleLibrary> CPyroParticleLibrary::Create(int version, int /*flag*/)
{
    // Only an exact match passes. The text shows each version in three parts: 0x10111 splits into
    // 1, 1 and 17.
    if (version != kKitVersion)
        throw CPyroException::Format(PyroErrors::kIncompatible, kKitVersion >> 16, (kKitVersion >> 8) & 0xFF,
                                     kKitVersion & 0xFF, version >> 16, (version >> 8) & 0xFF, version & 0xFF);
    return std::unique_ptr<CPyroParticleLibrary>(new CPyroParticleLibrary());
}

CPyroParticleLibrary::~CPyroParticleLibrary() = default;

void CPyroParticleLibrary::Init(IDevice* device, int /*value*/)
{
    m_device = device;
    // The old buffer goes before a new one is made, so a repeated Init replaces it. With a null
    // device the buffer stays empty.
    m_particleBuffer.reset();
    m_scratch.assign(kParticleBufferVertices, PyroGraphics::ParticleVertex{});
    if (m_device &&
        (m_device->CreateVertexBuffer2(m_particleBuffer, kParticleBufferVertices, sizeof(PyroGraphics::ParticleVertex),
                                       PyroGraphics::kParticleVertexFormat, 0) != 0 ||
         !m_particleBuffer))
        throw PyroGraphics::CPyroGraphicsException("Unable to create particle vertex buffer");
}

std::unique_ptr<IPyroFile> CPyroParticleLibrary::LoadPyroFile(IPyroFileIO& stream)
{
    return LoadPyroData(ReadPyroFile(stream));
}

std::unique_ptr<IPyroFile> CPyroParticleLibrary::LoadPyroData(PyroFileData data)
{
    return std::make_unique<CPyroFile>(*this, std::move(data));
}

uint32_t CPyroParticleLibrary::NextSeed()
{
    // splitmix32-style step: distinct, well-mixed seeds from a counter.
    uint32_t z = (m_seed += 0x9E3779B9u);
    // Each step is reversible modulo 2^32, as the multipliers are odd, and the odd counter step
    // visits every value, so a seed repeats only after 2^32 calls.
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}

}  // namespace PyroParticles
