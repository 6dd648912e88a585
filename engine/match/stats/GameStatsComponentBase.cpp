/*
 * Builds statistics records for the seats of a match when its set-up action arrives, then keeps
 * them current from the card actions that follow. The base component owns the records by player
 * ID, reads and writes them as JSON, and produces the predicted match from which a look-ahead can
 * start. The Classic and VS components listen for different actions and differ in whether seats
 * share a deck record. Records must exist before card actions or carried statistics can be
 * applied, because looking up an unknown seat throws.
 */
#include "engine/match/stats/GameStatsComponentBase.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/MatchInitAction.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/HandCardPile.h"
#include "engine/foundation/CardDeckProperty.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVDictionary.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

using Json = nlohmann::ordered_json;
using namespace StatsRecorder;

namespace {

// The deck descriptions of a set-up, each with its owner seat (or none for a shared deck).
std::vector<CardDeckInfoItem> DeckDescriptions(const Actions::MatchInitAction& action, ComponentBase& self) {
    std::vector<CardDeckInfoItem> items;
    for (const Actions::DeckCompositionRecord& record : action.mCardCountInfoList) {
        PlayerBase* owner = nullptr;
        // An empty owner ID marks a shared deck. An ID that does not lead to a player also leaves
        // the owner null, so BuildRecords sees that deck as ownerless too.
        if (!record.mOwnerPlayerID.empty()) {
            owner = dynamic_cast<PlayerBase*>(self.GetRegisteredComponent(record.mOwnerPlayerID, true));
        }
        items.emplace_back(record.ToJsonData(), owner);
    }
    return items;
}

std::vector<PlayerBase*> Players(const Actions::MatchInitAction& action) {
    std::vector<PlayerBase*> players;
    for (ComponentBase* component : action.mPlayerList) {
        // Null entries and components that are not players fail the cast and are left out, so the
        // result can be shorter than mPlayerList.
        if (auto* player = dynamic_cast<PlayerBase*>(component)) {
            players.push_back(player);
        }
    }
    return players;
}

std::shared_ptr<StatsRecorder::CardDeckInfo> RemainingFrom(int32_t total, const CardDeckInfoItem* item) {
    // Without a description the record knows its total but no identities, so it is not valid
    // unless the total is 0.
    return std::make_shared<StatsRecorder::CardDeckInfo>(total,
                                                         item != nullptr ? &item->mCardCountInfo : nullptr);
}

// The highest whole-number "Index" anywhere in the JSON; -1 with none.
int32_t HighestIndexIn(const Json& json) {
    int32_t highest = -1;
    if (json.is_object()) {
        for (auto it = json.begin(); it != json.end(); ++it) {
            // An "Index" that holds an object or array fails this test and is searched like any
            // other nested value.
            if (it.key() == "Index" && it.value().is_number_integer()) {
                const int64_t index = it.value().get<int64_t>();
                // INT32_MAX itself is left out so that FirstPredictedIndex can add 1 without
                // overflow. The value is compared as 64 bits before it is narrowed.
                if (index > highest && index < INT32_MAX) {
                    highest = static_cast<int32_t>(index);
                }
            } else if (it.value().is_structured()) {
                highest = std::max(highest, HighestIndexIn(it.value()));
            }
        }
    } else if (json.is_array()) {
        for (const Json& element : json) {
            if (element.is_structured()) {
                highest = std::max(highest, HighestIndexIn(element));
            }
        }
    }
    return highest;
}

Cards::CardBase* AsCard(ComponentBase* component) {
    auto* card = dynamic_cast<Cards::CardBase*>(component);
    // A wrong entry stops the action with an exception, so the callers can use the result without
    // a null test.
    if (card == nullptr) {
        throw QVException("Invalid cast: a card list entry is not a client card");
    }
    return card;
}

} // namespace

// ---- base ----

GameStatsComponentBase::GameStatsComponentBase(const std::string& id, IGameplayInstance* instance)
    : ComponentBase(id, instance, false) {}

GameStatsComponentBase::~GameStatsComponentBase() = default;

bool GameStatsComponentBase::Update() {
    // The base has no update step of its own, so a component that is to be updated must override
    // this.
    throw QVNotImplementedException("GameStatsComponentBase.Update");
}

