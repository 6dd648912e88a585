#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/scene/Component.h"
#include "platform/ui/UIEvents.h"

namespace Platform {
class SceneObject;
}

namespace Platform::UI {

class UILabel;
class UISprite;

// A text field: a tap gives it the keyboard focus (and starts text input, so an input method can
// compose Chinese); typed and pasted text goes in at the caret, up to mCharacterLimit characters
// (0: no limit); Backspace, Delete, arrows, Home and End edit; Enter submits. A password field shows
// one '*' per character. The change list runs on every change of the value, the submit list on Enter.
class UIInput : public Component, public UIEventHandler {
public:
    enum class InputType { Standard = 0, Password = 1 };

    std::weak_ptr<SceneObject> mLabelObject; // the label that shows the text; empty: the first below
    std::string mDefaultText;                // shown, greyed, while empty and not focused
    Gfx::Color mDefaultColor = Gfx::Color{0.6f, 0.6f, 0.6f, 1};
    Gfx::Color mActiveColor = Gfx::Color::White();
    int mCharacterLimit = 0;
    InputType mInputType = InputType::Standard;
    UIEventList mOnChange;
    UIEventList mOnSubmit;

    const std::string& Value() const { return mValue; }
    void SetValue(const std::string& value);
    int CaretPosition() const { return mCaret; }
    void SetCaretPosition(int position);
    bool IsSelected() const { return mSelected; }
    // Inserts text at the caret as typing would (limit, no control characters).
    void Insert(const std::string& text);
    void Paste();
    UILabel* Label() const;

    void OnSelect(bool selected) override;
    void OnKey(Gfx::Key key, bool ctrl, bool shift) override;
    void OnText(const std::string& text) override;
    void OnComposition(const std::string& text) override;
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Refresh();
    void Changed();
    std::vector<char32_t> Codes() const;

    std::string mValue;
    std::string mComposition;
    int mCaret = 0;
    bool mSelected = false;
    std::weak_ptr<SceneObject> mCaretObject;
};

} // namespace Platform::UI
