#pragma once

// An image drawn as a resizable frame: the cel is cut into a 3 x 3 grid whose
// corners keep their size while edges and centre stretch (or, tiled, repeat).
// Registered as "Slice9".
//
// The grid names the centre cell: in pixels of the cel, or in fractions of
// the cel size when both its width and height lie strictly between 0 and 1;
// without a grid (width and height <= 0) the centre is a third of the cel
// each way. Tiled frames cut the cel into thirds and ignore the grid; a cel
// whose middle third is under one pixel draws its corners only.

#include "sources/opal/Animation/drawables/Sprite.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {

class Slice9 : public Sprite {
public:
    Slice9();
    Slice9(const Slice9&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    void Draw(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "Slice9"; }
    // The sprite's Init, then a grid of thirds when none is given.
    void Init() override;

    virtual Opal::RectF GetGrid() const { return grid; }
    virtual void SetGrid(const Opal::RectF& rect) { grid = rect; }
    // Takes the image without changing the size.
    virtual void SetImageHandle(const Opal::SharedItem<Opal::Image>& handle);

    bool GetTiled() const { return tiled; }
    void SetTiled(bool flag) { tiled = flag; }

private:
    void DrawTiled(Opal::Graphics* graphics, const Opal::RectF& source, const Opal::RectF& destination);

    Opal::RectF grid{0.0f, 0.0f, 0.0f, 0.0f};
    bool tiled = false;
};

// Documents create Slice9 by the name "Slice9".
static const OpalAnimation::CDisplayObjectConcreteCreator<Slice9> kSlice9Creator("Slice9", 0);

}  // namespace OpalAnimation
