/*
 * Runs a guide figure against a recording device and skeletal movies, checking that starting and
 * stopping it pick scenes named "start_" and "stop_" plus its pose. A guide gets its private movie
 * from a library prototype during InitAll, so the prototype has to be in the library first. Start
 * shows the guide and plays the entrance, and a stop either plays the exit or hides it at once.
 * One group of tests uses a small renamed skeleton, and the other reads the poses from the real
 * window layout and plays the real content.
 */
#include "game/controls/Shaman.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "platform/skeletal/SkelSkeleton.h"
#include "tests/sources/opal/Animation/spine/SpineTestWorld.h"
#include "tests/support/opal/TestObjectLibrary.h"

namespace {

// The content's hero with its scenes renamed to a character's: "start_wave",
// "stop_wave", "start_" and "stop_".
class ShamanTest : public spine_test::SpineWorld {
protected:
    // The base set-up has to run first, because it prepares the folder from which the skeleton is
    // read. A failed assertion here also keeps the test body from running.
    void SetUp() override
    {
        spine_test::SpineWorld::SetUp();
        std::string json =
            spine_test::ReadFileText((std::filesystem::path(root.path()) / "skeletal/hero.json").string());
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"idle\"", "\"start_wave\""},
                                       {"\"walk\"", "\"stop_wave\""},
                                       {"\"TransitionIn\"", "\"start_\""},
                                       {"\"TransitionOut\"", "\"stop_\""}}) {
            const std::size_t at = json.find("\"name\": " + from);
            ASSERT_NE(at, std::string::npos) << from;
            // The 8 skips the characters of "name": and the space after it, so only the quoted
            // value is replaced. The search relies on exactly that spacing and changes the first
            // match alone.
            json.replace(at + 8, from.size(), to);
        }
        Write("skeletal/shaman.json", json);
        // The movie pairs the hero's unchanged atlas with the renamed skeleton, and is stored
        // under the name by which the guide looks it up.
        characters.prototypes[Shaman::kMovieName] =
            ReadMovie("<SpineMovie name='ShamanMan' atlas='skeletal/hero.atlas' anim='skeletal/shaman.json'/>");
        ASSERT_NE(characters.prototypes[Shaman::kMovieName], nullptr);
    }
    // Parses one element and returns it initialised, or null if the reader produced another type.
    // The library passed in decides whether the guide finds a movie.
    std::unique_ptr<Shaman> ReadShaman(const std::string& attributes, Opal::ObjectLibrary* lib)
    {
        const std::unique_ptr<Opal::DOMDoc> doc = displayobject_test::ParseDoc("<Shaman " + attributes + "/>");
        std::unique_ptr<OpalAnimation::DisplayObject> object =
            OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), lib);
        // Ownership is released only after the cast succeeds. On a failed cast the original
        // pointer still owns the object and deletes it.
        auto* shaman = dynamic_cast<Shaman*>(object.get());
        if (shaman == nullptr)
            return nullptr;
        (void)object.release();
        shaman->InitAll();
        return std::unique_ptr<Shaman>(shaman);
    }
    // Only the renamed scenes exist, and an unknown scene stops the movie:
    // a playing movie shows that the scene asked for was found.
    static bool Playing(const Shaman& shaman) { return shaman.GetMovie() != nullptr && shaman.GetMovie()->IsPlaying(); }
    // Collects the recorded calls that begin with "setMatrix", in order. The device's call list
    // has to be cleared before the render of interest, or matrices of earlier renders are
    // included.
    std::vector<std::string> WorldMatrices()
    {
        std::vector<std::string> out;
        for (const std::string& call : device.calls)
            if (call.rfind("setMatrix", 0) == 0)
                out.push_back(call);
        return out;
    }

    testsupport::TestObjectLibrary characters;
};

}  // namespace

