/*
 * Loads particle files into a shared state and ties their render commands to display objects.
 * ParseDOM sends each path through Load, which parses the file, makes its textures, stores it
 * under its path and then attaches its commands. The state owns those commands; emitter prototypes
 * and layers hold plain pointers to them. Commands are evaluated once at load without a display
 * object, which can bind only library images, and again through EvaluateAllRenderCommands or
 * EvaluateEmitterRenderCommands with an object from which render targets can be found.
 * BindGraphics has to precede drawing.
 */
#include "sources/opal/Animation/pyro/PyroLibrary.h"

#include <exception>

#include "engine/system/VeltraAssert.h"
#include "platform/particles/PyroException.h"
#include "platform/particles/PyroKit.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/pyro/PyroFileIO.h"
#include "sources/opal/Animation/pyro/PyroGraphicsOpal.h"
#include "sources/opal/Animation/pyro/PyroRenderCommands.h"
#include "sources/opal/Animation/render/RenderTargetDO.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/LibraryObjectRegistry.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/shell/UpdateFrameScope.h"

using PyroParticles::CPyroParticleEmitter;
using PyroParticles::CPyroParticleEmitterPrototype;
using PyroParticles::CPyroRenderCommands_Opal;
using PyroParticles::IPyroFile;

struct PyroLibrary::State {
    State()
    {
        device = std::make_unique<PyroParticles::CGraphics_Opal>();
        kit = PyroParticles::CPyroParticleLibrary::Create(PyroParticles::kKitVersion, 1);
        // The kit gets a plain pointer to the device, which stays owned by this state, so the
        // device has to be made first.
        kit->Init(device.get(), 0);
    }
    // Commands first, then the files with their textures, then the device
    // and the kit.
    ~State()
    {
        commands.clear();
        for (auto& [path, file] : files)
            file->DestroyTextures();
        files.clear();
        retired.clear();
        device.reset();
        kit.reset();
    }

    std::unique_ptr<PyroParticles::CGraphics_Opal> device;
    std::unique_ptr<PyroParticles::CPyroParticleLibrary> kit;
    std::map<std::string, std::unique_ptr<IPyroFile>> files;
    // Files replaced by a later load of their path.
    std::vector<std::unique_ptr<IPyroFile>> retired;
    // Owns what the prototypes' user data and the layers' command slots point to. Entries are only
    // added until the state goes, and each is an allocation of its own, so growth of the vector
    // leaves those pointers valid.
    std::vector<std::unique_ptr<CPyroRenderCommands_Opal>> commands;
};

namespace {

// Element and attribute names match in either case: "Path" counts as "path".
bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

// The nearest render target around `object`: for PARENT_RTT the walk goes
// up from the parent, taking an ancestor's render-target descendant or the
// ancestor itself; for SIBLING_RTT only the parent's descendants count.
OpalAnimation::RenderTargetDO* FindRenderTarget(OpalAnimation::DisplayObject* object, bool parent)
{
    OpalAnimation::DisplayObject* ancestor = object->GetParent();
    if (!parent)
        return ancestor ? dynamic_cast<OpalAnimation::RenderTargetDO*>(ancestor->FindChildOfType("RenderTarget"))
                        : nullptr;
    // Descendants are searched first, so a target elsewhere under an ancestor wins over the
    // ancestor itself. If the parent yields nothing and the grandparent has a target in another
    // branch, the second round returns that one.
    for (; ancestor; ancestor = ancestor->GetParent()) {
        if (auto* t = dynamic_cast<OpalAnimation::RenderTargetDO*>(ancestor->FindChildOfType("RenderTarget")))
            return t;
        if (ancestor->IsA("RenderTarget"))
            if (auto* t = dynamic_cast<OpalAnimation::RenderTargetDO*>(ancestor))
                return t;
    }
    return nullptr;
}

}  // namespace

PyroLibrary::PyroLibrary() : m_state(std::make_shared<State>()) {}

