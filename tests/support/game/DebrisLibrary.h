#pragma once

// The flat-colour board pictures (BoardTestImages) plus debris pictures for
// the explosion effects: every name in `debris` clones as a 60 x 60
// container holding `parts` children tagged "gfx" (20 x 20 each, spread over
// it) and one untagged child; any other name clones as nothing.

#include <memory>
#include <set>
#include <string>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "tests/support/game/BoardTestImages.h"

namespace testsupport {

class DebrisLibrary : public BoardTestImages {
public:
    DebrisLibrary(KRenderSystem* device, std::set<std::string> debris, int parts = 4)
        : BoardTestImages(device), names(std::move(debris)), partCount(parts)
    {}

    std::unique_ptr<OpalAnimation::DisplayObject> Clone(const KString& name) override
    {
        ++clones;
        if (names.count(name.c_str()) == 0)
            return nullptr;
        auto picture = std::make_unique<OpalAnimation::DisplayObject>();
        picture->SetWidth(60.0f);
        picture->SetHeight(60.0f);
        for (int i = 0; i < partCount; ++i) {
            auto* part = new OpalAnimation::DisplayObject();
            part->SetWidth(20.0f);
            part->SetHeight(20.0f);
            part->SetPosition(Opal::PointF(float(i % 3) * 20.0f, float(i / 3 % 3) * 20.0f), false);
            part->AddTag("gfx");
            picture->AddChild(part, true);
        }
        auto* plain = new OpalAnimation::DisplayObject();
        picture->AddChild(plain, true);
        return picture;
    }

    std::set<std::string> names;
    int partCount;
    int clones = 0;
};

}  // namespace testsupport