void GameStatsComponentBase::AddPlayerStats(const std::string& playerID,
                                            std::shared_ptr<PlayerStatsBase> stats) {
    if (mPlayerDict.Contains(playerID)) {
        // A second start message would give a seat two records; the first one stands.
        GELogger()->Error("GameStatsComponent: seat " + playerID + " already has statistics, ignored");
        return;
    }
    // The back pointer is set for a record that is kept; a rejected duplicate returns above
    // without being tied to this component.
    stats->SetStatsComponent(this);
    mPlayerDict.Set(playerID, std::move(stats));
}

PlayerStatsBase* GameStatsComponentBase::GetPlayerStatsBase(const std::string& playerID) {
    auto* found = mPlayerDict.Find(playerID);
    // Throws instead of returning null, which is why the action handlers first leave when no
    // records have been built.
    if (found == nullptr) {
        throw QVException("The given key was not present in the dictionary: player " + playerID);
    }
    return found->get();
}

IPlayerStats* GameStatsComponentBase::GetPlayerStats(const std::string& playerID) {
    return GetPlayerStatsBase(playerID);
}

Json GameStatsComponentBase::ToJsonData() {
    // Without records the result is a JSON null, which UpdateFromJsonData would refuse, and not an
    // empty array.
    if (mPlayerDict.Empty()) {
        return Json();
    }
    Json array = Json::array();
    for (const auto& [id, stats] : mPlayerDict) {
        Json entry = Json::object();
        entry["ID"] = id;
        entry["Stats"] = stats->ToJsonData();
        array.push_back(std::move(entry));
    }
    return array;
}

void GameStatsComponentBase::UpdateFromJsonData(const Json& json) {
    if (!json.is_array()) {
        throw QVException("Statistics must be an array: " + json.dump());
    }
    // Entries are applied one by one to records that already exist. A malformed entry or an
    // unknown ID throws, and the entries before it stay applied.
    for (const Json& element : json) {
        if (!element.is_object() || !element.contains("ID") || !element["ID"].is_string() ||
            !element.contains("Stats")) {
            throw QVException("Malformed statistics entry: " + element.dump());
        }
        GetPlayerStatsBase(element["ID"].get<std::string>())->UpdateFromJsonData(element["Stats"]);
    }
}

// One seat whose remaining cards include unidentified ones makes the answer false. With no seats
// the answer is true.
bool GameStatsComponentBase::HasValidRemainingDeck() {
    for (const auto& entry : mPlayerDict) {
        if (!entry.second->GetRemainingCards()->IsValidCardDeck()) {
            return false;
        }
    }
    return true;
}

void GameStatsComponentBase::ApplyCarriedStats(const std::shared_ptr<Actions::MatchInitAction>& action) {
    // A plain match start carries no statistics and ends here. Call this after the seats' records
    // are added, since the update looks up each carried ID.
    auto reconnect = std::dynamic_pointer_cast<Actions::ReconnectAction>(action);
    if (!reconnect) {
        return;
    }
    // The statistics travel as an array; the action keeps "StatsComp" only when it is an object, so the
    // turn record itself is read here.
    const Actions::JsonValue& turnSpec = reconnect->mReconnectContent.mTurnSpec;
    // Statistics held by the action itself win; the turn record is consulted when those are null.
    if (!reconnect->mPlayerStatsData.IsNull()) {
        UpdateFromJsonData(reconnect->mPlayerStatsData.Get());
    } else if (!turnSpec.IsNull() && turnSpec.Get().is_object()) {
        auto stats = turnSpec.Get().find("StatsComp");
        if (stats != turnSpec.Get().end() && stats->is_array()) {
            UpdateFromJsonData(*stats);
        }
    }
}

int32_t GameStatsComponentBase::FirstPredictedIndex(const Json& match) const {
    int32_t highest = HighestIndexIn(match);
    // The hands are not part of the match JSON; the owner's real cards keep their indices in the
    // prediction, and any other hand card's index is a real card's too.
    if (GameplayManagerBase* manager = GetGameplayManager()) {
        for (PlayerBase* player : manager->GetPlayerList()) {
            for (Cards::CardBase* card : player->GetHandCardList()) {
                // A hand slot may hold a null card, which has no index to compare.
                if (card != nullptr) {
                    highest = std::max(highest, card->GetCardIndex());
                }
            }
        }
    }
    // The start must lie above the indices in use and not below the number of cards in the match.
    // With 104 cards and a highest index of 110 the result is at least 111; with a highest index
    // of 57 it is at least 104.
    return std::max({FIRST_PREDICTED_INDEX, highest + 1, mMatchCardCount});
}