// Host data is not shared: the copy starts with none, while both libraries see each other's loads
// through the common state.
PyroLibrary::PyroLibrary(const PyroLibrary& source) : Opal::LibraryObject(source), m_state(source.m_state) {}

PyroLibrary::~PyroLibrary() = default;

std::unique_ptr<Opal::LibraryObject> PyroLibrary::CloneObject(bool) const
{
    // Default construction gives the clone a State of its own; copying *this would share the
    // present one. Loaded files and host data do not come along.
    return std::make_unique<PyroLibrary>();
}

void PyroLibrary::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    if (!node.IsValid())
        return;
    const auto loadPaths = [&](const Opal::DOMNodeIterator& element) {
        for (const Opal::DOMAttributeIterator& a : Opal::Attributes(element))
            if (NameIs(a.GetName(), "path")) {
                // Without a resource library the path is used as written. Load's result can be
                // dropped because a failure is already logged there, and the loop goes on to the
                // next path.
                const KString path = library ? library->ResolvePath(a.GetString()) : a.GetString();
                (void)Load(path, library);
            }
    };
    loadPaths(node);
    // Only direct children are looked at; a "file" element nested deeper is not loaded.
    for (const Opal::DOMNodeIterator& c : Opal::Children(node))
        if (c.GetType() == Opal::DOMNODE_ELEMENT && NameIs(c.GetName(), "file"))
            loadPaths(c);
}

bool PyroLibrary::Load(const KString& path, Opal::ObjectLibrary* library)
{
    // The stream takes over the opened file. A null file is accepted here and shows up as reads of
    // 0 bytes inside LoadPyroFile.
    auto stream = std::make_unique<PyroFileIO>(Opal::ResourceLoader::OpenFile(path.c_str()));
    try {
        std::unique_ptr<IPyroFile> file = m_state->kit->LoadPyroFile(*stream);
        // Releases the resource file before textures are made; nothing after this point may read
        // from the stream.
        stream.reset();
        LookupTexturesInOpalLibrary(file.get(), library);
        // Until it is moved into the map, the new file belongs to the local pointer alone. An
        // exception here frees it and leaves an earlier entry of the same path untouched.
        file->CreateTextures();
        IPyroFile* loaded = file.get();
        // operator[] makes an empty slot for a new path, so a filled slot means the path was
        // loaded before.
        std::unique_ptr<IPyroFile>& slot = m_state->files[path.c_str()];
        if (slot)
            m_state->retired.push_back(std::move(slot));
        slot = std::move(file);
        AttachRenderCommands(loaded, library);
        return true;
    } catch (const PyroParticles::CPyroException& e) {
        Opal::LogPrintf("ERROR: PyroLibrary file: '%s' error: '%s'", path.c_str(), e.what());
    } catch (const std::exception& e) {
        Opal::LogPrintf("ERROR: PyroLibrary file: '%s' error: '%s'", path.c_str(), e.what());
    }
    return false;
}

void PyroLibrary::LookupTexturesInOpalLibrary(IPyroFile* file, Opal::ObjectLibrary* library)
{
    // Any other kind of object library, or none, ends the lookup here without a log line.
    auto* store = dynamic_cast<Opal::Library*>(library);
    if (!file || !store)
        return;
    for (int i = 0; i < file->GetNumShapes(); ++i) {
        const KString name = file->GetShapeName(i).c_str();
        if (!store->HasImage(name))
            continue;
        const Opal::SharedItem<Opal::Image> image = store->GetImage(name);
        if (image && image.Get()->GetKGraphic() != nullptr) {
            Opal::LogPrintf("PyroLibrary::LookupTexturesInOpalLibrary: Found Library Image for PyroShape: %s",
                            name.c_str());
            Opal::LogString("PyroLibrary::LookupTexturesInOpalLibrary: UNTESTED feature... Fallback!");
        }
    }
}

