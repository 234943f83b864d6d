/*
 * Answers library requests from maps that the test fills directly. Prototypes stay owned by the
 * library and are lent out by pointer or copied by Clone, while library objects come from a stored
 * function run on each request. An unknown name gives null, or -1 with a logged error for a
 * sample.
 */
#pragma once

// A resource library for tests: display-object prototypes and mutator lists
// stored by name (ASCII case ignored), sample ids by name, no images.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/properties/Properties.h"

namespace testsupport {

class TestObjectLibrary : public Opal::ObjectLibrary {
public:
    KString ResolvePath(const KString& path) override { return path; }
    Opal::SharedItem<Opal::Image> GetImage(const KString&) override { return {}; }

    // The pointer is borrowed: it is good only while the entry stays in prototypes.
    OpalAnimation::DisplayObject* GetDisplayObject(const KString& name) override
    {
        const auto found = prototypes.find(name);
        return found != prototypes.end() ? found->second.get() : nullptr;
    }
    std::unique_ptr<OpalAnimation::DisplayObject> Clone(const KString& name) override
    {
        OpalAnimation::DisplayObject* p = GetDisplayObject(name);
        return p != nullptr ? p->Clone(true) : nullptr;
    }
    std::unique_ptr<Opal::LibraryObject> CloneLibObject(const KString& name, bool) override
    {
        const auto found = objects.find(name);
        // A found entry must hold a callable, as calling an empty std::function throws
        // std::bad_function_call.
        return found != objects.end() ? found->second() : nullptr;
    }
    // With `has_loader` the images are queued here and not loaded.
    bool QueueImageLoad(const Opal::SharedItem<Opal::Image>& image) override
    {
        if (has_loader)
            queued_images.push_back(image);
        // False tells the caller that the image was not queued; queued_images is then left as it
        // was.
        return has_loader;
    }
    int GetSample(const KString& name) override
    {
        const auto found = samples.find(name);
        if (found != samples.end())
            return found->second;
        Opal::LogPrintf("ERROR: Opal::Library::GetSample: '%s' not found", name.c_str());
        return -1;
    }

    std::map<KString, std::unique_ptr<OpalAnimation::DisplayObject>, Opal::PropertyNameLess> prototypes;
    std::map<KString, std::function<std::unique_ptr<Opal::LibraryObject>()>, Opal::PropertyNameLess> objects;
    std::map<KString, int, Opal::PropertyNameLess> samples;
    bool has_loader = false;
    std::vector<Opal::SharedItem<Opal::Image>> queued_images;
};

}  // namespace testsupport