// Starts from the manager's current match JSON and rewrites each seat in it: the seat's discards
// and predicted remaining cards, an AI mark, and a turn record holding the seeds and statistics.
// The ID counter is set before the seat loop, so that predicted cards do not take the index of a
// real one. The caller's records must already cover the seats listed, since a seat without one
// throws.
Json GameStatsComponentBase::GetPredictedJsonData(QVMath* generator) {
    GameplayManagerBase* manager = GetGameplayManager();
    if (manager == nullptr) {
        throw QVException("GetPredictedJsonData needs a match manager");
    }
    Json match = manager->ToJsonData();
    // A fixed start of 99 gave the predicted cards of a four-seat Classic match (104 cards) the IDs of
    // real cards on the board or in the owner's hand; the roll-out's server then held two cards of one ID.
    mIDCounter = FirstPredictedIndex(match);
    // Both are taken before anything below draws, so the look-ahead continues from this very state.
    const Json stats = ToJsonData();
    // The same generator supplies the seeds and the predictions. The caller's one wins over the
    // component's own, and with neither the seed list is empty.
    QVMath* math = generator != nullptr ? generator : GetMath();
    const Json seeds = math != nullptr ? math->GetRandSeedsJson() : Json::array();
    // With no seat list there is nothing to predict for, so the match is returned as the manager
    // wrote it.
    if (!match.contains("PlayerList") || !match["PlayerList"].is_array()) {
        return match;
    }
    for (Json& seat : match["PlayerList"]) {
        const Json& idValue = seat["playerID"];
        // The ID is copied out before keys are added to the seat. An ordered_json object stores
        // its members in a vector, so adding "CurrentTurn" may move them and leave idValue
        // dangling. A numeric ID such as 2 becomes the text "2", and that text is written back at
        // the end.
        std::string id = idValue.is_string() ? idValue.get<std::string>() : idValue.dump();
        auto* player = dynamic_cast<PlayerBase*>(GetRegisteredComponent(id));
        if (player == nullptr) {
            throw QVException("GetPredictedJsonData: " + id + " is not a player");
        }
        PlayerStatsBase* record = GetPlayerStatsBase(id);
        seat["CurrentTurn"] = player->GetCurrentTurnType();
        seat["DiscardCardDeck"] = record->GetDiscardedCardSet()->ToDiscardCardDeckData();
        PredictedCardList cards = record->GetPredictedCardList(player, math);
        // An empty prediction is written as an empty text, the same form the discard list uses.
        if (cards.empty()) {
            seat["RemainingCardDeck"] = "";
        } else {
            Json list = Json::array();
            for (const auto& [index, card] : cards) {
                Json entry = Json::object();
                entry["Type"] = CardTypeName(card);
                // CardTypeName accepts a null card but this line does not, so a prediction has to
                // name a record for each index.
                entry["Level"] = card->mLevel;
                entry["Index"] = index;
                list.push_back(std::move(entry));
            }
            seat["RemainingCardDeck"] = std::move(list);
        }
        seat["isAI"] = 1;
        // Each seat receives its own copy of the same seeds and of the whole statistics array.
        // ApplyCarriedStats looks for that array under the same "StatsComp" key.
        Json turnSpec = Json::object();
        turnSpec["RandSeeds"] = seeds;
        turnSpec["StatsComp"] = stats;
        seat["TurnSpec"] = std::move(turnSpec);
        seat["playerID"] = id;
    }
    return match;
}

// ---- Classic ----

ClassicGameStatsComponent::ClassicGameStatsComponent(IGameplayInstance* instance)
    : GameStatsComponentBase(NAME, instance) {
    // The queue receives a raw pointer to this component, so the destructor must remove the same
    // five registrations. An action type added here needs its counterpart there and a branch in
    // HandleAction.
    if (EngineActionQueueManager* queues = instance->GetActionManager()) {
        queues->AddListener<Actions::MatchInitAction>(this);
        queues->AddListener<Actions::ReconnectAction>(this);
        queues->AddListener<Actions::AddCardAction>(this);
        queues->AddListener<Actions::CardDiscardAction>(this);
        queues->AddListener<Actions::PlayerMoveCardAction>(this);
    }
}

