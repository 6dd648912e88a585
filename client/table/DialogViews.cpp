/*
 * Drives the table's dialog windows and card slots from engine state. An engine change reaches a
 * dialog through ApplyChanges, which stores the property ID, switches the window and starts a
 * routine that calls HandleDialogueUpdate once the frame has ended. Handlers that show engine data
 * look the dialog up again by that ID and cast it to the type they need, leaving the window
 * unfilled if that fails. Card slots send clicks back as UI commands. The remaining-cards window
 * works apart from this: it is built on first opening, filled by the first load that succeeds, and
 * afterwards only shown and hidden.
 */
#include "client/table/DialogViews.h"

#include <algorithm>
#include <exception>
#include <regex>

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/QVEventDispatcher.h"
#include "client/table/ClassicViews.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/CardDeckProperty.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVMath.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/UICommands.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/ClassicSkillDialogs.h"
#include "engine/turns/controls/DialogBase.h"
#include "engine/turns/controls/PlayerTargetedDialogBase.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
namespace Engine = GameplayEngine;

namespace {

// Accepts null, so callers need not check unassigned view fields, and skips objects already in the
// wanted state, which spares SelectWindowCardComponent::Update repeated switching.
void SetActive(Platform::SceneObject* object, bool active) {
    if (object != nullptr && object->ActiveSelf() != active)
        object->SetActive(active);
}

} // namespace

// ---- the show protocol

void DialogueBaseComponent::Initialize() {
    SetActive(DialogueWindow, false);
}

// The ID is stored before the cast because the handlers find the engine dialog by it. A component
// that is not a UIBase changes only the ID: the window keeps its state and no fill is started.
void DialogueBaseComponent::ApplyChanges(const Engine::ComponentBase& component) {
    propertyID = component.GetPropertyID();
    QVLogger::Debug("update dialogue with propertyID: " + propertyID);
    auto* dialog = dynamic_cast<const Engine::UIBase*>(&component);
    if (dialog == nullptr)
        return;
    const bool shown = dialog->GetShow();
    QVLogger::Debug(std::string("dialog mshow is: ") + (shown ? "True" : "False"));
    SetActive(DialogueWindow, shown);
    StartRoutine(FillAfterFrame(shown));
}

// The routine keeps its own copy of shown, so a fill works with the flag as it was when the change
// arrived, even if another change follows before the frame ends.
Platform::Routine DialogueBaseComponent::FillAfterFrame(bool shown) {
    co_await Platform::FrameEnd{};
    UIDictionary* binding = UIDictionary::Instance();
    // Handlers read engine objects through raw pointers and do not lock for themselves, so the
    // lock is taken here, after the wait, and held until the handler returns.
    auto lock = binding->LockEngineState();
    HandleDialogueUpdate(shown);
}

// ---- card slots

void SelectWindowCardComponent::ApplyChanges(const Engine::ComponentBase& component) {
    // Cleared before the cast, so a component that is not a card leaves the slot unlit instead of
    // showing the last card's state.
    SetActive(HighLightShow, false);
    propertyID = component.GetPropertyID();
    if (auto* card = dynamic_cast<const Engine::Cards::CardBase*>(&component))
        Show(propertyID, card->GetRealType(), card->GetSelected());
}

void SelectWindowCardComponent::Show(const std::string& cardID, const std::string& realType, bool selected) {
    propertyID = cardID;
    SetActive(HighLightShow, selected);
    // The picture goes by the class name without its four-letter ending: "KingCard" gives "King".
    // Names of four characters or fewer pass whole, which keeps the unsigned subtraction from
    // wrapping.
    if (CardPicture != nullptr)
        CardPicture->SetPicture(
            CardPicturePath(realType.size() > 4 ? realType.substr(0, realType.size() - 4) : realType));
}

// A click toggles the card. The engine's selected flag, not the highlight, decides which command
// goes out; the highlight is switched just ahead of the command, and Update later brings it in
// line with the engine.
void SelectWindowCardComponent::OnSelected() {
    // Copied out of the inner scope so that the lock is released before the command is sent.
    bool selected = false;
    {
        UIDictionary* binding = UIDictionary::Instance();
        auto lock = binding->LockEngineState();
        auto* card =
            dynamic_cast<const Engine::Cards::CardBase*>(binding->UIGetComponentByPropertyId(propertyID));
        if (card == nullptr)
            return;
        selected = card->GetSelected();
    }
    Engine::UICommands* commands = UISceneGetUICommands();
    if (commands == nullptr)
        return;
    if (selected) {
        QVLogger::Debug(propertyID + " is unselected");
        SetActive(HighLightShow, false);
        commands->OnCardUnSelected(propertyID, true);
    } else {
        QVLogger::Debug(propertyID + " is selected");
        SetActive(HighLightShow, true);
        commands->OnCardSelected(propertyID, true);
    }
}

