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
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
namespace Engine = GameplayEngine;

std::string CardPicturePath(const std::string& cardType);

namespace {

void SetActive(Platform::SceneObject* object, bool active) {
    if (object != nullptr && object->ActiveSelf() != active)
        object->SetActive(active);
}

void SetButtonEnabled(Platform::SceneObject* object, bool enabled) {
    if (object == nullptr)
        return;
    if (auto* button = object->GetComponent<Platform::UI::UIButton>())
        button->SetIsEnabled(enabled);
}

// The played-card area (the object tagged "MyCardPanel") shows the card last played at the table.
void ShowPlayedCard(const std::string& cardType) {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    Platform::SceneObject* show = runtime != nullptr ? runtime->FindWithTag("MyCardPanel") : nullptr;
    if (show == nullptr)
        return;
    if (auto* sprite = show->GetComponent<Platform::UI::UISprite>())
        sprite->SetPicture(CardPicturePath(cardType));
    show->SetActive(true);
}

double RealNow(const Platform::Component& component) {
    return component.GetRuntime().Clock().RealTime();
}

} // namespace

// ---- buttons

std::string ButtonCommandFor(const Engine::ComponentBase* button, ButtonPress press) {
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
    if (propertyID.empty()) {
        for (Platform::SceneObject* button : Buttons) {
            QVLogger::Debug("Hide Button " + button->Name());
            SetActive(button, false);
        }
    } else {
        Redraw();
    }
}

void ButtonComponent::ApplyChanges(const std::string& id) {
    propertyID = id;
    QVLogger::Debug("Update button with property ID: " + id);
    Redraw();
}

void ButtonComponent::Redraw() {
    try {
        auto* button = dynamic_cast<Engine::UIBase*>(UISceneGetComponentByPropertyId(propertyID));
        if (button == nullptr)
            return;
        const bool shown = button->GetShow();
        QVLogger::Debug(std::string("Button status show: ") + (shown ? "True" : "False"));
        if (!shown) {
            for (Platform::SceneObject* object : Buttons)
                SetActive(object, false);
            return;
        }
        if (auto* speed = dynamic_cast<Engine::GameSpeedButton*>(button);
            speed != nullptr && Buttons.size() == 3) {
            const int level = speed->GetGameSpeed();
            for (size_t i = 0; i < Buttons.size(); ++i)
                SetActive(Buttons[i], static_cast<int>(i) == level - 1);
        } else {
            for (Platform::SceneObject* object : Buttons)
                SetActive(object, true);
        }
        if (auto* pair = dynamic_cast<Engine::YesNoButtonBase*>(button);
            pair != nullptr && Buttons.size() >= 2) {
            SetButtonEnabled(Buttons[0], !pair->GetYesDisable());
            SetButtonEnabled(Buttons[1], !pair->GetNoDisable());
        } else {
            for (Platform::SceneObject* object : Buttons)
                SetButtonEnabled(object, !button->GetDisable());
        }
    } catch (const std::exception& failure) {
        QVLogger::Error(propertyID + " " + failure.what());
    }
}

