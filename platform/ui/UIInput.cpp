/*
 * Edits a text held in mValue as UTF-8 and shows it through a label. Typing, pasting, key edits
 * and SetValue change mValue and end in Changed, which redraws the label through Refresh and then
 * runs the change list. mCaret counts characters, not bytes, so an edit decodes the value to code
 * points and encodes the result. Text still being composed lives in mComposition and is mixed in
 * for display only, until OnText delivers the final characters. Update just blinks the caret
 * object that Awake created.
 */
#include "platform/ui/UIInput.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Runtime.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/gfx/TextMarkup.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UISystem.h"

namespace Platform::UI {

void UIInput::Awake() {
    EnsureCollider(Object());
    if (UILabel* label = Label()) {
        label->SetReadTags(false); // what a person types is shown as typed
        // As a child of the label, the caret takes the positions that Refresh computes in the
        // label's own space.
        SceneObject* caret = label->Object().CreateChild("Caret");
        auto* sprite = caret->AddComponent<UISprite>();
        sprite->mDepth = label->mDepth + 1;
        sprite->SetSize(3, static_cast<float>(label->FontSize()));
        sprite->mColor = mActiveColor;
        caret->SetActive(false);
        mCaretObject = caret->Weak();
    }
    Refresh();
}

void UIInput::Start() { Refresh(); }

// Looked up on each call. A live mLabelObject decides alone: if it holds no label the result is
// null, and the field's own or child labels are not tried.
UILabel* UIInput::Label() const {
    if (auto o = mLabelObject.lock()) {
        return o->GetComponent<UILabel>();
    }
    if (auto* own = Object().GetComponent<UILabel>()) {
        return own;
    }
    return Object().GetComponentInChildren<UILabel>(true);
}

std::vector<char32_t> UIInput::Codes() const { return Gfx::DecodeUtf8(mValue); }

void UIInput::SetValue(const std::string& value) {
    std::vector<char32_t> codes = Gfx::DecodeUtf8(value);
    if (mCharacterLimit > 0 && static_cast<int>(codes.size()) > mCharacterLimit) {
        codes.resize(static_cast<size_t>(mCharacterLimit));
    }
    const std::string limited = Gfx::EncodeUtf8(codes);
    // Compared after the cut: with limit 3 and value "abc", setting "abcd" changes nothing and
    // runs no handler.
    if (limited == mValue) {
        return;
    }
    mValue = limited;
    mCaret = static_cast<int>(codes.size());
    Changed();
}

void UIInput::SetCaretPosition(int position) {
    mCaret = std::clamp(position, 0, static_cast<int>(Codes().size()));
    Refresh();
}

void UIInput::Insert(const std::string& text) {
    std::vector<char32_t> codes = Codes();
    std::vector<char32_t> add;
    for (char32_t c : Gfx::DecodeUtf8(text)) {
        // Control characters are dropped, line breaks and tabs among them; Paste turns line breaks
        // into spaces first, so that the words on either side stay apart.
        if (c >= 0x20 && c != 0x7F) {
            add.push_back(c);
        }
    }
    if (mCharacterLimit > 0) {
        // With a limit of 10 and 8 characters present, room is 2 and "abcd" goes in as "ab".
        const int room = mCharacterLimit - static_cast<int>(codes.size());
        if (room <= 0) {
            return;
        }
        if (static_cast<int>(add.size()) > room) {
            add.resize(static_cast<size_t>(room));
        }
    }
    if (add.empty()) {
        return;
    }
    // Configure can replace mValue without moving mCaret, and inserting at an iterator past the
    // end is undefined behaviour.
    mCaret = std::clamp(mCaret, 0, static_cast<int>(codes.size()));
    codes.insert(codes.begin() + mCaret, add.begin(), add.end());
    mCaret += static_cast<int>(add.size());
    mValue = Gfx::EncodeUtf8(codes);
    Changed();
}

void UIInput::Paste() {
    std::string text = DesktopServices::ClipboardText();
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    Insert(text);
}

void UIInput::Changed() {
    // The label is current before the handlers run. A handler may call SetValue, which comes back
    // here only if the value really differs.
    Refresh();
    mOnChange.Invoke();
}

void UIInput::OnSelect(bool selected) {
    mSelected = selected;
    mComposition.clear();
    if (selected) {
        mCaret = static_cast<int>(Codes().size());
    }
    if (UISystem* ui = UISystem::Of(GetRuntime()); ui != nullptr && ui->Device() != nullptr) {
        ui->Device()->SetTextInput(selected);
    }
    Refresh();
}

void UIInput::OnKey(Gfx::Key key, bool ctrl, bool) {
    std::vector<char32_t> codes = Codes();
    const int size = static_cast<int>(codes.size());
    mCaret = std::clamp(mCaret, 0, size);
    switch (key) {
    case Gfx::Key::Backspace:
        if (mCaret > 0) {
            // With "abc" and the caret at 2, this removes "b" and leaves the caret at 1; Delete
            // would remove "c" and leave it at 2.
            codes.erase(codes.begin() + mCaret - 1);
            --mCaret;
            mValue = Gfx::EncodeUtf8(codes);
            Changed();
        }
        break;
    case Gfx::Key::Delete:
        if (mCaret < size) {
            codes.erase(codes.begin() + mCaret);
            mValue = Gfx::EncodeUtf8(codes);
            Changed();
        }
        break;
    case Gfx::Key::Left: SetCaretPosition(mCaret - 1); break;
    case Gfx::Key::Right: SetCaretPosition(mCaret + 1); break;
    case Gfx::Key::Home: SetCaretPosition(0); break;
    case Gfx::Key::End: SetCaretPosition(size); break;
    case Gfx::Key::Enter: mOnSubmit.Invoke(); break;
    default:
        if (ctrl && key == static_cast<Gfx::Key>('v')) {
            Paste();
        } else if (ctrl && key == static_cast<Gfx::Key>('c') && mInputType != InputType::Password) {
            // A password is never copied out of its field.
            DesktopServices::SetClipboardText(mValue);
        }
        break;
    }
}

void UIInput::OnText(const std::string& text) {
    // Dropped first, or the refresh inside Insert would show the composition beside the text that
    // replaces it.
    mComposition.clear();
    Insert(text);
}

void UIInput::OnComposition(const std::string& text) {
    mComposition = text;
    Refresh();
}

void UIInput::Refresh() {
    UILabel* label = Label();
    if (label == nullptr) {
        return;
    }
    std::vector<char32_t> shown = Codes();
    if (mInputType == InputType::Password) {
        std::fill(shown.begin(), shown.end(), U'*');
    }
    const int caret = std::clamp(mCaret, 0, static_cast<int>(shown.size()));
    const std::vector<char32_t> composing = Gfx::DecodeUtf8(mComposition);
    shown.insert(shown.begin() + caret, composing.begin(), composing.end());
    if (shown.empty() && !mSelected) {
        label->SetText(mDefaultText);
        label->mColor = mDefaultColor;
    } else {
        label->SetText(Gfx::EncodeUtf8(shown));
        label->mColor = mActiveColor;
    }
    if (auto caretObject = mCaretObject.lock()) {
        const UIRect rect = label->LocalRect();
        const bool empty = shown.empty();
        // The caret stands after the composed part. PrefixWidth counts the characters on show, so
        // a password's stars are measured, not its value. An empty field uses the left edge, even
        // while the label shows the default text.
        const float x = (empty ? rect.mLeft : rect.mLeft + label->PrefixWidth(caret + static_cast<int>(composing.size())));
        caretObject->SetLocalPosition(Vec3{x + 1.5f, rect.mBottom + rect.Height() * 0.5f, 0});
        if (empty) {
            caretObject->SetLocalPosition(Vec3{x + 1.5f, rect.mBottom + label->FontSize() * 0.5f, 0});
        }
    }
}

void UIInput::Update() {
    auto caretObject = mCaretObject.lock();
    if (!caretObject) {
        return;
    }
    // The caret blinks twice a second in real time while the field has the focus.
    const bool on = mSelected && std::fmod(GetRuntime().Clock().RealTime(), 1.0) < 0.5;
    // At 12.3 seconds the remainder is 0.3 and a focused caret shows; at 12.7 it hides. SetActive
    // is called only when the state flips.
    if (caretObject->ActiveSelf() != on) {
        caretObject->SetActive(on);
    }
}

// Writes mValue directly, so no change handler runs; the Refresh in Awake or Start shows a value
// set before them.
void UIInput::Configure(const nlohmann::ordered_json& props) {
    mDefaultText = props.value("defaultText", mDefaultText);
    mCharacterLimit = props.value("characterLimit", mCharacterLimit);
    mInputType = static_cast<InputType>(props.value("inputType", static_cast<int>(mInputType)));
    mValue = props.value("value", mValue);
}

PALACE_REGISTER_COMPONENT(UIInput, "UIInput")

} // namespace Platform::UI
