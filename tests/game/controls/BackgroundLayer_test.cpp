/*
 * Checks how a BackgroundLayer picks its picture set and picture, and how it scales the picture to
 * cover the layer. The fixture writes real PNG files to a temporary game folder, registers picture
 * sets in a library and points the global profile manager and path rules at its own folder and
 * settings. Layer() then reads a layer from XML, which is when set and picture are chosen, so a
 * test sets town, progress and level beforehand.
 */
#include "game/controls/BackgroundLayer.h"

#include <gtest/gtest.h>

#include "engine/files/KPathRules.h"
#include "game/profile/ProfileManager.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/library/store/Library.h"
#include "tests/game/controls/ControlsTestSupport.h"
#include "tests/support/render/GoldenImage.h"
#include "tests/support/temp/TempFolder.h"

namespace {

// Exists for its settings object, which the profile manager is given below.
class SettingsApp : public Opal::OpalAppBase {
public:
    SettingsApp() { CreateCoreObjects(); }
};

// Sets 1 and 3 of eight pictures each ("p0.png" .. "p7.png" in the game
// folder, every picture a different size), and a profile with town 2
// selected.
class BackgroundLayerTest : public controls_test::GameControlsTest {
protected:
    BackgroundLayerTest()
    {
        KPathRules::setGameFolder(game.c_str());
        ProfileManager::SetProfileFolderOverride(game / "profiles");
        ProfileManager::SetUserSettings(app.GetSettings());
        // Widths run from 40 to 110 at a height of 30. Picture 0, at 40 x 30, is the one the scale
        // test relies on.
        for (int i = 0; i < 8; ++i) {
            const int w = 40 + 10 * i;
            EXPECT_TRUE(testsupport::WritePng(std::vector<uint32_t>(w * 30, 0xFF00FF00u), w, 30,
                                              game / ("p" + std::to_string(i) + ".png")));
        }
        AddSet("BackgroundsInfo01", 8);
        AddSet("BackgroundsInfo03", 8);
    }
    ~BackgroundLayerTest() override
    {
        // These settings are global and would leak into the next test. The body runs before the
        // members are destroyed, so the manager is gone and no longer pointed at the app's
        // settings when app and the folder go.
        ProfileManager::DestroyInstance();
        ProfileManager::SetUserSettings(nullptr);
        ProfileManager::SetProfileFolderOverride("");
        KPathRules::setGameFolder("");
    }
    void AddSet(const char* name, int count)
    {
        std::string xml = "<BackgroundsInfo DIR='" + std::string(game.c_str()) + "/'>";
        // Each picture is followed by an <Other> element that must not count. Otherwise a set
        // would have 16 entries and the indices expected below would shift.
        for (int i = 0; i < count; ++i)
            xml += "<image path='p" + std::to_string(i) + ".png'/><Other path='x'/>";
        auto doc = displayobject_test::ParseDoc(xml + "</BackgroundsInfo>");
        auto info = std::make_unique<BackgroundsInfo>();
        info->ParseDOM(displayobject_test::FirstElement(*doc), nullptr);
        sets.SetLibObject(name, std::move(info));
    }
    std::unique_ptr<BackgroundLayer> Layer(const std::string& attributes)
    {
        auto doc = displayobject_test::ParseDoc("<BackgroundLayer " + attributes + "/>");
        std::unique_ptr<OpalAnimation::DisplayObject> object =
            OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), &sets);
        // The cast comes before the release: if the object is of another type, the unique_ptr
        // still owns and frees it and the caller gets null.
        auto* layer = dynamic_cast<BackgroundLayer*>(object.get());
        if (layer == nullptr)
            return nullptr;
        (void)object.release();
        return std::unique_ptr<BackgroundLayer>(layer);
    }

    TempFolder game{"background"};
    SettingsApp app;
    Opal::Library sets;
};

}  // namespace

TEST_F(BackgroundLayerTest, TheSetAndPictureComeFromTheAttributeOrFromTheTownsProgress)
{
    ProfileManager::SetTownSelected(2);
    struct Case {
        const char* attributes;
        int current, total, nextLevel;
        int set, index;
    };
    // Numbers in the attribute count from 1 and are clamped: '3,2' gives index 1, '1,0' gives 0
    // and '3;99' gives 7. Without a picture number progress decides: 5 / 20 * 8 = 2. A town at
    // exactly 20 / 20 goes by the game level, and 13 leaves 5 over 8 pictures. 30 / 20 stops at
    // the last index, 7; negative progress or a total of zero or less gives 0.
    const Case cases[] = {
        {"background='3,2'", 0, 20, 1, 3, 1},
        {"background='3'", 5, 20, 1, 3, 2},
        {"", 5, 20, 1, 2, 2},
        {"", 20, 20, 13, 2, 5},
        {"", 30, 20, 1, 2, 7},
        {"", -4, 20, 1, 2, 0},
        {"", 3, 0, 1, 2, 0},
        {"", 0, -1, 1, 2, 0},
        {"background='3;99'", 0, 20, 1, 3, 7},
        {"BACKGROUND='1,0'", 0, 20, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " progress " + std::to_string(c.current) + "/" +
                     std::to_string(c.total));
        // Has to precede Layer(), which reads progress and level while it builds the layer.
        ProfileManager::SetTownProgress(2, c.current, c.total);
        ProfileManager::SetGameLevel(c.nextLevel);
        auto layer = Layer(c.attributes);
        ASSERT_NE(layer, nullptr);
        // For the cases without an attribute this is town 2, which has no set in the library.
        // GetSet still answers 2, while the picture comes from set 01.
        EXPECT_EQ(layer->GetSet(), c.set);
        EXPECT_EQ(layer->GetIndex(), c.index);
        EXPECT_TRUE(layer->HasPicture()) << layer->GetPicturePath().c_str();
    }
}

TEST_F(BackgroundLayerTest, ThePictureCoversTheLayerAndAMissingSetOrPictureDrawsThePlaceholder)
{
    struct Case {
        float pw, ph, w, h, scale;
    };
    // The larger of the two ratios wins, so no part of the layer stays bare: 2000 x 500 in 1024 x
    // 768 gives 0.512 and 1.536, hence 1.536. A picture of zero width would divide by zero and
    // gets 1.0.
    const Case cases[] = {
        {1024, 768, 1024, 768, 1.0f},   {2048, 1536, 1024, 768, 0.5f}, {1000, 1000, 1024, 768, 1.024f},
        {2000, 500, 1024, 768, 1.536f}, {0, 768, 1024, 768, 1.0f},     {1, 1, 1, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pw) + "x" + std::to_string(c.ph));
        EXPECT_FLOAT_EQ(BackgroundCoverScale(c.pw, c.ph, c.w, c.h), c.scale);
    }

    auto layer = Layer("background='3,1' width='80' height='60' layout=''");
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->HasPicture());
    // The scale is read only after the layout has been evaluated. Here both ratios, 80 / 40 and 60
    // / 30, are 2.
    layer->EvaluateLayout(false);
    EXPECT_FLOAT_EQ(layer->GetScale(), 2.0f) << "a 40 x 30 picture in an 80 x 60 layer";

    auto clone = layer->Clone(true);
    auto* copy = dynamic_cast<BackgroundLayer*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->HasPicture());
    // No expectation follows: rendering a layer without a picture just has to get through.
    copy->Render(recorder.get());

    sets.SetLibObject("BackgroundsInfo01", std::make_unique<BackgroundsInfo>());
    auto empty = Layer("background='9'");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetIndex(), 0) << "set 01 stands in for a missing set";
    EXPECT_FALSE(empty->HasPicture()) << "a set without pictures";
}
