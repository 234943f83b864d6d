/*
 * Turns a document's light elements into shared light records and serves two consumers from that
 * one list. Lights in vertex or pixel mode become shader constants on each Render, where per-frame
 * counters number them and then decide which program is pushed around the children; lights in
 * static mode are copied by value for meshes to bake into their data. ParseDOM fills the list,
 * Init makes the programs and hands the container to its meshes, and EvaluateLayout moves point
 * lights that have a layout. Meshes keep a raw pointer to the container, so the destructor has to
 * reach every registered mesh.
 */
#include "sources/opal/Animation/view3d/Lights3D.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/render/KRenderSystem.h"
#include "engine/render/KShaderProgram.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/displayobject/LayoutEvaluation.h"
#include "sources/opal/Animation/formula/ScriptBox.h"
#include "sources/opal/Animation/view3d/DebugSphere.h"
#include "sources/opal/Animation/view3d/Mesh3D.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Mesh3DData.h"
#include "sources/opal/shell/AppServices.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCaseAscii(name.c_str(), expected) == 0;
}

// An attribute looked up by its exact name, or the default.
std::string AttributeOr(const Opal::DOMNodeIterator& node, const char* name, const char* fallback)
{
    // A present but empty attribute still beats the default: intensity="" reaches strtof as an
    // empty text and gives 0, while a missing intensity gives 1.
    const Opal::DOMAttributeIterator a = node.FindAttribute(name);
    return a.IsPresent() ? std::string(a.GetValue().c_str()) : std::string(fallback);
}

// The fields every light element has, then the fields of its kind.
Light3DBase ReadLight(const Opal::DOMNodeIterator& node, int type)
{
    Light3DBase light;
    light.type = type;
    light.color = Opal::ParseColor(AttributeOr(node, "color", "255,255,255,255"));
    light.intensity = std::strtof(AttributeOr(node, "intensity", "1").c_str(), nullptr);
    // A light without a mode is static, so it is baked into meshes and never sent to the shaders.
    light.mode = Lights3D::ParseLightMode(AttributeOr(node, "mode", "static").c_str());
    light.name = AttributeOr(node, "name", "");
    // Direction, position, attenuation and layout are read only for the kind that uses them; for
    // other kinds the record keeps its own defaults.
    if (type == Light3DBase::kDirectional)
        light.direction = Lights3D::ParseVector3(AttributeOr(node, "direction", "0,1,0"));
    if (type == Light3DBase::kPoint) {
        light.position = Lights3D::ParseVector3(AttributeOr(node, "position", "0,0,0"));
        light.attenuation = Lights3D::ParseVector3(AttributeOr(node, "attenuation", "0,0,0"));
        light.layout = AttributeOr(node, "layout", "");
    }
    return light;
}

}  // namespace

Lights3D::Lights3D()
{
    AddTypeName("Lights3D");
    SetLayout("width=parent.width,height=parent.height");
}

// The handles are copied, not the records, so a light moved or recoloured through one container
// changes in the other as well.
Lights3D::Lights3D(const Lights3D& other) : DisplayObject(other), lights(other.lights), debug(other.debug) {}

Lights3D::~Lights3D()
{
    // Init looks at this flag and then gives meshes no container instead of one that is going
    // away.
    destroying = true;
    // Copy first: a mesh leaving the container unregisters itself.
    const std::set<Mesh3D*> registered = meshes;
    // Each mesh must forget the container now; a mesh that kept the pointer would later call
    // UnregisterMesh on freed memory. Passing null also cancels a lighting the mesh has running.
    for (Mesh3D* mesh : registered)
        mesh->SetLights(nullptr);
    meshes.clear();
}

// ---- parsing

int Lights3D::ParseLightMode(const KString& text)
{
    // Only the first character counts, so "pixel" and "p" are the same. Empty text starts with the
    // terminating zero and falls to none, a mode that is neither baked nor sent to a shader; that
    // differs from a missing attribute, which ReadLight turns into static.
    switch (text.c_str()[0]) {
    case 'p':
    case 'P': return Light3DBase::kModePixel;
    case 's':
    case 'S': return Light3DBase::kModeStatic;
    case 'v':
    case 'V': return Light3DBase::kModeVertex;
    default: return Light3DBase::kModeNone;
    }
}

