/*
 * Drives music sources against a recording device, so the tests read the commands sent to the
 * audio device instead of hearing them. Calls on a source pass through the one shared audio
 * system, which loads clips by path and scales the volume, and end up as records in order. The
 * fixture has to install the device and the clip loader before a source is used, and takes both
 * down after the test.
 */
#include "platform/audio/MusicSource.h"

#include <gtest/gtest.h>

#include "platform/audio/AudioComponents.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"

using namespace Platform;
using namespace Platform::Audio;

// Music through the recording device, with clips from a small table of fake files.
class MusicSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioSystem::Instance().SetDevice(AudioSystem::MakeRecordingDevice());
        // Two paths give four placeholder bytes and any other path gives nothing, which is how a
        // missing clip is produced.
        AudioSystem::Instance().SetClipLoader([](const std::string& path) -> std::optional<std::vector<uint8_t>> {
            if (path == "Music/MainTheme" || path == "Music/TableTheme") {
                return std::vector<uint8_t>{'R', 'I', 'F', 'F'};
            }
            return std::nullopt;
        });
        // The audio system is shared between tests, and the first test leaves this volume at 0.5.
        AudioSystem::Instance().SetListenerVolume(1.0f);
    }
    void TearDown() override {
        AudioSystem::Instance().SetClipLoader(nullptr);
        AudioSystem::Instance().Shutdown();
    }
    // Reads from the device in place at the time of the call. SetUp installs a new one, so the
    // record starts empty.
    const std::vector<AudioRecord>& Records() { return AudioSystem::Instance().Device().Records(); }
};

TEST_F(MusicSourceTest, VolumeIsKeptInRangeAndMuteSilencesWithoutLosingIt) {
    MusicSource music;
    ASSERT_TRUE(music.SetClip("Music/MainTheme"));
    EXPECT_EQ(music.ClipName(), "MainTheme");
    EXPECT_EQ(music.ClipPath(), "Music/MainTheme");
    // Set before Play, so the start command itself must carry 0.5.
    music.SetVolume(0.5f);
    music.Play();
    ASSERT_FALSE(Records().empty());
    EXPECT_EQ(Records().back().mKind, AudioRecord::Kind::PlayMusic);
    EXPECT_TRUE(Records().back().mLoop);
    EXPECT_FLOAT_EQ(Records().back().mVolume, 0.5f);
    // Out-of-range values are clamped, not refused: 1.7 becomes 1 and -3 becomes 0.
    music.SetVolume(1.7f);
    EXPECT_FLOAT_EQ(music.Volume(), 1.0f);
    music.SetVolume(-3.0f);
    EXPECT_FLOAT_EQ(music.Volume(), 0.0f);
    music.SetVolume(0.8f);
    // Mute sends 0 to the device while the source keeps 0.8, which is what unmuting sends again.
    music.SetMute(true);
    EXPECT_FLOAT_EQ(Records().back().mVolume, 0.0f);
    EXPECT_FLOAT_EQ(music.Volume(), 0.8f);
    EXPECT_FLOAT_EQ(music.EffectiveVolume(), 0.0f);
    music.SetMute(false);
    EXPECT_EQ(Records().back().mKind, AudioRecord::Kind::MusicVolume);
    EXPECT_FLOAT_EQ(Records().back().mVolume, 0.8f);
    // The listener's volume scales the music.
    AudioSystem::Instance().SetListenerVolume(0.5f);
    // Set again under the new listener volume: the device gets 0.8 * 0.5 = 0.4.
    music.SetVolume(0.8f);
    EXPECT_FLOAT_EQ(Records().back().mVolume, 0.4f);
}

TEST_F(MusicSourceTest, PauseResumeStopAndAMissingClipKeepsTheOldOne) {
    MusicSource music;
    music.Play(); // no clip: nothing happens
    EXPECT_TRUE(Records().empty());
    ASSERT_TRUE(music.SetClip("Music/MainTheme"));
    music.SetLoop(false);
    music.Play();
    EXPECT_FALSE(Records().back().mLoop);
    music.Pause();
    // The repeat must not send a second command; the list of kinds below holds a single
    // PauseMusic.
    music.Pause();
    EXPECT_TRUE(music.IsPaused());
    EXPECT_FALSE(music.IsPlaying());
    music.Resume();
    EXPECT_TRUE(music.IsPlaying());
    // A failed load leaves the old clip in place and the music running, and it sends nothing to
    // the device.
    EXPECT_FALSE(music.SetClip("Music/NoSuchTrack"));
    EXPECT_EQ(music.ClipName(), "MainTheme");
    EXPECT_TRUE(music.IsPlaying());
    music.Stop();
    EXPECT_FALSE(music.IsPlaying());
    std::vector<AudioRecord::Kind> kinds;
    for (const auto& r : Records()) {
        kinds.push_back(r.mKind);
    }
    // The exact list also proves what was not sent: nothing for the Play without a clip, the
    // second Pause or the failed SetClip.
    EXPECT_EQ(kinds, (std::vector<AudioRecord::Kind>{AudioRecord::Kind::PlayMusic, AudioRecord::Kind::PauseMusic,
                                                     AudioRecord::Kind::ResumeMusic, AudioRecord::Kind::StopMusic}));
    // A new clip while playing stops the old track first.
    music.Play();
    ASSERT_TRUE(music.SetClip("Music/TableTheme"));
    // The stop being the last record shows that the new track does not start by itself; it needs
    // its own Play.
    EXPECT_EQ(Records().back().mKind, AudioRecord::Kind::StopMusic);
    EXPECT_FALSE(music.IsPlaying());
}

TEST_F(MusicSourceTest, TheSourceComponentStopsItsMusicWhenItsObjectGoes) {
    // Local to the test, so it is gone before TearDown shuts the audio system down.
    Runtime runtime;
    SceneObject* o = runtime.CreateObject("SoundTrackController");
    auto* source = o->AddComponent<AudioSource>();
    ASSERT_TRUE(source->Source().SetClip("Music/MainTheme"));
    source->Source().Play();
    o->Destroy();
    // The record is read after one step, so the test does not demand that the stop comes inside
    // Destroy itself. The object and its component are not touched from here on.
    runtime.Step(0.016);
    EXPECT_EQ(Records().back().mKind, AudioRecord::Kind::StopMusic);
}
