/*
 * Draws the engine's table components on the scene and turns taps into engine commands. State
 * arrives through ApplyChanges, where a view stores the property ID, casts the component to the
 * type it expects and copies its values to labels, pictures and active flags; Update handles what
 * runs on a clock or has to be polled. Taps go the other way, passing the stored ID to UICommands.
 * Engine components looked up outside ApplyChanges are read under LockEngineState. A played card
 * goes from CardComponent to CardDiscardCtr, which flies a temporary object to the pile, where
 * DiscardComponent shows the card and removes that object.
 */
#include "client/table/ClassicViews.h"

#include <algorithm>
#include <exception>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/table/DialogViews.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardDeckPile.h"
#include "engine/foundation/CardDeckProperty.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/IntProperty.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVDictionary.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVMath.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/UICommands.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/ButtonBase.h"
#include "engine/turns/controls/CardInfoIcon.h"
#include "engine/turns/controls/ChooseDrawOrTradeButton.h"
#include "engine/turns/controls/ChoosePresentOrTradeButton.h"
#include "engine/turns/controls/CountdownTimer.h"
#include "engine/turns/controls/DialogBase.h"
#include "engine/turns/controls/GameSpeedButton.h"
#include "engine/turns/controls/PresentCardButton.h"
#include "engine/turns/controls/ReturnCardButton.h"
#include "engine/turns/controls/SeizePowerButton.h"
#include "engine/turns/controls/TradeButton.h"
#include "engine/turns/controls/TurnEndButton.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
namespace Engine = GameplayEngine;

// Declared ahead of its definition because ShowOnPile, in the unnamed namespace below, already
// calls it.
std::string CardPicturePath(const std::string& cardType);

namespace {

// Accepts null, so views can leave optional objects unset, and skips the call when the state
// already matches, so it can be used every frame.
void SetActive(Platform::SceneObject* object, bool active) {
    if (object != nullptr && object->ActiveSelf() != active)
        object->SetActive(active);
}

// Does nothing for a null object or for one without a UIButton.
void SetButtonEnabled(Platform::SceneObject* object, bool enabled) {
    if (object == nullptr)
        return;
    if (auto* button = object->GetComponent<Platform::UI::UIButton>())
        button->SetIsEnabled(enabled);
}

// The pile shows the card last played at the table.
void ShowOnPile(Platform::SceneObject* pile, const std::string& cardType) {
    if (pile == nullptr)
        return;
    if (auto* sprite = pile->GetComponent<Platform::UI::UISprite>())
        sprite->SetPicture(CardPicturePath(cardType));
    SetActive(pile, true);
}

// The deadlines mFloatingUntil and mEmojiUntil are both set and compared on this clock; mixing in
// another clock would make them expire at the wrong moment.
double RealNow(const Platform::Component& component) {
    return component.GetRuntime().Clock().RealTime();
}

} // namespace

// ---- buttons

std::string ButtonCommandFor(const Engine::ComponentBase* button, ButtonPress press) {
    // Yes and No have a meaning only for the two pair buttons: Yes is the trade, No is the draw or
    // the present. Any other type gives an empty name, which Send matches to no command.
    if (press == ButtonPress::Yes) {
        if (dynamic_cast<const Engine::ChooseDrawOrTradeButton*>(button) != nullptr)
            return "OnChooseTradeClicked";
        if (dynamic_cast<const Engine::ChoosePresentOrTradeButton*>(button) != nullptr)
            return "OnChoosePresentOrTrade_TradeClicked";
        return "";
    }
    if (press == ButtonPress::No) {
        if (dynamic_cast<const Engine::ChooseDrawOrTradeButton*>(button) != nullptr)
            return "OnChooseDrawCardClicked";
        if (dynamic_cast<const Engine::ChoosePresentOrTradeButton*>(button) != nullptr)
            return "OnChoosePresentOrTrade_PresentClicked";
        return "";
    }
    // Single presses are decided by the component's type. A null button fails every cast and so
    // ends at OnBtnClicked, like a type not listed here.
    if (dynamic_cast<const Engine::TurnEndButton*>(button) != nullptr)
        return "OnTurnEndClicked";
    if (dynamic_cast<const Engine::TradeButton*>(button) != nullptr)
        return "OnTradeButtonClicked";
    if (dynamic_cast<const Engine::ReturnCardButton*>(button) != nullptr)
        return "OnReturnCardClicked";
    if (dynamic_cast<const Engine::PresentCardButton*>(button) != nullptr)
        return "OnPresentCardClicked";
    if (dynamic_cast<const Engine::DialogOKButton*>(button) != nullptr)
        return "OnOKBtnClicked";
    if (dynamic_cast<const Engine::DialogDismissButton*>(button) != nullptr)
        return "OnDismissBtnClicked";
    if (dynamic_cast<const Engine::GameSpeedButton*>(button) != nullptr)
        return "OnGameSpeedClicked";
    if (dynamic_cast<const Engine::SeizePowerButton*>(button) != nullptr)
        return "OnSeizePowerPressed";
    return "OnBtnClicked";
}

void ButtonComponent::Start() {
    // Without an ID there is no engine state to draw, so the objects stay hidden until
    // ApplyChanges binds the view and redraws it.
    if (propertyID.empty()) {
        for (Platform::SceneObject* button : Buttons) {
            QVLogger::Debug("Hide Button " + button->Name());
            SetActive(button, false);
        }
    } else if (UIDictionary* binding = UIDictionary::Instance()) {
        // The lock lasts to the end of this branch, covering both the lookup and the reads that
        // Redraw makes through the returned pointer.
        auto lock = binding->LockEngineState();
        Redraw(binding->UIGetComponentByPropertyId(propertyID));
    }
}

// The ID is taken from the component on each change, because Send later uses it to find the
// component again and to name it in the command.
void ButtonComponent::ApplyChanges(const Engine::ComponentBase& component) {
    propertyID = component.GetPropertyID();
    QVLogger::Debug("Update button with property ID: " + propertyID);
    Redraw(&component);
}

