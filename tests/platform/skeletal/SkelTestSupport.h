#pragma once

// Helpers of the skeletal runtime's tests: skeleton trees written inline as
// JSON and read through the program's JSON parser (every attachment made
// without a picture), the content's hero, and a recording animation-state
// listener.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/skeletal/SkelAnimationState.h"
#include "platform/skeletal/SkelAtlas.h"
#include "platform/skeletal/SkelData.h"
#include "platform/skeletal/SkelSkeleton.h"
#include "platform/skeletal/SkelSkeletonReader.h"
#include "sources/opal/Animation/skeletaldoc/SkeletonDocuments.h"

namespace skeltest {

inline std::string ContentPath(const std::string& name)
{
    return std::string(VELTRA_SOURCE_DIR).append("/content/skeletal/").append(name);
}

inline std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct DataDeleter {
    void operator()(SkelSkeletonData* data) const { SkelSkeletonData::dispose(data); }
};
using DataPtr = std::unique_ptr<SkelSkeletonData, DataDeleter>;
using SkeletonPtr = std::unique_ptr<SkelSkeleton, SkelDeleter<SkelSkeleton>>;
using StatePtr = std::unique_ptr<SkelAnimationState, SkelDeleter<SkelAnimationState>>;
using StateDataPtr = std::unique_ptr<SkelAnimationStateData, SkelDeleter<SkelAnimationStateData>>;
using AtlasPtr = std::unique_ptr<SkelAtlas, SkelDeleter<SkelAtlas>>;

// The tree written as JSON (single quotes allowed by the program's reader).
inline DataPtr ReadJson(const std::string& json, std::string* error = nullptr, float scale = 1.0f)
{
    SkelPlainAttachmentLoader loader;
    SkelSkeletonReader reader(&loader, &Opal::GetSkeletonParser(true));
    reader.scale = scale;
    DataPtr data(reader.readSkeletonData(json.data(), json.size()));
    if (error != nullptr)
        *error = reader.getError().c_str();
    return data;
}

// The hero of the content with its atlas (pages without pictures; their
// size comes from the atlas's size lines).
struct Hero {
    Hero()
    {
        atlas.reset(SkelAtlas::createFromFile(ContentPath("hero.atlas").c_str(), nullptr));
        loader = std::make_unique<SkelAtlasAttachmentLoader>(atlas.get());
    }
    DataPtr Read(const std::string& bytes, bool json)
    {
        SkelSkeletonReader reader(loader.get(), &Opal::GetSkeletonParser(json));
        DataPtr data(reader.readSkeletonData(bytes.data(), bytes.size()));
        error = reader.getError().c_str();
        return data;
    }
    AtlasPtr atlas;
    std::unique_ptr<SkelAtlasAttachmentLoader> loader;
    std::string error;
};

// Lines such as "start 0 walk", "event 0 step 1 0.5 left", "complete 0 walk".
class RecordingListener {
public:
    explicit RecordingListener(SkelAnimationState& state)
    {
        state.rendererObject = this;
        state.listener = &RecordingListener::Receive;
    }
    static void Receive(SkelAnimationState* state, SkelEventKind kind, SkelTrackEntry* entry, const SkelEvent* event)
    {
        auto* self = static_cast<RecordingListener*>(state->rendererObject);
        static const char* const kNames[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
        std::string line = std::string(kNames[kind]) + " " + std::to_string(entry->trackIndex) + " " +
                           entry->animation->getName().c_str();
        if (event != nullptr) {
            char values[96];
            std::snprintf(values, sizeof values, " %s %d %g %s", event->data->name.c_str(), event->intValue,
                          event->floatValue, event->getString() != nullptr ? event->getString() : "(null)");
            line += values;
        }
        self->lines.push_back(line);
        if (self->onEvent)
            self->onEvent(state, kind, entry);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

    std::vector<std::string> lines;
    std::function<void(SkelAnimationState*, SkelEventKind, SkelTrackEntry*)> onEvent;
};

}  // namespace skeltest
