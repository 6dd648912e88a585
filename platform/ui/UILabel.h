#pragma once

#include <string>

#include "platform/gfx/TextRenderer.h"
#include "platform/ui/UIEvents.h"
#include "platform/ui/UIWidget.h"

namespace Platform::UI {

// A text widget. Its size follows the text: as wide as the widest line (or the wrap width when one is
// set) and as high as its lines (lines × font size + gaps). The colour tints the text (colour tags
// give parts of it their own colour), the gradient shades each line from top to bottom, and the
// effect (none 0, shadow 1, outline 2) is drawn in the effect colour, untinted.
class UILabel : public UIWidget {
public:
    UILabel();

    void SetText(std::string text);
    const std::string& Text() const { return mText; }
    void SetFontSize(int size);
    int FontSize() const { return mStyle.mSize; }
    void SetFont(std::string fontName);
    void SetWrapWidth(int width); // 0: no wrapping
    int WrapWidth() const { return mStyle.mWrapWidth; }
    void SetAlignment(Gfx::TextAlign align);
    Gfx::TextAlign Alignment() const { return mStyle.mAlign; }
    void SetEffect(Gfx::TextEffect effect, Gfx::Color colour = Gfx::Color::Black(), float distance = 2.0f);
    Gfx::TextEffect Effect() const { return mStyle.mEffect; }
    void SetGradient(bool on, Gfx::Color top = Gfx::Color::White(), Gfx::Color bottom = Gfx::Color::White());
    void SetSpacingY(int spacing);
    void SetReadTags(bool on);
    const Gfx::TextStyle& Style() const { return mStyle; }

    // The text's size in UI units (the widest line; the lines' height).
    float MeasuredWidth();
    float MeasuredHeight();
    int LineCount();
    // Visible characters, tags not counted (what a typewriter reveals).
    int CharacterCount();
    // Shows only the first n characters (n < 0: all), without moving the rest of the text.
    void SetVisibleCharacters(int n);
    int VisibleCharacters() const { return mVisible; }
    // Width of the first `chars` visible characters of one line, for the input field's caret.
    float PrefixWidth(int chars);

    void Draw(DrawContext& context) override;
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void OnDestroy() override;

private:
    void Relayout();
    void FreeTextures();

    std::string mText;
    Gfx::TextStyle mStyle;
    Gfx::TextLayout mLayout;
    bool mLayoutDirty = true;
    bool mRenderDirty = true;
    int mVisible = -1;
    float mRenderedScale = 0;
    Gfx::RenderedText mRendered;
    int mMainTexture = 0;
    int mEffectTexture = 0;
};

// Shows a label's text a few characters at a time. Finish() shows it all at once; either way the
// finished list runs once when the whole text shows. Real time by default, so a paused game does not
// stop a chat bubble.
class UITypewriter : public Component {
public:
    float mCharsPerSecond = 20.0f;
    bool mIgnoreTimeScale = true;
    UIEventList mOnFinished;

    // Starts again from no characters (what a screen does after it changed the text).
    void Restart();
    void Finish();
    bool IsActive() const { return mActive; }
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void Start() override;
    void Update() override;

private:
    bool mActive = false;
    bool mRestartedOnce = false;
    double mProgress = 0;
};

} // namespace Platform::UI