Opal::Vector3 Lights3D::ParseVector3(const std::string& text)
{
    float values[3] = {0.0f, 0.0f, 0.0f};
    int count = 0;
    std::size_t start = 0;
    while (count < 3 && start < text.size()) {
        // The end is capped at the text size because find_first_of returns npos for the last
        // number. For "1, 2,3" the pieces are "1", an empty one between comma and space, "2" and
        // "3"; the empty piece is skipped without using a slot, giving 1, 2, 3. A piece that is no
        // number does use its slot, as 0.
        const std::size_t end = std::min(text.find_first_of(", ", start), text.size());
        if (end > start)
            values[count++] = std::strtof(text.substr(start, end - start).c_str(), nullptr);
        start = end + 1;
    }
    return {values[0], values[1], values[2]};
}

void Lights3D::ParseLights(const Opal::DOMNodeIterator& lightsElement)
{
    // Lights are appended in document order, so several "Lights" elements add up in one list.
    // Element names are matched without regard to case, and an unknown element is passed over
    // silently.
    for (const Opal::DOMNodeIterator& e : Opal::Children(lightsElement)) {
        if (e.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        const KString element = e.GetName();
        if (NameIs(element, "AmbientLight"))
            lights.emplace_back(new AmbientLight3D(ReadLight(e, Light3DBase::kAmbient)));
        else if (NameIs(element, "DirectionalLight"))
            lights.emplace_back(new DirLight3D(ReadLight(e, Light3DBase::kDirectional)));
        else if (NameIs(element, "PointLight"))
            lights.emplace_back(new PointLight3D(ReadLight(e, Light3DBase::kPoint)));
    }
}

void Lights3D::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    if (node.IsValid()) {
        // Without the attribute the current flag and sphere stay as they are.
        const Opal::DOMAttributeIterator debugAttribute = node.FindAttribute("debug");
        if (debugAttribute.IsPresent()) {
            debug = debugAttribute.AsBool(false);
            UpdateDebugSphere();
        }
        std::set<std::string> names;
        for (const Opal::DOMNodeIterator& e : Opal::Children(node)) {
            if (e.GetType() == Opal::DOMNODE_ELEMENT && NameIs(e.GetName(), "Lights")) {
                ParseLights(e);
                // The name is kept as the document spells it, since the match above ignores case
                // while removal goes by name. Removal waits until the loop is over so that the
                // children are not changed while they are being walked.
                names.insert(e.GetName().c_str());
            }
        }
        // The base parser would take the light lists for display objects.
        for (const std::string& name : names)
            while (node.RemoveChild(name.c_str())) {}
    }
    // Runs last, when the light elements are gone from the node. The node itself is changed by
    // this, so parsing the same node again finds no lights.
    DisplayObject::ParseDOM(node, library);
}

void Lights3D::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("Lights3D");
    DisplayObjectState::WriteDOM(writer, nameKey);
    writer->StartElement("Lights");
    writer->StopElement();
    WriteChildrenDOM(writer);
    writer->StopElement();
}

// ---- lookups

Lights3D::LightRef Lights3D::FindLight(const KString& lightName) const
{
    // With duplicate names the earliest light in the list wins. The handle refers to the live
    // record, so a change made through it shows in the next Render.
    for (const LightRef& handle : lights) {
        const Light3DBase* light = handle.get();
        if (light != nullptr && KString::compareNoCaseAscii(light->name.c_str(), lightName.c_str()) == 0)
            return handle;
    }
    return {};
}

std::vector<Lights3D::LightRef> Lights3D::GetStaticLights() const
{
    std::vector<LightRef> out;
    // The enabled flag is not tested here, so a disabled static light is in the result too.
    for (const LightRef& handle : lights)
        if (const Light3DBase* light = handle.get(); light != nullptr && light->mode == Light3DBase::kModeStatic)
            out.push_back(handle);
    return out;
}

std::vector<Light3DBase> Lights3D::CopyStaticLights() const
{
    std::vector<Light3DBase> out;
    for (const LightRef& handle : GetStaticLights())
        if (const Light3DBase* light = handle.get())
            out.push_back(*light);
    return out;
}

bool Lights3D::HasShaderAmbient() const
{
    // Ambient lights have no counter, so the counts alone cannot tell that one needs a shader;
    // PushLightingShader asks here instead.
    for (const LightRef& handle : lights) {
        const Light3DBase* light = handle.get();
        if (light != nullptr && light->type == Light3DBase::kAmbient &&
            (light->mode == Light3DBase::kModeVertex || light->mode == Light3DBase::kModePixel))
            return true;
    }
    return false;
}

// ---- life

