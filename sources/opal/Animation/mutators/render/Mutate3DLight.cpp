/*
 * Animates one field of a named 3D light by treating it as a typed property. The property name
 * becomes an index into a table of names and types, the value text is evaluated into `end` with
 * the light's and container's numbers in scope, the light's present value becomes `start`, and
 * interpolated values are written back to the light. ParseValue needs the id from
 * ParsePropertyName, and ReadStartValue takes its type from the `end` that ParseValue filled. An
 * unknown name leaves the id at -1, and then nothing is read from or written to the light.
 */
#include "sources/opal/Animation/mutators/render/Mutate3DLight.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/displayobject/LayoutEvaluation.h"
#include "sources/opal/Animation/formula/ScriptBox.h"

namespace OpalAnimation {

namespace {

// The values double as row numbers in kLightProperties and as propertyId, so a new entry needs its
// row at the same position in the table.
enum LightProperty : int {
    kPosition,
    kX,
    kY,
    kZ,
    kDirection,
    kXDir,
    kYDir,
    kZDir,
    kColor,
    kColorR,
    kColorG,
    kColorB,
    kAlpha,
    kAttConst,
    kAttLinear,
    kAttQuad,
    kIntensity,
    kEnabled,
};

struct LightPropertyRow {
    const char* name;
    int type;
};

// Indexed by LightProperty.
constexpr LightPropertyRow kLightProperties[] = {
    {"position", PropertyValue::kPoint}, {"x", PropertyValue::kFloat},         {"y", PropertyValue::kFloat},
    {"z", PropertyValue::kFloat},        {"direction", PropertyValue::kPoint}, {"x_dir", PropertyValue::kFloat},
    {"y_dir", PropertyValue::kFloat},    {"z_dir", PropertyValue::kFloat},     {"color", PropertyValue::kFour},
    {"color.r", PropertyValue::kFloat},  {"color.g", PropertyValue::kFloat},   {"color.b", PropertyValue::kFloat},
    {"alpha", PropertyValue::kFloat},    {"att_const", PropertyValue::kFloat}, {"att_linear", PropertyValue::kFloat},
    {"att_quad", PropertyValue::kFloat}, {"intensity", PropertyValue::kFloat}, {"enabled", PropertyValue::kBool},
};

// The single float a property names, or null for the others.
float* FloatField(Light3DBase& light, int property)
{
    switch (property) {
    case kX: return &light.position.x;
    case kY: return &light.position.y;
    case kZ: return &light.position.z;
    case kXDir: return &light.direction.x;
    case kYDir: return &light.direction.y;
    case kZDir: return &light.direction.z;
    case kColorR: return &light.color.r;
    case kColorG: return &light.color.g;
    case kColorB: return &light.color.b;
    case kAlpha: return &light.color.a;
    case kAttConst: return &light.attenuation.x;
    case kAttLinear: return &light.attenuation.y;
    case kAttQuad: return &light.attenuation.z;
    case kIntensity: return &light.intensity;
    default: return nullptr;
    }
}

Opal::Vector3* VectorField(Light3DBase& light, int property)
{
    return property == kPosition ? &light.position : property == kDirection ? &light.direction : nullptr;
}

// Fills just the members that belong to the property's kind. The type and the other components of
// `into` keep their values, so callers set the type themselves.
void ReadLight(Light3DBase& light, int property, PropertyValue& into)
{
    if (float* f = FloatField(light, property)) {
        into.c[0] = *f;
    } else if (Opal::Vector3* v = VectorField(light, property)) {
        into.c[0] = v->x;
        into.c[1] = v->y;
        into.c[2] = v->z;
    } else if (property == kColor) {
        into.c[0] = light.color.r;
        into.c[1] = light.color.g;
        into.c[2] = light.color.b;
        into.c[3] = light.color.a;
    } else if (property == kEnabled) {
        into.b = light.enabled;
    }
}

}  // namespace

void Mutate3DLight::ParsePropertyName()
{
    // The table names are lower case and compared exactly, so folding the name here is what makes
    // case not matter.
    propertyName = Opal::ToLowerAscii(propertyName);
    propertyId = -1;
    for (int k = 0; k < static_cast<int>(std::size(kLightProperties)); ++k)
        if (propertyName == kLightProperties[k].name)
            propertyId = k;
}

void Mutate3DLight::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    // Only the light's name is stored here; FindLight resolves it when ParseValue or
    // ReadStartValue needs the light.
    ReadMutatorAttributes(node, {{"name", &lightName}});
    MutateProperty::ParseDOM(node, library);
}

Lights3D* Mutate3DLight::FindContainer() const
{
    DisplayObject* object = GetActingTarget();
    if (object == nullptr)
        return nullptr;
    if (object->IsA("Lights3D"))
        return static_cast<Lights3D*>(object);
    return static_cast<Lights3D*>(object->FindParentOfType("Lights3D"));
}

// Keeps a light once found and does not look it up again. ParseValue and ReadStartValue both call
// this, so a light that one of them misses can still be found by the other.
void Mutate3DLight::FindLight()
{
    if (light)
        return;
    if (Lights3D* container = FindContainer())
        light = container->FindLight(KString(lightName));
}

float Mutate3DLight::Evaluate(ScriptBox& box, const std::string& text) const
{
    return EvaluateObjectFormula(box, text, GetActingTarget());
}

