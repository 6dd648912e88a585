/*
 * Plays one music track at a time from a single source and changes tracks with a fade that steps
 * the volume down, swaps the clip and steps it up again. PlaySoundTrack reads the stored settings
 * on each call and either adjusts the current track or hands over to StartSwitch, which starts the
 * fade and keeps its handle in mFade. The fade and the direct setters work on the same source, so
 * a running fade has to be stopped before a volume set elsewhere can last.
 */
#include "client/foundation/SoundTrackMgr.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "client/foundation/FoundationSession.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/UIButton.h"

namespace PalaceClient {

using GameplayEngine::QVException;
using GameplayEngine::QVLogger;

// Looked up by name in the current runtime rather than kept in a static pointer, so a new runtime
// gets its own manager. Throws std::logic_error when there is no runtime.
SoundTrackMgr& SoundTrackMgr::Instance() {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (runtime == nullptr) {
        throw std::logic_error("SoundTrackMgr needs a running runtime");
    }
    if (Platform::SceneObject* object = runtime->FindByName(OBJECT_NAME)) {
        if (auto* manager = object->GetComponent<SoundTrackMgr>()) {
            return *manager;
        }
    }
    Platform::SceneObject* object = runtime->CreateObject(OBJECT_NAME);
    object->DontDestroyOnLoad();
    auto* manager = object->AddComponent<SoundTrackMgr>();
    manager->mSource.SetLoop(true);
    return *manager;
}

void SoundTrackMgr::PlaySoundTrack(const std::string& trackName) {
    try {
        // Without a settings store the music plays unmuted at full volume.
        Platform::SettingsStore* settings = FoundationSession().Settings();
        const bool muted = settings != nullptr && settings->GetString("BGM_MUTE", "NO") == "YES";
        const float volume = settings != nullptr ? settings->GetFloat("BGM_VOLUME", 1.0f) : 1.0f;

        // Click sounds follow the music's mute switch.
        mSource.SetMute(muted);
        Platform::UI::UIClickSound::SetAllVolumes(GetRuntime(), muted ? 0.0f : 1.0f);

        // Set before the clip check, so that a fade-out starts from the volume its steps are sized
        // for.
        mSource.SetVolume(volume);
        if (mSource.HasClip() && mSource.ClipName() == trackName) {
            // The track goes on. A fade still stepping towards it would end above the new volume.
            if (mFade.Running()) {
                StopRoutine(mFade);
                mSource.SetVolume(volume);
            }
            if (std::fabs(mSource.Volume() - std::clamp(volume, 0.0f, 1.0f)) > EPS) {
                mSource.Pause();
                mSource.SetVolume(volume);
                mSource.Resume();
            }
            return;
        }
        StartSwitch(volume, FADE_INTERVALS, FADE_TIME_FRAME, AudioResourcesPrefix + trackName);
    } catch (const std::exception& failure) {
        QVLogger::Error(failure.what());
        QVLogger::Error(QVException::CurrentStackTrace());
    }
}

void SoundTrackMgr::StartSwitch(float volume, int intervals, double timeFrame,
                                const std::string& targetMusicName) {
    if (mFade.Running()) {
        StopRoutine(mFade);
    }
    mFade = StartRoutine(SwitchBackgroundMusic(volume, intervals, timeFrame, targetMusicName));
}

// The name is taken by value because the routine outlives the reference that StartSwitch was
// given.
Platform::Routine SoundTrackMgr::SwitchBackgroundMusic(float volume, int intervals, double timeFrame,
                                                       std::string targetMusicName) {
    const int steps = std::max(1, intervals);
    // A volume of 0.8 over 10 intervals gives steps of 0.08; at 0.2 seconds each, the fade takes 2
    // seconds down and 2 seconds up.
    const float step = std::clamp(volume, 0.0f, 1.0f) / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
        co_await Platform::WaitRealSeconds{timeFrame};
        mSource.SetVolume(mSource.Volume() - step);
    }
    if (!mSource.SetClip(targetMusicName)) {
        QVLogger::Error("No music clip " + targetMusicName);
    }
    mSource.SetLoop(true);
    mSource.Play();
    for (int i = 0; i < steps; ++i) {
        co_await Platform::WaitRealSeconds{timeFrame};
        mSource.SetVolume(mSource.Volume() + step);
    }
    // The steps add up to the stored volume; rounding never leaves it a hair off.
    mSource.SetVolume(volume);
}

void SoundTrackMgr::Mute() {
    // The stored choice is not changed, so the next PlaySoundTrack sets the mute from BGM_MUTE
    // again.
    if (mSource.HasClip()) {
        mSource.SetMute(true);
    }
}

void SoundTrackMgr::StopSoundTrack() {
    if (mSource.IsPlaying()) {
        mSource.Stop();
    }
}

void SoundTrackMgr::OnDestroy() {
    mSource.Stop();
}

} // namespace PalaceClient
