/*
 * Plays tracks through the music manager on a recording audio device and checks volume, mute, clip
 * and fade state as frames are stepped. The fixture supplies two in-memory clips and a settings
 * store in a temporary folder, which the manager reaches through the installed session. Tests
 * write the stored volume or mute first, then ask for a track, because the request is where a
 * changed setting is picked up. A full change of track takes 4 s, so the lengths passed to Run
 * decide which part of the fade a check sees.
 */
#include "client/foundation/SoundTrackMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "client/foundation/FoundationSession.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/UIButton.h"

namespace {

using namespace PalaceClient;
namespace fs = std::filesystem;
using Platform::Audio::AudioRecord;
using Platform::Audio::AudioSystem;

// The music manager on the recording audio device, with a stepped clock (0.1 s frames of real time).
class SoundTrackMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // settings file.
        mFolder = fs::temp_directory_path() / ("palace-music-test-" + std::to_string(::getpid()));
        fs::create_directories(mFolder);
        AudioSystem::Instance().SetDevice(AudioSystem::MakeRecordingDevice());
        // The audio system is a singleton that outlives the runtime of each test, so clips kept
        // from an earlier test are dropped before new assets are added.
        AudioSystem::Instance().ForgetClips();
        // Assets carry the Music/ prefix while the tests ask for the bare name, so the manager has
        // to add the folder itself.
        for (const char* track : {"Music/Court", "Music/Garden"}) {
            mRuntime.Assets().AddMemoryAsset(track, Platform::AssetKind::AudioClip, Platform::Bytes{1, 2, 3});
        }
        mSettings = std::make_unique<Platform::SettingsStore>(mFolder / "settings.json");
        mSession.mSettings = mSettings.get();
        InstallFoundationSession(&mSession);
    }
    void TearDown() override {
        // The session holds a raw pointer to the settings store, so it is withdrawn before the
        // store is destroyed. The folder goes last, after the store that uses a file in it.
        InstallFoundationSession(nullptr);
        AudioSystem::Instance().ForgetClips();
        mSettings.reset();
        fs::remove_all(mFolder);
    }

    // Steps frames and returns the highest volume the source had on the way.
    float Run(double seconds) {
        float highest = 0.0f;
        // Steps whole frames of 0.1 s and so may run slightly past `seconds`. Run(2.05) makes 21
        // frames, or 2.1 s, which is just beyond the 2 s fade-out.
        for (double t = 0; t < seconds; t += 0.1) {
            mRuntime.Step(0.1);
            highest = std::max(highest, SoundTrackMgr::Instance().Source().Volume());
        }
        return highest;
    }

    // Counts every start of music the device has recorded so far, so a restart is seen by
    // comparing two calls.
    int PlayRecords() {
        const auto& records = AudioSystem::Instance().Device().Records();
        return static_cast<int>(std::count_if(records.begin(), records.end(), [](const AudioRecord& r) {
            return r.mKind == AudioRecord::Kind::PlayMusic;
        }));
    }

    Platform::Runtime mRuntime;
    FoundationSessionStandIn mSession;
    std::unique_ptr<Platform::SettingsStore> mSettings;
    fs::path mFolder;
};

TEST_F(SoundTrackMgrTest, ATrackFadesInToTheStoredVolumeAndTheSameTrackIsNeverRestarted) {
    mSettings->SetFloat("BGM_VOLUME", 0.6f);
    SoundTrackMgr& music = SoundTrackMgr::Instance();
    music.PlaySoundTrack("Court");
    EXPECT_TRUE(music.IsFading());
    // 10 steps of 0.2 s out, then the clip, then 10 steps in: 4 s in all, on real time.
    mRuntime.Clock().SetTimeScale(0.0);
    Run(2.05);
    EXPECT_EQ(music.Source().ClipName(), "Court");
    EXPECT_TRUE(music.IsFading());
    Run(2.1);
    EXPECT_FALSE(music.IsFading());
    EXPECT_FLOAT_EQ(music.Source().Volume(), 0.6f);
    EXPECT_TRUE(music.Source().IsPlaying());
    EXPECT_TRUE(music.Source().Loop());
    const int plays = PlayRecords();

    // The next scene has the same track: no fade, no restart; a new stored volume is heard at once.
    mSettings->SetFloat("BGM_VOLUME", 0.3f);
    music.PlaySoundTrack("Court");
    EXPECT_FALSE(music.IsFading());
    EXPECT_FLOAT_EQ(music.Source().Volume(), 0.3f);
    Run(1.0);
    EXPECT_EQ(PlayRecords(), plays);
}

TEST_F(SoundTrackMgrTest, ANewTrackDuringAFadeStopsTheRunningFadeAndEndsAtTheStoredVolume) {
    mSettings->SetFloat("BGM_VOLUME", 0.5f);
    SoundTrackMgr& music = SoundTrackMgr::Instance();
    music.PlaySoundTrack("Court");
    // Two seconds of fade-out and one of fade-in leave the volume about halfway up when the next
    // track is asked for.
    Run(3.0); // the court track is fading in
    music.PlaySoundTrack("Garden");
    const float highest = Run(5.0);
    EXPECT_FALSE(music.IsFading());
    EXPECT_EQ(music.Source().ClipName(), "Garden");
    EXPECT_FLOAT_EQ(music.Source().Volume(), 0.5f);
    // Run gives the peak and not just the final value, so a volume that overshoots and then
    // settles would still be caught.
    EXPECT_LE(highest, 0.5f + SoundTrackMgr::EPS);

    // The same track asked for while its own fade-in runs goes on from where it is, to the volume.
    music.PlaySoundTrack("Court");
    Run(3.0);
    music.PlaySoundTrack("Court");
    EXPECT_FALSE(music.IsFading());
    EXPECT_FLOAT_EQ(music.Source().Volume(), 0.5f);
    // Keeps stepping after the fade has ended, since a fade step still running would go on
    // changing the volume.
    EXPECT_LE(Run(2.0), 0.5f + SoundTrackMgr::EPS);
}

TEST_F(SoundTrackMgrTest, TheStoredMuteSilencesTheMusicAndTheClickSounds) {
    Platform::SceneObject* button = mRuntime.CreateObject("Button");
    auto* click = button->AddComponent<Platform::UI::UIClickSound>();
    SoundTrackMgr& music = SoundTrackMgr::Instance();
    struct Case {
        const char* mStored;
        bool mMuted;
        float mClickVolume;
    };
    // Only the exact text YES mutes, so the lower-case yes plays as normal. No frame is stepped,
    // which means the mute must act within the call, even though the track asked for is the same
    // each time.
    for (const Case& c : {Case{"YES", true, 0.0f}, Case{"NO", false, 1.0f}, Case{"yes", false, 1.0f}}) {
        mSettings->SetString("BGM_MUTE", c.mStored);
        music.PlaySoundTrack("Court");
        EXPECT_EQ(music.Source().Mute(), c.mMuted) << c.mStored;
        EXPECT_FLOAT_EQ(click->mVolume, c.mClickVolume) << c.mStored;
    }
}

TEST_F(SoundTrackMgrTest, AMissingClipLeavesTheSourceSilentWithoutFailing) {
    SoundTrackMgr& music = SoundTrackMgr::Instance();
    music.PlaySoundTrack("NoSuchTrack");
    // Longer than the 4 s of a full change, so the fade has to finish even with no clip to bring
    // in.
    Run(4.5);
    EXPECT_FALSE(music.IsFading());
    EXPECT_FALSE(music.Source().HasClip());
}

} // namespace