void Mutate3DLight::ParseValue()
{
    if (propertyId < 0)
        return;
    FindLight();
    end.type = kLightProperties[propertyId].type;
    ScriptBox box;
    Light3DBase* held = light.get();
    if (held != nullptr) {
        if (Lights3D* container = FindContainer()) {
            const Opal::PointF origin = container->LocalToGlobal(Opal::PointF{0.0f, 0.0f});
            box.SetVariable("parent.x", origin.x);
            box.SetVariable("parent.y", origin.y);
            box.SetVariable("parent.width", container->width);
            box.SetVariable("parent.height", container->height);
            box.SetVariable("parent.scale_x", container->scale_x);
            box.SetVariable("parent.scale_y", container->scale_y);
            // Half sizes are rounded down to whole units: a width of 101 gives a center of 50.
            // They leave out the container's global origin and scale.
            box.SetVariable("center", std::floor(container->width * 0.5f));
            box.SetVariable("middle", std::floor(container->height * 0.5f));
        }
        // Each name in this list is a kFloat row, so FloatField does not return null here. A name
        // added without a float field would break the dereference below.
        for (const char* name : {"x", "y", "z", "x_dir", "y_dir", "z_dir", "att_const", "att_linear", "att_quad",
                                 "color.r", "color.g", "color.b", "alpha", "intensity"}) {
            for (int k = 0; k < static_cast<int>(std::size(kLightProperties)); ++k)
                if (std::strcmp(kLightProperties[k].name, name) == 0)
                    box.SetVariable(std::strcmp(name, "alpha") == 0 ? "color.a" : name, *FloatField(*held, k));
        }
    }
    // Evaluated after the variables are set, so the timing formulas can use them just as the value
    // can.
    delay = Evaluate(box, delayText);
    speed = Evaluate(box, speedText);
    time = Evaluate(box, timeText);
    switch (end.type) {
    case PropertyValue::kFloat: end.c[0] = Evaluate(box, valueText); break;
    case PropertyValue::kBool: {
        const char first = valueText.empty() ? '\0' : valueText[0];
        end.b = first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
        break;
    }
    case PropertyValue::kPoint: {
        // Fewer than three parts keep the light's present z.
        if (held != nullptr)
            ReadLight(*held, propertyId, end);
        std::vector<std::string> parts;
        Opal::SplitString(valueText, parts, ";,");
        // One part sets x and y alike: "5" gives x = 5 and y = 5. With no parts or more than
        // three, `end` keeps what it held before.
        if (parts.size() == 1) {
            end.c[0] = end.c[1] = Evaluate(box, parts[0]);
        } else if (parts.size() == 2 || parts.size() == 3) {
            for (std::size_t k = 0; k < parts.size(); ++k)
                end.c[k] = Evaluate(box, parts[k]);
        }
        break;
    }
    case PropertyValue::kFour: {
        std::vector<std::string> parts;
        Opal::SplitString(valueText, parts, ";,");
        // Missing parts become 1, so "0.2;0.4;0.6" gives a colour with alpha 1.
        for (int k = 0; k < 4; ++k)
            end.c[k] = k < static_cast<int>(parts.size()) ? Evaluate(box, parts[k]) : 1.0f;
        break;
    }
    default: break;
    }
}

void Mutate3DLight::ReadStartValue()
{
    FindLight();
    start.type = end.type;
    if (Light3DBase* held = light.get(); held != nullptr && propertyId >= 0)
        ReadLight(*held, propertyId, start);
}

void Mutate3DLight::ApplyValue(const PropertyValue& value)
{
    Light3DBase* held = light.get();
    if (held == nullptr || propertyId < 0)
        return;
    if (float* f = FloatField(*held, propertyId)) {
        *f = value.c[0];
    } else if (Opal::Vector3* v = VectorField(*held, propertyId)) {
        v->x = value.c[0];
        v->y = value.c[1];
        v->z = value.c[2];
    } else if (propertyId == kColor) {
        held->color = Opal::Color(value.c[0], value.c[1], value.c[2], value.c[3]);
        // An offset can push a channel past full, such as 0.8 + 0.5 = 1.3, so a colour set as a
        // whole is clamped.
        held->color.Clamp();
    } else if (propertyId == kEnabled) {
        held->enabled = value.b;
    }
}

KString Mutate3DLight::Describe() const
{
    std::string text = Opal::FormatString("{Mutate3DLight} Prop: %s Dest: %s Time: %s mode : %s", propertyName.c_str(),
                                          valueText.c_str(), timeText.c_str(), mode == 1 ? "relative" : "world");
    if (!targetName.empty())
        text += " Target: " + std::string(targetName);
    return KString(text);
}

// Here `end` is a distance to add, not a destination: with start 2, end 3 and t = 0.5 the
// component is 3.5, and at t = 1 it is 5. A flag cannot be offset, so it keeps its start value
// until t is within 0.01 of 1 and then takes the one in `end`.
void Mutate3DLightOffset::Interpolate(PropertyValue& v, float t) const
{
    switch (end.type) {
    case PropertyValue::kInt: v.i = start.i + static_cast<int>(static_cast<float>(end.i) * t); break;
    case PropertyValue::kBool: v.b = std::fabs(t - 1.0f) < 0.01f ? end.b : start.b; break;
    default:
        for (int k = 0; k < 4; ++k)
            v.c[k] = start.c[k] + end.c[k] * t;
        break;
    }
}

}  // namespace OpalAnimation
