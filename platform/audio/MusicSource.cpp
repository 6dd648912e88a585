/*
 * Keeps the state of the one music track and of click sounds, and passes it on to the audio
 * device. The device is told about volume, pause and stop only while mPlaying is set; settings
 * made earlier are stored and reach it with Play. Volumes sent out are the own volume times the
 * listener's.
 */
#include "platform/audio/MusicSource.h"

#include <algorithm>

namespace Platform::Audio {

namespace {
// ClipPath returns a reference, so the case without a clip needs a string that outlives the call.
const std::string NO_PATH;
}

MusicSource::~MusicSource() {
    if (mPlaying) {
        AudioSystem::Instance().Device().StopMusic();
    }
}

bool MusicSource::SetClip(const std::string& assetPath) {
    auto clip = AudioSystem::Instance().LoadClip(assetPath);
    if (!clip) {
        return false;
    }
    // Loading came first, so a missing asset returns above without interrupting the current music.
    if (mPlaying) {
        Stop();
    }
    mClip = std::move(clip);
    return true;
}

void MusicSource::ClearClip() {
    if (mPlaying) {
        Stop();
    }
    mClip.reset();
}

std::string MusicSource::ClipName() const {
    if (!mClip) {
        return "";
    }
    const std::string& path = mClip->mName;
    const size_t slash = path.find_last_of('/');
    // "Sound/Bgm/Main" gives "Main"; a path without a slash is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const std::string& MusicSource::ClipPath() const { return mClip ? mClip->mName : NO_PATH; }

void MusicSource::SetVolume(float volume) {
    mVolume = std::clamp(volume, 0.0f, 1.0f);
    ApplyVolume();
}

void MusicSource::SetMute(bool mute) {
    mMute = mute;
    ApplyVolume();
}

float MusicSource::EffectiveVolume() const {
    return mMute ? 0.0f : mVolume * AudioSystem::Instance().ListenerVolume();
}

void MusicSource::ApplyVolume() {
    if (mPlaying) {
        AudioSystem::Instance().Device().SetMusicVolume(EffectiveVolume());
    }
}

void MusicSource::Play() {
    if (!mClip) {
        return;
    }
    // A device that refuses the clip leaves mPlaying false, so later pause, volume and stop calls
    // send it nothing.
    mPlaying = AudioSystem::Instance().Device().PlayMusic(*mClip, mLoop, EffectiveVolume());
    mPaused = false;
}

void MusicSource::Pause() {
    if (mPlaying && !mPaused) {
        AudioSystem::Instance().Device().PauseMusic();
        mPaused = true;
    }
}

void MusicSource::Resume() {
    if (mPlaying && mPaused) {
        AudioSystem::Instance().Device().ResumeMusic();
        mPaused = false;
    }
}

void MusicSource::Stop() {
    if (mPlaying) {
        AudioSystem::Instance().Device().StopMusic();
    }
    mPlaying = false;
    mPaused = false;
}

bool ClickSound::SetClip(const std::string& assetPath) {
    auto clip = AudioSystem::Instance().LoadClip(assetPath);
    if (!clip) {
        return false;
    }
    mClip = std::move(clip);
    return true;
}

const std::string& ClickSound::ClipPath() const { return mClip ? mClip->mName : NO_PATH; }

void ClickSound::SetVolume(float volume) { mVolume = std::clamp(volume, 0.0f, 1.0f); }

bool ClickSound::Play() const {
    const float volume = mVolume * AudioSystem::Instance().ListenerVolume();
    // With the volume at 0 the device is not called at all, so a recording device keeps no record
    // of a muted click.
    if (!mClip || volume <= 0.0f) {
        return false;
    }
    return AudioSystem::Instance().Device().PlaySound(*mClip, volume);
}

} // namespace Platform::Audio