void SelectWindowCardComponent::ResetHighlight() {
    SetActive(HighLightShow, false);
}

// Polls the engine so that the highlight also follows selections that did not start with a click
// here. Unbound or inactive slots, and a table with no gameplay instance, return before the lock
// is taken. If the lookup throws, the highlight stays as it was until the next update.
void SelectWindowCardComponent::Update() {
    if (propertyID.empty() || !Object().ActiveInHierarchy())
        return;
    try {
        UIDictionary* binding = UIDictionary::Instance();
        if (binding == nullptr || binding->MainGameplayInstance() == nullptr)
            return;
        auto lock = binding->LockEngineState();
        if (auto* card =
                dynamic_cast<const Engine::Cards::CardBase*>(binding->UIGetComponentByPropertyId(propertyID)))
            SetActive(HighLightShow, card->GetSelected());
    } catch (const std::exception&) {
    }
}

// The row is centred on zero. Up to three cards lie 400 apart, so three give -400, 0 and 400.
// Larger hands are squeezed between -600 and 600: five cards lie 300 apart. Integer division can
// end the row slightly short: eight cards step by 171 and end at 597.
std::vector<int> SelectCardPositions(int count) {
    std::vector<int> positions;
    if (count <= 0)
        return positions;
    int first = 0;
    int spacing = 0;
    if (count > 3) {
        first = -600;
        spacing = 1200 / (count - 1);
    } else {
        first = 200 - 200 * count;
        spacing = 400;
    }
    for (int i = 0; i < count; ++i)
        positions.push_back(first + spacing * i);
    return positions;
}

// All slots are hidden first, so a smaller hand or a dialog without a target leaves no cards from
// an earlier fill. Each call shuffles again, so a refill can change the order. No lock is taken
// here; the caller must hold it, as FillAfterFrame does.
void SelectCardShow::ShowSelectCard(const std::string& dialogID) {
    for (Platform::SceneObject* card : SelectCards)
        SetActive(card, false);
    auto* dialog = dynamic_cast<const Engine::PlayerTargetedDialogBase*>(
        GameObjectComponentBase::UISceneGetComponentByPropertyId(dialogID));
    if (dialog == nullptr || dialog->GetTargetPlayer() == nullptr)
        return;
    const Engine::PlayerBase* target = dialog->GetTargetPlayer();
    QVLogger::Debug("Target player " + target->GetID());
    // Null hand entries are dropped here, so the row is spaced for real cards only and the loop
    // below can dereference each one.
    std::vector<const Engine::Cards::CardBase*> cards;
    if (const Engine::PlayerBase::CardDictionary* hand = target->GetCardDict()) {
        for (const auto& entry : *hand) {
            if (entry.second != nullptr)
                cards.push_back(entry.second);
        }
    }
    // The order of the row must show nothing about the hidden hand.
    Engine::QVMath::ShuffleStatic(cards);
    const std::vector<int> positions = SelectCardPositions(static_cast<int>(cards.size()));
    // Cards and slots are paired by index until either runs out. ApplyChanges rebinds the slot to
    // its card's ID, so a later click acts on the card now shown there.
    for (size_t i = 0; i < cards.size() && i < SelectCards.size(); ++i) {
        Platform::SceneObject* slot = SelectCards[i];
        SetActive(slot, true);
        if (auto* view = slot->GetComponent<SelectWindowCardComponent>())
            view->ApplyChanges(*cards[i]);
        slot->SetLocalPosition({static_cast<float>(positions[i]), 70, 0});
    }
}

void SelectCardDialogComponent::HandleDialogueUpdate(bool bShow) {
    if (bShow && SelectCardWindow != nullptr)
        SelectCardWindow->ShowSelectCard(propertyID);
}

// The key order is fixed: the OK button first, the dismiss button second. The size checks keep the
// indexing in range even if the assertion lets a shorter list through.
void SelectCardDialogComponent::InitChildComponents(UIDictionary& registry, const std::string&,
                                                    const std::vector<std::string>& childKeyList) {
    Engine::QVException::ASSERT(childKeyList.size() == 2, "Select card dialog takes 2 child keys");
    if (!childKeyList.empty())
        registry.OnUIComponentRegisterManually(OKButton, childKeyList[0]);
    if (childKeyList.size() > 1)
        registry.OnUIComponentRegisterManually(DismissButton, childKeyList[1]);
}

