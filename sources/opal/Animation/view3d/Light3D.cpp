/*
 * Builds the shader constant names for each kind of light and packs its colour. The base class
 * answers "INVALID" for every name, and each kind overrides those it has, joining its prefix, the
 * mode part and the clamped index.
 */
#include "sources/opal/Animation/view3d/Light3D.h"

#include <algorithm>

namespace OpalAnimation {

namespace {
const char* const kInvalid = "INVALID";
}  // namespace

std::string Light3DBase::Part() const
{
    if (mode == kModeVertex)
        return "_Vert";
    if (mode == kModePixel)
        return "_Pix";
    // Static lights and those without a mode get no part, which gives names such as
    // "sDirLight_Direction0".
    return "";
}

std::string Light3DBase::Index(int index)
{
    // Out-of-range indices share the end names: 7 gives "4" and -1 gives "0".
    return std::to_string(std::clamp(index, 0, kMaxIndex));
}

std::string Light3DBase::ColorIntensityName(int) const
{
    return kInvalid;
}

std::array<float, 4> Light3DBase::ColorIntensity() const
{
    // The fourth element is the intensity; the colour's own alpha is not passed on.
    return {color.r, color.g, color.b, intensity};
}

std::string Light3DBase::DirectionName(int) const
{
    return kInvalid;
}

std::string Light3DBase::PositionName(int) const
{
    return kInvalid;
}

std::string Light3DBase::AttenuationName(int) const
{
    return kInvalid;
}

std::string AmbientLight3D::ColorIntensityName(int) const
{
    // Neither index nor mode enters the name, so all ambient lights share one constant.
    return "sAmbient_ColorIntensity";
}

std::string DirLight3D::ColorIntensityName(int index) const
{
    return "sDirLight" + Part() + "_ColorIntensity" + Index(index);
}

std::string DirLight3D::DirectionName(int index) const
{
    return "sDirLight" + Part() + "_Direction" + Index(index);
}

std::string PointLight3D::ColorIntensityName(int index) const
{
    return "sPointLight" + Part() + "_ColorIntensity" + Index(index);
}

std::string PointLight3D::PositionName(int index) const
{
    return "sPointLight" + Part() + "_Position" + Index(index);
}

std::string PointLight3D::AttenuationName(int index) const
{
    return "sPointLight" + Part() + "_Attenuation" + Index(index);
}

}  // namespace OpalAnimation