ClassicGameStatsComponent::~ClassicGameStatsComponent() {
    // The action manager can be absent, in which case there is nothing to unregister from.
    if (EngineActionQueueManager* queues = mBaseGame->GetActionManager()) {
        queues->RemoveListener<Actions::MatchInitAction>(this);
        queues->RemoveListener<Actions::ReconnectAction>(this);
        queues->RemoveListener<Actions::AddCardAction>(this);
        queues->RemoveListener<Actions::CardDiscardAction>(this);
        queues->RemoveListener<Actions::PlayerMoveCardAction>(this);
    }
}

void ClassicGameStatsComponent::BuildRecords(const std::shared_ptr<Actions::MatchInitAction>& action) {
    std::vector<CardDeckInfoItem> items = DeckDescriptions(*action, *this);
    std::vector<PlayerBase*> players = Players(*action);
    // No description, or a single one without an owner, means that the seats draw from one common
    // deck. Several descriptions mean separate decks, handled further down.
    if (items.empty() || (items.size() == 1 && items[0].mOwnerPlayer == nullptr)) {
        int32_t total = action->mCardDeckCount;
        for (PlayerBase* player : players) {
            // The deck count leaves out the dealt hands, so they are added back: 72 cards in the
            // deck and four hands of 8 give a total of 104.
            total += static_cast<int32_t>(player->GetCardDict()->Count());
        }
        mMatchCardCount = std::max(mMatchCardCount, total);
        // One remaining record and one discard record are handed to every seat, so a change made
        // through one seat is seen by the others.
        auto remaining = RemainingFrom(total, items.empty() ? nullptr : &items[0]);
        auto discard = std::make_shared<DiscardCardDeckInfo>();
        for (PlayerBase* player : players) {
            AddPlayerStats(player->GetID(),
                           std::make_shared<ClassicPlayerStats>(mBaseGame, remaining, discard, player));
        }
        // The predictions are linked in a second pass because a seat can be given the others'
        // predictions only once those exist. Records with another kind of prediction give null
        // here and are passed over.
        std::vector<ClassicHandCardPrediction*> predictions;
        for (const auto& entry : mPlayerDict) {
            predictions.push_back(
                dynamic_cast<ClassicHandCardPrediction*>(entry.second->GetHandCardPrediction()));
        }
        for (ClassicHandCardPrediction* prediction : predictions) {
            for (ClassicHandCardPrediction* other : predictions) {
                if (prediction != nullptr && other != nullptr) {
                    prediction->AddOtherPlayerPrediction(other);
                }
            }
        }
        return;
    }
    if (items.size() == 1) {
        // One description with an owner: nothing tells the other seats' decks, so no record is built.
        return;
    }
    int32_t separatedTotal = 0;
    for (const CardDeckInfoItem& item : items) {
        separatedTotal += item.mTotalCardCount;
    }
    // The maximum keeps a later set-up with a smaller total from lowering the count that
    // FirstPredictedIndex relies on.
    mMatchCardCount = std::max(mMatchCardCount, separatedTotal);
    for (PlayerBase* player : players) {
        const CardDeckInfoItem* own = nullptr;
        for (const CardDeckInfoItem& item : items) {
            // The search does not stop at a match, so if two descriptions name the same seat the
            // later one is used.
            if (item.mOwnerPlayer == player) {
                own = &item;
            }
        }
        if (own == nullptr) {
            // A seat without a deck of its own would have no remaining record; it gets an empty (invalid
            // unless empty) one so that later card actions have a record to count in.
            GELogger()->Error("ClassicGameStatsComponent: no deck description for " + player->GetID());
        }
        AddPlayerStats(player->GetID(),
                       std::make_shared<CompetitivePlayerStats>(
                           mBaseGame, RemainingFrom(own != nullptr ? own->mTotalCardCount : 0, own), player));
    }
    ApplyCarriedStats(action);
}