// The base call hides only DialogueWindow; the result object is a separate one and has to be
// hidden as well.
void InspectDialogComponent::Initialize() {
    DialogueBaseComponent::Initialize();
    SetActive(InspectResultShow, false);
}

// Hiding the dialog also hides the result object, so the next inspection does not open with the
// previous result on screen.
void InspectDialogComponent::HandleDialogueUpdate(bool bShow) {
    if (bShow) {
        if (SelectCardWindow != nullptr)
            SelectCardWindow->ShowSelectCard(propertyID);
    } else {
        SetActive(InspectResultShow, false);
    }
}

void InspectResultDialogComponent::HandleDialogueUpdate(bool bShow) {
    if (!bShow)
        return;
    auto* dialog =
        dynamic_cast<const Engine::InspectResultDialog*>(UISceneGetComponentByPropertyId(propertyID));
    if (dialog == nullptr || dialog->GetTargetCard() == nullptr)
        return;
    // The full class name is the key for the display name, the shortened one for the picture. If
    // the name lookup throws, the label falls back to the full class name.
    const std::string type = dialog->GetTargetCard()->GetRealType();
    const std::string shortType = type.size() > 4 ? type.substr(0, type.size() - 4) : type;
    if (CardDisplay != nullptr)
        CardDisplay->SetPicture(CardPicturePath(shortType));
    if (CardName != nullptr) {
        try {
            CardName->SetText(Engine::ClassicCardInfoReader::GetDisplayCardName(type));
        } catch (const std::exception&) {
            CardName->SetText(type);
        }
    }
}

void RectifySkillResultDialogComponent::HandleDialogueUpdate(bool bShow) {
    if (!bShow)
        return;
    auto* dialog =
        dynamic_cast<const Engine::RectifySkillResultDialog*>(UISceneGetComponentByPropertyId(propertyID));
    if (dialog == nullptr)
        return;
    // Each discard result becomes three texts. A player who discarded three cards and is not the
    // source gives the name, "3" and "0"; the source gets "+2" in the last place.
    std::vector<RectifyRow> rows;
    for (const Engine::Cards::DiscardResult& result : dialog->GetDiscardResults()) {
        rows.push_back({TablePlayerName(result.mPlayerID), std::to_string(result.mDiscardCards.size()),
                        result.mIsSource ? "+2" : "0"});
    }
    RectifyResultShow(rows);
}

// The three label lists run in parallel: index i in each makes up one row, so the shortest list
// sets the limit. All labels are hidden first, so rows from an earlier, longer result do not
// linger.
void RectifySkillResultDialogComponent::RectifyResultShow(const std::vector<RectifyRow>& rows) {
    for (auto* list : {&RectifyNameItem, &RectifyReusltItem, &RectufyDiscardItem}) {
        for (Platform::UI::UILabel* label : *list)
            SetActive(&label->Object(), false);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // Results beyond the rows the window has are not shown.
        if (i >= RectifyNameItem.size() || i >= RectifyReusltItem.size() || i >= RectufyDiscardItem.size())
            break;
        RectifyNameItem[i]->SetText(rows[i].mName);
        RectufyDiscardItem[i]->SetText(rows[i].mDiscarded);
        RectifyReusltItem[i]->SetText(rows[i].mResult);
        SetActive(&RectifyNameItem[i]->Object(), true);
        SetActive(&RectufyDiscardItem[i]->Object(), true);
        SetActive(&RectifyReusltItem[i]->Object(), true);
    }
}

void RevealSkillDialogComponent::HandleDialogueUpdate(bool bShow) {
    if (!bShow)
        return;
    auto* dialog =
        dynamic_cast<const Engine::RevealSkillDialog*>(UISceneGetComponentByPropertyId(propertyID));
    if (dialog == nullptr || SkillInfos == nullptr)
        return;
    // Built from empty on each fill, so lines from an earlier reveal do not pile up.
    std::string text;
    for (const std::string& line : dialog->GetSkillInfo())
        text += line + "\n";
    SkillInfos->SetText(text);
}

// The dialog's shown flag is untouched, so a later ApplyChanges that still finds it set opens the
// window again.
void RevealSkillDialogComponent::OnDismissButtonClick() {
    SetActive(DialogueWindow, false);
}

// ---- the remaining-cards window

