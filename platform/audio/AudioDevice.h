#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform::Audio {

// A sound by its asset path, with the file's bytes (WAV, OGG, MP3...).
struct AudioClip {
    std::string mName;
    std::shared_ptr<const std::vector<uint8_t>> mBytes;
};

// What the audio device was asked to do, as the recording device keeps it for tests.
struct AudioRecord {
    enum class Kind { PlayMusic, StopMusic, PauseMusic, ResumeMusic, MusicVolume, PlaySound };
    Kind mKind;
    std::string mClip;
    bool mLoop = false;
    float mVolume = 0;
};

// The sound output. The SDL_mixer device plays; the recording device (used when the audio driver is
// the dummy one, or no device opens) only keeps what was asked, so headless tests can read it.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual bool IsRecording() const = 0;
    virtual bool PlayMusic(const AudioClip& clip, bool loop, float volume) = 0;
    virtual void StopMusic() = 0;
    virtual void PauseMusic() = 0;
    virtual void ResumeMusic() = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual bool PlaySound(const AudioClip& clip, float volume) = 0;
    virtual const std::vector<AudioRecord>& Records() const = 0;
    virtual void ClearRecords() = 0;
};

// The process's sound: one device and where clips come from. Main thread only.
class AudioSystem {
public:
    using ClipLoader = std::function<std::optional<std::vector<uint8_t>>(const std::string& path)>;

    static AudioSystem& Instance();

    // Opens the device on first use: a real one unless the driver is "dummy" or nothing opens.
    AudioDevice& Device();
    // Replaces the device (tests install a recording one); the old one is closed.
    void SetDevice(std::unique_ptr<AudioDevice> device);
    static std::unique_ptr<AudioDevice> MakeRecordingDevice();
    // Closes the device (at the end of the process or of a test).
    void Shutdown();

    void SetClipLoader(ClipLoader loader);
    // A clip by asset path; nothing when the loader has no such file. Clips are kept once loaded.
    std::optional<AudioClip> LoadClip(const std::string& path);
    void ForgetClips();

    // The listener's volume multiplies every sound (the app's master volume); clamped to 0..1.
    void SetListenerVolume(float volume);
    float ListenerVolume() const { return mListenerVolume; }

private:
    AudioSystem() = default;
    std::unique_ptr<AudioDevice> mDevice;
    ClipLoader mLoader;
    std::vector<AudioClip> mClips;
    float mListenerVolume = 1.0f;
};

} // namespace Platform::Audio
