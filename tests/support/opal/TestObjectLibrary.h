#pragma once

// A resource library for tests: display-object prototypes and mutator lists
// stored by name (ASCII case ignored), no images.

#include <functional>
#include <map>
#include <memory>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/properties/Properties.h"

namespace testsupport {

class TestObjectLibrary : public Opal::ObjectLibrary {
public:
    KString ResolvePath(const KString& path) override { return path; }
    Opal::SharedItem<Opal::Image> GetImage(const KString&) override { return {}; }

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
        return found != objects.end() ? found->second() : nullptr;
    }

    std::map<KString, std::unique_ptr<OpalAnimation::DisplayObject>, Opal::PropertyNameLess> prototypes;
    std::map<KString, std::function<std::unique_ptr<Opal::LibraryObject>()>, Opal::PropertyNameLess> objects;
};

}  // namespace testsupport