TEST_F(ShamanTest, StartAndStopPlayThePosesScenes)
{
    auto shaman = ReadShaman("pose='wave'", &characters);
    ASSERT_NE(shaman, nullptr);
    ASSERT_NE(shaman->GetMovie(), nullptr);
    EXPECT_NE(shaman->GetMovie(), characters.prototypes[Shaman::kMovieName].get()) << "a private copy";
    shaman->Stop(true);
    EXPECT_FALSE(shaman->IsRunning()) << "a stop before a start does nothing";
    Render(*shaman);
    EXPECT_TRUE(device.draws.empty());

    shaman->Start();
    EXPECT_TRUE(shaman->IsRunning());
    EXPECT_TRUE(Playing(*shaman)) << "start_wave";
    Render(*shaman);
    EXPECT_FALSE(device.draws.empty());
    // Going through the base class picks the stop that takes no argument, as a caller that knows
    // only DialogCharacter would. It plays the exit scene.
    static_cast<DialogCharacter&>(*shaman).Stop();
    EXPECT_TRUE(Playing(*shaman)) << "stop_wave";
    EXPECT_TRUE(shaman->IsRunning()) << "the exit keeps playing";
    // Passing false hides the guide at once, even though the exit scene is still playing.
    shaman->Stop(false);
    EXPECT_FALSE(shaman->IsRunning());

    auto plain = ReadShaman("", &characters);
    plain->Start();
    EXPECT_TRUE(Playing(*plain)) << "start_";
    plain->Stop(true);
    EXPECT_TRUE(Playing(*plain)) << "stop_";
    // This asks for "start_none", which the skeleton does not have. The guide must not count as
    // running with nothing to show.
    auto missing = ReadShaman("pose='none'", &characters);
    missing->Start();
    EXPECT_FALSE(missing->IsRunning()) << "a missing scene leaves it hidden";
}

TEST_F(ShamanTest, WithoutAMovieNothingHappensAndClonesOwnTheirMovie)
{
    // An empty library leaves the guide without a movie, so both Start and Update have to cope
    // with a null one.
    testsupport::TestObjectLibrary empty;
    auto bare = ReadShaman("pose='wave'", &empty);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetMovie(), nullptr);
    bare->Start();
    bare->Update(0.1f);
    EXPECT_FALSE(bare->IsRunning());

    auto shaman = ReadShaman("pose='wave'", &characters);
    shaman->Start();
    std::unique_ptr<OpalAnimation::DisplayObject> copy = shaman->Clone(true);
    auto* clone = dynamic_cast<Shaman*>(copy.get());
    ASSERT_NE(clone, nullptr);
    // A clone of a running guide copies neither the movie nor the running state. It gets its own
    // movie from its own InitAll and must be started separately.
    EXPECT_EQ(clone->GetMovie(), nullptr);
    EXPECT_FALSE(clone->IsRunning());
    clone->InitAll();
    ASSERT_NE(clone->GetMovie(), nullptr);
    EXPECT_NE(clone->GetMovie(), shaman->GetMovie());
    clone->Start();
    EXPECT_TRUE(clone->IsRunning());
}

// Renders the same guide once alone and once under a scaled, shifted parent and compares the
// matrices sent to the device. If the parent's transform applied, the position (30, 40) would
// become (160, 80), from 100 + 2 * 30 and 2 * 40.
TEST_F(ShamanTest, ItDrawsAtItsOwnPlaceWhateverItsParentDoes)
{
    auto parent = ReadObject("<DisplayObject x='100' scale_x='2' scale_y='2'/>");
    auto shaman = ReadShaman("pose='wave' x='30' y='40'", &characters);
    auto alone = ReadShaman("pose='wave' x='30' y='40'", &characters);
    // Keeps a pointer for Start, since the parent takes over ownership on the next line.
    Shaman* inner = shaman.get();
    parent->AddChild(std::move(shaman));
    inner->Start();
    alone->Start();
    device.calls.clear();
    Render(*alone);
    const std::vector<std::string> standalone = WorldMatrices();
    ASSERT_FALSE(standalone.empty());
    device.calls.clear();
    Render(*parent);
    EXPECT_EQ(WorldMatrices(), standalone);
}