void Lights3D::Init()
{
    // Handing over the container also marks each mesh for relighting, even when it already had
    // this container.
    const std::set<Mesh3D*> registered = meshes;
    for (Mesh3D* mesh : registered)
        mesh->SetLights(destroying ? nullptr : this);
    KRenderSystem* device = Opal::GetAppRenderSystem();
    const struct {
        std::unique_ptr<KShaderProgram>* program;
        int kind;
        const char* missing;
    } programs[] = {
        {&vertex_program, kBuiltInVertexLighting, "MISSING KSHADER_PROGRAM_LIGHTING_VERTEX"},
        {&pixel_program, kBuiltInPixelLighting, "MISSING KSHADER_PROGRAM_LIGHTING_PIXEL"},
    };
    for (const auto& p : programs) {
        // A program that exists is kept, so Init may run more than once. Without a device the slot
        // stays empty and a later Init tries again.
        if (*p.program || device == nullptr)
            continue;
        p.program->reset(device->createShaderProgram());
        // The program stays either way: the device draws with what it has.
        if (*p.program && !(*p.program)->loadBuiltInShader(p.kind))
            Opal::LogString(p.missing);
    }
}

void Lights3D::EvaluateLayout(bool recursive)
{
    DisplayObject::EvaluateLayout(recursive);
    // While the container has practically no width, formulas based on it would give useless
    // places, so the lights keep their positions.
    if (std::fabs(GetWidth()) < 0.01f)
        return;
    for (const LightRef& handle : lights) {
        // A light whose layout holds no '=' has no assignment to evaluate and keeps the position
        // read from the document.
        Light3DBase* light = handle.get();
        if (light == nullptr || light->type != Light3DBase::kPoint || light->layout.find('=') == std::string::npos)
            continue;
        ScriptBox box;
        box.SetVariable("parent.x", GetX());
        box.SetVariable("parent.y", GetY());
        box.SetVariable("parent.width", GetWidth());
        box.SetVariable("parent.height", GetHeight());
        box.SetVariable("parent.scale_x", GetScaleX());
        box.SetVariable("parent.scale_y", GetScaleY());
        // Rounded down to whole units: a width of 101 gives a centre of 50, not 50.5.
        box.SetVariable("center", std::floor(GetWidth() / 2.0f));
        box.SetVariable("middle", std::floor(GetHeight() / 2.0f));
        // The coordinates are bound by address, so an assignment to x, y or z in a formula lands
        // in the light record itself.
        box.BindVariable("x", &light->position.x);
        box.BindVariable("y", &light->position.y);
        box.BindVariable("z", &light->position.z);
        std::size_t start = 0;
        const std::string& text = light->layout;
        while (start <= text.size()) {
            // Both ',' and ';' end a formula, so "x=center;y=middle" is evaluated as two. A comma
            // therefore cannot be used inside a formula.
            const std::size_t end = std::min(text.find_first_of(",;", start), text.size());
            (void)EvaluateObjectFormula(box, text.substr(start, end - start), this);
            start = end + 1;
        }
    }
}

// ---- drawing

void Lights3D::WriteLightConstants(Opal::Graphics* graphics, const Light3DBase& light, Counters& counters) const
{
    if (!light.enabled || (light.mode != Light3DBase::kModeVertex && light.mode != Light3DBase::kModePixel))
        return;
    const bool pixel = light.mode == Light3DBase::kModePixel;
    const std::array<float, 4> ci = light.ColorIntensity();
    switch (light.type) {
    case Light3DBase::kAmbient:
        // The index -1 stands for no number, and no counter moves: ambient lights are not counted.
        graphics->SetLighting(light.ColorIntensityName(-1).c_str(), ci[0], ci[1], ci[2], ci[3]);
        break;
    case Light3DBase::kDirectional: {
        // The counter's old value becomes the light's index and the counter moves on, so the first
        // light of each mode and kind gets 0. Counting goes on past the shader's limit here;
        // Render clamps afterwards.
        const int index = counters[pixel ? kPixDir : kVertDir]++;
        Opal::Vector3 d = light.Direction();
        // Normalizes a copy, so the record keeps the length given in the document.
        d.Normalize();
        graphics->SetLighting(light.ColorIntensityName(index).c_str(), ci[0], ci[1], ci[2], ci[3]);
        graphics->SetLighting(light.DirectionName(index).c_str(), d.x, d.y, d.z, 0.0f);
        break;
    }
    case Light3DBase::kPoint: {
        const int index = counters[pixel ? kPixPoint : kVertPoint]++;
        const float o = KRenderSystem::pixelOffset;
        const Opal::Vector3& p = light.position;
        const Opal::Vector3& a = light.attenuation;
        graphics->SetLighting(light.ColorIntensityName(index).c_str(), ci[0], ci[1], ci[2], ci[3]);
        // The y coordinate is measured from one and a half container heights and negated. With
        // height 100, y 20 and a pixel offset of 0 it becomes -(150 - 20) = -130.
        graphics->SetLighting(light.PositionName(index).c_str(), p.x + o, -(o + 1.5f * GetHeight() - p.y), p.z, 0.0f);
        graphics->SetLighting(light.AttenuationName(index).c_str(), a.x, a.y, a.z, 0.0f);
        break;
    }
    default: break;
    }
}

