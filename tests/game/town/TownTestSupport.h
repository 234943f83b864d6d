#pragma once

// The town objects' test world: the engine's and the town's classes
// registered, documents read through the registry, and a silent sound
// manager behind a test shell that notes which sounds were asked for.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundNoSound.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/TestObjectLibrary.h"
#include "tests/support/opal/TestSoundHost.h"

namespace town_test {

// The silent manager, noting the samples asked for by their ids.
class NotingSounds : public Opal::SoundManager_NoSound {
public:
    void PlaySample(int id) override { played.push_back(id); }
    std::vector<int> played;
};

class TownObjectsTest : public ::testing::Test {
protected:
    TownObjectsTest()
    {
        OpalAnimation::RegisterAnimationMutators();
        host.soundManager = &sounds;
        host.samples = {{"TOWN_SLOT_ZOOMIN", 1}, {"TOWN_SLOT_ZOOMOUT", 2}};
        Opal::SetSoundHost(&host);
    }
    ~TownObjectsTest() override { Opal::SetSoundHost(nullptr); }

    template <class T = OpalAnimation::DisplayObject>
    std::unique_ptr<T> Read(const std::string& xml)
    {
        auto doc = displayobject_test::ParseDoc(xml);
        std::unique_ptr<OpalAnimation::DisplayObject> object =
            OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), &library);
        T* typed = dynamic_cast<T*>(object.get());
        if (typed == nullptr)
            return nullptr;
        (void)object.release();
        return std::unique_ptr<T>(typed);
    }
    // Advances the object's updates (and its mutators) by `seconds`.
    static void Run(OpalAnimation::DisplayObject& object, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.01f)
            object.Update(0.01f);
    }

    testsupport::TestObjectLibrary library;
    NotingSounds sounds;
    testsupport::TestSoundHost host;
};

}  // namespace town_test