namespace {

// The shipped guide: the content's skeletal library and the poses the window
// layouts give their "Shaman".
class ShippedShamanTest : public ShamanTest {
protected:
    // The game folder has to be set before the repository is opened, because "skeletal/library" is
    // given relative to it.
    void SetUp() override
    {
        ShamanTest::SetUp();
        KPathRules::setGameFolder(content.c_str());
        ASSERT_TRUE(library->OpenRepository("skeletal/library"));
        library->Load(true);
    }
    // The pose of every Shaman element of a layout document.
    static std::vector<std::string> Poses(const std::string& file)
    {
        const std::unique_ptr<Opal::DOMDoc> doc =
            displayobject_test::ParseDoc(spine_test::ReadFileText(std::string(VELTRA_SOURCE_DIR) + "/content/" + file));
        std::vector<std::string> out;
        if (!doc)
            return out;
        // The walk is a std::function so that it can call itself. It goes depth first through
        // every element, including the children of a matching one, and an absent pose attribute is
        // recorded as an empty string rather than skipped.
        std::function<void(const Opal::DOMNodeIterator&)> walk = [&](const Opal::DOMNodeIterator& node) {
            for (const Opal::DOMNodeIterator& e : Opal::Children(node)) {
                if (e.GetType() != Opal::DOMNODE_ELEMENT)
                    continue;
                if (std::string(e.GetName().c_str()) == "Shaman") {
                    const Opal::DOMAttributeIterator pose = e.FindAttribute("pose");
                    out.push_back(pose.IsPresent() ? std::string(pose.GetString().c_str()) : std::string());
                }
                walk(e);
            }
        };
        walk(doc->GetRoot());
        return out;
    }

    const std::string content = std::string(VELTRA_SOURCE_DIR) + "/content";
};

}  // namespace

TEST_F(ShippedShamanTest, EveryWindowsGuidePlaysItsEntranceIdleAndExitFromTheContent)
{
    const std::vector<std::string> poses = Poses("screens/windows/level_windows.xml");
    // Comparing as sets ignores order and repeats, so several dialogs may share a pose. An
    // unreadable layout gives no poses and fails here.
    EXPECT_EQ(std::set<std::string>(poses.begin(), poses.end()), (std::set<std::string>{"welcome", "cheer", "sad"}))
        << "the start, completed and failed dialogs each hold a guide";
    std::vector<std::string> all = poses;
    all.push_back("");
    for (const std::string& pose : all) {
        SCOPED_TRACE("pose '" + pose + "'");
        auto shaman = ReadShaman("pose='" + pose + "' x='200' y='560'", library.get());
        ASSERT_NE(shaman, nullptr);
        ASSERT_NE(shaman->GetMovie(), nullptr) << "the library holds the skeletal movie ShamanMan";
        OpalAnimation::SpineMovie& movie = *shaman->GetMovie();
        shaman->Start();
        EXPECT_TRUE(shaman->IsRunning());
        EXPECT_TRUE(Playing(*shaman)) << "start_" << pose;
        Render(*shaman);
        EXPECT_FALSE(device.draws.empty()) << "the entrance draws";
        // The entrance ends in the looping idle, whatever came between.
        for (int i = 0; i < 8 * 60; ++i)
            shaman->Update(1.0f / 60.0f);
        const SkelTrackEntry* current = movie.GetAnimationState()->getCurrent(0);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(std::string(current->animation->getName().c_str()), "idle");
        EXPECT_TRUE(current->loop);
        Render(*shaman);
        EXPECT_FALSE(device.draws.empty()) << "idle draws";

        shaman->Stop(true);
        EXPECT_TRUE(Playing(*shaman)) << "stop_" << pose;
        for (int i = 0; i < 60; ++i)
            shaman->Update(1.0f / 60.0f);
        // The entry is fetched again because the exit has put another animation on track 0 since
        // the earlier lookup.
        current = movie.GetAnimationState()->getCurrent(0);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(std::string(current->animation->getName().c_str()), "leave");
        EXPECT_LT(movie.GetSkeleton()->findBone("root")->scaleX, 0.1f) << "the guide has shrunk away";
    }
    // One check after the loop covers all poses: the movie must not have logged anything under its
    // name.
    EXPECT_FALSE(log.contains("SpineMovie")) << log.text();
}