// Brings the objects in Buttons in line with the component's flags. A null component, or one that
// is not a UIBase, leaves them as they are, and a standard exception is logged instead of reaching
// the caller.
void ButtonComponent::Redraw(const Engine::ComponentBase* component) {
    try {
        auto* button = dynamic_cast<const Engine::UIBase*>(component);
        if (button == nullptr)
            return;
        const bool shown = button->GetShow();
        QVLogger::Debug(std::string("Button status show: ") + (shown ? "True" : "False"));
        // A hidden button returns before the enabled flags are touched; they are set again the
        // next time it is shown.
        if (!shown) {
            for (Platform::SceneObject* object : Buttons)
                SetActive(object, false);
            return;
        }
        // With three objects, one stands for each speed and only the current one is active: level
        // 2 shows Buttons[1] and hides the other two. A level outside 1 to 3 hides all three. With
        // another number of objects the button is drawn like an ordinary one.
        if (auto* speed = dynamic_cast<const Engine::GameSpeedButton*>(button);
            speed != nullptr && Buttons.size() == 3) {
            const int level = speed->GetGameSpeed();
            for (size_t i = 0; i < Buttons.size(); ++i)
                SetActive(Buttons[i], static_cast<int>(i) == level - 1);
        } else {
            for (Platform::SceneObject* object : Buttons)
                SetActive(object, true);
        }
        // For a pair, Buttons[0] must be the yes object and Buttons[1] the no object, since each
        // half has its own disable flag. Further objects keep their enabled state.
        if (auto* pair = dynamic_cast<const Engine::YesNoButtonBase*>(button);
            pair != nullptr && Buttons.size() >= 2) {
            SetButtonEnabled(Buttons[0], !pair->GetYesDisable());
            SetButtonEnabled(Buttons[1], !pair->GetNoDisable());
        } else {
            // The engine stores a disable flag while the widget takes an enabled flag, hence the
            // negation.
            for (Platform::SceneObject* object : Buttons)
                SetButtonEnabled(object, !button->GetDisable());
        }
    } catch (const std::exception& failure) {
        QVLogger::Error(propertyID + " " + failure.what());
    }
}

// Finds the command from the component's type at the time of the press, so one view class serves
// every kind of button. Without a command receiver the press is dropped.
void ButtonComponent::Send(ButtonPress press) {
    Engine::UICommands* commands = UISceneGetUICommands();
    if (commands == nullptr)
        return;
    std::string command;
    {
        // Only the command's name leaves this block. No engine pointer is used after the lock is
        // released, and the command itself runs outside this lock.
        UIDictionary* binding = UIDictionary::Instance();
        auto lock = binding->LockEngineState();
        command = ButtonCommandFor(binding->UIGetComponentByPropertyId(propertyID), press);
    }
    const std::string& id = propertyID;
    // An empty name matches no branch below, so a Yes or No press on a button that is not a pair
    // sends nothing.
    if (command == "OnChooseTradeClicked")
        commands->OnChooseTradeClicked(id, true);
    else if (command == "OnChoosePresentOrTrade_TradeClicked")
        commands->OnChoosePresentOrTrade_TradeClicked(id, true);
    else if (command == "OnChooseDrawCardClicked")
        commands->OnChooseDrawCardClicked(id, true);
    else if (command == "OnChoosePresentOrTrade_PresentClicked")
        commands->OnChoosePresentOrTrade_PresentClicked(id, true);
    else if (command == "OnTurnEndClicked")
        commands->OnTurnEndClicked(id, true);
    else if (command == "OnTradeButtonClicked")
        commands->OnTradeButtonClicked(id, true);
    else if (command == "OnReturnCardClicked")
        commands->OnReturnCardClicked(id, true);
    else if (command == "OnPresentCardClicked")
        commands->OnPresentCardClicked(id, true);
    else if (command == "OnOKBtnClicked")
        commands->OnOKBtnClicked(id, true);
    else if (command == "OnDismissBtnClicked")
        commands->OnDismissBtnClicked(id, true);
    else if (command == "OnGameSpeedClicked")
        // The pace of a replay is the viewer's, not a move of the recorded seat: it must not depend on
        // that seat's recorded connection (on computer support, or away, it would refuse every tap).
        commands->OnGameSpeedClicked(id, false);
    else if (command == "OnSeizePowerPressed")
        commands->OnSeizePowerPressed(id, true);
    else if (command == "OnBtnClicked")
        commands->OnBtnClicked(id, true);
}

void ButtonComponent::ButtonOnClick() {
    Send(ButtonPress::Single);
}
void ButtonComponent::ButtonOnYes() {
    Send(ButtonPress::Yes);
}
void ButtonComponent::ButtonOnNo() {
    Send(ButtonPress::No);
}

// ---- cards

std::string CardPicturePath(const std::string& cardType) {
    return "Texture/card/card_m_" + cardType;
}

// Joins the card's skills into one text, each as its name, a colon, a line break, its description
// and another line break. A class without a record gives an empty text.
std::string CardSkillText(const std::string& cardClass) {
    const Engine::ClassicCardBaseInfo* record = Engine::ClassicCardInfoReader::GetCardInfo(cardClass, 1);
    std::string text;
    if (record == nullptr)
        return text;
    for (const Engine::ClassicSkillInfo* skill : record->mSkillList) {
        if (skill == nullptr)
            continue;
        text += skill->mName + ":\n" + skill->mDescription + "\n";
    }
    return text;
}

