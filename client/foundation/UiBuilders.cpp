/*
 * Builds simple views as scene objects with components attached, for screens made in code. Node
 * makes the positioned child that Text, Button and Field start from, and Rect puts a sprite on an
 * object that already exists. Button and Field combine these into a face, a collider of the same
 * size and a label child. SetButtonLabel and Remove later work on what was built, and
 * SetButtonLabel relies on the child name that Button gives.
 */
#include "client/foundation/UiBuilders.h"

#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient::UiBuilders {

using Platform::SceneObject;
using namespace Platform::UI;

SceneObject* Node(SceneObject* parent, const std::string& name, float x, float y) {
    SceneObject* object = parent->CreateChild(name);
    object->SetLocalPosition({x, y, 0});
    return object;
}

// Adds the sprite to the object itself and makes no child, so Button and Field can put their
// collider and control on the same object as the face.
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
    auto* label = Node(parent, name, x, y)->AddComponent<UILabel>();
    label->SetFontSize(size);
    if (wrapWidth > 0)
        label->SetWrapWidth(wrapWidth);
    label->mColor = colour;
    label->mDepth = depth;
    label->SetText(text);
    return label;
}

UIButton* Button(SceneObject* parent, const std::string& name, float x, float y, float width, float height,
                 const std::string& label, std::function<void()> onClick, int depth,
                 Platform::Gfx::Color face, int labelSize, Platform::Gfx::Color labelColour) {
    // Face, collider and button share this one object. An empty onClick adds no handler, and the
    // caller can still add one through the returned button.
    SceneObject* object = Node(parent, name, x, y);
    Rect(object, width, height, face, depth);
    auto* area = object->AddComponent<UICollider>();
    area->mWidth = width;
    area->mHeight = height;
    auto* button = object->AddComponent<UIButton>();
    if (onClick)
        button->mOnClick.Add(std::move(onClick));
    // The label is one depth above the face so that it is not hidden by it. SetButtonLabel finds
    // it by the name "Label", so both must change together.
    Text(object, "Label", 0, 0, label, labelSize, depth + 1, labelColour);
    return button;
}

UIInput* Field(SceneObject* parent, const std::string& name, float x, float y, float width,
               const std::string& hint, bool password, int depth, Platform::Gfx::Color face,
               Platform::Gfx::Color textColour) {
    SceneObject* object = Node(parent, name, x, y);
    Rect(object, width, 76, face, depth);
    auto* area = object->AddComponent<UICollider>();
    area->mWidth = width;
    area->mHeight = 76;
    // The label starts 20 units inside the left edge: a width of 600 gives x = -280. With the
    // pivot at 0 the text grows to the right from there.
    SceneObject* labelObject = Node(object, "Text", -width / 2 + 20, 0);
    auto* label = labelObject->AddComponent<UILabel>();
    label->SetFontSize(34);
    label->mPivotX = 0.0f;
    label->SetAlignment(Platform::Gfx::TextAlign::Left);
    label->mDepth = depth + 1;
    auto* input = object->AddComponent<UIInput>();
    input->mLabelObject = labelObject->Weak();
    input->mDefaultText = hint;
    input->mActiveColor = textColour;
    input->mInputType = password ? UIInput::InputType::Password : UIInput::InputType::Standard;
    return input;
}

// A null button, a missing "Label" child or a child without a UILabel leaves everything as it was.
void SetButtonLabel(SceneObject* button, const std::string& text) {
    if (button == nullptr)
        return;
    if (SceneObject* labelObject = button->FindChild("Label"))
        if (auto* label = labelObject->GetComponent<UILabel>())
            label->SetText(text);
}

void Remove(SceneObject* object) {
    if (object == nullptr)
        return;
    object->SetActive(false);
    // Destroy comes last because the object is still used here: "Popup" first becomes
    // "Popup~removed", which frees its name for a successor.
    object->SetName(object->Name() + "~removed");
    object->Destroy();
}

} // namespace PalaceClient::UiBuilders
