/*
 * Lets a scene's JSON drive a MusicSource: Configure stores the settings, Start loads the clip and
 * may play it, and OnDestroy stops the music.
 */
#include "platform/audio/AudioComponents.h"

#include <nlohmann/json.hpp>

#include "platform/scene/ComponentRegistry.h"

namespace Platform::Audio {

void AudioSource::Configure(const nlohmann::ordered_json& props) {
    // Each missing key falls back to the current value, so partial JSON changes only what it
    // names. The clip path is just remembered here; Start loads it.
    mStartClip = props.value("clip", mStartClip);
    mPlayOnAwake = props.value("playOnAwake", mPlayOnAwake);
    mSource.SetLoop(props.value("loop", mSource.Loop()));
    mSource.SetVolume(props.value("volume", mSource.Volume()));
}

void AudioSource::Start() {
    if (!mStartClip.empty()) {
        mSource.SetClip(mStartClip);
    }
    if (mPlayOnAwake) {
        mSource.Play();
    }
}

void AudioSource::OnDestroy() { mSource.Stop(); }

void AudioListener::SetVolume(float volume) { AudioSystem::Instance().SetListenerVolume(volume); }
float AudioListener::Volume() const { return AudioSystem::Instance().ListenerVolume(); }

PALACE_REGISTER_COMPONENT(AudioSource, "AudioSource")
PALACE_REGISTER_COMPONENT(AudioListener, "AudioListener")

} // namespace Platform::Audio