void CardComponent::ApplyChanges(const Engine::ComponentBase& component) {
    const std::string& id = component.GetPropertyID();
    // The ID is stored before the type check, so the view is already bound to it when the
    // exception below is thrown.
    propertyID = id;
    auto* card = dynamic_cast<const Engine::Cards::CardBase*>(&component);
    if (card == nullptr)
        throw std::runtime_error("Card " + id + " is not a card");
    const std::string realType = card->GetRealType();
    // Picture names use the type without its Card ending: "KnightCard" becomes "Knight". A type of
    // four characters or fewer is kept whole. SetCardType puts the ending back when it looks up
    // the name and the skills.
    SetCardType(realType.size() > 4 ? realType.substr(0, realType.size() - 4) : realType);
    QVLogger::Debug("Update UI Card " + Object().Name() + " with ID " + id + ", real type " + realType);
    const Engine::PlayerBase* owner = card->GetCardOwner();
    // The first owner seen is kept; a later change of owner does not overwrite it.
    if (cardOwner.empty() && owner != nullptr)
        cardOwner = owner->GetID();
    // Moves the card only when the engine disagrees with the view's own flag, which OnSelected may
    // already have set for the same tap.
    if (card->GetSelected() != ifSelected) {
        ifSelected = card->GetSelected();
        PlayLift(ifSelected);
    }
    Discardable = card->GetIsDiscardable();
    // Own means that the engine's owner is the signed-in user. It is independent of the seat
    // position, which CardDisplayCtr uses for taps.
    const bool own = owner != nullptr && owner->GetID() == DataCtr::Instance().UserData.UID();
    // The discard flag can stay set over several updates, while ifDiscarding is already false
    // again when OnPlayed returns. mFlightStarted is therefore what limits the flight to one,
    // until the flag drops and arms it again.
    if (!card->GetDoDiscard())
        mFlightStarted = false;
    else if (!ifDiscarding && !mFlightStarted) {
        mFlightStarted = true;
        OnPlayed(own);
    }
    // Taps are only ever turned off here. CardDisplayCtr::ApplyChanges sets them again right after
    // this call, from the seat position. The highlight of another player's card is left alone.
    if (!own) {
        SetTapEnabled(false);
        return;
    }
    SetActive(CardHighlightShow, card->GetIsHighlighted() || card->GetIsDiscardable());
}

// An unchanged type returns at once, so repeated updates do not reload the picture or the texts.
// Update clears _cardType on an unbound view, which lets the next card be drawn even if it has the
// same type.
void CardComponent::SetCardType(const std::string& type) {
    if (type == _cardType)
        return;
    _cardType = type;
    if (CardPicture != nullptr)
        CardPicture->SetPicture(CardPicturePath(type));
    // "Default" changes only the picture; the name and skill labels keep their text.
    if (type == "Default")
        return;
    // If the name lookup throws, the class name is shown instead, so the label does not keep the
    // name of an earlier card.
    try {
        if (CardName != nullptr)
            CardName->SetText(Engine::ClassicCardInfoReader::GetDisplayCardName(type + "Card"));
    } catch (const std::exception& failure) {
        QVLogger::Error("No entry for key " + type + "Card in ClassicCardInfoReader " + failure.what());
        if (CardName != nullptr)
            CardName->SetText(type + "Card");
    }
    if (Skill != nullptr)
        Skill->SetText(CardSkillText(type + "Card"));
}

// Sets an absolute height, 40 or 0, and keeps x and z. Repeating a call therefore does not raise
// the card further.
void CardComponent::PlayLift(bool up) {
    if (Lift == nullptr)
        return;
    Platform::Vec3 position = Lift->LocalPosition();
    position.y = up ? 40.0f : 0.0f;
    Lift->SetLocalPosition(position);
}

// Toggles the selection. The card moves and the flag flips before the command is sent, so the tap
// shows at once; if the engine does not take the selection, Update puts the card back.
void CardComponent::OnSelected() {
    QVLogger::Debug(propertyID + " is selected");
    if (propertyID.empty()) {
        QVLogger::Error("Card is not existed");
        return;
    }
    // Checked before anything moves: without a command receiver the card must not look selected.
    Engine::UICommands* commands = UISceneGetUICommands();
    if (commands == nullptr)
        return;
    if (ifSelected) {
        QVLogger::Debug("Unselect card");
        PlayLift(false);
        ifSelected = false;
        commands->OnCardUnSelected(propertyID, true);
    } else {
        QVLogger::Debug("Select card");
        PlayLift(true);
        ifSelected = true;
        commands->OnCardSelected(propertyID, true);
        QVLogger::Debug(Discardable ? "Card can be discarded" : "This card cannot be discarded");
    }
}

// Only unbinds the view. The next Update sees the empty ID and clears the picture, the type and
// the highlight.
void CardComponent::OnCardDelete() {
    propertyID.clear();
}

void CardComponent::OnPlayed(bool ownCard) {
    if (propertyID.empty()) {
        QVLogger::Debug("Card is not existed.");
        return;
    }
    if (ownCard)
        SetActive(CardHighlightShow, false);
    // Keeps Update from touching the view while the flight is set up. OnCardDiscardFinish clears
    // the flag again, or the branch below does when the scene has no CardDiscardCtr.
    ifDiscarding = true;
    CardDiscardCtr* played = CardDiscardCtr::Find(GetRuntime());
    if (played == nullptr) {
        ifDiscarding = false;
        return;
    }
    // The order matters: the first call records the card's type and starting place, and the second
    // starts the flight from them.
    played->CardReadyToDiscard(*this);
    played->OnCardDiscardFinish();
}

// ---- the played-card flight

void DiscardComponent::OnDiscardFinish() {
    QVLogger::Debug("Card discard finish in UI");
    // The pile takes the picture before the flying object is removed, so the card does not vanish
    // between the two.
    ShowOnPile(CardDisplay, discardCardType);
    Object().Destroy();
}

// Gives null when no object has the tag or when the tagged object lacks the component; OnPlayed
// then skips the flight.
CardDiscardCtr* CardDiscardCtr::Find(Platform::Runtime& runtime) {
    Platform::SceneObject* object = runtime.FindWithTag("MyCardPanel", true);
    return object != nullptr ? object->GetComponent<CardDiscardCtr>() : nullptr;
}

