#pragma once

#include <string>

#include "platform/audio/MusicSource.h"
#include "platform/scene/Component.h"

namespace PalaceClient {

// The client's background music: one looping track at a time, faded out and in when the track
// changes, with the player's stored mute choice and volume. Lives on "SoundTrackController", which
// survives scene loads; the fade runs on real time so a paused game still fades.
class SoundTrackMgr : public Platform::Component {
public:
    static constexpr const char* OBJECT_NAME = "SoundTrackController";
    static constexpr const char* AudioResourcesPrefix = "Music/";
    static constexpr float EPS = 0.001f;
    static constexpr int FADE_INTERVALS = 10;
    static constexpr double FADE_TIME_FRAME = 0.2;

    // The manager of the current runtime, made on first use.
    static SoundTrackMgr& Instance();

    // Applies the stored mute and volume and plays the track (by its name in the music folder).
    void PlaySoundTrack(const std::string& trackName);
    // Fades the current track out, loads the target and fades it in to the volume. A new fade
    // stops one still running, so two fades never step the source together.
    void StartSwitch(float volume, int intervals, double timeFrame, const std::string& targetMusicName);
    void Mute();
    void StopSoundTrack();
    void LoadingBasicSettings() {}

    bool IsFading() const { return mFade.Running(); }
    Platform::Audio::MusicSource& Source() { return mSource; }

protected:
    void OnDestroy() override;

private:
    Platform::Routine SwitchBackgroundMusic(float volume, int intervals, double timeFrame,
                                            std::string targetMusicName);

    Platform::Audio::MusicSource mSource;
    Platform::RoutineHandle mFade;
};

} // namespace PalaceClient
