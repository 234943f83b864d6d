#pragma once

// The image operations that every kind of image answers from its description
// (noblend, cels, animation, geometry, variant). The kinds hand their
// description in through State().

#include "sources/opal/graphics/Image.h"
#include "sources/opal/image/ImageState.h"

namespace Opal {

class ImageCommon : public Image {
public:
    void SetNoBlend(bool noBlend) override { State().noBlend = noBlend; }
    bool GetNoBlend() const override { return State().noBlend; }
    float GetRetinaScale() const override { return State().retinaScale; }
    int GetRows() const override { return State().rows; }
    int GetCols() const override { return State().cols; }
    int GetCelCount() const override { return State().celCount; }
    int GetCelWidth() const override;
    int GetCelHeight() const override;
    RectD GetCelRect(int index) const override;
    RectD GetCelRect(int column, int row) const override;
    int GetAnimCel(int time) const override { return ImageState::AnimCel(State().anim, time); }
    RectD GetAnimCelRect(int time) const override { return GetCelRect(GetAnimCel(time)); }
    void SetRows(int rows) override { State().rows = rows; }
    void SetCols(int cols) override { State().cols = cols; }
    void SetCelCount(int count) override { State().celCount = count; }
    void SetAnimInfo(const AnimInfo& info) override { State().anim = info; }
    AnimInfo GetAnimInfo() const override { return State().anim; }
    void SetGeometry(const std::vector<Polygon>& polygons) override { State().geometry = polygons; }
    const std::vector<Polygon>& GetGeometry() const override { return State().geometry; }
    bool HasGeometry() const override { return !State().geometry.empty(); }
    KString GetVariant() const override { return State().variant; }
    void SetVariant(const KString& variant) override { State().variant = variant; }
    int GeometryHitTest(float x, float y) override { return OwnGeometryHitTest(x, y); }

protected:
    virtual ImageState& State() = 0;
    const ImageState& State() const { return const_cast<ImageCommon*>(this)->State(); }

    // The first own hit polygon, in list order, containing the point scaled
    // by the retina scale; -1 when none does.
    int OwnGeometryHitTest(float x, float y) const;
};

// A hit mask: one bit per pixel, row-major, bit i in word i / 32 at bit i % 32.
struct HitMask {
    std::vector<uint32_t> words;
    std::size_t bitCount = 0;

    void Clear()
    {
        words.clear();
        bitCount = 0;
    }
    void Resize(std::size_t bits)
    {
        bitCount = bits;
        words.assign((bits + 31) / 32, 0u);
    }
    void Set(std::size_t i) { words[i / 32] |= 1u << (i % 32); }
    bool Test(std::size_t i) const { return i < bitCount && (words[i / 32] >> (i % 32)) & 1u; }
    bool HasBits() const { return bitCount != 0; }
};

}  // namespace Opal