// The pile stays hidden until the first card lands. The two marker positions are read once, so
// moving a marker later does not change the flights: localposition2 is the landing place and
// localposition1 the start used when no card position was recorded.
void CardDiscardCtr::Start() {
    SetActive(CardDiscardShow, false);
    if (Position1 != nullptr)
        localposition1 = Position1->LocalPosition();
    if (Position2 != nullptr)
        localposition2 = Position2->LocalPosition();
}

void CardDiscardCtr::CardReadyToDiscard(CardComponent& view) {
    // Held weakly, because the card's object may be destroyed before the handle is used again; the
    // users lock it and check the result.
    mCardToDiscard = view.Object().Weak();
    discardCardType = view._cardType;
    // The flight starts where the card lies now, in this controller's space: the lifted face of the
    // card, turned and scaled as its seat shows it.
    Platform::SceneObject& face = view.Lift != nullptr ? *view.Lift : view.Object();
    mStart = Object().WorldToLocal(face.WorldPosition());
    // The depth is dropped so that the flight starts in the controller's own plane.
    mStart.z = 0;
    // The flying object is a child of this controller, so the world scale of the face is divided
    // by the controller's own: 0.6 under a controller at 1.2 gives a local 0.5. A zero scale falls
    // back to 1 to avoid dividing by zero.
    const Platform::Vec3 worldScale = face.WorldScale();
    const Platform::Vec3 ownScale = Object().WorldScale();
    mStartScale = {ownScale.x != 0 ? worldScale.x / ownScale.x : 1,
                   ownScale.y != 0 ? worldScale.y / ownScale.y : 1, 1};
    // The difference of the two angles is the card's turn as seen from the controller: a face at
    // -90 under a controller at 0 starts at -90.
    mStartRotation = face.WorldRotation() - Object().WorldRotation();
    mHasStart = true;
}

// Starts a flight for the card last given to CardReadyToDiscard, treating it as the player's own.
// Nothing happens once that card's object is gone.
void CardDiscardCtr::DiscardCard() {
    auto object = mCardToDiscard.lock();
    CardComponent* view = object != nullptr ? object->GetComponent<CardComponent>() : nullptr;
    if (view == nullptr)
        return;
    QVLogger::Debug("Card " + view->propertyID + " being discarded");
    view->OnPlayed(true);
}

// An object waiting to be destroyed counts as not flying, otherwise a card that has landed could
// be landed a second time. The raw pointer is for immediate use only, since the shared handle ends
// with this call.
Platform::SceneObject* CardDiscardCtr::Flying() const {
    auto flying = mFlying.lock();
    return flying != nullptr && !flying->DestroyPending() ? flying.get() : nullptr;
}

// Gives -1 when nothing is flying, which callers must tell apart from a flight that has just
// begun.
float CardDiscardCtr::FlightProgress() const {
    Platform::SceneObject* flying = Flying();
    auto* move = flying != nullptr ? flying->GetComponent<Platform::UI::TweenPosition>() : nullptr;
    return move != nullptr ? move->Factor() : -1.0f;
}

// Ends the card's discarding state and starts the flight of its picture. The card's own object
// does not move; what flies is a new object made from a template.
void CardDiscardCtr::OnCardDiscardFinish() {
    QVLogger::Debug("OnCardDiscardFinish Anim " + discardCardType);
    if (auto object = mCardToDiscard.lock()) {
        if (auto* view = object->GetComponent<CardComponent>())
            view->ifDiscarding = false;
    }
    // A card still in flight lands at once: the pile must show the newest card, never an older one.
    if (Platform::SceneObject* earlier = Flying()) {
        if (auto* landing = earlier->GetComponent<DiscardComponent>())
            landing->OnDiscardFinish();
    }
    // Without a recorded card position the flight starts from the fixed marker, unturned and at
    // full size.
    const Platform::Vec3 from = mHasStart ? mStart : localposition1;
    Platform::SceneObject* flying =
        GetRuntime().Templates().Instantiate("Prefab/UIPrefab/DiscardAnimation", &Object());
    flying->SetLocalPosition(from);
    flying->SetLocalScale({1, 1, 1});
    auto* discard = flying->GetComponent<DiscardComponent>();
    if (discard == nullptr)
        discard = flying->AddComponent<DiscardComponent>();
    // The type is copied to the flying object, so a later play that changes discardCardType here
    // does not alter what this flight leaves on the pile.
    discard->discardCardType = discardCardType;
    discard->CardDisplay = CardDiscardShow;
    if (auto* sprite = flying->GetComponent<Platform::UI::UISprite>())
        sprite->SetPicture(CardPicturePath(discardCardType));
    // The position tween is added when the template lacks it, because its finish callback is what
    // lands the card. The turn and the scaling below are optional and run only if the template has
    // them.
    auto* move = flying->GetComponent<Platform::UI::TweenPosition>();
    if (move == nullptr)
        move = flying->AddComponent<Platform::UI::TweenPosition>();
    move->mFrom = from;
    move->mTo = localposition2;
    move->mDuration = FlightSeconds;
    move->mEase = Platform::UI::UIEase::EaseOut;
    // Turns the card upright over the same time as the move, so it arrives at angle 0 together
    // with reaching the pile.
    if (auto* turn = flying->GetComponent<Platform::UI::TweenRotation>()) {
        turn->mFrom = mHasStart ? mStartRotation : 0;
        turn->mTo = 0;
        turn->mDuration = FlightSeconds;
        turn->ResetToBeginning();
        turn->PlayForward();
    }
    if (auto* grow = flying->GetComponent<Platform::UI::TweenScale>()) {
        grow->mFrom = mHasStart ? mStartScale : Platform::Vec3{1, 1, 1};
        grow->mTo = {1, 1, 1};
        grow->mDuration = FlightSeconds;
        grow->ResetToBeginning();
        grow->PlayForward();
    }
    // The callback holds the object weakly and checks for a pending destroy: a newer play may have
    // landed this card already, and landing it again would put the older picture over the newer
    // one.
    std::weak_ptr<Platform::SceneObject> landing = flying->Weak();
    move->mOnFinished.Set([landing] {
        auto object = landing.lock();
        if (object == nullptr || object->DestroyPending())
            return;
        if (auto* component = object->GetComponent<DiscardComponent>())
            component->OnDiscardFinish();
    });
    flying->SetActive(true);
    move->ResetToBeginning();
    move->PlayForward();
    mFlying = flying->Weak();
    // The recorded start serves one flight. A call without a new CardReadyToDiscard then uses
    // localposition1 instead of the place of an earlier card.
    mHasStart = false;
}

