/*
 * Ties a picture, a mesh effect and a grid size from a layout element to a display object.
 * ParseDOM only collects them; Init then hands the picture to the effect, which by that time has
 * its final grid size. After that OnUpdate feeds the object's time to the effect and Draw lets it
 * paint. The object holds the picture while the effect merely borrows it, which decides the order
 * of destruction.
 */
#include "game/effects/MeshGrid.h"

#include <algorithm>

#include "game/effects/GfxAttributes.h"
#include "game/effects/GfxLimits.h"
#include "game/effects/GfxRandom.h"
#include "game/effects/MeshEffects.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/library/ObjectLibrary.h"

MeshGrid::MeshGrid()
{
    AddTypeName("MeshGrid");
}

MeshGrid::MeshGrid(const MeshGrid& other)
    : DisplayObject(other),
      m_image(other.m_image),
      m_imageName(other.m_imageName),
      m_effect(other.m_effect ? other.m_effect->Clone() : nullptr),
      m_drawGrid(other.m_drawGrid),
      m_cols(other.m_cols),
      m_rows(other.m_rows)
{}

MeshGrid::~MeshGrid()
{
    // The effect goes first because its surface still refers to the picture that m_image holds.
    m_effect.reset();
    m_image = Opal::SharedItem<Opal::Image>();
}

int MeshGrid::CheckedSide(int side, const char* what)
{
    // A side below 2 is logged but returned unchanged, so GetCols and GetRows report what the
    // layout asked for.
    if (side < 2) {
        Opal::LogPrintf("MeshGrid: %d %s draw nothing (a grid needs 2)", side, what);
        return side;
    }
    if (side > GfxLimits::kMaxGridSide) {
        Opal::LogPrintf("MeshGrid: %d %s capped at %d", side, what, GfxLimits::kMaxGridSide);
        return GfxLimits::kMaxGridSide;
    }
    return side;
}

void MeshGrid::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DisplayObject::ParseDOM(node, library);
    if (!node.IsValid())
        return;
    bool effectNamed = false;
    KString effectName;
    ForEachGfxAttribute(node, [&](const KString& key, const Opal::DOMAttributeIterator& a) {
        if (GfxNameIs(key, "image")) {
            m_imageName = a.GetValue();
        } else if (GfxNameIs(key, "mesh_effect")) {
            effectNamed = true;
            effectName = a.GetValue();
        } else if (GfxNameIs(key, "cols")) {
            m_cols = a.AsInt(m_cols);
        } else if (GfxNameIs(key, "rows")) {
            m_rows = a.AsInt(m_rows);
        } else if (GfxNameIs(key, "draw_grid")) {
            m_drawGrid = a.AsBool(m_drawGrid);
        }
    });
    // Done after the loop, so the order of attributes does not matter: "cols" or the effect's own
    // settings may come before "mesh_effect". Without that attribute an effect already present is
    // kept and reads the element again.
    if (effectNamed)
        m_effect = MeshEffect::Create(effectName);
    if (m_effect) {
        m_effect->ParseDOM(node);
        m_cols = CheckedSide(m_cols, "columns");
        m_rows = CheckedSide(m_rows, "rows");
        m_effect->SetGridSize(m_cols, m_rows);
    }
    if (!m_imageName.empty() && library)
        m_image = library->GetImage(m_imageName);
}

void MeshGrid::SetImage(const Opal::SharedItem<Opal::Image>& image)
{
    // The object takes hold of the picture before the effect borrows the bare pointer.
    m_image = image;
    if (Opal::Image* picture = m_image.Get()) {
        if (m_effect)
            m_effect->SetImage(picture);
        SetWidth(float(picture->GetWidth()));
        SetHeight(float(picture->GetHeight()));
    }
}

void MeshGrid::Init()
{
    DisplayObject::Init();
    SetImage(m_image);
    SetTime(GfxRandFloat(1000.0f));
}

void MeshGrid::OnUpdate(float dt)
{
    DisplayObject::OnUpdate(dt);
    // The effect gets the running time and not dt, so uneven frames cause no drift in its
    // positions.
    if (m_effect)
        m_effect->Update(GetTime());
}

void MeshGrid::Draw(Opal::Graphics* graphics)
{
    if (m_effect && graphics)
        m_effect->Draw(*graphics, m_drawGrid);
}

std::unique_ptr<OpalAnimation::DisplayObject> MeshGrid::Clone(bool /*deep*/)
{
    // The caller's wish for a deep copy is ignored.
    return DisplayObject::Clone(false);
}
