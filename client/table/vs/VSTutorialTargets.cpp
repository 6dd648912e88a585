#include "client/table/vs/VSTutorialTargets.h"

#include <map>

#include "client/table/vs/VSBoardViews.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIWidget.h"

using GameplayEngine::QVLogger;
using GameplayEngine::QVString;
using Platform::SceneObject;

namespace PalaceClient::VS {

namespace {

SceneObject* Camera(Platform::Runtime& runtime) {
    return runtime.Find("UI Root (2D)/Camera");
}

SceneObject* Under(Platform::Runtime& runtime, const std::string& path) {
    SceneObject* camera = Camera(runtime);
    return camera != nullptr ? camera->FindChild(path) : nullptr;
}

Platform::UI::UIButton* ButtonAt(Platform::Runtime& runtime, const std::string& path) {
    SceneObject* object = Under(runtime, path);
    return object != nullptr ? object->GetComponent<Platform::UI::UIButton>() : nullptr;
}

bool SetButton(Platform::Runtime& runtime, const std::string& path, bool enabled) {
    auto* button = ButtonAt(runtime, path);
    if (button == nullptr)
        return false;
    button->SetIsEnabled(enabled);
    return true;
}

VSScenePlayerCardPanelController* OwnersHand(Platform::Runtime& runtime) {
    SceneObject* hand = Under(runtime, "HandPileMyself");
    return hand != nullptr ? hand->GetComponent<VSScenePlayerCardPanelController>() : nullptr;
}

std::vector<SceneObject*> HandCards(Platform::Runtime& runtime) {
    std::vector<SceneObject*> cards;
    VSScenePlayerCardPanelController* hand = OwnersHand(runtime);
    if (hand == nullptr || hand->MyCardPanel == nullptr)
        return cards;
    for (SceneObject* child : hand->MyCardPanel->Children()) {
        if (!child->DestroyPending() && child->GetComponent<VSSceneCardComponent>() != nullptr)
            cards.push_back(child);
    }
    return cards;
}

} // namespace

bool VsPlotActions::Parse(const std::string& name, ActionTypes* type) {
    static const std::map<std::string, ActionTypes> names = {
        {"expandCards", ActionTypes::expandCards},
        {"shrinkCards", ActionTypes::shrinkCards},
        {"skip2Next", ActionTypes::skip2Next},
        {"cardsFolderAction", ActionTypes::cardsFolderAction},
        {"nextButtonState", ActionTypes::nextButtonState},
        {"chargeButtonState", ActionTypes::chargeButtonState},
        {"triggerButtonState", ActionTypes::triggerButtonState},
        {"interactiveState", ActionTypes::interactiveState},
        {"cardDropsInScene", ActionTypes::cardDropsInScene},
        {"remainCardsState", ActionTypes::remainCardsState},
    };
    auto found = names.find(name);
    if (found == names.end())
        return false;
    *type = found->second;
    return true;
}

int VSTutorialTargets::HandCardCount(Platform::Runtime& runtime) {
    return static_cast<int>(HandCards(runtime).size());
}

bool VSTutorialTargets::CardsAction(Platform::Runtime& runtime, VsPlotActions::ActionTypes action, bool state,
                                    const std::vector<int>& cardsIndex) {
    using Type = VsPlotActions::ActionTypes;
    switch (action) {
    case Type::expandCards:
    case Type::shrinkCards: {
        VSScenePlayerCardPanelController* hand = OwnersHand(runtime);
        if (hand == nullptr)
            return false;
        hand->FoldCards(action == Type::shrinkCards);
        return true;
    }
    case Type::skip2Next: {
        // The end-turn button is pressed: its own click handlers run, as a tap would run them.
        auto* button = ButtonAt(runtime, "TurnEndButton/Button");
        if (button == nullptr || !button->Object().ActiveInHierarchy())
            return false;
        button->mOnClick.Invoke();
        return true;
    }
    case Type::cardsFolderAction:
        return SetButton(runtime, "FoldHand", state);
    case Type::nextButtonState:
        return SetButton(runtime, "TurnEndButton/Button", state);
    case Type::chargeButtonState:
        return SetButton(runtime, "SeizePowerButton/Button", state);
    case Type::cardDropsInScene: {
        const std::vector<SceneObject*> cards = HandCards(runtime);
        for (int index : cardsIndex) {
            if (index < 0 || index >= static_cast<int>(cards.size()))
                continue;
            auto* card = cards[static_cast<size_t>(index)]->GetComponent<VSSceneCardComponent>();
            card->mIsDisabledByStoryMode = !state;
            if (card->VSSceneDragDropCardComponent != nullptr)
                card->VSSceneDragDropCardComponent->mInteractable = state;
        }
        return !cardsIndex.empty();
    }
    case Type::triggerButtonState:
    case Type::interactiveState:
    case Type::remainCardsState:
        break;
    }
    QVLogger::Info(QVString::Format("The VS table has no control for the lesson's action {0}",
                                    {static_cast<int>(action)}));
    return false;
}

int VSTutorialTargets::SetInvalidCards(Platform::Runtime& runtime, const std::vector<int>& cards) {
    const std::vector<SceneObject*> hand = HandCards(runtime);
    for (SceneObject* card : hand) {
        if (auto* collider = card->GetComponent<Platform::UI::UICollider>())
            collider->SetEnabled(true);
    }
    for (int index : cards) {
        if (index < 0 || index >= static_cast<int>(hand.size())) {
            QVLogger::Error(std::to_string(index) + " is not in myCards!");
            continue;
        }
        if (auto* collider = hand[static_cast<size_t>(index)]->GetComponent<Platform::UI::UICollider>())
            collider->SetEnabled(false);
    }
    return static_cast<int>(hand.size());
}

} // namespace PalaceClient::VS