void CardComponent::SetTapEnabled(bool enabled) {
    if (auto* button = Object().GetComponent<Platform::UI::UIButton>())
        button->SetIsEnabled(enabled);
}

void CardComponent::Update() {
    if (ifDiscarding)
        return;
    // An unbound view is blanked. Clearing the type matters as much as the picture, since
    // SetCardType would otherwise take the same type for already drawn.
    if (propertyID.empty()) {
        if (CardPicture != nullptr && !CardPicture->mPicture.empty())
            CardPicture->SetPicture("");
        _cardType.clear();
        SetActive(CardHighlightShow, false);
    } else if (!_cardType.empty() && CardPicture != nullptr && CardPicture->mPicture.empty()) {
        // Restores a picture that was emptied while the view is still bound and its type is known.
        CardPicture->SetPicture(CardPicturePath(_cardType));
    }
    // The lift follows the engine's selection: a tap the rules refused leaves the card down.
    if (!propertyID.empty()) {
        UIDictionary* binding = UIDictionary::Instance();
        // Until a game is running there is no engine state to compare with.
        if (binding == nullptr || binding->MainGameplayInstance() == nullptr)
            return;
        auto lock = binding->LockEngineState();
        auto* card =
            dynamic_cast<const Engine::Cards::CardBase*>(binding->UIGetComponentByPropertyId(propertyID));
        if (card != nullptr && card->GetSelected() != ifSelected) {
            ifSelected = card->GetSelected();
            PlayLift(ifSelected);
        }
    }
}

// ---- hands

HandSlot HandSlotFor(int position, int index) {
    // Gives x, y, depth, rotation and scale for one card. Each row grows in one direction from a
    // fixed first slot and is not centred on the hand's size. At position 0, index 2 gives x = 210
    // * 2 - 200 = 220; at position 2, index 1 gives y = 120 - 130 = -10. Positions other than 0
    // are drawn at 0.6 scale.
    const float i = static_cast<float>(index);
    switch (position) {
    case 0:
        return {210 * i - 200, -300, 0, 0, 1};
    case 1:
        return {130 * i - 300, 340, 1, 180, 0.6f};
    case 2:
        return {-750, 120 - 130 * i, 1, -90, 0.6f};
    case 3:
        return {750, 120 - 130 * i, 1, 90, 0.6f};
    default:
        throw Engine::QVException(QVLogger::FormatText("Invalid playerPostionId {0}!", position));
    }
}

// Object names count from 1 and positions from 0, so "player_3" is position 2. Any other name
// gives -1, which the caller takes as no seat.
int SeatPositionOfName(const std::string& name) {
    if (name == "player_1")
        return 0;
    if (name == "player_2")
        return 1;
    if (name == "player_3")
        return 2;
    if (name == "player_4")
        return 3;
    return -1;
}

void CardDisplayCtr::ApplyChanges(const Engine::ComponentBase& component) {
    propertyID = component.GetPropertyID();
    auto* dictionary = dynamic_cast<const Engine::PlayerBase::CardDictionary*>(&component);
    // Everything is hidden first and the cards still in hand are shown again below. Containers are
    // kept per card ID and reused, so a card that leaves the hand is hidden, not destroyed.
    for (auto& [cardID, container] : mContainers)
        SetActive(container, false);
    if (dictionary == nullptr)
        return;
    // The seat is known only from the parent object's name, so renaming the seat objects would
    // leave their hands undrawn.
    Platform::SceneObject* parent = Object().Parent();
    const int position = parent != nullptr ? SeatPositionOfName(parent->Name()) : -1;
    if (position < 0)
        return;
    std::vector<const Engine::Cards::CardBase*> cards;
    for (const auto& entry : *dictionary) {
        if (entry.second != nullptr)
            cards.push_back(entry.second);
    }
    // An opponent's hand is shown in an order nobody can reproduce, so it tells nothing of the draws.
    if (position != 0)
        Engine::QVMath::ShuffleStatic(cards);
    UIDictionary* binding = UIDictionary::Instance();
    for (size_t i = 0; i < cards.size(); ++i) {
        const std::string cardID = cards[i]->GetPropertyID();
        // A reference into the map: assigning the new container below also stores it for later
        // updates.
        Platform::SceneObject*& container = mContainers[cardID];
        if (container == nullptr) {
            container =
                GetRuntime().Templates().Instantiate("Prefab/AwesomeUIPrefab/card_container", &Object());
            // The counter only grows, so names stay distinct within this hand: position 1 with the
            // counter at 4 gives 100 + 4 + 100, that is "card_container204".
            container->SetName("card_container" + std::to_string(position * 100 + mNextContainer++ + 100));
        }
        Platform::SceneObject* panel = container->FindChild("CardPanel");
        binding->OnUIComponentRegisterManually(panel, cardID);
        SetActive(container, true);
        // The slot follows the place in the list after the shuffle, so an opponent's card can
        // change places with each update.
        const HandSlot slot = HandSlotFor(position, static_cast<int>(i));
        container->SetLocalPosition({slot.x, slot.y, slot.z});
        container->SetLocalRotation(slot.rotation);
        container->SetLocalScale({slot.scale, slot.scale, 1});
        if (auto* view = panel != nullptr ? panel->GetComponent<CardComponent>() : nullptr) {
            // The tap setting must come after ApplyChanges, which turns taps off for cards the
            // signed-in user does not own. Here the seat decides: the hand at position 0 can be
            // tapped, the others cannot.
            view->ApplyChanges(*cards[i]);
            view->SetTapEnabled(position == 0);
        }
    }
}