void Lights3D::ClampCounters(Counters& counters)
{
    // The order follows the Counter enum. Five vertex directional lights are cut to 4 and three
    // vertex point lights to 2; spot counts are held at 0.
    static constexpr Counters kMax = {4, 2, 0, 4, 4, 0};
    for (int i = 0; i < kCounterCount; ++i)
        counters[i] = std::clamp(counters[i], 0, kMax[i]);
}

bool Lights3D::PushLightingShader(Opal::Graphics* graphics, const Counters& counters) const
{
    const bool pixel = counters[kPixDir] > 0 || counters[kPixPoint] > 0 || counters[kPixSpot] > 0;
    const bool vertex = counters[kVertDir] > 0 || counters[kVertPoint] > 0 || counters[kVertSpot] > 0;
    KShaderProgram* program = nullptr;
    // Pixel lighting wins when both modes are counted. If the pixel program is not there, the
    // vertex program is used only when vertex lights or a shader ambient light ask for it.
    if (pixel && pixel_program)
        program = pixel_program.get();
    else if ((vertex || HasShaderAmbient()) && vertex_program)
        program = vertex_program.get();
    if (program == nullptr)
        return false;
    graphics->PushShader(program);
    return true;
}

void Lights3D::Render(Opal::Graphics* graphics)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "3D lights draw on the update thread only");
    if (graphics == nullptr)
        return;
    Counters counters{};
    for (const LightRef& handle : lights)
        if (const Light3DBase* light = handle.get())
            WriteLightConstants(graphics, *light, counters);
    // Must come after all lights are written, because the raw counters serve as their indices, and
    // before the program choice and the counts sent below.
    ClampCounters(counters);
    const bool pushed = PushLightingShader(graphics, counters);
    static const char* const kCountNames[kCounterCount] = {"sVertDirLightCounts",  "sVertPointLightCounts",
                                                           "sVertSpotLightCounts", "sPixDirLightCounts",
                                                           "sPixPointLightCounts", "sPixSpotLightCounts"};
    // Zero counts are sent too, so that a shader does not go on using a count set earlier.
    for (int i = 0; i < kCounterCount; ++i)
        graphics->SetLighting(kCountNames[i], static_cast<float>(counters[i]), 0.0f, 0.0f, 0.0f);
    DisplayObject::Render(graphics);
    // Popped only when something was pushed, which keeps the shader stack balanced.
    if (pushed)
        (void)graphics->PopShader();
    // The flag alone is not enough: a copied container carries the flag but has no sphere of its
    // own.
    if (debug && debug_sphere)
        DrawDebug(graphics);
}

void Lights3D::UpdateDebugSphere()
{
    if (!debug) {
        debug_sphere.reset();
        return;
    }
    // An existing sphere is reused, so setting the flag again builds nothing new.
    if (!debug_sphere)
        debug_sphere = MakeDebugSphere();
}

void Lights3D::DrawDebug(Opal::Graphics* graphics)
{
    graphics->PushState();
    graphics->SetTexture(nullptr, 0, false);
    for (const LightRef& handle : lights) {
        const Light3DBase* light = handle.get();
        if (light == nullptr || light->type != Light3DBase::kPoint)
            continue;
        // A disabled light stays visible as a black sphere.
        graphics->SetColor(light->enabled ? light->color : Opal::Color(0.0f, 0.0f, 0.0f, 1.0f));
        Opal::Transform at;
        at.Translate(light->position.x, 1.5f * GetHeight() - light->position.y, light->position.z);
        graphics->PushTransform(at);
        graphics->DrawMesh(debug_sphere.get(), 0, nullptr);
        graphics->PopTransform();
    }
    graphics->PopState();
}

}  // namespace OpalAnimation