void ClassicGameStatsComponent::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    // ReconnectAction has no branch of its own: it is a kind of MatchInitAction, so this cast
    // catches it, and ApplyCarriedStats later tells the two apart.
    if (auto init = std::dynamic_pointer_cast<Actions::MatchInitAction>(action)) {
        BuildRecords(init);
        return;
    }
    GameplayManagerBase* manager = GetGameplayManager();
    PlayerBase* owner = manager != nullptr ? manager->GetOwner() : nullptr;
    if (auto add = std::dynamic_pointer_cast<Actions::AddCardAction>(action)) {
        GELogger()->Info("ClassicGameStatsComponent AddCardAction");
        if (mPlayerDict.Empty()) {
            return;
        }
        // A card added locally is counted here when it goes to the instance's owner. Local
        // additions for other seats are dropped, while additions from the server are counted for
        // whichever seat they name.
        const bool toOwner = owner != nullptr && add->mTargetID == owner->GetID();
        if (!add->IsAddedFromServer() && !toOwner) {
            return;
        }
        PlayerStatsBase* receiver = GetPlayerStatsBase(add->mTargetID);
        for (ComponentBase* component : add->mNewCardList) {
            CardRecord record = AsCard(component)->GetCardBaseInfo();
            // A real card that was added locally enters the receiver's remaining cards before
            // AddACard counts it for the seat, the same pair of steps a move between seats uses
            // below. A hidden card skips the first step.
            if (!add->IsAddedFromServer() && ClassicCardBaseInfo::IsRealTypeCard(record)) {
                receiver->GetRemainingCards()->AddACard(record);
            }
            receiver->AddACard(record, nullptr);
        }
        return;
    }
    if (auto discard = std::dynamic_pointer_cast<Actions::CardDiscardAction>(action)) {
        GELogger()->Info("ClassicGameStatsComponent CardDiscardAction");
        // The action's target is the card, not a seat, so the seat is taken from the card's owner.
        // The discard is ignored when the card is not registered, has no owner, or no records
        // exist.
        auto* card = dynamic_cast<Cards::CardBase*>(GetRegisteredComponent(discard->mTargetID, true));
        if (card == nullptr || card->GetOwner() == nullptr || mPlayerDict.Empty()) {
            return;
        }
        PlayerStatsBase* seat = GetPlayerStatsBase(card->GetOwner()->GetID());
        // The card is counted as discarded first and then taken from the hand; both calls use the
        // same record, so the two counts stay in step.
        seat->DiscardACard(card->GetCardBaseInfo());
        seat->RemoveACardFromHand(card->GetCardBaseInfo());
        return;
    }
    if (auto move = std::dynamic_pointer_cast<Actions::PlayerMoveCardAction>(action)) {
        GELogger()->Info("ClassicGameStatsComponent PlayerMoveCardAction");
        if (mPlayerDict.Empty()) {
            return;
        }
        PlayerStatsBase* giver = GetPlayerStatsBase(move->mTargetID);
        // Both seats are looked up before any card is moved, so an unknown giver or receiver
        // throws with the records unchanged.
        PlayerStatsBase* receiver = GetPlayerStatsBase(move->mTargetPlayer);
        const bool toOwner = owner != nullptr && move->mTargetPlayer == owner->GetID();
        for (const std::string& cardID : move->mMoveCardIDList) {
            auto* card = dynamic_cast<Cards::CardBase*>(GetRegisteredComponent(cardID));
            // Unlike a discard, a move with an unregistered card throws. Cards listed before it
            // have already been counted by then.
            if (card == nullptr) {
                throw QVException("PlayerMoveCardAction: " + cardID + " is not a card");
            }
            CardRecord record = card->GetCardBaseInfo();
            giver->RemoveACardFromHand(record);
            // When the owner receives the cards, this branch changes the giver's side alone. The
            // owner's gain is counted by the AddCardAction branch, which accepts local additions
            // for the owner; counting it here as well would count such a card twice.
            if (!toOwner) {
                receiver->GetRemainingCards()->AddACard(record);
                receiver->AddACard(record, nullptr);
            }
        }
        return;
    }
    // Action types without a branch above go on to the base component's handling.
    ComponentBase::HandleAction(action);
}

// ---- VS ----

VSGameStatsComponent::VSGameStatsComponent(IGameplayInstance* instance)
    : GameStatsComponentBase(NAME, instance) {
    // The VS records follow pile moves instead of the separate add, discard and move actions of
    // Classic. The destructor must remove these same three registrations.
    if (EngineActionQueueManager* queues = instance->GetActionManager()) {
        queues->AddListener<Actions::MatchInitAction>(this);
        queues->AddListener<Actions::ReconnectAction>(this);
        queues->AddListener<Actions::CardPileMoveAction>(this);
    }
}

VSGameStatsComponent::~VSGameStatsComponent() {
    if (EngineActionQueueManager* queues = mBaseGame->GetActionManager()) {
        queues->RemoveListener<Actions::MatchInitAction>(this);
        queues->RemoveListener<Actions::ReconnectAction>(this);
        queues->RemoveListener<Actions::CardPileMoveAction>(this);
    }
}

