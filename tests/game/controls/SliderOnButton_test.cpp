/*
 * Builds a control in which a button pops a slider open, and exercises both the plain form and the
 * two that set a volume. A slider change goes to the label, to an outer listener if one is set,
 * and in the volume forms to a sound manager, the analytics and the log. The fixture installs its
 * own managers through a global sound host, so they have to exist before a control is initialised.
 * Pop-up tests step time by hand with short updates.
 */
#include "game/controls/SliderOnButton.h"

#include <gtest/gtest.h>

#include "engine/analytics/KAnalytics.h"
#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/sound/GameSound.h"
#include "sources/opal/sound/SoundManager.h"
#include "tests/game/controls/ControlsTestSupport.h"
#include "tests/support/analytics/RecordingAnalytics.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestSoundHost.h"

using controls_test::GameControlsTest;

namespace {

// Records the two callbacks in separate lists, so a test can tell that one change calls each of
// them exactly once.
class RecordingSliderListener : public Opal::SliderListener {
public:
    void OnSliderChanged(Opal::Slider*, float value) override { values.push_back(value); }
    void OnSliderChangedByName(const KString& name, float) override { names.push_back(name); }
    std::vector<float> values;
    std::vector<KString> names;
};

class SliderOnButtonTest : public GameControlsTest {
protected:
    // The managers are created in the initialiser list, so they exist before the host receives
    // plain pointers to them. The fixture keeps ownership.
    SliderOnButtonTest() : music(Opal::CreateMusicManager(false)), sounds(Opal::CreateSoundManager(false))
    {
        host.musicManager = music.get();
        host.soundManager = sounds.get();
        Opal::SetSoundHost(&host);
        Opal::ResetGameSoundState();
    }
    // Clears the global pointer before the members are destroyed, so that it does not outlive the
    // host it points to.
    ~SliderOnButtonTest() override { Opal::SetSoundHost(nullptr); }

    // Reads a control of the named type and initialises it, or returns null. T may be the base
    // class while the name asks for a derived control. The slider sits one level below the
    // control, so finding it takes a search through descendants.
    template <class T>
    std::unique_ptr<T> Make(const char* type)
    {
        auto s = Read<T>(std::string("<") + type +
                         "><Button name='open' width='20' height='20'/>"
                         "<DisplayObject><Slider name='volume' x='30' width='100' height='10'/></DisplayObject>"
                         "<Label name='value'/></" +
                         type + ">");
        if (s)
            s->InitAll();
        return s;
    }
    // Gives an empty string when the control has no label, so a missing label shows up as a failed
    // comparison and not as a crash.
    static KString LabelText(SliderOnButton& s) { return s.GetLabel() ? s.GetLabel()->GetText() : KString(); }

    testsupport::TestEventRegistry events;
    testsupport::TestSoundHost host;
    std::unique_ptr<Opal::MusicManager> music;
    std::unique_ptr<Opal::SoundManager> sounds;
};

}  // namespace

TEST_F(SliderOnButtonTest, EachSliderNamesItsOwnTypeAndStaysASliderOnButtonWhenCloned)
{
    for (const char* type : {"SliderOnButton", "SliderMusic", "SliderSound"}) {
        SCOPED_TRACE(type);
        auto s = Make<SliderOnButton>(type);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetTypeName(), type);
        EXPECT_TRUE(s->IsA("SliderOnButton"));
        auto clone = s->Clone(true);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetTypeName(), type);
        EXPECT_TRUE(clone->IsA("SliderOnButton"));
        auto* copy = dynamic_cast<SliderOnButton*>(clone.get());
        ASSERT_NE(copy, nullptr);
        copy->InitAll();
        ASSERT_NE(copy->GetSlider(), nullptr);
        EXPECT_NE(copy->GetSlider(), s->GetSlider());
        // Only the clone's slider moves, so the text must come from a label wired to that slider
        // and not to the original's.
        copy->GetSlider()->SetValue(0.25f, true);
        EXPECT_EQ(LabelText(*copy), "0.250000") << "the clone's label follows its own slider";
    }
}

