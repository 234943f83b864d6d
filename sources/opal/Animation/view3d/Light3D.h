#pragma once

// The light records of a light container. A light has a mode: "static"
// lights are baked into vertex colours by the mesh lighter, "vertex" and
// "pixel" lights are handed to the built-in lighting shaders as named
// constants every frame; each kind names its own constants. The index of a
// name is clamped to 0..4 and written in decimal after a part that tells the
// shader ("_Vert" for vertex lights, "_Pix" for pixel lights), so the second
// per-pixel point light sets "sPointLight_Pix_ColorIntensity1",
// "sPointLight_Pix_Position1" and "sPointLight_Pix_Attenuation1". A name the
// kind does not have is "INVALID".
//
// The records are plain values: the container's handles are shared with the
// light animation mutators, which change the fields on the update thread;
// other threads work on copies.

#include <array>
#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vector.h"

namespace OpalAnimation {

class Light3DBase {
public:
    enum Mode : int { kModeNone = 0, kModeStatic = 1, kModeVertex = 2, kModePixel = 3 };
    enum Type : int { kAmbient = 0, kDirectional = 1, kPoint = 2, kTypeNone = 4 };
    static constexpr int kMaxIndex = 4;

    Light3DBase() = default;
    Light3DBase(const Light3DBase&) = default;
    Light3DBase& operator=(const Light3DBase&) = default;
    virtual ~Light3DBase() = default;

    virtual std::string ColorIntensityName(int index) const;
    // (r, g, b, intensity).
    virtual std::array<float, 4> ColorIntensity() const;
    virtual std::string DirectionName(int index) const;
    virtual Opal::Vector3 Direction() const { return direction; }
    virtual std::string PositionName(int index) const;
    virtual std::string AttenuationName(int index) const;
    // A copy of the concrete kind.
    virtual std::unique_ptr<Light3DBase> Copy() const { return std::make_unique<Light3DBase>(*this); }

    int mode = kModeStatic;
    int type = kTypeNone;
    bool enabled = true;
    float intensity = 1.0f;
    Opal::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    Opal::Vector3 direction{0.0f, -1.0f, 0.0f};
    // Point lights, in the coordinates of the light container (y downwards).
    Opal::Vector3 position;
    // Point lights: constant, linear, quadratic (a constant 1 is added).
    Opal::Vector3 attenuation;
    std::string name;
    // Point lights: statements that set x, y and z.
    std::string layout;

protected:
    // "_Vert", "_Pix" or "" by mode.
    std::string Part() const;
    // The index clamped to 0..4, in decimal.
    static std::string Index(int index);
};

class AmbientLight3D : public Light3DBase {
public:
    AmbientLight3D() { type = kAmbient; }
    explicit AmbientLight3D(const Light3DBase& base) : Light3DBase(base) { type = kAmbient; }
    std::string ColorIntensityName(int index) const override;
    std::unique_ptr<Light3DBase> Copy() const override { return std::make_unique<AmbientLight3D>(*this); }
};

class DirLight3D : public Light3DBase {
public:
    DirLight3D() { type = kDirectional; }
    explicit DirLight3D(const Light3DBase& base) : Light3DBase(base) { type = kDirectional; }
    std::string ColorIntensityName(int index) const override;
    std::string DirectionName(int index) const override;
    std::unique_ptr<Light3DBase> Copy() const override { return std::make_unique<DirLight3D>(*this); }
};

class PointLight3D : public Light3DBase {
public:
    PointLight3D() { type = kPoint; }
    explicit PointLight3D(const Light3DBase& base) : Light3DBase(base) { type = kPoint; }
    std::string ColorIntensityName(int index) const override;
    std::string PositionName(int index) const override;
    std::string AttenuationName(int index) const override;
    std::unique_ptr<Light3DBase> Copy() const override { return std::make_unique<PointLight3D>(*this); }
};

}  // namespace OpalAnimation
