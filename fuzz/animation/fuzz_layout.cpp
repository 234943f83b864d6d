// An arbitrary XML document read as a layout through the creator registry
// (the framework's classes, the 2D display objects, render targets, shader
// programs, post effects and 3D views, and the game's controls, dialogs,
// hint dialogs and blur, effect layers and mesh grids), placed under a
// game-sized root,
// initialised and laid out, updated, drawn into the recording drawing
// context with the overlay step that refreshes render targets, searched by
// point and written back.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "game/effects/GfxLayer.h"
#include "game/effects/MeshGrid.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/shell/EventListener.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestEventRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterGameEffects(), true);
    static testsupport::RecordingGraphics graphics;
    static testsupport::TestEventRegistry listeners;
    (void)registered;

    std::unique_ptr<OpalAnimation::DisplayObject> object =
        OpalAnimation::ReadDisplayObjectBytes(data, size, Opal::DOMDOC_XML, nullptr);
    if (!object)
        return 0;
    OpalAnimation::DisplayObject root;
    root.SetWidth(1024.0f);
    root.SetHeight(768.0f);
    OpalAnimation::DisplayObject* tree = object.release();
    root.AddChild(tree, true);
    // Without a library mesh grids find no picture: each gets one, so that
    // their fuzzed grids are drawn.
    static testsupport::BoardTestImages pictures(&graphics.device);
    OpalAnimation::DisplayObjectContainer::ObjectList grids;
    root.GetChildrenOfType("MeshGrid", grids, true);
    for (OpalAnimation::DisplayObject* grid : grids)
        static_cast<MeshGrid*>(grid)->SetImage({pictures.GetImage(std::string("GFX_FLUID")), false});
    root.InitAll();
    root.Update(0.016f);
    root.Update(0.016f);
    graphics.device.clearRecord();
    root.Render(graphics.get());
    // The shell's overlay broadcast, to every listener that asks for it.
    for (const auto& [listener, mask] : std::map<Opal::EventListener*, uint32_t>(listeners.masks))
        if ((mask & Opal::EventListener::kDrawEvents) != 0 && listeners.masks.count(listener) != 0)
            listener->DrawOverlay(graphics.get());
    root.Render(graphics.get());
    (void)root.FindDeepestChildAt(100, 100, true, true);
    (void)tree->GlobalToLocal(Opal::PointF(10.0f, 20.0f));
    (void)tree->GetWorldClipRect();
    tree->AddUpdateFlags(OpalAnimation::kUpdateFlag3D);
    (void)tree->GlobalToLocal(Opal::PointF(10.0f, 20.0f));

    std::unique_ptr<Opal::DOMWriter> writer(Opal::CreateDOMWriter(Opal::DOMDOC_XML));
    tree->WriteDOM(writer.get(), "name");
    writer->Flush();
    return 0;
}