void PyroLibrary::AttachRenderCommands(IPyroFile* file, Opal::ObjectLibrary* library)
{
    // Returns null for empty text and for text that does not parse. The callers then leave the
    // slot as it is, so one unusable command text does not stop the rest of the file from being
    // attached.
    const auto attach = [&](const std::string& text) -> CPyroRenderCommands_Opal* {
        if (text.empty())
            return nullptr;
        std::unique_ptr<CPyroRenderCommands_Opal> commands = CPyroRenderCommands_Opal::Parse(text);
        if (!commands)
            return nullptr;
        // Taken before ownership moves into the state; the object itself stays where it is, so the
        // pointer can be stored on the prototype or layer.
        CPyroRenderCommands_Opal* raw = commands.get();
        m_state->commands.push_back(std::move(commands));
        EvaluateRenderCommands(raw, nullptr, library);
        return raw;
    };
    for (int i = 0; i < file->GetNumEmitters(); ++i) {
        auto* prototype = dynamic_cast<CPyroParticleEmitterPrototype*>(file->GetFileEmitter(i));
        if (!prototype)
            continue;
        if (CPyroRenderCommands_Opal* c = attach(prototype->GetRenderCommandsText()))
            prototype->SetUserData(c);
        for (int l = 0; l < prototype->GetNumLayers(); ++l)
            if (CPyroRenderCommands_Opal* c = attach(prototype->GetLayer(l).GetRenderCommandsText()))
                prototype->GetLayer(l).SetRenderCommands(c);
    }
}

std::unique_ptr<CPyroParticleEmitter> PyroLibrary::CreateEmitter(const std::string& name)
{
    // Replaced files are not searched, so after a reload new instances come from the newer file
    // while older ones may go on using the retired one.
    for (auto& [path, file] : m_state->files)
        if (file->FindEmitter(name))
            return file->CreateEmitter(name);
    return nullptr;
}

void PyroLibrary::EvaluateAllRenderCommands(OpalAnimation::DisplayObject* object, Opal::ObjectLibrary* library)
{
    for (auto& [path, file] : m_state->files)
        for (int i = 0; i < file->GetNumEmitters(); ++i)
            EvaluateEmitterRenderCommands(file->GetFileEmitter(i), object, library);
}

void PyroLibrary::EvaluateEmitterRenderCommands(PyroParticles::IPyroParticleEmitter* emitter,
                                                OpalAnimation::DisplayObject* object, Opal::ObjectLibrary* library)
{
    CPyroParticleEmitterPrototype* prototype = dynamic_cast<CPyroParticleEmitterPrototype*>(emitter);
    // Commands hang on the prototype, so evaluating two instances of one effect with different
    // objects writes to the same commands.
    if (!prototype)
        if (auto* instance = dynamic_cast<CPyroParticleEmitter*>(emitter))
            prototype = &instance->GetPrototype();
    if (!prototype)
        return;
    if (auto* c = static_cast<CPyroRenderCommands_Opal*>(prototype->GetUserData()))
        EvaluateRenderCommands(c, object, library);
    // Layers are evaluated whether or not the emitter has commands of its own.
    for (int l = 0; l < prototype->GetNumLayers(); ++l)
        if (auto* c = static_cast<CPyroRenderCommands_Opal*>(prototype->GetLayer(l).GetRenderCommands()))
            EvaluateRenderCommands(c, object, library);
}