// The standard Classic deck of 30 cards, keyed as the engine keys a deck summary.
const char* const RemainCardDialog::StandardCardInfoJson =
    R"([{"EunuchCard_1": 9}, {"MaidCard_1": 4}, {"DukeCard_1": 4}, {"PrinceCard_1": 1}, {"ConcubineCard_1": 1},)"
    R"( {"BaronCard_1": 4}, {"GeneralCard_1": 4}, {"QueenCard_1": 1}, {"KingCard_1": 1}, {"DowagerCard_1": 1}])";

// An entry "KingCard_1" with value 1 becomes class "KingCard", level 1, count 1. Zero and negative
// counts are kept here; OnLoadCardData leaves them out.
std::vector<DeckEntry> ParseCardDeckInfo(const std::string& json) {
    static const std::regex KEY("([A-Za-z]+Card)_([0-9]+)");
    std::vector<DeckEntry> entries;
    // The false argument turns parse exceptions off: malformed text yields a discarded value,
    // which then fails the array test. The ordered type keeps an object's keys in written order.
    nlohmann::ordered_json list = nlohmann::ordered_json::parse(json, nullptr, false);
    if (!list.is_array()) {
        QVLogger::Error("The deck summary is not a list");
        return entries;
    }
    for (const auto& element : list) {
        if (!element.is_object())
            continue;
        for (const auto& [key, value] : element.items()) {
            std::smatch match;
            // The length test comes first, so the pattern is not run on keys over 64 characters.
            if (key.size() > 64 || !std::regex_match(key, match, KEY) || !value.is_number_integer()) {
                QVLogger::Error("Deck summary entry refused: " + key.substr(0, 64));
                continue;
            }
            DeckEntry entry;
            entry.mCardClass = match[1].str();
            // The pattern allows any number of digits, so a level can exceed int; stoi then throws
            // and the entry is skipped.
            try {
                entry.mLevel = std::stoi(match[2].str());
            } catch (const std::exception&) {
                continue;
            }
            entry.mCount = value.get<int>();
            entries.push_back(entry);
        }
    }
    return entries;
}

// The first record is used when it is the only one or does not belong to the owner. Otherwise the
// rest are searched for a deck held neither by the owner nor by a player allied to the owner; a
// deck without a player also qualifies. The last match wins, and the first record is the fallback.
// The result points into the deck's own list, so it must be used while the engine lock is held.
const Engine::CardDeckInfoItem* RemainCardDialog::GetTargetCardInfoItem() {
    UIDictionary* binding = UIDictionary::Instance();
    Engine::GameplayManagerBase* manager = binding != nullptr ? binding->GetGameplayManager() : nullptr;
    if (manager == nullptr)
        return nullptr;
    Engine::CardDeckProperty* deck = manager->GetCardDeck();
    if (deck == nullptr || deck->mCardDeckInfoItem.empty())
        return nullptr;
    const auto& items = deck->mCardDeckInfoItem;
    Engine::PlayerBase* owner = manager->GetOwner();
    if (items.size() == 1 || items.front().mOwnerPlayer != owner)
        return &items.front();
    const Engine::CardDeckInfoItem* chosen = nullptr;
    for (size_t i = 1; i < items.size(); ++i) {
        Engine::PlayerBase* deckOwner = items[i].mOwnerPlayer;
        if (deckOwner != owner && (deckOwner == nullptr || deckOwner->GetAllyPlayer() != owner))
            chosen = &items[i];
    }
    return chosen != nullptr ? chosen : &items.front();
}

// Records with equal hit points and type ID keep their incoming order. The comparison dereferences
// each record, so the list must hold no null.
std::vector<std::pair<const Engine::ClassicCardBaseInfo*, int>> RemainCardDialog::SortTypeCardInfoImpl(
    std::vector<std::pair<const Engine::ClassicCardBaseInfo*, int>> counts) {
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        if (a.first->mHP != b.first->mHP)
            return a.first->mHP < b.first->mHP;
        return a.first->mTypeID < b.first->mTypeID;
    });
    return counts;
}

// Item 0 lies at (-660, 150); item 7, third in the second row, at (40, -200).
std::pair<float, float> RemainCardDialog::ItemPosition(int n) {
    return {static_cast<float>((n % 5) * 350 - 660), static_cast<float>(150 - (n / 5) * 350)};
}

// Items go under the template's first child; a template without children serves as its own
// container.
void RemainCardDialog::Build() {
    remainD = GetRuntime().Templates().Instantiate("Prefab/TestPrefab/remain_card_dialog", SceneCamera);
    remainD->SetLocalScale({1, 1, 1});
    remainD->SetLocalPosition({0, 0, 0});
    displayWindow = remainD->ChildCount() > 0 ? remainD->Child(0) : remainD;
}