TEST_F(SliderOnButtonTest, VolumeSlidersMoveTheManagersMasterVolumeOnASquareCurve)
{
    // The volumes are set before the controls are made, since initialising a control places its
    // slider from the current volume. The position is the square root: 0.25 gives 0.5 and 0.64
    // gives 0.8.
    music->SetMasterVolume(0.25f);
    sounds->SetMasterVolume(0.64f);
    auto m = Make<SliderOnButton>("SliderMusic");
    auto s = Make<SliderOnButton>("SliderSound");
    ASSERT_NE(m, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(m->GetSlider()->GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(s->GetSlider()->GetValue(), 0.8f);
    EXPECT_FLOAT_EQ(sounds->GetMasterVolume(), 0.64f) << "showing the volume changes nothing";

    m->GetSlider()->SetValue(0.3f, true);
    s->GetSlider()->SetValue(0.9f, true);
    // Writing squares the position: 0.3 * 0.3 = 0.09 and 0.9 * 0.9 = 0.81. The label shows the
    // position, 0.9, rather than the resulting volume.
    EXPECT_NEAR(music->GetMasterVolume(), 0.09f, 1e-6f);
    EXPECT_NEAR(sounds->GetMasterVolume(), 0.81f, 1e-6f);
    EXPECT_EQ(LabelText(*s), "0.900000");

    auto clone = s->Clone(true);
    auto* copy = dynamic_cast<SliderOnButton*>(clone.get());
    ASSERT_NE(copy, nullptr);
    copy->InitAll();
    copy->GetSlider()->SetValue(0.5f, true);
    EXPECT_NEAR(sounds->GetMasterVolume(), 0.25f, 1e-6f) << "a cloned dialog's slider still sets the volume";
}

TEST_F(SliderOnButtonTest, VolumeSlidersLogTheNewVolumeInThousandthsOnceTheDragIsOver)
{
    testsupport::RecordingAnalytics analytics;
    KAnalytics::init("veltra", 0, nullptr);
    auto m = Make<SliderOnButton>("SliderMusic");
    auto s = Make<SliderOnButton>("SliderSound");
    ASSERT_NE(m, nullptr);
    ASSERT_NE(s, nullptr);
    m->GetSlider()->SetValue(0.5f, true);
    s->GetSlider()->SetValue(0.25f, true);
    // This local string hides the fixture's event registry of the same name for the rest of the
    // test.
    std::string events;
    for (const auto& event : analytics.events)
        for (const auto& [key, value] : event.params)
            if (key == KString("data"))
                events += event.name + " " + value.c_str() + ";";
    // The logged number is the squared position in thousandths with the fraction dropped: 0.5
    // gives 250, and 0.25 gives 62.5 and so 62. Joining the entries into one string also fixes
    // their order and number.
    EXPECT_EQ(events, "Volume_Music s:250;Volume_Sound s:62;");
}

// A program test reads these lines: the first to know when a press on the
// slider lands at its full size, the second for the press's result.
TEST_F(SliderOnButtonTest, TheLogSaysWhenThePopUpTakesPressesAndWhatVolumeWasSet)
{
    testsupport::LogCapture log;
    auto m = Make<SliderOnButton>("SliderMusic");
    ASSERT_NE(m, nullptr);
    auto* button = dynamic_cast<Opal::ButtonWidget*>(m->FindChild("open"));
    ASSERT_NE(button, nullptr);
    const std::string ready = "GAME: slider ready: volume";
    m->Update(0.01f);
    EXPECT_FALSE(log.contains(ready)) << "a closed slider is not ready";

    m->OnButtonClicked(button);
    // Nineteen steps make 0.19 seconds, just short of fully open. The ten further steps below take
    // it past the end, and the extra updates must not repeat the message.
    for (int i = 0; i < 19; ++i)
        m->Update(0.01f);
    EXPECT_LT(m->GetPopUp().GetOpenness(), 1.0f);
    EXPECT_FALSE(log.contains(ready)) << "still popping open: " << log.text();
    for (int i = 0; i < 10; ++i)
        m->Update(0.01f);
    EXPECT_EQ(log.count(ready), 1) << log.text();

    // This second click closes the slider, so thirty updates must leave the count at 1. The third
    // click opens it again and raises it to 2.
    m->OnButtonClicked(button);
    for (int i = 0; i < 30; ++i)
        m->Update(0.01f);
    EXPECT_EQ(log.count(ready), 1) << "closing is not ready: " << log.text();
    m->OnButtonClicked(button);
    for (int i = 0; i < 30; ++i)
        m->Update(0.01f);
    EXPECT_EQ(log.count(ready), 2) << "each opening says so once: " << log.text();

    m->GetSlider()->SetValue(0.5f, true);
    EXPECT_TRUE(log.contains("GAME: Volume_Music set to 250")) << log.text();
}

TEST_F(SliderOnButtonTest, TheButtonTogglesAndAPressOutsideCloses)
{
    auto s = Make<SliderOnButton>("SliderOnButton");
    ASSERT_NE(s, nullptr);
    RecordingSliderListener outer;
    s->SetListener(&outer);
    auto* button = dynamic_cast<Opal::ButtonWidget*>(s->FindChild("open"));
    ASSERT_NE(button, nullptr);
    Opal::Slider* slider = s->GetSlider();

    s->Update(0.01f);
    EXPECT_FLOAT_EQ(slider->GetAlpha(), 0.0f);
    // A closed slider is transparent and squashed to a fifth of its height, and the updates after
    // the click bring its alpha to 1.
    EXPECT_FLOAT_EQ(slider->GetScaleY(), 0.2f);
    s->OnButtonClicked(button);
    EXPECT_FALSE(s->GetPopUp().IsClosing());
    EXPECT_TRUE(slider->GetMouseVisible());
    for (int i = 0; i < 30; ++i)
        s->Update(0.01f);
    EXPECT_FLOAT_EQ(slider->GetAlpha(), 1.0f);

    Opal::EventListener* listener = nullptr;
    // Other objects may be registered too, so the listener is picked by its mask, which is the
    // mouse mask while the slider is open.
    for (const auto& [l, mask] : events.masks)
        if (mask == Opal::EventListener::kMouseEvents)
            listener = l;
    ASSERT_NE(listener, nullptr) << "an open slider hears the application's mouse";
    // The button covers 0 to 20 both ways and the slider x 30 to 130, y 0 to 10. So (5, 5) and
    // (60, 5) are inside, while (500, 500) hits neither and closes the pop-up.
    listener->MouseDown(5, 5, 1);
    EXPECT_FALSE(s->GetPopUp().IsClosing()) << "a press on the button is inside";
    listener->MouseDown(60, 5, -1);
    EXPECT_FALSE(s->GetPopUp().IsClosing()) << "a press on the slider is inside";
    listener->MouseDown(500, 500, 3);
    EXPECT_TRUE(s->GetPopUp().IsClosing());
    EXPECT_FALSE(slider->GetMouseVisible());

    // A value set after closing still reaches the outer listener, through both callbacks.
    slider->SetValue(0.5f, true);
    ASSERT_EQ(outer.values.size(), 1u);
    EXPECT_FLOAT_EQ(outer.values[0], 0.5f);
    ASSERT_EQ(outer.names.size(), 1u);
    EXPECT_EQ(outer.names[0], "volume");
    auto clone = s->Clone(true);
    auto* copy = dynamic_cast<SliderOnButton*>(clone.get());
    ASSERT_NE(copy, nullptr);
    copy->InitAll();
    copy->GetSlider()->SetValue(0.1f, true);
    EXPECT_EQ(outer.values.size(), 1u) << "a clone starts without the outer listener";
}