void PyroLibrary::EvaluateRenderCommands(CPyroRenderCommands_Opal* commands, OpalAnimation::DisplayObject* object,
                                         Opal::ObjectLibrary* library)
{
    if (!commands)
        return;
    // Works on a copy of the list, so the loop does not depend on what binding and flagging do to
    // the commands object.
    const std::vector<PyroRenderCommand> list = commands->GetCommands();
    for (const PyroRenderCommand& command : list) {
        if (command.type != SET_TEXTURE)
            continue;
        // Failure is assumed until a texture is found; an unknown source, or a library image
        // without a library, therefore ends as failed.
        bool failed = true;
        bool report = true;
        if (command.textureSource == SIBLING_RTT || command.textureSource == PARENT_RTT) {
            // Without an object (the evaluation at load) there is no target
            // to find yet: the commands stay failed until one is evaluated.
            if (!object) {
                commands->SetEvaluationFailed(true);
                continue;
            }
            OpalAnimation::RenderTargetDO* target = FindRenderTarget(object, command.textureSource == PARENT_RTT);
            if (target) {
                Opal::SharedItem<Opal::Image> image = target->GetImage();
                // A target's image is bound only once it has a KGraphic. Until then the command
                // counts as failed and needs a later evaluation to be bound.
                if (image && image.Get()->GetKGraphic() != nullptr) {
                    commands->BindTexture(command.stage, image);
                    failed = false;
                } else if (command.textureSource == PARENT_RTT) {
                    // A target that is on gets its texture later; only a
                    // switched-off one is an error.
                    report = !target->IsEnabled();
                }
            }
        } else if (command.textureSource == LIBRARY_IMAGE && library) {
            // Unlike a target's image, this one is passed on even when it is empty; the failed
            // flag then records the absence.
            const Opal::SharedItem<Opal::Image> image = library->GetImage(command.image.c_str());
            commands->BindTexture(command.stage, image);
            failed = !image;
        }
        commands->SetEvaluationFailed(failed);
        // Evaluation at load has no object and so stays silent: a missing library image is only
        // flagged then, and is logged once an evaluation with an object fails too.
        if (object && failed && report)
            Opal::LogPrintf("PyroLibrary::EvaluateRenderCommands: Error processing command: %s",
                            DescribeRenderCommand(command).c_str());
    }
}

std::string PyroLibrary::DescribeRenderCommand(const PyroRenderCommand& command)
{
    std::string out = "{ ";
    if (command.type != SET_TEXTURE)
        return out + "INVALID_COMMAND_TYPE } ";
    // A library image "glow" on stage 0 reads "{ SET_TEXTURE :  LibraryImage : 'glow' : On Stage :
    // 0 }", with two spaces before LibraryImage.
    out += "SET_TEXTURE : ";
    switch (command.textureSource) {
    case SIBLING_RTT: out += "Sibling RTT : "; break;
    case PARENT_RTT: out += "Parent RTT : "; break;
    case LIBRARY_IMAGE: out += " LibraryImage : '" + command.image + "' : "; break;
    default: out += "INVALID_SET_TEXTURE_TYPE : "; break;
    }
    return out + "On Stage : " + std::to_string(command.stage) + " }";
}

void PyroLibrary::BindGraphics(Opal::Graphics* graphics)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a particle library draws on the update thread only");
    // Null is allowed and unbinds the device, after which its draws return at once. For a real
    // context only the alpha survives: (0.2, 0.4, 0.6, 0.5) becomes (1, 1, 1, 0.5), and the old
    // colour is not put back here.
    if (graphics) {
        graphics->SetColorizeImages(true);
        graphics->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, graphics->color.a));
    }
    // The device belongs to the shared state, so this binding also holds for libraries copied from
    // this one.
    m_state->device->SetGraphics(graphics);
}

void PyroLibrary::SetSeed(uint32_t seed)
{
    m_state->kit->SetSeed(seed);
}

int PyroLibrary::GetFileCount() const
{
    // Counts distinct paths: a path loaded twice counts once, and replaced files are left out.
    return static_cast<int>(m_state->files.size());
}

std::vector<std::pair<std::string, IPyroFile*>> PyroLibrary::GetFiles() const
{
    // The pointers stay owned by the state. They remain valid when a path is loaded again, since
    // the replaced file is retired and not destroyed.
    std::vector<std::pair<std::string, IPyroFile*>> out;
    for (const auto& [path, file] : m_state->files)
        out.emplace_back(path, file.get());
    return out;
}

const std::vector<std::unique_ptr<CPyroRenderCommands_Opal>>& PyroLibrary::GetRenderCommands() const
{
    // Includes the commands of replaced files, and a later Load may add to the list, so iterators
    // into it should not be kept across one.
    return m_state->commands;
}

PyroParticles::CGraphics_Opal* PyroLibrary::GetDevice() const
{
    return m_state->device.get();
}
