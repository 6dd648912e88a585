#include "client/lobby/LobbyUi.h"

#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPopupList.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient::LobbyUi {

using Platform::SceneObject;
using namespace Platform::UI;

SceneObject* Node(SceneObject* parent, const std::string& name, float x, float y) {
    SceneObject* object = parent->CreateChild(name);
    object->SetLocalPosition({x, y, 0});
    return object;
}

UISprite* Rect(SceneObject* object, float width, float height, Platform::Gfx::Color colour, int depth,
               const std::string& picture) {
    auto* sprite = object->AddComponent<UISprite>();
    sprite->SetSize(width, height);
    sprite->mColor = colour;
    sprite->mDepth = depth;
    if (!picture.empty())
        sprite->SetPicture(picture);
    return sprite;
}

UILabel* Text(SceneObject* parent, const std::string& name, float x, float y, const std::string& text,
              int size, int depth, Platform::Gfx::Color colour, int wrapWidth) {
    SceneObject* object = Node(parent, name, x, y);
    auto* label = object->AddComponent<UILabel>();
    label->SetFontSize(size);
    if (wrapWidth > 0)
        label->SetWrapWidth(wrapWidth);
    label->mColor = colour;
    label->mDepth = depth;
    label->SetText(text);
    return label;
}

SceneObject* Window(SceneObject* parent, const std::string& name, float x, float y, float width, float height,
                    const std::string& title, int depth) {
    SceneObject* window = Node(parent, name, x, y);
    Rect(window, width + 8, height + 8, Palette::PanelEdge, depth);
    // The window swallows touches that miss its controls.
    auto* collider = window->AddComponent<UICollider>();
    collider->mWidth = width;
    collider->mHeight = height;
    SceneObject* face = Node(window, "Face", 0, 0);
    Rect(face, width, height, Palette::Panel, depth + 1);
    if (!title.empty())
        Text(window, "Title", 0, height / 2 - 60, title, 44, depth + 2, Palette::Gold);
    return window;
}

UIButton* Button(SceneObject* parent, const std::string& name, float x, float y, float width, float height,
                 const std::string& label, std::function<void()> onClick, int depth,
                 Platform::Gfx::Color face, int labelSize) {
    SceneObject* object = Node(parent, name, x, y);
    Rect(object, width, height, face, depth);
    auto* collider = object->AddComponent<UICollider>();
    collider->mWidth = width;
    collider->mHeight = height;
    auto* button = object->AddComponent<UIButton>();
    if (onClick)
        button->mOnClick.Add(std::move(onClick));
    Text(object, "Label", 0, 0, label, labelSize > 0 ? labelSize : (height >= 90 ? 38 : 32), depth + 1,
         Palette::Ivory);
    return button;
}

UIInput* Field(SceneObject* parent, const std::string& name, float x, float y, float width,
               const std::string& hint, bool password, int depth) {
    SceneObject* object = Node(parent, name, x, y);
    Rect(object, width, 76, Palette::Field, depth);
    auto* collider = object->AddComponent<UICollider>();
    collider->mWidth = width;
    collider->mHeight = 76;
    SceneObject* labelObject = Node(object, "Text", -width / 2 + 20, 0);
    auto* label = labelObject->AddComponent<UILabel>();
    label->SetFontSize(34);
    label->mPivotX = 0.0f;
    label->SetAlignment(Platform::Gfx::TextAlign::Left);
    label->mDepth = depth + 1;
    auto* input = object->AddComponent<UIInput>();
    input->mLabelObject = labelObject->Weak();
    input->mDefaultText = hint;
    input->mActiveColor = Palette::Ivory;
    input->mInputType = password ? UIInput::InputType::Password : UIInput::InputType::Standard;
    return input;
}

UIPopupList* Popup(SceneObject* parent, const std::string& name, float x, float y, float width, int depth) {
    SceneObject* object = Node(parent, name, x, y);
    Rect(object, width, 70, Palette::Plum, depth);
    auto* collider = object->AddComponent<UICollider>();
    collider->mWidth = width;
    collider->mHeight = 70;
    UILabel* label = Text(object, "Label", -20, 0, "", 32, depth + 1, Palette::Ivory);
    Text(object, "Arrow", width / 2 - 28, 0, "\u25be", 32, depth + 1, Palette::Gold);
    auto* popup = object->AddComponent<UIPopupList>();
    popup->mLabelObject = label->Object().Weak();
    popup->mFontSize = 30;
    popup->mItemHeight = 56;
    popup->mBackground = Platform::Gfx::Color{0.16f, 0.12f, 0.18f, 1};
    popup->mHighlight = Palette::Plum;
    return popup;
}

SceneObject* Blocker(SceneObject* parent, const std::string& name, int depth) {
    // The dimmer is a child: a widget's alpha fades its children, and the dialog above must not fade.
    SceneObject* object = Node(parent, name, 0, 0);
    auto* panel = object->AddComponent<UIPanel>();
    panel->mDepth = depth;
    SceneObject* dim = Node(object, "Dim", 0, 0);
    Rect(dim, 4000, 2400, Palette::Dim, depth);
    auto* collider = dim->AddComponent<UICollider>();
    collider->mWidth = 4000;
    collider->mHeight = 2400;
    return object;
}

void SetButtonLabel(SceneObject* button, const std::string& text) {
    if (button == nullptr)
        return;
    if (SceneObject* labelObject = button->FindChild("Label")) {
        if (auto* label = labelObject->GetComponent<UILabel>())
            label->SetText(text);
    }
}

} // namespace PalaceClient::LobbyUi
