/*
 * Lays out a text, renders it to textures and draws those as rectangles. Two flags split the work:
 * a change to text, font, size, wrapping, spacing or tag reading lays out at once, so the widget's
 * size is current when the setter returns, while a change to alignment, effect, gradient or
 * visible characters only marks the render dirty and leaves the work to Draw. A new layout also
 * forces a new render. UITypewriter drives the visible count of the label on its own object, frame
 * by frame.
 */
#include "platform/ui/UILabel.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISystem.h"

namespace Platform::UI {

UILabel::UILabel() {
    mWidth = 0;
    mHeight = 0;
}

void UILabel::SetText(std::string text) {
    // An unchanged text keeps its layout and textures, so callers can set it repeatedly, as
    // UIInput's Refresh does.
    if (text == mText) {
        return;
    }
    mText = std::move(text);
    mLayoutDirty = true;
    Relayout();
}

void UILabel::SetFontSize(int size) {
    mStyle.mSize = std::max(1, size);
    mLayoutDirty = true;
    Relayout();
}

void UILabel::SetFont(std::string fontName) {
    mStyle.mFont = std::move(fontName);
    mLayoutDirty = true;
    Relayout();
}

void UILabel::SetWrapWidth(int width) {
    mStyle.mWrapWidth = std::max(0, width);
    mLayoutDirty = true;
    Relayout();
}

void UILabel::SetAlignment(Gfx::TextAlign align) {
    mStyle.mAlign = align;
    mRenderDirty = true;
}

void UILabel::SetEffect(Gfx::TextEffect effect, Gfx::Color colour, float distance) {
    mStyle.mEffect = effect;
    mStyle.mEffectColor = colour;
    mStyle.mEffectDistance = distance;
    mRenderDirty = true;
}

void UILabel::SetGradient(bool on, Gfx::Color top, Gfx::Color bottom) {
    mStyle.mGradient = on;
    mStyle.mGradientTop = top;
    mStyle.mGradientBottom = bottom;
    mRenderDirty = true;
}

void UILabel::SetSpacingY(int spacing) {
    mStyle.mSpacingY = spacing;
    mLayoutDirty = true;
    Relayout();
}

void UILabel::SetReadTags(bool on) {
    mStyle.mReadTags = on;
    mLayoutDirty = true;
    Relayout();
}

void UILabel::Relayout() {
    if (!mLayoutDirty) {
        return;
    }
    mLayout = Gfx::TextRenderer::Shared().Layout(mStyle, mText);
    mLayoutDirty = false;
    mRenderDirty = true;
    // The widget takes the box width here, not the widest line that MeasuredWidth returns.
    mWidth = mLayout.mBoxWidth;
    mHeight = mLayout.mHeight;
}

float UILabel::MeasuredWidth() {
    Relayout();
    return mLayout.mWidth;
}

float UILabel::MeasuredHeight() {
    Relayout();
    return mLayout.mHeight;
}

int UILabel::LineCount() {
    Relayout();
    return static_cast<int>(mLayout.mLines.size());
}

int UILabel::CharacterCount() {
    Relayout();
    return mLayout.mCharCount;
}

void UILabel::SetVisibleCharacters(int n) {
    if (n != mVisible) {
        mVisible = n;
        mRenderDirty = true;
    }
}

float UILabel::PrefixWidth(int chars) {
    Relayout();
    if (mLayout.mLines.empty()) {
        return 0;
    }
    // The prefix is measured as a text of its own, so the result matches what the label draws.
    const Gfx::TextLine& line = mLayout.mLines.front();
    std::string prefix;
    for (int i = 0; i < chars && i < static_cast<int>(line.mChars.size()); ++i) {
        Gfx::AppendUtf8(prefix, line.mChars[i].mCode);
    }
    // Wrapping is off so that a long prefix stays on one line, and tags are off so that characters
    // already taken as visible are not read as markup. For "Hello" and chars 3, this measures
    // "Hel".
    Gfx::TextStyle plain = mStyle;
    plain.mWrapWidth = 0;
    plain.mReadTags = false;
    return Gfx::TextRenderer::Shared().Layout(plain, prefix).mWidth;
}

void UILabel::FreeTextures() {
    if (UISystem* ui = UISystem::Of(GetRuntime())) {
        ui->DestroyTexture(mMainTexture);
        ui->DestroyTexture(mEffectTexture);
    }
    // Zero means no texture; resetting the handles makes the next Draw render anew and prevents a
    // second release of the same texture.
    mMainTexture = 0;
    mEffectTexture = 0;
}

void UILabel::OnDestroy() { FreeTextures(); }

void UILabel::Draw(DrawContext& context) {
    Relayout();
    if (mText.empty() || mVisible == 0) {
        return;
    }
    // Drawn at the size it shows on the screen, so a scaled label stays sharp.
    const float objectScale = std::fabs(Object().WorldScale().y);
    // Rendered pixels per local unit: 2 pixels per unit and an object scale of 1.5 give 3. A scale
    // of 0.01 or less counts as 1, which keeps this divisor from shrinking towards zero with the
    // object.
    const float ppu = context.mDevice->PixelsPerUnit() * (objectScale > 0.01f ? objectScale : 1.0f);
    if (mRenderDirty || std::fabs(ppu - mRenderedScale) > 1e-4f || mMainTexture == 0) {
        FreeTextures();
        mRendered = Gfx::TextRenderer::Shared().Render(mStyle, mText, ppu, mVisible);
        mMainTexture = context.mSystem->CreateTexture(mRendered.mMain);
        if (!mRendered.mEffect.Empty()) {
            mEffectTexture = context.mSystem->CreateTexture(mRendered.mEffect);
        }
        mRenderedScale = ppu;
        mRenderDirty = false;
    }
    if (mRendered.mMain.Empty()) {
        return;
    }
    const UIRect box = LocalRect();
    UIRect image;
    // mBoxX and mBoxY are the text box's offset in pixels inside the image, which may reach
    // outside the box: at ppu 3, an offset of 6 starts the image 2 units further left. The top
    // adds its offset because y points up.
    image.mLeft = box.mLeft - mRendered.mBoxX / ppu;
    image.mTop = box.mTop + mRendered.mBoxY / ppu;
    image.mRight = image.mLeft + mRendered.mMain.Width() / ppu;
    image.mBottom = image.mTop - mRendered.mMain.Height() / ppu;
    // Drawn first so that it lies behind the text. White leaves the effect's own colour as it is.
    if (mEffectTexture != 0) {
        DrawTextureRect(context, mEffectTexture, image, std::nullopt, Gfx::Color{1, 1, 1, context.mAlpha});
    }
    // The tint is applied at draw time, so changing mColor needs no new render.
    Gfx::Color tint = mColor;
    tint.a = context.mAlpha;
    DrawTextureRect(context, mMainTexture, image, std::nullopt, tint);
}

void UILabel::Configure(const nlohmann::ordered_json& props) {
    UIWidget::Configure(props);
    mStyle.mSize = props.value("size", mStyle.mSize);
    mStyle.mWrapWidth = props.value("wrapWidth", mStyle.mWrapWidth);
    mStyle.mFont = props.value("font", mStyle.mFont);
    mStyle.mAlign = static_cast<Gfx::TextAlign>(props.value("align", static_cast<int>(mStyle.mAlign)));
    mStyle.mEffect = static_cast<Gfx::TextEffect>(props.value("effect", static_cast<int>(mStyle.mEffect)));
    mText = props.value("text", mText);
    mLayoutDirty = true;
    Relayout();
}

void UITypewriter::Restart() {
    // Keeps Start from restarting a run that was begun before Start came.
    mRestartedOnce = true;
    mProgress = 0;
    mActive = true;
    if (auto* label = Object().GetComponent<UILabel>()) {
        label->SetVisibleCharacters(0);
    }
}

void UITypewriter::Finish() {
    if (!mActive) {
        return;
    }
    // Cleared before the handlers run: one of them may call Restart for the next text, and
    // clearing afterwards would stop that new run. It also makes a second Finish do nothing.
    mActive = false;
    if (auto* label = Object().GetComponent<UILabel>()) {
        label->SetVisibleCharacters(-1);
    }
    mOnFinished.Invoke();
}

void UITypewriter::Start() {
    if (!mRestartedOnce) {
        Restart();
    }
}

void UITypewriter::Update() {
    if (!mActive) {
        return;
    }
    auto* label = Object().GetComponent<UILabel>();
    if (label == nullptr) {
        return;
    }
    const auto& clock = GetRuntime().Clock();
    mProgress += (mIgnoreTimeScale ? clock.UnscaledDeltaTime() : clock.DeltaTime()) * mCharsPerSecond;
    // Read each frame, so a text changed midway ends at its new length; a count of 0 finishes at
    // once.
    const int total = label->CharacterCount();
    // At 20 characters a second, 0.1 seconds adds 2. The small addition keeps a sum such as
    // 2.9999999 from showing 2 characters instead of 3.
    const int shown = static_cast<int>(std::floor(mProgress + 1e-6));
    if (shown >= total) {
        Finish();
    } else {
        label->SetVisibleCharacters(shown);
    }
}

void UITypewriter::Configure(const nlohmann::ordered_json& props) {
    mCharsPerSecond = props.value("charsPerSecond", mCharsPerSecond);
}

PALACE_REGISTER_COMPONENT(UILabel, "UILabel")
PALACE_REGISTER_COMPONENT(UITypewriter, "UITypewriter")

} // namespace Platform::UI
