/*
 * Gives the collection screens one set of view builders. The small ones pass straight to
 * UiBuilders, with Press adding the caption size and text colour these screens share. CardView
 * does more: it loads a card from the common template, places it under the parent, and adds a tap
 * area, a click handler and a press-and-hold controller.
 */
#include "client/collection/CollectionUi.h"

#include "client/collection/CardDetailedInfoController.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/UiBuilders.h"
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
    return UiBuilders::Node(parent, name, x, y);
}

UISprite* Fill(SceneObject* object, float width, float height, Platform::Gfx::Color colour, int depth) {
    return UiBuilders::Rect(object, width, height, colour, depth);
}

UILabel* Label(SceneObject* parent, const std::string& name, float x, float y, const std::string& text,
               int size, int depth, Platform::Gfx::Color colour, int wrapWidth) {
    return UiBuilders::Text(parent, name, x, y, text, size, depth, colour, wrapWidth);
}

UIButton* Press(SceneObject* parent, const std::string& name, float x, float y, float width, float height,
                const std::string& text, std::function<void()> onClick, int depth,
                Platform::Gfx::Color face) {
    // The caption size follows the button's height: a button of 80 or more gets 34, a lower one,
    // such as the 70 high sort button, gets 28.
    return UiBuilders::Button(parent, name, x, y, width, height, text, std::move(onClick), depth, face,
                              height >= 80 ? 34 : 28, Colours::Text);
}

void Remove(SceneObject* object) {
    UiBuilders::Remove(object);
}

void Caption(SceneObject* button, const std::string& text) {
    UiBuilders::SetButtonLabel(button, text);
}

// Returns null when no runtime is current or the template does not load, so callers must check the
// result before using it.
SceneObject* CardView(SceneObject* parent, const std::string& name, float x, float y, float scale) {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (runtime == nullptr)
        return nullptr;
    // The template is registered before the load that asks for its path, and again on each call,
    // so no screen has to prepare it first.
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
    // The handler is kept by a button on the card itself, so a strong reference would make the
    // card keep itself alive. The weak one lets it go, and a click arriving after that does
    // nothing.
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