void ButtonComponent::Send(ButtonPress press) {
    Engine::UICommands* commands = UISceneGetUICommands();
    if (commands == nullptr)
        return;
    std::string command;
    {
        UIDictionary* binding = UIDictionary::Instance();
        auto lock = binding->LockEngineState();
        command = ButtonCommandFor(binding->UIGetComponentByPropertyId(propertyID), press);
    }
    const std::string& id = propertyID;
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
        commands->OnGameSpeedClicked(id, true);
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

void CardComponent::ApplyChanges(const std::string& id) {
    propertyID = id;
    auto* card = dynamic_cast<Engine::Cards::CardBase*>(UISceneGetComponentByPropertyId(id));
    if (card == nullptr)
        throw std::runtime_error("Card " + id + " is not a card");
    const std::string realType = card->GetRealType();
    SetCardType(realType.size() > 4 ? realType.substr(0, realType.size() - 4) : realType);
    QVLogger::Debug("Update UI Card " + Object().Name() + " with ID " + id + ", real type " + realType);
    Engine::PlayerBase* owner = card->GetCardOwner();
    if (cardOwner.empty() && owner != nullptr)
        cardOwner = owner->GetID();
    if (card->GetSelected() != ifSelected) {
        ifSelected = card->GetSelected();
        PlayLift(ifSelected);
    }
    Discardable = card->GetIsDiscardable();
    const bool own = owner != nullptr && owner->GetID() == DataCtr::Instance().UserData.UID();
    if (card->GetDoDiscard() && !ifDiscarding) {
        ifDiscarding = true;
        ShowPlayedCard(_cardType);
    }
    if (!own) {
        SetTapEnabled(false);
        return;
    }
    SetActive(CardHighlightShow, card->GetIsHighlighted() || card->GetIsDiscardable());
}

void CardComponent::SetCardType(const std::string& type) {
    if (type == _cardType)
        return;
    _cardType = type;
    if (CardPicture != nullptr)
        CardPicture->SetPicture(CardPicturePath(type));
    if (type == "Default")
        return;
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

void CardComponent::PlayLift(bool up) {
    if (Lift == nullptr)
        return;
    Platform::Vec3 position = Lift->LocalPosition();
    position.y = up ? 40.0f : 0.0f;
    Lift->SetLocalPosition(position);
}

void CardComponent::OnSelected() {
    QVLogger::Debug(propertyID + " is selected");
    if (propertyID.empty()) {
        QVLogger::Error("Card is not existed");
        return;
    }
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

void CardComponent::OnCardDelete() {
    propertyID.clear();
}

void CardComponent::SetTapEnabled(bool enabled) {
    if (auto* button = Object().GetComponent<Platform::UI::UIButton>())
        button->SetIsEnabled(enabled);
}

void CardComponent::Update() {
    if (ifDiscarding)
        return;
    if (propertyID.empty()) {
        if (CardPicture != nullptr && !CardPicture->mPicture.empty())
            CardPicture->SetPicture("");
        _cardType.clear();
        SetActive(CardHighlightShow, false);
    } else if (!_cardType.empty() && CardPicture != nullptr && CardPicture->mPicture.empty()) {
        CardPicture->SetPicture(CardPicturePath(_cardType));
    }
    // The lift follows the engine's selection: a tap the rules refused leaves the card down.
    if (!propertyID.empty()) {
        UIDictionary* binding = UIDictionary::Instance();
        if (binding == nullptr || binding->MainGameplayInstance() == nullptr)
            return;
        bool held = false;
        auto lock = binding->TryLockEngineState(held);
        if (!held)
            return;
        auto* card = dynamic_cast<Engine::Cards::CardBase*>(
            binding->MainGameplayInstance()->GetKeyDictHandler()->GetRegisteredComponent(propertyID, true));
        if (card != nullptr && card->GetSelected() != ifSelected) {
            ifSelected = card->GetSelected();
            PlayLift(ifSelected);
        }
    }
}

// ---- hands

HandSlot HandSlotFor(int position, int index) {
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

void CardDisplayCtr::ApplyChanges(const std::string& id) {
    propertyID = id;
    auto* dictionary = dynamic_cast<Engine::PlayerBase::CardDictionary*>(UISceneGetComponentByPropertyId(id));
    for (auto& [cardID, container] : mContainers)
        SetActive(container, false);
    if (dictionary == nullptr)
        return;
    Platform::SceneObject* parent = Object().Parent();
    const int position = parent != nullptr ? SeatPositionOfName(parent->Name()) : -1;
    if (position < 0)
        return;
    std::vector<Engine::Cards::CardBase*> cards;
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
        Platform::SceneObject*& container = mContainers[cardID];
        if (container == nullptr) {
            container =
                GetRuntime().Templates().Instantiate("Prefab/AwesomeUIPrefab/card_container", &Object());
            container->SetName("card_container" + std::to_string(position * 100 + mNextContainer++ + 100));
        }
        Platform::SceneObject* panel = container->FindChild("CardPanel");
        binding->OnUIComponentRegisterManually(panel, cardID);
        SetActive(container, true);
        const HandSlot slot = HandSlotFor(position, static_cast<int>(i));
        container->SetLocalPosition({slot.x, slot.y, slot.z});
        container->SetLocalRotation(slot.rotation);
        container->SetLocalScale({slot.scale, slot.scale, 1});
        if (auto* view = panel != nullptr ? panel->GetComponent<CardComponent>() : nullptr) {
            view->ApplyChanges(cardID);
            view->SetTapEnabled(position == 0);
        }
    }
}

// ---- labels

std::string HitPointChangeText(int previousHp, int value) {
    if (previousHp == -1)
        return "+" + std::to_string(value);
    if (value < previousHp)
        return " -" + std::to_string(previousHp - value);
    if (value > previousHp)
        return "+" + std::to_string(value - previousHp);
    return "";
}

void LabelComponent::ApplyChanges(const std::string& id) {
    propertyID = id;
    try {
        Engine::ComponentBase* component = UISceneGetComponentByPropertyId(id);
        if (auto* hp = dynamic_cast<Engine::HP*>(component)) {
            const int value = hp->GetValue();
            const std::string change = HitPointChangeText(previousHp, value);
            if (!change.empty() && Floating != nullptr) {
                Floating->SetText(change);
                Floating->mColor = (previousHp != -1 && value < previousHp)
                                       ? Platform::Gfx::Color{1, 0, 0, 1}
                                       : Platform::Gfx::Color{0.3f, 1, 0.4f, 1};
                SetActive(FloatingShow != nullptr ? FloatingShow : &Floating->Object(), true);
                mFloatingUntil = RealNow(*this) + 1.5;
            }
            previousHp = value;
            if (ValueLabel != nullptr)
                ValueLabel->SetText(std::to_string(value));
        } else if (auto* points = dynamic_cast<Engine::IntProperty*>(component)) {
            if (ValueLabel != nullptr)
                ValueLabel->SetText(std::to_string(points->GetValue()));
        } else if (auto* tip = dynamic_cast<Engine::TipMessage*>(component)) {
            if (ValueLabel != nullptr)
                ValueLabel->SetText(tip->mTipMessage);
            ifAlwaysDisplay = false;
        } else if (auto* deck = dynamic_cast<Engine::CardDeckProperty*>(component)) {
            if (ValueLabel != nullptr)
                ValueLabel->SetText(std::to_string(deck->GetCount()));
        }
    } catch (const std::exception& failure) {
        QVLogger::Info(std::string(failure.what()) + " " + Engine::QVException::CurrentStackTrace());
    }
}

void LabelComponent::Update() {
    if (Floating != nullptr && mFloatingUntil >= 0 && RealNow(*this) >= mFloatingUntil) {
        SetActive(FloatingShow != nullptr ? FloatingShow : &Floating->Object(), false);
        mFloatingUntil = -1;
    }
}

// ---- countdown

void TimeoutBarComponent::ApplyChanges(const std::string& id) {
    propertyID = id;
    auto* timer = dynamic_cast<Engine::CountdownTimer*>(UISceneGetComponentByPropertyId(id));
    if (timer == nullptr)
        return;
    if (timer->IsShown()) {
        if (!isStarting)
            TimeoutStart(timer->GetCountSec());
    } else {
        TimeoutStop();
    }
}

void TimeoutBarComponent::TimeoutStart(int seconds) {
    mElapsed = 0;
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
    progress = static_cast<float>(1.0 - mElapsed / timeoutAmount);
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
        position.x = -FillWidth / 2 + Fill->mWidth / 2;
        Fill->Object().SetLocalPosition(position);
    }
}

// ---- seat markers

void HighLightComponent::ApplyChanges(const std::string& id) {
    propertyID = id;
    auto* player = dynamic_cast<Engine::PlayerBase*>(UISceneGetComponentByPropertyId(id));
    if (player == nullptr)
        return;
    SetActive(HighlightUI, player->GetIsHighlighted());
    SetActive(TargetableUI, player->IsTargetable());
    SetActive(TargetedUI, player->IsTargeted());
    SetActive(AutoSupUI, false);
    SetActive(DisconnectUI, false);
    const Engine::ConnectionStatus status = player->GetConnectionStatus();
    if (status == Engine::ConnectionStatus::Quit)
        SetActive(DisconnectUI, true);
    else if (status == Engine::ConnectionStatus::Disconnected)
        SetActive(AutoSupUI, true);
}

void HighLightComponent::SetAsTarget() {
    if (propertyID.empty())
        return;
    if (Engine::UICommands* commands = UISceneGetUICommands()) {
        Engine::QVArgList args{Engine::QVArg(!_IsTargeted)};
        commands->OnPlayerTargeted(propertyID, true, &args);
    }
}

// ---- seats

void PlayerComponent::ApplyChanges(const std::string& id) {
    const bool first = propertyID != id;
    propertyID = id;
    auto* player = dynamic_cast<Engine::PlayerBase*>(UISceneGetComponentByPropertyId(id));
    if (player == nullptr)
        throw std::runtime_error("Player " + id + " is missing");
    if (first)
        SetUserName();
    UIDictionary* binding = UIDictionary::Instance();
    binding->OnUIComponentRegisterManually(HP, id + "_HP");
    binding->OnUIComponentRegisterManually(VP, id + "_VP");
    binding->OnUIComponentRegisterManually(TP, id + "_TP");
    if (Highlight != nullptr) {
        if (auto* markers = Highlight->GetComponent<HighLightComponent>())
            markers->ApplyChanges(id);
    }
    binding->OnUIComponentRegisterManually(TimeoutBar, "Timer_Player_" + id);
    binding->OnUIComponentRegisterManually(CardDisplay, id + "_CardDict");
    // The first drawing of a seat also shows what its components hold already.
    if (first) {
        for (const std::string& key :
             {id + "_HP", id + "_VP", id + "_TP", "Timer_Player_" + id, id + "_CardDict"})
            binding->ApplyChangesToUIComponent(key);
    }
}

std::string TablePlayerName(const std::string& playerID) {
    const std::string name = DataCtr::Instance().GetPlayerNameByUID(playerID);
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
        if (icon.find("http") != std::string::npos)
            return;
        std::string file = WordParser::Instance().getIconFileName(icon.empty() ? "RANDOM" : icon, shown);
        if (file.size() > 4 && file.substr(file.size() - 4) == ".png")
            file.resize(file.size() - 4);
        std::string path = "Texture/UserIcon/" + file;
        // Without the icon table every seat still gets a picture of its own.
        if (!GetRuntime().Assets().Exists(path, Platform::AssetKind::Picture)) {
            size_t hash = 0;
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

void CardDeckPileComponent::ApplyChanges(const std::string& id) {
    propertyID = id;
    Engine::ComponentBase* component = UISceneGetComponentByPropertyId(id);
    if (auto* pile = dynamic_cast<Engine::CardDeckPile*>(component)) {
        if (CardCountLabel != nullptr)
            CardCountLabel->SetText(std::to_string(pile->GetCardDeckCount()));
    } else if (auto* deck = dynamic_cast<Engine::CardDeckProperty*>(component)) {
        if (CardCountLabel != nullptr)
            CardCountLabel->SetText(std::to_string(deck->GetCount()));
    } else {
        Engine::QVException::ASSERT(false, "Property " + id + " is not CardDeckPile");
    }
}

void CharacterIconComponent::ApplyChanges(const std::string& id) {
    propertyID = id;
    QVLogger::Debug("Update UI Icon of " + id);
    auto* icon = dynamic_cast<Engine::CardInfoIcon*>(UISceneGetComponentByPropertyId(id));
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
        if (unit == "GAME_CARD_COUNT_UNIT")
            unit.clear();
        if (CardDisplayNameLabel != nullptr)
            CardDisplayNameLabel->SetText(Engine::ClassicCardInfoReader::GetDisplayCardName(category) + ": " +
                                          count + unit);
    } catch (const std::exception& failure) {
        QVLogger::Error("Fail to get the display name for icon type: " +
                        std::string(Engine::ToString(category)) + " " + failure.what());
    }
    SetActive(CharacterIconMask, !icon->IsAvailable());
    SetButtonEnabled(CharacterIconShow, icon->IsAvailable());
    SetActive(CharacterIconSelected, icon->IsSelected());
}

void CharacterIconComponent::Update() {
    if (propertyID.empty())
        return;
    UIDictionary* binding = UIDictionary::Instance();
    bool held = false;
    auto lock = binding->TryLockEngineState(held);
    if (!held)
        return;
    if (auto* icon = dynamic_cast<Engine::CardInfoIcon*>(binding->UIGetComponentByPropertyId(propertyID)))
        SetActive(CharacterIconSelected, icon->IsSelected());
}

void CharacterIconComponent::OnToggle() {
    bool available = false;
    {
        UIDictionary* binding = UIDictionary::Instance();
        auto lock = binding->LockEngineState();
        if (auto* icon = dynamic_cast<Engine::CardInfoIcon*>(binding->UIGetComponentByPropertyId(propertyID)))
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
    std::vector<std::string> texts;
    try {
        bool held = false;
        auto lock = binding->TryLockEngineState(held);
        if (!held)
            return;
        if (Engine::TipMessageCollection* tips = binding->MainGameplayInstance()->GetTipMessageCollection()) {
            for (Engine::TipMessage* message : tips->GetDisplayMessages(2))
                texts.push_back(message != nullptr ? message->mTipMessage : "");
        }
    } catch (const std::exception&) {
        return;
    }
    for (size_t i = 0; i < TipMessages.size(); ++i) {
        if (TipMessages[i] != nullptr)
            TipMessages[i]->SetText(i < texts.size() ? texts[i] : "");
    }
}

} // namespace PalaceClient
