#pragma once

// The display object through which layouts show a deforming picture: an
// element "MeshGrid" names an image ("image", looked up in the library), a
// mesh effect ("mesh_effect", MeshEffects.h; the element's other attributes
// may be that effect's own), a grid size ("cols", "rows", 2 x 2 by default)
// and "draw_grid", which draws the cell outlines over the picture. Every
// frame the effect moves the grid by the object's running time, which
// starts anywhere in the first 1000 s so that several grids do not move in
// step. Attribute names match without regard to case.
//
// Without an effect or a picture nothing is drawn; after Init the object
// has the picture's size. A grid side from the layout below 2 draws nothing
// and one above GfxLimits::kMaxGridSide is capped, each with a log line. A
// copy (Clone copies no children) shares the picture and owns a copy of the
// effect.

#include <memory>

#include "engine/system/KString.h"
#include "engine/system/SharedItem.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class MeshEffect;

class MeshGrid : public OpalAnimation::DisplayObject {
public:
    MeshGrid();
    MeshGrid(const MeshGrid& other);
    ~MeshGrid() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void Init() override;
    void OnUpdate(float dt) override;
    void Draw(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "MeshGrid"; }
    std::unique_ptr<OpalAnimation::DisplayObject> Clone(bool deep) override;

    // A picture set from code (a layout names one with "image"); the effect
    // and the object's size follow it at once.
    void SetImage(const Opal::SharedItem<Opal::Image>& image);
    MeshEffect* GetEffect() const { return m_effect.get(); }
    Opal::Image* GetImage() const { return m_image.Get(); }
    int GetCols() const { return m_cols; }
    int GetRows() const { return m_rows; }
    bool GetDrawGrid() const { return m_drawGrid; }

private:
    // The layout's side, with a log line when it is out of range.
    static int CheckedSide(int side, const char* what);

    Opal::SharedItem<Opal::Image> m_image;
    KString m_imageName;
    std::unique_ptr<MeshEffect> m_effect;
    bool m_drawGrid = false;
    int m_cols = 2;
    int m_rows = 2;
};

// Documents create MeshGrid by the name "MeshGrid".
static const OpalAnimation::CDisplayObjectConcreteCreator<MeshGrid> kMeshGridCreator("MeshGrid", 0);
