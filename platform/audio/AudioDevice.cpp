/*
 * Turns requests for music and click sounds into SDL_mixer calls, or into a list of records when
 * nothing is to be heard. AudioSystem picks the device on the first Device() call and keeps it
 * until SetDevice or Shutdown. Clips come from LoadClip, which asks the installed loader, or else
 * the running game's assets, and remembers what it found. A clip's bytes are shared by pointer, so
 * the cache, the callers and the music stream all hold the same buffer.
 */
#include "platform/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/core/Runtime.h"

namespace Platform::Audio {

using Platform::Runtime;

namespace {

class RecordingAudioDevice final : public AudioDevice {
public:
    bool IsRecording() const override { return true; }
    bool PlayMusic(const AudioClip& clip, bool loop, float volume) override {
        mRecords.push_back({AudioRecord::Kind::PlayMusic, clip.mName, loop, volume});
        return true;
    }
    void StopMusic() override { mRecords.push_back({AudioRecord::Kind::StopMusic, "", false, 0}); }
    void PauseMusic() override { mRecords.push_back({AudioRecord::Kind::PauseMusic, "", false, 0}); }
    void ResumeMusic() override { mRecords.push_back({AudioRecord::Kind::ResumeMusic, "", false, 0}); }
    void SetMusicVolume(float volume) override {
        mRecords.push_back({AudioRecord::Kind::MusicVolume, "", false, volume});
    }
    bool PlaySound(const AudioClip& clip, float volume) override {
        mRecords.push_back({AudioRecord::Kind::PlaySound, clip.mName, false, volume});
        return true;
    }
    const std::vector<AudioRecord>& Records() const override { return mRecords; }
    void ClearRecords() override { mRecords.clear(); }

private:
    std::vector<AudioRecord> mRecords;
};

// SDL_mixer: the music stream plays one clip at a time; sounds go to the mixing channels. Music
// bytes are read while playing, so the clip's bytes are kept alongside the stream.
class MixerAudioDevice final : public AudioDevice {
public:
    static std::unique_ptr<MixerAudioDevice> Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return nullptr;
        }
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            SDL_Log("Audio is unavailable: %s", Mix_GetError());
            // The audio subsystem was already started above, so a failed open has to undo it; from
            // here on the destructor does that.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        Mix_AllocateChannels(16);
        return std::unique_ptr<MixerAudioDevice>(new MixerAudioDevice());
    }
    ~MixerAudioDevice() override {
        // Playback halts before the music and chunks are freed, and both are freed before the
        // mixer closes, so nothing is playing from, or being freed after, something already gone.
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
        if (mMusic != nullptr) {
            Mix_FreeMusic(mMusic);
        }
        for (auto& [name, chunk] : mChunks) {
            Mix_FreeChunk(chunk);
        }
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool IsRecording() const override { return false; }
    bool PlayMusic(const AudioClip& clip, bool loop, float volume) override {
        // The old stream reads from mMusicBytes, so it is halted and freed before that pointer is
        // replaced. A clip without bytes therefore still ends the previous music, and the call
        // returns false.
        Mix_HaltMusic();
        if (mMusic != nullptr) {
            Mix_FreeMusic(mMusic);
            mMusic = nullptr;
        }
        if (!clip.mBytes || clip.mBytes->empty()) {
            return false;
        }
        mMusicBytes = clip.mBytes;
        SDL_RWops* ops = SDL_RWFromConstMem(mMusicBytes->data(), static_cast<int>(mMusicBytes->size()));
        // The 1 hands ops to the mixer, which closes it even when loading fails, so it is not
        // freed here.
        mMusic = Mix_LoadMUS_RW(ops, 1);
        if (mMusic == nullptr) {
            SDL_Log("Cannot play %s: %s", clip.mName.c_str(), Mix_GetError());
            return false;
        }
        SetMusicVolume(volume);
        // A loop count of -1 repeats without end, while 1 plays the clip once.
        return Mix_PlayMusic(mMusic, loop ? -1 : 1) == 0;
    }
    void StopMusic() override { Mix_HaltMusic(); }
    void PauseMusic() override { Mix_PauseMusic(); }
    void ResumeMusic() override { Mix_ResumeMusic(); }
    void SetMusicVolume(float volume) override {
        // Adding 0.5 rounds to the nearest step instead of cutting down: with a maximum of 128, a
        // volume of 0.7 gives 89.6 + 0.5 = 90.1, so 90 and not 89.
        Mix_VolumeMusic(static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
    }
    bool PlaySound(const AudioClip& clip, float volume) override {
        if (!clip.mBytes || clip.mBytes->empty()) {
            return false;
        }
        // Chunks are decoded once per clip name and reused until the device closes. The reference
        // points into the map, where a new name starts as null; if decoding fails the entry is
        // erased, so the next call tries again and the destructor meets no null chunk.
        Mix_Chunk*& chunk = mChunks[clip.mName];
        if (chunk == nullptr) {
            chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(clip.mBytes->data(), static_cast<int>(clip.mBytes->size())), 1);
            if (chunk == nullptr) {
                mChunks.erase(clip.mName);
                return false;
            }
        }
        // Channel -1 asks for the first free one of the 16. When all are busy the result is -1,
        // the sound is dropped and the call returns false. The volume belongs to the channel, so
        // it can be set only once the channel is known.
        const int channel = Mix_PlayChannel(-1, chunk, 0);
        if (channel >= 0) {
            Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
        }
        return channel >= 0;
    }
    const std::vector<AudioRecord>& Records() const override { return mNone; }
    void ClearRecords() override {}

private:
    MixerAudioDevice() = default;
    Mix_Music* mMusic = nullptr;
    std::shared_ptr<const std::vector<uint8_t>> mMusicBytes;
    std::map<std::string, Mix_Chunk*> mChunks;
    std::vector<AudioRecord> mNone;
};

} // namespace

