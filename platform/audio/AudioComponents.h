#pragma once

#include <string>

#include "platform/audio/MusicSource.h"
#include "platform/scene/Component.h"

namespace Platform::Audio {

// The music source as a component of a scene object (the background music's object keeps one
// across scene loads). Everything is the MusicSource's; the component stops the music when it goes.
class AudioSource : public Component {
public:
    MusicSource& Source() { return mSource; }
    const MusicSource& Source() const { return mSource; }
    bool mPlayOnAwake = false;

    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    MusicSource mSource;
    std::string mStartClip;
};

// The listener: one per game; its volume scales every sound and the music.
class AudioListener : public Component {
public:
    void SetVolume(float volume);
    float Volume() const;
};

} // namespace Platform::Audio
