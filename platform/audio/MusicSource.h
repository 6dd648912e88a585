#pragma once

#include <optional>
#include <string>

#include "platform/audio/AudioDevice.h"

namespace Platform::Audio {

// The one music source: a clip by asset path, looping or not, a volume from 0 to 1 (kept in range),
// a mute that keeps the volume, and pause, resume and stop. Everything goes to the process's audio
// device; with the recording device, tests read what was asked.
class MusicSource {
public:
    MusicSource() = default;
    ~MusicSource();
    MusicSource(const MusicSource&) = delete;
    MusicSource& operator=(const MusicSource&) = delete;

    // Loads the clip; false (and the old clip kept) when the asset does not exist. Setting a clip
    // stops what was playing, as a new record on a player would.
    bool SetClip(const std::string& assetPath);
    void ClearClip();
    bool HasClip() const { return mClip.has_value(); }
    // The clip's name: its asset path's last part, which is what a scene compares a track name with.
    std::string ClipName() const;
    const std::string& ClipPath() const;

    void SetLoop(bool loop) { mLoop = loop; }
    bool Loop() const { return mLoop; }
    void SetVolume(float volume);
    float Volume() const { return mVolume; }
    void SetMute(bool mute);
    bool Mute() const { return mMute; }

    void Play();
    void Pause();
    void Resume();
    void Stop();
    bool IsPlaying() const { return mPlaying && !mPaused; }
    bool IsPaused() const { return mPaused; }

    // The volume the device was given last (0 when muted); tests compare with it.
    float EffectiveVolume() const;

private:
    void ApplyVolume();
    std::optional<AudioClip> mClip;
    bool mLoop = true;
    float mVolume = 1.0f;
    bool mMute = false;
    bool mPlaying = false;
    bool mPaused = false;
};

// A click sound: a clip and a volume, played on demand (a button plays it on click). The volume is
// what the music screen sets to 0 or 1 when the player mutes.
class ClickSound {
public:
    bool SetClip(const std::string& assetPath);
    const std::string& ClipPath() const;
    void SetVolume(float volume);
    float Volume() const { return mVolume; }
    // Plays unless the volume (times the listener's) is 0 or there is no clip.
    bool Play() const;

private:
    std::optional<AudioClip> mClip;
    float mVolume = 1.0f;
};

} // namespace Platform::Audio
