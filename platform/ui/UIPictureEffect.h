#pragma once

#include "platform/ui/UIEvents.h"
#include "platform/ui/UISprite.h"

namespace Platform::UI {

// A picture that grows or shrinks and fades over time, as an effect's single sprite does: from
// mStartScale and mStartAlpha to mEndScale and mEndAlpha over mDuration seconds, once or looping,
// mirrored left to right when mMirror is set. Once done it hides itself and runs its finished list.
class UIPictureEffect : public UISprite {
public:
    float mDuration = 1.0f;
    float mStartScale = 1.0f;
    float mEndScale = 1.0f;
    float mStartAlpha = 1.0f;
    float mEndAlpha = 0.0f;
    bool mLoop = false;
    bool mMirror = false;
    bool mPlayOnStart = true;
    bool mIgnoreTimeScale = false;
    UIEventList mOnFinished;

    void Play();
    void Stop();
    bool IsPlaying() const { return mPlaying; }
    // 0..1 through the effect.
    float Progress() const;
    float CurrentScale() const;

    void Draw(DrawContext& context) override;
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void Start() override;
    void Update() override;

private:
    bool mPlaying = false;
    double mTime = 0;
};

} // namespace Platform::UI