void VSGameStatsComponent::BuildRecords(const std::shared_ptr<Actions::MatchInitAction>& action) {
    std::vector<CardDeckInfoItem> items = DeckDescriptions(*action, *this);
    // With descriptions, each owned deck gives its seat a record that knows its cards. Without
    // them, the seats get records that hold a total alone.
    if (!items.empty()) {
        int32_t total = 0;
        // Ownerless descriptions are included in this sum though they get no record below, so the
        // predicted indices still start above their cards.
        for (const CardDeckInfoItem& item : items) {
            total += item.mTotalCardCount;
        }
        mMatchCardCount = std::max(mMatchCardCount, total);
        for (const CardDeckInfoItem& item : items) {
            if (item.mOwnerPlayer == nullptr) {
                GELogger()->Error("VSGameStatsComponent: a deck description without an owner is skipped");
                continue;
            }
            AddPlayerStats(item.mOwnerPlayer->GetID(),
                           std::make_shared<VSPlayerStats>(
                               mBaseGame, RemainingFrom(item.mTotalCardCount, &item), item.mOwnerPlayer));
        }
    } else {
        const std::vector<PlayerBase*> players = Players(*action);
        // Here the action's deck count is taken per seat and not as a shared deck: 30 cards and
        // two seats give a match count of 60, with 30 remaining in each record.
        mMatchCardCount =
            std::max(mMatchCardCount, action->mCardDeckCount * static_cast<int32_t>(players.size()));
        for (PlayerBase* player : players) {
            AddPlayerStats(player->GetID(),
                           std::make_shared<VSPlayerStats>(
                               mBaseGame, RemainingFrom(action->mCardDeckCount, nullptr), player));
        }
    }
    // Must come last, since the carried statistics are written into the records created above.
    ApplyCarriedStats(action);
}

void VSGameStatsComponent::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto init = std::dynamic_pointer_cast<Actions::MatchInitAction>(action)) {
        BuildRecords(init);
        return;
    }
    // What is left after the set-up branch is either a pile move, handled below, or something for
    // the base component.
    auto move = std::dynamic_pointer_cast<Actions::CardPileMoveAction>(action);
    if (!move) {
        ComponentBase::HandleAction(action);
        return;
    }
    if (mPlayerDict.Empty()) {
        return;
    }
    ComponentBase* sourceComponent = GetRegisteredComponent(move->mTargetID, true);
    // A source that is not registered or is not a pile gives null here, and that null is passed on
    // to AddACard for cards that reach a hand.
    auto* source = dynamic_cast<ICardPileBase*>(sourceComponent);
    // A hand as source loses its cards in a separate pass before any destination is looked at. Two
    // cards played to a scene pile are thus taken from the hand even though the loop below records
    // nothing for that pile.
    if (auto* hand = dynamic_cast<HandCardPile*>(sourceComponent)) {
        PlayerStatsBase* seat = GetPlayerStatsBase(hand->GetPlayer()->GetID());
        for (const Actions::PileMoveInfo& destination : move->mMoveCardDict) {
            for (const Actions::CardRawInfo& card : destination.mCards) {
                seat->RemoveACardFromHand(card.mCardInfo);
            }
        }
    }
    for (const Actions::PileMoveInfo& destination : move->mMoveCardDict) {
        ComponentBase* target = GetRegisteredComponent(destination.mTargetPile, true);
        // An unregistered destination is skipped on its own; the remaining destinations of the
        // same move are still counted.
        if (target == nullptr) {
            continue;
        }
        // Only discard piles and hands change a record. The seat is the one that owns the
        // destination pile, which may differ from the seat that owned the source.
        if (auto* discardPile = dynamic_cast<DiscardPile*>(target)) {
            PlayerStatsBase* seat = GetPlayerStatsBase(discardPile->GetPlayer()->GetID());
            for (const Actions::CardRawInfo& card : destination.mCards) {
                seat->DiscardACard(card.mCardInfo);
            }
        } else if (auto* hand = dynamic_cast<HandCardPile*>(target)) {
            PlayerStatsBase* seat = GetPlayerStatsBase(hand->GetPlayer()->GetID());
            for (const Actions::CardRawInfo& card : destination.mCards) {
                seat->AddACard(card.mCardInfo, source);
            }
        }
    }
}

} // namespace GameplayEngine