AudioSystem& AudioSystem::Instance() {
    static AudioSystem system;
    return system;
}

std::unique_ptr<AudioDevice> AudioSystem::MakeRecordingDevice() { return std::make_unique<RecordingAudioDevice>(); }

AudioDevice& AudioSystem::Device() {
    if (!mDevice) {
        const char* driver = SDL_getenv("SDL_AUDIODRIVER");
        const bool dummy = driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
        if (!dummy) {
            mDevice = MixerAudioDevice::Open();
        }
        // Reached both when the driver is dummy or disk and when opening the mixer failed, so the
        // reference returned below always has a device behind it.
        if (!mDevice) {
            mDevice = MakeRecordingDevice();
        }
    }
    return *mDevice;
}

void AudioSystem::SetDevice(std::unique_ptr<AudioDevice> device) { mDevice = std::move(device); }
void AudioSystem::Shutdown() {
    // A later Device() call opens a device afresh. The loader and the listener volume stay as they
    // were.
    mDevice.reset();
    mClips.clear();
}

void AudioSystem::SetClipLoader(ClipLoader loader) {
    mLoader = std::move(loader);
    // Remembered clips came from the previous source, so they are dropped and each path is asked
    // of the new loader.
    mClips.clear();
}

std::optional<AudioClip> AudioSystem::LoadClip(const std::string& path) {
    for (const AudioClip& clip : mClips) {
        if (clip.mName == path) {
            return clip;
        }
    }
    std::optional<std::vector<uint8_t>> bytes;
    if (mLoader) {
        bytes = mLoader(path);
    } else if (Runtime* runtime = Runtime::Current()) {
        // Without a loader of its own, clips are the running game's built-in audio assets.
        bytes = runtime->Assets().LoadAudioClip(path);
    }
    // A failed load is not remembered, so the same path is looked up again next time.
    if (!bytes) {
        return std::nullopt;
    }
    AudioClip clip{path, std::make_shared<const std::vector<uint8_t>>(std::move(*bytes))};
    mClips.push_back(clip);
    return clip;
}

void AudioSystem::ForgetClips() { mClips.clear(); }

void AudioSystem::SetListenerVolume(float volume) { mListenerVolume = std::clamp(volume, 0.0f, 1.0f); }

} // namespace Platform::Audio
