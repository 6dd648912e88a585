/*
 * Drives toggles and click sounds through simulated clicks on named boxes. A click on a toggle
 * changes its value, its checkmark object and the other members of its group, and the tests read
 * all three back. The sound test swaps in a recording audio device, so what would have been played
 * can be counted and compared. That device belongs to a process-wide audio system, which the test
 * must put back at its end.
 */
#include "platform/ui/UIButton.h"

#include <gtest/gtest.h>

#include "platform/audio/AudioDevice.h"
#include "tests/platform/ui/UITestFixture.h"

using namespace Platform;
using namespace Platform::UI;

class UIToggleGroupTest : public UITest {
protected:
    // Group and checkmark are assigned before Set, so the starting value is applied with both
    // already in place.
    UIToggle* Toggle(const std::string& name, float x, int group, bool on) {
        SceneObject* o = Box(name, x, 0, 100, 50);
        SceneObject* mark = o->CreateChild("Check");
        auto* toggle = o->AddComponent<UIToggle>();
        toggle->mGroup = group;
        toggle->mCheckmark = mark->Weak();
        toggle->Set(on);
        return toggle;
    }
};

TEST_F(UIToggleGroupTest, OneOfAGroupIsOnAndTappingTheOneThatIsOnKeepsIt) {
    UIToggle* a = Toggle("A", -200, 1, true);
    UIToggle* b = Toggle("B", 0, 1, false);
    UIToggle* c = Toggle("C", 200, 1, false);
    UIToggle* loose = Toggle("Loose", 400, 0, false);
    int changes = 0;
    b->mOnChange.Add([&] { ++changes; });

    EXPECT_TRUE(mDriver.Click("B"));
    EXPECT_FALSE(a->Value());
    EXPECT_TRUE(b->Value());
    EXPECT_FALSE(c->Value());
    // B went from off to on, which is one change.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(mRuntime.Find("A/Check")->ActiveSelf());
    EXPECT_TRUE(mRuntime.Find("B/Check")->ActiveSelf());
    EXPECT_EQ(UIToggle::GetActiveToggle(mUI, 1), b);

    EXPECT_TRUE(mDriver.Click("B"));
    EXPECT_TRUE(b->Value());
    // Tapping the toggle that is already on changes nothing, so its list does not run again.
    EXPECT_EQ(changes, 1);

    EXPECT_TRUE(mDriver.Click("C"));
    EXPECT_FALSE(b->Value());
    EXPECT_TRUE(c->Value());
    // Being switched off by another member also runs B's list, hence the second change.
    EXPECT_EQ(changes, 2);

    // A toggle outside any group flips freely and leaves the group alone.
    EXPECT_TRUE(mDriver.Click("Loose"));
    EXPECT_TRUE(loose->Value());
    EXPECT_TRUE(mDriver.Click("Loose"));
    EXPECT_FALSE(loose->Value());
    EXPECT_TRUE(c->Value());
}

TEST_F(UIToggleGroupTest, AGroupThatMayHaveNoneTurnsOffAndGroupsDoNotMix) {
    UIToggle* a = Toggle("A", -200, 2, true);
    // Without this option the tap below would leave A on, as in the test above.
    a->mOptionCanBeNone = true;
    UIToggle* other = Toggle("Other", 200, 3, true);
    EXPECT_TRUE(mDriver.Click("A"));
    EXPECT_FALSE(a->Value());
    EXPECT_EQ(UIToggle::GetActiveToggle(mUI, 2), nullptr);
    EXPECT_TRUE(other->Value());
}

TEST_F(UIToggleGroupTest, ClickSoundPlaysAtItsVolumeAndNotWhenMuted) {
    auto& audio = Audio::AudioSystem::Instance();
    audio.SetDevice(Audio::AudioSystem::MakeRecordingDevice());
    audio.SetClipLoader([](const std::string& path) -> std::optional<std::vector<uint8_t>> {
        if (path == "Sound/click") {
            return std::vector<uint8_t>{1, 2, 3};
        }
        return std::nullopt;
    });
    SceneObject* o = Box("Ok", 0, 0, 100, 50);
    o->AddComponent<UIButton>();
    auto* sound = o->AddComponent<UIClickSound>();
    sound->SetVolume(0.5f);
    EXPECT_TRUE(mDriver.Click("Ok"));
    // At volume 0 the click still reaches the button, but no sound is recorded.
    UIClickSound::SetAllVolumes(mRuntime, 0.0f);
    EXPECT_TRUE(mDriver.Click("Ok"));
    o->GetComponent<UIButton>()->SetIsEnabled(false);
    // The volume is raised again so that the silence of the third click comes from the disabled
    // button and not from muting.
    UIClickSound::SetAllVolumes(mRuntime, 1.0f);
    mDriver.Click("Ok");
    const auto& records = audio.Device().Records();
    // Three clicks leave one record. This is an assert because the next lines index into the list.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].mKind, Audio::AudioRecord::Kind::PlaySound);
    EXPECT_EQ(records[0].mClip, "Sound/click");
    EXPECT_FLOAT_EQ(records[0].mVolume, 0.5f);
    // The audio system outlives the test, so the loader and the recording device must not stay
    // behind for the next one.
    audio.SetClipLoader(nullptr);
    audio.Shutdown();
}