// ---- labels

std::string HitPointChangeText(int previousHp, int value) {
    // A previous value of -1 means none has been drawn yet, so the whole value appears as a gain:
    // -1 to 4 gives "+4". Otherwise the difference is shown: 5 to 3 gives " -2", 3 to 5 gives
    // "+2", and no change gives an empty text.
    if (previousHp == -1)
        return "+" + std::to_string(value);
    if (value < previousHp)
        return " -" + std::to_string(previousHp - value);
    if (value > previousHp)
        return "+" + std::to_string(value - previousHp);
    return "";
}

void LabelComponent::ApplyChanges(const Engine::ComponentBase& engineComponent) {
    propertyID = engineComponent.GetPropertyID();
    try {
        const Engine::ComponentBase* component = &engineComponent;
        // The first matching type wins, and only HP has a floating change next to its value.
        if (auto* hp = dynamic_cast<const Engine::HP*>(component)) {
            const int value = hp->GetValue();
            const std::string change = HitPointChangeText(previousHp, value);
            if (!change.empty() && Floating != nullptr) {
                Floating->SetText(change);
                // Red marks a loss; a gain or the first value is green.
                Floating->mColor = (previousHp != -1 && value < previousHp)
                                       ? Platform::Gfx::Color{1, 0, 0, 1}
                                       : Platform::Gfx::Color{0.3f, 1, 0.4f, 1};
                // FloatingShow is used when set, otherwise the label's own object. Update must
                // hide the same choice.
                SetActive(FloatingShow != nullptr ? FloatingShow : &Floating->Object(), true);
                // A new change within the 1.5 seconds replaces the text and starts the time again.
                mFloatingUntil = RealNow(*this) + 1.5;
            }
            // Remembered even when there is no floating label or no change, because the next
            // difference is counted from here.
            previousHp = value;
            if (ValueLabel != nullptr)
                ValueLabel->SetText(std::to_string(value));
        } else if (auto* points = dynamic_cast<const Engine::IntProperty*>(component)) {
            if (ValueLabel != nullptr)
                ValueLabel->SetText(std::to_string(points->GetValue()));
        } else if (auto* tip = dynamic_cast<const Engine::TipMessage*>(component)) {
            if (ValueLabel != nullptr)
                ValueLabel->SetText(tip->mTipMessage);
            ifAlwaysDisplay = false;
        } else if (auto* deck = dynamic_cast<const Engine::CardDeckProperty*>(component)) {
            if (ValueLabel != nullptr)
                ValueLabel->SetText(std::to_string(deck->GetCount()));
        }
    } catch (const std::exception& failure) {
        QVLogger::Info(std::string(failure.what()) + " " + Engine::QVException::CurrentStackTrace());
    }
}

void LabelComponent::Update() {
    // A deadline of -1 means that nothing is showing, so the test for zero or more must stay.
    if (Floating != nullptr && mFloatingUntil >= 0 && RealNow(*this) >= mFloatingUntil) {
        SetActive(FloatingShow != nullptr ? FloatingShow : &Floating->Object(), false);
        mFloatingUntil = -1;
    }
}

// ---- countdown

void TimeoutBarComponent::ApplyChanges(const Engine::ComponentBase& component) {
    propertyID = component.GetPropertyID();
    auto* timer = dynamic_cast<const Engine::CountdownTimer*>(&component);
    if (timer == nullptr)
        return;
    if (timer->IsShown()) {
        // Updates that arrive during a countdown do not restart it, so a new count is taken only
        // after the bar has stopped or run out.
        if (!isStarting)
            TimeoutStart(timer->GetCountSec());
    } else {
        TimeoutStop();
    }
}

void TimeoutBarComponent::TimeoutStart(int seconds) {
    mElapsed = 0;
    // A count of zero or less becomes 15, which also keeps the division in Advance away from zero.
    timeoutAmount = seconds > 0 ? seconds : 15;
    progress = 1;
    isShow = true;
    isStarting = true;
}

void TimeoutBarComponent::TimeoutStop() {
    isShow = false;
    mElapsed = 0;
    timeoutAmount = 15;
    isStarting = false;
}

void TimeoutBarComponent::Advance(double realSeconds) {
    if (!isStarting)
        return;
    mElapsed += realSeconds;
    // Progress is the share of time left: 6 of 15 seconds gone gives 1 - 0.4 = 0.6.
    progress = static_cast<float>(1.0 - mElapsed / timeoutAmount);
    // At the end only the running stops. isShow stays set, so the empty bar remains visible until
    // the engine hides the timer.
    if (progress <= 0) {
        progress = 0;
        isStarting = false;
    }
}

void TimeoutBarComponent::Update() {
    Advance(GetRuntime().Clock().UnscaledDeltaTime());
    SetActive(TimeoutShow, isShow);
    if (Fill != nullptr) {
        Fill->mWidth = FillWidth * std::max(0.0f, progress);
        Platform::Vec3 position = Fill->Object().LocalPosition();
        // Moves the centre so that the left edge stays fixed while the bar shrinks. With FillWidth
        // 200 and progress 0.5 the width is 100 and x is -100 + 50 = -50, so the bar spans -100 to
        // 0.
        position.x = -FillWidth / 2 + Fill->mWidth / 2;
        Fill->Object().SetLocalPosition(position);
    }
}

// ---- seat markers