// cardcount is the index that places the item and rises by one per call, so it must be zero when a
// fill begins.
void RemainCardDialog::AddItem(const Engine::ClassicCardBaseInfo* record, int count, bool inGame) {
    Platform::SceneObject* item =
        GetRuntime().Templates().Instantiate("Prefab/UIPrefab/CardCountItemNew", displayWindow);
    // Records name their class in full ("GameplayEngine.Cards.MaidCard"); the item and its picture go by
    // the class's own name, as the card pictures do.
    const std::string className = record->GetCardClassName();
    item->SetName(className + "_" + std::string(Engine::ToString(record->mCategoryName)));
    const auto [x, y] = ItemPosition(cardcount);
    // The window is drawn at half the size the positions are given in, so five items fit a row.
    item->SetLocalPosition({x * 0.5f, y * 0.5f, 0});
    std::string name = className.size() > 4 ? className.substr(0, className.size() - 4) : className;
    QVLogger::Debug(QVLogger::FormatText("RemainCardDialog: Load: {0}, IsCat: {1}", name, false));
    if (auto* picture = item->FindChild("CardPic")
                            ? item->FindChild("CardPic")->GetComponent<Platform::UI::UISprite>()
                            : nullptr)
        picture->SetPicture("Texture/Card/SmallIcon/card_m_" + name);
    if (auto* label = item->FindChild("Number")
                          ? item->FindChild("Number")->GetComponent<Platform::UI::UILabel>()
                          : nullptr) {
        std::string text;
        try {
            text = Engine::ClassicCardInfoReader::GetDisplayCardName(record->mCardType);
        } catch (const std::exception&) {
            text = name;
        }
        label->SetText(inGame ? text + "  " + std::to_string(count) : text);
    }
    ++cardcount;
}

// Returns false only when the match has no deck record, and does so before any item is made, so a
// caller can try again without doubling items.
bool RemainCardDialog::OnLoadCardData(bool inGame) {
    std::vector<std::pair<const Engine::ClassicCardBaseInfo*, int>> counts;
    if (inGame) {
        UIDictionary* binding = UIDictionary::Instance();
        auto lock = binding->LockEngineState();
        const Engine::CardDeckInfoItem* item = GetTargetCardInfoItem();
        if (item == nullptr)
            return false;
        counts = item->mCardCountInfo;
    } else {
        for (const DeckEntry& entry : ParseCardDeckInfo(StandardCardInfoJson)) {
            if (const auto* record =
                    Engine::ClassicCardInfoReader::GetCardInfo(entry.mCardClass, entry.mLevel))
                counts.emplace_back(record, entry.mCount);
        }
    }
    // Entries left out here do not raise cardcount, so the grid has no gaps.
    for (const auto& [record, count] : SortTypeCardInfoImpl(counts)) {
        if (count > 0)
            AddItem(record, count, inGame);
    }
    return true;
}

// If loading fails, the window stays hidden, no event goes out and the next call tries again with
// the same remainD. After a successful load, later calls show the existing items without reading
// the deck again.
void RemainCardDialog::OnOpenDeckDialogueWindow() {
    QVLogger::Debug("OnOpenDeckDialogueWindow");
    if (!IsInstantiated) {
        if (remainD == nullptr)
            Build();
        IsInstantiated = OnLoadCardData(true);
        cardcount = 0;
        if (!IsInstantiated) {
            SetActive(remainD, false);
            return;
        }
    }
    SetActive(remainD, true);
    QVEventDispatcher::Instance().DispatchEvent(QVEvent(QVEventType::OnRemainCardsOpen, std::nullopt));
}

// Shares remainD and IsInstantiated with OnOpenDeckDialogueWindow, so the items of whichever
// filled the window first stay in it. The deck text is stored in DataCtr on each call, even when
// the window is already filled.
void RemainCardDialog::ShowCardDeckForStandard4PlayerMode() {
    QVLogger::Debug("ShowCardDeckForStandard4PlayerMode");
    DataCtr::Instance().cardInfoJson = StandardCardInfoJson;
    if (!IsInstantiated) {
        if (remainD == nullptr)
            Build();
        IsInstantiated = OnLoadCardData(false);
        cardcount = 0;
    }
    SetActive(remainD, IsInstantiated);
}

// The items and IsInstantiated are kept, so reopening needs no new load.
void RemainCardDialog::OnClose() {
    SetActive(remainD, false);
}

} // namespace PalaceClient
