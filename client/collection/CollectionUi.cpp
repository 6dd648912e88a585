#include "client/collection/CollectionUi.h"

#include "client/collection/CardDetailedInfoController.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/widgets/CardGroupCardContainerController.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient::CollectionUi {

using Platform::SceneObject;
using namespace Platform::UI;

SceneObject* Place(SceneObject* parent, const std::string& name, float x, float y) {
    SceneObject* object = parent->CreateChild(name);
    object->SetLocalPosition({x, y, 0});
    return object;
}

UISprite* Fill(SceneObject* object, float width, float height, Platform::Gfx::Color colour, int depth) {
    auto* sprite = object->AddComponent<UISprite>();
    sprite->SetSize(width, height);
    sprite->mColor = colour;
    sprite->mDepth = depth;
    return sprite;
}

UILabel* Label(SceneObject* parent, const std::string& name, float x, float y, const std::string& text,
               int size, int depth, Platform::Gfx::Color colour, int wrapWidth) {
    auto* label = Place(parent, name, x, y)->AddComponent<UILabel>();
    label->SetFontSize(size);
    if (wrapWidth > 0)
        label->SetWrapWidth(wrapWidth);
    label->mColor = colour;
    label->mDepth = depth;
    label->SetText(text);
    return label;
}

UIButton* Press(SceneObject* parent, const std::string& name, float x, float y, float width, float height,
                const std::string& text, std::function<void()> onClick, int depth,
                Platform::Gfx::Color face) {
    SceneObject* object = Place(parent, name, x, y);
    Fill(object, width, height, face, depth);
    auto* area = object->AddComponent<UICollider>();
    area->mWidth = width;
    area->mHeight = height;
    auto* button = object->AddComponent<UIButton>();
    if (onClick)
        button->mOnClick.Add(std::move(onClick));
    Label(object, "Label", 0, 0, text, height >= 80 ? 34 : 28, depth + 1);
    return button;
}

void Remove(SceneObject* object) {
    if (object == nullptr)
        return;
    object->SetActive(false);
    object->SetName(object->Name() + "~removed");
    object->Destroy();
}

void Caption(SceneObject* button, const std::string& text) {
    if (button == nullptr)
        return;
    if (SceneObject* object = button->FindChild("Label"))
        if (auto* label = object->GetComponent<UILabel>())
            label->SetText(text);
}

SceneObject* CardView(SceneObject* parent, const std::string& name, float x, float y, float scale) {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (runtime == nullptr)
        return nullptr;
    CardGroupCardContainerController::RegisterTemplate(*runtime);
    SceneObject* card =
        LoadCtr::Instance()->LoadPrefabAsset(CardGroupCardContainerController::TEMPLATE_PATH, parent);
    if (card == nullptr)
        return nullptr;
    card->SetName(name);
    card->SetLocalPosition({x, y, 0});
    card->SetLocalScale({scale, scale, 1});
    // The card view itself has no tap area; the collection screens give it one that asks the widget what
    // its mode does with a click.
    auto* area = card->AddComponent<UICollider>();
    area->mWidth = 300;
    area->mHeight = 420;
    auto* button = card->AddComponent<UIButton>();
    std::weak_ptr<SceneObject> weak = card->Weak();
    button->mOnClick.Add([weak] {
        if (auto alive = weak.lock())
            if (auto* widget = alive->GetComponent<CardGroupCardContainerController>())
                widget->OnCardClick();
    });
    // A press and hold opens the card's detail.
    card->AddComponent<CardPressHoldController>()->CurrentCard =
        card->GetComponent<CardGroupCardContainerController>();
    return card;
}

} // namespace PalaceClient::CollectionUi