void HighLightComponent::ApplyChanges(const Engine::ComponentBase& component) {
    propertyID = component.GetPropertyID();
    auto* player = dynamic_cast<const Engine::PlayerBase*>(&component);
    if (player == nullptr)
        return;
    SetActive(HighlightUI, player->GetIsHighlighted());
    SetActive(TargetableUI, player->IsTargetable());
    SetActive(TargetedUI, player->IsTargeted());
    // Both connection markers are cleared first, so a status other than the two below shows
    // neither. Quit lights DisconnectUI, while Disconnected lights AutoSupUI.
    SetActive(AutoSupUI, false);
    SetActive(DisconnectUI, false);
    const Engine::ConnectionStatus status = player->GetConnectionStatus();
    if (status == Engine::ConnectionStatus::Quit)
        SetActive(DisconnectUI, true);
    else if (status == Engine::ConnectionStatus::Disconnected)
        SetActive(AutoSupUI, true);
}

// Sends the opposite of _IsTargeted as the wish. The marker is not changed here; TargetedUI
// follows the engine's player in ApplyChanges.
void HighLightComponent::SetAsTarget() {
    if (propertyID.empty())
        return;
    if (Engine::UICommands* commands = UISceneGetUICommands()) {
        Engine::QVArgList args{Engine::QVArg(!_IsTargeted)};
        commands->OnPlayerTargeted(propertyID, true, &args);
    }
}

// ---- seats

void PlayerComponent::ApplyChanges(const Engine::ComponentBase& component) {
    const std::string& id = component.GetPropertyID();
    // Must be worked out before propertyID is overwritten. It is also true when the seat is given
    // to a different player, so the name and values are then drawn anew.
    const bool first = propertyID != id;
    propertyID = id;
    if (dynamic_cast<const Engine::PlayerBase*>(&component) == nullptr)
        throw std::runtime_error("Player " + id + " is missing");
    if (first)
        SetUserName();
    UIDictionary* binding = UIDictionary::Instance();
    // The parts of a seat are bound by keys built from the player's ID: player 7 has "7_HP",
    // "7_VP", "7_TP" and "7_CardDict", but "Timer_Player_7" with the ID at the end.
    binding->OnUIComponentRegisterManually(HP, id + "_HP");
    binding->OnUIComponentRegisterManually(VP, id + "_VP");
    binding->OnUIComponentRegisterManually(TP, id + "_TP");
    if (Highlight != nullptr) {
        // The markers read the same player component, so it is handed on directly instead of
        // through a key of their own.
        if (auto* markers = Highlight->GetComponent<HighLightComponent>())
            markers->ApplyChanges(component);
    }
    binding->OnUIComponentRegisterManually(TimeoutBar, "Timer_Player_" + id);
    binding->OnUIComponentRegisterManually(CardDisplay, id + "_CardDict");
    // The first drawing of a seat also shows what its components hold already.
    if (first) {
        // Has to follow the registrations above, since each key is expected to have its view by
        // now.
        for (const std::string& key :
             {id + "_HP", id + "_VP", id + "_TP", "Timer_Player_" + id, id + "_CardDict"})
            binding->ApplyChangesToUIComponent(key);
    }
}

std::string TablePlayerName(const std::string& playerID) {
    const std::string name = DataCtr::Instance().GetPlayerNameByUID(playerID);
    // A name equal to the ID counts as no name. The search then goes to the story name in guide
    // mode, then to "You" for the signed-in user, and last to the plain ID, as in "Player 12".
    if (!name.empty() && name != playerID)
        return name;
    if (DataCtr::Instance().isGuideMode) {
        if (auto storyName = WordParser::Instance().GetPlayerNameInReplayMode(playerID);
            storyName && !storyName->empty())
            return *storyName;
    }
    // A seat nobody named (a computer seat of a battle folder) is shown by its ID.
    if (playerID == DataCtr::Instance().UserData.UID())
        return "You";
    return "Player " + playerID;
}

void PlayerComponent::SetUserName() {
    try {
        const std::string shown = TablePlayerName(propertyID);
        QVLogger::Debug("In game scene sets username: " + shown + " for user: " + propertyID);
        if (PlayerName != nullptr)
            PlayerName->SetText(shown);
        if (UserIcon == nullptr)
            return;
        const std::string icon = DataCtr::Instance().GetPlayerIconByUID(propertyID);
        // An icon given as a web address is not loaded here, and the sprite keeps its present
        // picture.
        if (icon.find("http") != std::string::npos)
            return;
        std::string file = WordParser::Instance().getIconFileName(icon.empty() ? "RANDOM" : icon, shown);
        // Picture paths carry no extension, so "face.png" becomes "face".
        if (file.size() > 4 && file.substr(file.size() - 4) == ".png")
            file.resize(file.size() - 4);
        std::string path = "Texture/UserIcon/" + file;
        // Without the icon table every seat still gets a picture of its own.
        if (!GetRuntime().Assets().Exists(path, Platform::AssetKind::Picture)) {
            size_t hash = 0;
            // The same ID always leads to the same picture, one of 15 numbered 0 to 14, though two
            // IDs can share one. For ID "12" the sum is 49 * 31 + 50 = 1569, and 1569 % 15 = 9
            // gives "usericon_9". The cast keeps bytes above 127 from counting as negative where
            // char is signed.
            for (char c : propertyID)
                hash = hash * 31 + static_cast<unsigned char>(c);
            path = "Texture/UserIcon/usericon_" + std::to_string(hash % 15);
        }
        UserIcon->SetPicture(path);
    } catch (const std::exception& failure) {
        QVLogger::Error(std::string("Fail to set username or user icon ") + failure.what());
    }
}

void PlayerComponent::ShowEmoji(int id) {
    if (Emoji == nullptr)
        return;
    Emoji->SetPicture("Texture/emoji/emoji_" + std::to_string(id));
    SetActive(&Emoji->Object(), true);
    // Emoji and text share this one deadline: showing either one prolongs the other, and Update
    // hides both together.
    mEmojiUntil = RealNow(*this) + 2.0;
}

