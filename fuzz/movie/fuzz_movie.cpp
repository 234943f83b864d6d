// A movie document of either format (the first byte chooses XML, xjsn or
// UBJ), read as a clip under a root, then played for 100 steps driven by the
// bytes after the document's terminating zero: updates of varied lengths,
// scene and pose starts in every mode, stops, restarts, and key frames with
// directives of both formats' command words fired at the clip, some of them
// while the clip's children are being walked.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/movie/KeyFrame.h"
#include "sources/opal/Animation/movie/MovieClip1.h"
#include "sources/opal/Animation/movie/MovieClip2.h"
#include "sources/opal/document/DOM.h"
#include "tests/support/opal/TestObjectLibrary.h"

namespace {

constexpr int kSteps = 100;

const char* const kNames[] = {"idle", "Idle", "Run", "Bounce", "Wave", "a", "b", "star", "Combo", "missing"};

const char* const kDirectives[] = {
    "stop",
    "loop",
    "!loop",
    "pingpong",
    "idle",
    "delay time:0.1",
    "gotoAndPlay scene:Run time:0.2",
    "gotoAndPlay scene:idle blend:while_animating time:0.3",
    "gotoAndPlay scene:Run blend:switch time:0.05",
    "playPose pose:Wave type:in time:0.2",
    "playPose pose:Wave type:out ease_func:bounce",
    "playPose pose:Wave",
    "add name:star library:Proto parent:_root zorder:2",
    "add name:a library:Proto parent:a",
    "remove name:star",
    "remove name:a delete:false",
    "Run][stop",
    "Combo",
};

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Next() { return at < size ? data[at++] : 0; }
};

OpalAnimation::MovieClip* AsClip(OpalAnimation::DisplayObject* object)
{
    return dynamic_cast<OpalAnimation::MovieClip*>(object);
}

void Step(Reader& in, OpalAnimation::DisplayObject& root, OpalAnimation::MovieClip* clip)
{
    const uint8_t op = in.Next();
    const uint8_t arg = in.Next();
    const KString name = kNames[arg % std::size(kNames)];
    const float time = static_cast<float>(static_cast<int8_t>(in.Next())) / 64.0f;
    switch (op % 9) {
    case 0:
    case 1: root.Update(static_cast<float>(arg) / 512.0f); break;
    case 2: (void)clip->GotoAndPlay(name, time); break;
    case 3: clip->Stop(); break;
    case 4: clip->Restart(); break;
    case 5:
        if (auto* two = dynamic_cast<OpalAnimation::MovieClip2*>(clip)) {
            (void)two->PlayScene(name, time, arg % 4);
            (void)two->SetupPoseController(name, time, arg % 5, arg % 13, arg % 5);
        }
        break;
    case 6:
    case 7: {
        OpalAnimation::KeyFrame keyFrame(0.0f);
        keyFrame.directive = kDirectives[arg % std::size(kDirectives)];
        keyFrame.directive += "[";
        keyFrame.directive += kDirectives[in.Next() % std::size(kDirectives)];
        if (op % 9 == 6) {
            clip->OnKeyFrame(keyFrame);
        } else {
            // Fired from inside the walk of the clip's children; the queued
            // changes are applied when the walk ends, as Update does.
            {
                OpalAnimation::DisplayObjectContainer::IterationScope walk(*clip);
                clip->OnKeyFrame(keyFrame);
            }
            clip->FlushPending();
        }
        break;
    }
    default: (void)clip->GetSceneName(arg); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static testsupport::TestObjectLibrary library = [] {
        testsupport::TestObjectLibrary made;
        auto proto = std::make_unique<OpalAnimation::DisplayObject>();
        proto->name = "Proto";
        made.prototypes["Proto"] = std::move(proto);
        return made;
    }();
    if (size < 2)
        return 0;
    const int form = data[0] % 3;
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + 1, 0, size - 1));
    const size_t docSize = end != nullptr ? static_cast<size_t>(end - (data + 1)) : size - 1;
    std::unique_ptr<Opal::DOMDoc> doc(Opal::DOMDoc::FromBytes(data + 1, docSize, form));
    if (!doc)
        return 0;
    const Opal::DOMNodeIterator top = doc->GetRoot();
    Opal::DOMNodeIterator element;
    for (const Opal::DOMNodeIterator& e : Opal::ChildElements(top)) {
        element = e;
        break;
    }
    const KString rootName = element.GetName();
    if (rootName != "MovieClip" && rootName != "MovieClip2")
        return 0;
    std::unique_ptr<OpalAnimation::DisplayObject> object = OpalAnimation::ReadDisplayObject(element, &library);
    OpalAnimation::MovieClip* clip = AsClip(object.get());
    if (clip == nullptr)
        return 0;
    OpalAnimation::DisplayObject root;
    root.AddChild(std::move(object));
    Reader in{data, size, docSize + 2};
    for (int i = 0; i < kSteps; ++i)
        Step(in, root, clip);
    std::unique_ptr<Opal::DOMWriter> writer(Opal::CreateDOMWriter(form));
    clip->WriteDOM(writer.get(), "name");
    return 0;
}