void PlayerComponent::DisplayText(int id) {
    if (TextDisplay == nullptr)
        return;
    TextDisplay->SetText(WordParser::Instance().getTextingPreset(std::to_string(id)));
    SetActive(&TextDisplay->Object(), true);
    mEmojiUntil = RealNow(*this) + 2.0;
}

void PlayerComponent::Update() {
    // A seat without a player stays hidden; binding an ID in ApplyChanges brings it up on the next
    // frame.
    SetActive(PlayerPanel, !propertyID.empty());
    if (mEmojiUntil >= 0 && RealNow(*this) >= mEmojiUntil) {
        if (Emoji != nullptr)
            SetActive(&Emoji->Object(), false);
        if (TextDisplay != nullptr)
            SetActive(&TextDisplay->Object(), false);
        mEmojiUntil = -1;
    }
}

// ---- deck counter and category icons

void CardDeckPileComponent::ApplyChanges(const Engine::ComponentBase& engineComponent) {
    const std::string& id = engineComponent.GetPropertyID();
    propertyID = id;
    const Engine::ComponentBase* component = &engineComponent;
    // The count can come from the pile itself or from a deck property; a component of any other
    // type fails the assertion below.
    if (auto* pile = dynamic_cast<const Engine::CardDeckPile*>(component)) {
        if (CardCountLabel != nullptr)
            CardCountLabel->SetText(std::to_string(pile->GetCardDeckCount()));
    } else if (auto* deck = dynamic_cast<const Engine::CardDeckProperty*>(component)) {
        if (CardCountLabel != nullptr)
            CardCountLabel->SetText(std::to_string(deck->GetCount()));
    } else {
        Engine::QVException::ASSERT(false, "Property " + id + " is not CardDeckPile");
    }
}

void CharacterIconComponent::ApplyChanges(const Engine::ComponentBase& component) {
    propertyID = component.GetPropertyID();
    QVLogger::Debug("Update UI Icon of " + propertyID);
    auto* icon = dynamic_cast<const Engine::CardInfoIcon*>(&component);
    if (icon == nullptr)
        return;
    const Engine::CategoryName category = icon->GetCategory();
    try {
        std::string count = "??";
        if (const Engine::CardDeckInfoItem* item = RemainCardDialog::GetTargetCardInfoItem()) {
            auto found = item->mCategoryCountInfo.find(category);
            count = found != item->mCategoryCountInfo.end() ? std::to_string(found->second) : "0";
        }
        // A unit the text tables do not name yet is left out rather than shown as its key.
        std::string unit = WordParser::Instance().getMessage("GAME_CARD_COUNT_UNIT");
        // A text that comes back equal to its key is taken as missing.
        if (unit == "GAME_CARD_COUNT_UNIT")
            unit.clear();
        if (CardDisplayNameLabel != nullptr)
            CardDisplayNameLabel->SetText(Engine::ClassicCardInfoReader::GetDisplayCardName(category) + ": " +
                                          count + unit);
    } catch (const std::exception& failure) {
        QVLogger::Error("Fail to get the display name for icon type: " +
                        std::string(Engine::ToString(category)) + " " + failure.what());
    }
    // Outside the try block, so the mask, the button and the selection are still updated when the
    // name lookup fails.
    SetActive(CharacterIconMask, !icon->IsAvailable());
    SetButtonEnabled(CharacterIconShow, icon->IsAvailable());
    SetActive(CharacterIconSelected, icon->IsSelected());
}

// Polls only the selection, every frame; whether the icon is available is drawn in ApplyChanges.
void CharacterIconComponent::Update() {
    if (propertyID.empty())
        return;
    UIDictionary* binding = UIDictionary::Instance();
    auto lock = binding->LockEngineState();
    if (auto* icon =
            dynamic_cast<const Engine::CardInfoIcon*>(binding->UIGetComponentByPropertyId(propertyID)))
        SetActive(CharacterIconSelected, icon->IsSelected());
}

void CharacterIconComponent::OnToggle() {
    // Availability is asked of the engine at the moment of the tap, not taken from the drawn
    // state. The lock ends with the inner block, before the command is sent.
    bool available = false;
    {
        UIDictionary* binding = UIDictionary::Instance();
        auto lock = binding->LockEngineState();
        if (auto* icon =
                dynamic_cast<const Engine::CardInfoIcon*>(binding->UIGetComponentByPropertyId(propertyID)))
            available = icon->IsAvailable();
    }
    if (available) {
        if (Engine::UICommands* commands = UISceneGetUICommands())
            commands->OnToggleCharacIcon(propertyID, true);
    }
}

// ---- tips

void TipMessageCollectionComponent::Update() {
    UIDictionary* binding = UIDictionary::Instance();
    if (binding == nullptr || binding->MainGameplayInstance() == nullptr ||
        !binding->IsGameplayUIInitFinish())
        return;
    // The texts are copied under the lock, and the labels are filled from the copies after it is
    // released, so no message pointer is used outside it.
    std::vector<std::string> texts;
    try {
        auto lock = binding->LockEngineState();
        if (const Engine::TipMessageCollection* tips =
                binding->MainGameplayInstance()->GetTipMessageCollection()) {
            // A null message still adds an empty text, which keeps the following messages in their
            // own labels.
            for (Engine::TipMessage* message : tips->GetDisplayMessages(2))
                texts.push_back(message != nullptr ? message->mTipMessage : "");
        }
    } catch (const std::exception&) {
        // On a failure the labels keep what they showed before.
        return;
    }
    for (size_t i = 0; i < TipMessages.size(); ++i) {
        // Labels beyond the number of messages are emptied, so an old tip disappears once the
        // engine no longer lists it.
        if (TipMessages[i] != nullptr)
            TipMessages[i]->SetText(i < texts.size() ? texts[i] : "");
    }
}

} // namespace PalaceClient
