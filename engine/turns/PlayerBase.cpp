/*
 * Implements a seat of the match: the cards it holds, its place in the ring of seats, its
 * targeting and connection state, and the handing on of turns. Turn starts, turn ends and
 * targeting run in two steps chosen by a flag: called on initiative, the method only issues an
 * action; when that action is digested, HandleAction calls the same method with false and the
 * change is applied. Turn events of any seat are routed to this client's owner seat, because only
 * a seat with an owner set can reach the turn machinery, and the owner-only operations throw
 * without one. The seats must be linked by SetPlayerOrderFromList before turns pass or opponents
 * are looked up, since both follow the next links.
 */
#include "engine/turns/PlayerBase.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/MatchInitAction.h"
#include "engine/actions/TurnActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardDeckPile.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/HandCardPile.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/stats/CardDeckInfo.h"
#include "engine/match/stats/GameStatsComponentBase.h"
#include "engine/match/stats/PlayerStatsBase.h"
#include "engine/turns/OwnerPlayerSet.h"
#include "engine/turns/PlayerTurnBase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/WaitTurnBase.h"
#include "engine/turns/controls/CountdownTimer.h"
#include "engine/turns/controls/PresentCardButton.h"
#include "engine/turns/controls/ReturnCardButton.h"
#include "engine/turns/controls/TradeButton.h"
#include "engine/turns/controls/TurnEndButton.h"

namespace GameplayEngine {

namespace {

// The owner-only texts all begin so; the rest names the operation's group.
constexpr const char* OWNER_ONLY_PREFIX = "mOwnerPlayerSet is null, make sure only call ";
// Shared by TurnProcess, TurnAISupport, InsertNewPhase and QueueNewPhase, so the exception text
// names the group and not the operation that was called.
constexpr const char* TURN_PROCESS_ON_OWNER = "turn process on owner!";
// Shared by the four button operations, which therefore all fail with the same text.
constexpr const char* START_YOUR_TURN_ON_OWNER = "StartYourTurn on owner!";

// The class of the face-down placeholder that stands for a card this instance may not see.
constexpr const char* DEFAULT_CARD_CLASS = "DefaultCard";

// Active turns and the wait turns that mirror them on the other clients, by simple class name.
struct MirrorTurnPair {
    const char* mActive;
    const char* mWait;
};
// GetCurrentTurnType searches this table in both directions. A turn class that appears in no row
// ends in its assertion, so a new active turn and its wait turn need a row here.
constexpr MirrorTurnPair MIRROR_TURNS[] = {
    {"ClassicNormalTurn", "ClassicWaitTurn"},
    {"ClassicCountdownTurn", "ClassicCountdownWaitTurn"},
    {"VSNormalTurn", "VSWaitTurn"},
    {"VSCountdownTurn", "VSCountdownWaitTurn"},
};

// The seats of a ring reached from `start` along the next links, in order, ending before `stop`. The
// walk is bounded so that a ring that was linked wrongly cannot loop for ever.
std::vector<PlayerBase*> WalkSeats(PlayerBase* start, const PlayerBase* stop) {
    // Also caps the result: seats beyond the sixteenth are left out without a report.
    constexpr int MAX_STEPS = 16;
    std::vector<PlayerBase*> seats;
    PlayerBase* seat = start;
    // In a ring A, B, C, D the call WalkSeats(B, A) gives B, C, D. An unlinked seat passes a null
    // start and gets an empty list, as does a start equal to the stop.
    for (int step = 0; seat != nullptr && seat != stop && step < MAX_STEPS; ++step) {
        seats.push_back(seat);
        seat = seat->NextPlayer();
    }
    return seats;
}

// The card must not be null; callers drop null entries before they ask.
bool IsPlaceholderCard(const Cards::CardBase* card) {
    return card->GetClassName() == DEFAULT_CARD_CLASS;
}

} // namespace

// ---- construction ----

const std::string& PlayerBase::CheckedPlayerID(const std::string& id) {
    // Called from the constructor's initializer list, so a bad ID throws before the component base
    // is built with it. The same reference is handed back to make that possible.
    if (!IsValidPlayerID(id)) {
        throw QVException("Player ID \"" + id + "\" is not a decimal number that fits 32 bits!");
    }
    return id;
}

bool PlayerBase::IsValidPlayerID(const std::string& id) {
    int32_t value = 0;
    const char* first = id.data();
    const char* last = id.data() + id.size();
    // from_chars neither skips blanks nor accepts trailing text quietly: for "12a" it stops at the
    // "a", so ptr differs from last. "2147483648" does not fit and sets an error code, while "-5"
    // passes all the checks.
    auto result = std::from_chars(first, last, value);
    // The round trip refuses "+5", "007" and "-0", which the set-up could not have written.
    return !id.empty() && result.ec == std::errc() && result.ptr == last && std::to_string(value) == id;
}

// Each part is held twice: the owning pointer decides its lifetime, the raw one is what the other
// methods use. The owner set and the HP are not made here; they arrive through SetOwnerPlayerSet
// and CreatePlayerHP, and until then their pointers must be treated as possibly null.
PlayerBase::PlayerBase(const std::string& id, IGameplayInstance* instance, int32_t playerIndex, bool isOwner,
                       bool isStarter, int32_t deckSize, const PlayerAIProperty& aiProperty)
    : ComponentBase(CheckedPlayerID(id), instance), mIsStarter(isStarter), mPlayerIndex(playerIndex),
      mPlayerAIProperty(aiProperty) {
    mCardDictOwned = std::make_unique<CardDictionary>(id + "_CardDict", instance);
    mCardDict = mCardDictOwned.get();
    mCardSelectEnabled.store(false);
    mTimerOwned = std::make_unique<CountdownTimer>(id, this, instance);
    mTimer = mTimerOwned.get();
    mDiscardPileOwned = std::make_unique<DiscardPile>(this, instance);
    mDiscardPile = mDiscardPileOwned.get();
    mHandCardPileOwned = std::make_unique<HandCardPile>(this, instance, !isOwner);
    mHandCardPile = mHandCardPileOwned.get();
    mCardDeckPileOwned = std::make_unique<CardDeckPile>(this, instance, deckSize);
    mCardDeckPile = mCardDeckPileOwned.get();
}

PlayerBase::~PlayerBase() {
    // The owner set first: its turn may still hold phases whose support threads read this seat.
    mOwnerPlayerSetOwned.reset();
    // The remaining members are destroyed only after this body, so the piles and the timer outlive
    // the owner set. With the pointer cleared, IsReconnecting answers false from here on.
    mOwnerPlayerSet = nullptr;
}

// The seat takes ownership. A set given earlier is destroyed by the assignment, together with its
// hold on the current turn.
void PlayerBase::SetOwnerPlayerSet(std::unique_ptr<OwnerPlayerSet> ownerPlayerSet) {
    mOwnerPlayerSetOwned = std::move(ownerPlayerSet);
    mOwnerPlayerSet = mOwnerPlayerSetOwned.get();
}

// The seat keeps ownership of the returned object. A second call destroys the first HP, so a
// pointer kept from before must not be used afterwards.
HP* PlayerBase::CreatePlayerHP(const std::string& id, int startValue) {
    mPlayerHPOwned = std::make_unique<HP>(id, mBaseGame, startValue);
    mPlayerHP = mPlayerHPOwned.get();
    return mPlayerHP;
}

// The gate for the owner-only operations. The text passed in completes the prefix, for example
// "mOwnerPlayerSet is null, make sure only call StartNewTurn on owner!".
OwnerPlayerSet& PlayerBase::RequireOwnerPlayerSet(const char* what) const {
    if (mOwnerPlayerSet == nullptr) {
        throw QVException(std::string(OWNER_ONLY_PREFIX) + what);
    }
    return *mOwnerPlayerSet;
}

// ---- helpers ----

namespace {

// The instance's owner seat: this seat when it is the owner, else the one the match manager knows.
PlayerBase* FindOwnerSeat(PlayerBase* seat) {
    if (seat->IsOwner()) {
        return seat;
    }
    // Without a match manager the result is null, so callers have to test it before reporting to
    // the owner seat.
    GameplayManagerBase* manager = seat->GetGameplayManager();
    return manager != nullptr ? manager->GetOwner() : nullptr;
}

PlayerBase* FindVeryLastPlayer(const PlayerBase* seat) {
    GameplayManagerBase* manager = seat->GetGameplayManager();
    // Null without a manager. Null equals no seat, so OnPlayerTurnEnd then treats no turn as the
    // very last one.
    return manager != nullptr ? manager->GetVeryLastPlayer() : nullptr;
}

} // namespace

// ---- IPlayerBase ----

std::string PlayerBase::HandCardDebugText() {
    std::string text = QVString::Format("HandCard {0}:", {GetHandCardCount()});
    // Placeholders and null entries are skipped here but not subtracted from the count printed in
    // front, so the number can be larger than the list.
    for (Cards::CardBase* card : GetHandCardList()) {
        if (card != nullptr && !IsPlaceholderCard(card)) {
            text += "[" + card->GetDebugStr() + "],";
        }
    }
    return text;
}

std::string PlayerBase::GetDebugStr() {
    // The remaining-card count comes from the seat's match statistics; a debug line must not fail, so a
    // seat the statistics do not (yet) keep shows the statistics' own "unsure" count.
    int32_t remaining = StatsRecorder::CardDeckInfo::UNSURE_COUNT_INT;
    GameplayManagerBase* manager = GetGameplayManager();
    GameStatsComponentBase* stats = manager != nullptr ? manager->GetGameStats() : nullptr;
    if (stats != nullptr) {
        if (const auto* record = stats->GetPlayerDict().Find(GetID())) {
            if (StatsRecorder::CardDeckInfo* cards = (*record)->GetRemainingCards()) {
                remaining = cards->mCount;
            }
        }
    }
    // The HP object may not have been created yet; the line then shows 0.
    const int hp = mPlayerHP != nullptr ? mPlayerHP->GetValue() : 0;
    return QVString::Format("{0}, HP {1}, Remaining {2}, {3}", {GetID(), hp, remaining, HandCardDebugText()});
}

// ---- actions ----

void PlayerBase::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    using namespace Actions;
    // The first matching cast wins, so an action class derived from another one listed here must
    // be tested before its base. The methods that know an initiative or activate flag get false:
    // the action has already been issued, and true would issue it again instead of applying it.
    if (std::dynamic_pointer_cast<PlayerHighlight>(action)) {
        SetIsHighlighted(true);
        NeedsRenderUpdate();
    } else if (std::dynamic_pointer_cast<PlayerTurnStartAction>(action)) {
        OnPlayerTurnStartAction(false);
    } else if (std::dynamic_pointer_cast<PlayerTurnEndAction>(action)) {
        OnPlayerTurnEndAction(false);
    } else if (auto process = std::dynamic_pointer_cast<PlayerTurnProcessAction>(action)) {
        TurnProcess(process->mTurnBindFunction, process->mArgumentList, false);
    } else if (auto move = std::dynamic_pointer_cast<PlayerMoveCardAction>(action)) {
        // front() on an empty list is undefined behaviour, so an empty list is refused before the
        // target is looked up.
        if (move->mMoveCardIDList.empty()) {
            GELogger()->Error("PlayerMoveCardAction for " + GetID() + " names no card; nothing is moved");
            return;
        }
        auto* target = GetKeyDictHandler()->GetComponent<PlayerBase>(move->mTargetPlayer);
        MoveOneCard(false, move->mMoveCardIDList.front(), target);
    } else if (std::dynamic_pointer_cast<PlayerDirectTurnEndAction>(action)) {
        OnPlayerDirectTurnEnd(false);
    } else if (auto targeted = std::dynamic_pointer_cast<PlayerTargeted>(action)) {
        // An empty source ID is how OnTargeted writes "no source" into the action. It is turned
        // back into null here without a lookup.
        PlayerBase* source = targeted->mSourcePlayerID.empty()
                                 ? nullptr
                                 : GetKeyDictHandler()->GetComponent<PlayerBase>(targeted->mSourcePlayerID);
        OnTargeted(targeted->mIsTargeted, source, false);
    } else if (auto change = std::dynamic_pointer_cast<PlayerConnectionChangeAction>(action)) {
        // The status arrives as a plain number. It is checked before the cast so that an unknown
        // value never becomes the seat's ConnectionStatus.
        if (!IsKnownConnectionStatus(change->mNewStatus)) {
            GELogger()->Error("Player {0} connection change to an unknown status {1} is refused", GetID(),
                              change->mNewStatus);
            return;
        }
        const auto status = static_cast<ConnectionStatus>(change->mNewStatus);
        SetConnectionStatus(status);
        GELogger()->Info("Player {0} connection changed to {1}", GetID(), ConnectionStatusName(status));
        // Only the owner seat may ask for support, since TurnAISupport throws on a seat without an
        // owner set. The current turn is tested first because the owner set throws without one as
        // well.
        if (status == ConnectionStatus::AISupport && IsOwner()) {
            if (mOwnerPlayerSet->GetCurrentTurn() != nullptr) {
                TurnAISupport();
            } else {
                // Before the first turn there is no phase to play; every phase start of the coming turns
                // asks for support by itself while the seat stays on AISupport.
                GELogger()->Info("Player {0} has no turn yet; computer support starts with its next phase",
                                 GetID());
            }
        }
    } else if (auto skip = std::dynamic_pointer_cast<PlayerSkipSkillAction>(action)) {
        GELogger()->Info("Player" + skip->mTargetID + " want to skip phase " + skip->mCurrentPhase);
        // The skill may belong to any seat, but the phase that reacts runs in the owner seat's
        // turn. The report is deferred, and it is dropped when no owner seat is known.
        if (PlayerBase* owner = FindOwnerSeat(this)) {
            owner->TurnProcess(TurnBindFunctions::OnSkipSkill, nullptr, true);
        }
    } else {
        ComponentBase::HandleAction(action);
    }
}

void PlayerBase::ValidateAttributes(const nlohmann::ordered_json& attributes) {
    ComponentBase::ValidateAttributes(attributes);
    if (!attributes.is_object()) {
        return;
    }
    // The check goes one way: each expected index must be in the hand, and additional cards are
    // not reported. Expecting [3,5] passes with a hand of 3, 5 and 8.
    if (attributes.contains("mCardDict")) {
        const CardMap hand = GetHandCardDict();
        const nlohmann::ordered_json& expected = attributes["mCardDict"];
        if (expected.is_array()) {
            for (const auto& index : expected) {
                const bool isIndex = index.is_number_integer();
                // The type test comes first, so get<int> is not called on a text or another value
                // that has no integer form; such an entry simply counts as not held.
                const bool held = isIndex && hand.count(index.get<int>()) != 0;
                QVException::LOCAL_TEST(
                    held, QVString::Format(
                              "Error Component {0} Validation Failed, mCardDict [{1}] doesn't have {2}",
                              {GetID(), ToCardListStr(), index.dump()}));
            }
        }
    }
    if (attributes.contains("mResultHP")) {
        const nlohmann::ordered_json& expected = attributes["mResultHP"];
        const bool hasResult = mResultSet != nullptr;
        const std::string actual = hasResult ? std::to_string(mResultSet->mResultHP) : std::string("None");
        // The left-hand tests protect the right-hand ones: no result set is read when there is
        // none, and no number is taken from a non-integer. Comparing as 64-bit values keeps a
        // large expected number from being cut down to a matching small one.
        const bool matches =
            hasResult && expected.is_number_integer() && expected.get<int64_t>() == mResultSet->mResultHP;
        QVException::LOCAL_TEST(
            matches,
            QVString::Format("Error Component {0} Validation Failed, mResultHP expected:{1}, actual:{2}",
                             {GetID(), expected.dump(), actual}));
    }
}

// ---- seats ----

void PlayerBase::SetPlayerOrderFromList(const std::vector<PlayerBase*>& players,
                                        IGameplayInstance* instance) {
    // The instance may be null. The seats are then still linked and numbered, but nothing is
    // logged and the configured ally is not applied.
    if (instance != nullptr && instance->GetLogger() != nullptr) {
        instance->GetLogger()->Info("ClassicModePlayer SetPlayerOrderFromList");
    }
    const std::size_t count = players.size();
    if (count == 0) {
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // The list is closed into a ring. With A, B, C, D seat A gets D as previous and B as next;
        // a list of one links the seat to itself.
        PlayerBase* previous = players[i == 0 ? count - 1 : i - 1];
        PlayerBase* next = players[i == count - 1 ? 0 : i + 1];
        // Only a match of four has allies by position, and they sit opposite each other: index 0
        // with 2, and index 3 with (3 + 2) % 4 = 1.
        PlayerBase* ally = count == 4 ? players[(i + 2) % 4] : nullptr;
        players[i]->SetPlayerOrder(previous, next, ally);
    }

    PlayerBase* owner = nullptr;
    for (PlayerBase* player : players) {
        if (player->IsOwner()) {
            owner = player;
        }
    }
    if (owner != nullptr) {
        // Positions count the steps along the next links from the owner seat, which gets 0. Four
        // seats get 0, 1, 2, 3. With two seats the step is doubled, so the opponent gets 2, the
        // same number as the opposite seat of a four-seat ring.
        const int32_t step = count == 2 ? 2 : 1;
        for (PlayerBase* player : players) {
            int32_t position = 0;
            PlayerBase* seat = owner;
            bool failed = false;
            while (seat != player) {
                seat = seat->mNextPlayer;
                position += step;
                // A null link means the ring is broken; being back at the owner means the wanted
                // seat is not part of it. Without this test the loop would read through null or go
                // round for ever.
                if (seat == nullptr || seat == owner) {
                    failed = true;
                    break;
                }
            }
            if (failed) {
                // If the assertion returns, this seat keeps its earlier position and the remaining
                // seats are still numbered.
                QVException::ASSERT(false, "Cannot assign seat position to player {0}, something is wrong",
                                    player->GetID());
                continue;
            }
            player->mSeatPostion = position;
        }
    }

    // A configured ally replaces the one set by position, but only on the owner seat; the ally's
    // own link is not changed here. An ID that is not registered throws, while a registered
    // component that is no player leaves the owner without an ally.
    const std::string allyID = SettingKeys::ALLYPLAYER.Read();
    if (!allyID.empty() && owner != nullptr && instance != nullptr) {
        ComponentBase* ally = instance->GetKeyDictHandler()->GetRegisteredComponent(allyID, true);
        if (ally == nullptr) {
            throw QVException("Ally player " + allyID + " is not registered.");
        }
        owner->mAllyPlayer = dynamic_cast<PlayerBase*>(ally);
    }
}

// The ally may be null, as in any match without exactly four seats. The two neighbours may not.
void PlayerBase::SetPlayerOrder(PlayerBase* previous, PlayerBase* next, PlayerBase* ally) {
    QVException::ASSERT(previous != nullptr && next != nullptr, "Previous player or Nextplayer is null");
    mPreviousPlayer = previous;
    mNextPlayer = next;
    mAllyPlayer = ally;
}

int PlayerBase::GetDeckCardCount() const {
    return mCardDeckPile != nullptr ? mCardDeckPile->GetCardDeckCount() : 0;
}

std::vector<PlayerBase*> PlayerBase::GetAllTargetableOpponents() const {
    std::vector<PlayerBase*> opponents;
    // The result is in turn order, beginning with the next seat. GetSkillTargetPlayer relies on
    // this order to settle ties.
    for (PlayerBase* seat : WalkSeats(mNextPlayer, this)) {
        if (seat != mAllyPlayer && seat->IsTargetable()) {
            opponents.push_back(seat);
        }
    }
    return opponents;
}

PlayerBase* PlayerBase::GetSkillTargetPlayer() const {
    PlayerBase* chosen = nullptr;
    int leastHP = std::numeric_limits<int>::max();
    for (PlayerBase* seat : GetAllTargetableOpponents()) {
        const int hp = seat->mPlayerHP != nullptr ? seat->mPlayerHP->GetValue() : 0;
        // The strict comparison keeps the earlier seat on equal HP: with 12, 7, 7 in turn order
        // the second opponent is chosen. A seat without an HP object counts as 0 and is therefore
        // preferred to one with HP above that.
        if (chosen == nullptr || hp < leastHP) {
            chosen = seat;
            leastHP = hp;
        }
    }
    // With no opponent left, the ally becomes the target. The opponents were already filtered, so
    // the targetable test below decides only about this fallback.
    if (chosen == nullptr) {
        chosen = mAllyPlayer;
    }
    if (chosen == nullptr || !chosen->IsTargetable()) {
        throw QVException("No targetable player when GetSkillTargetPlayer is called!");
    }
    return chosen;
}

void PlayerBase::SetPlayerTargetable(bool targetable, bool exclusive) {
    // exchange returns the former value, so setting and comparing are one step and a redraw is
    // asked for only when the value really changes.
    if (mTargetable.exchange(targetable) != targetable) {
        NeedsRenderUpdate();
    }
    mIsExclusiveTargetable.store(exclusive);
}

void PlayerBase::OnTargeted(bool targeted, PlayerBase* sourcePlayer, bool initiative) {
    // A release is sent even when the seat is not targetable. Otherwise a seat that lost its
    // targetability while marked would fall through to the local path and be released on this
    // client alone.
    if (initiative && (IsTargetable() || !targeted)) {
        auto action = std::make_shared<Actions::PlayerTargeted>(GetID(), mBaseGame);
        action->Init(targeted, sourcePlayer != nullptr ? sourcePlayer->GetID() : std::string());
        action->NeedServerBroadcast();
        action->NeedClientDigest();
        return;
    }
    // Digested, or a targeting on initiative of a seat that may not be targeted, which stays local.
    OnTargetedApply(targeted, sourcePlayer);
}

void PlayerBase::OnTargetedApply(bool targeted, PlayerBase* sourcePlayer) {
    if (targeted) {
        if (sourcePlayer != nullptr) {
            sourcePlayer->mTargetedPlayer = this;
        }
        // An exclusive target releases the other seats. They are called without initiative, so no
        // further actions are issued, and a release does not walk the ring again, so the calls end
        // after one level.
        if (IsExclusiveTargetable()) {
            for (PlayerBase* other : WalkSeats(mNextPlayer, this)) {
                other->OnTargeted(false, this, false);
            }
        }
    } else if (sourcePlayer != nullptr && sourcePlayer->mTargetedPlayer == this) {
        // Cleared only while the source still points here. If A marked B and then C, a late
        // release of B leaves A pointing at C.
        sourcePlayer->mTargetedPlayer = nullptr;
    }
    mIsTargeted.store(targeted);
    NeedsRenderUpdate();
}

// ---- cards ----

Cards::CardBase* PlayerBase::GetHandCardByIndex(int index) {
    // The index is a position among the pile's values, not the card index used as key in
    // mCardDict. A value that is no CardBase stays as a null entry so that the later positions do
    // not shift; the caller may therefore receive null for a valid position too.
    std::vector<Cards::CardBase*> cards;
    if (mHandCardPile != nullptr && mHandCardPile->GetCardDict() != nullptr) {
        for (Cards::ICard* card : mHandCardPile->GetCardDict()->Values()) {
            cards.push_back(dynamic_cast<Cards::CardBase*>(card));
        }
    }
    if (index < 0 || static_cast<std::size_t>(index) >= cards.size()) {
        QVException::ASSERT(false, "Cannot get card by cardCountIndex {0}", index);
        return nullptr;
    }
    return cards[static_cast<std::size_t>(index)];
}

PlayerBase::CardList PlayerBase::GetSortedCardList() {
    CardList cards = GetHandCardList();
    // Null entries go first because the comparison below reads every card it is given.
    cards.erase(std::remove(cards.begin(), cards.end(), nullptr), cards.end());
    std::stable_sort(cards.begin(), cards.end(), [](const Cards::CardBase* a, const Cards::CardBase* b) {
        return a->GetCardIndex() < b->GetCardIndex();
    });
    return cards;
}

// Placeholders are never chosen. Cards that are not discardable take part only when
// ignoreDiscardable is true. The list is sorted by card index and the comparison is strict, so
// among equal scores the lowest index wins: scores 4, 2, 2 give the second card. Null when no card
// qualifies.
Cards::CardBase* PlayerBase::GetCharacterCardWithLeastScore(bool ignoreDiscardable) {
    Cards::CardBase* chosen = nullptr;
    int leastScore = 0;
    for (Cards::CardBase* card : GetSortedCardList()) {
        if (IsPlaceholderCard(card) || (!ignoreDiscardable && !card->GetIsDiscardable())) {
            continue;
        }
        const int score = card->GetCardBaseInfo()->GetCardScore();
        if (chosen == nullptr || score < leastScore) {
            chosen = card;
            leastScore = score;
        }
    }
    return chosen;
}

std::vector<Cards::ICard*> PlayerBase::GetPileCardList(const std::vector<ICardPileBase*>& piles) {
    std::vector<Cards::ICard*> cards;
    for (ICardPileBase* pile : piles) {
        if (pile == nullptr) {
            continue;
        }
        // The cards keep the order of the piles given. Each pile is asked for this seat's cards
        // only, so a pile shared by several seats can be passed.
        std::vector<Cards::ICard*> own = pile->GetPlayerCards(this);
        cards.insert(cards.end(), own.begin(), own.end());
    }
    return cards;
}

bool PlayerBase::HasCard(const std::string& className, int count) {
    int held = 0;
    for (const auto& entry : *mCardDict) {
        if (entry.second != nullptr && entry.second->GetClassName() == className) {
            ++held;
        }
    }
    // True only for exactly that number: with three such cards held, asking for two gives false,
    // and asking for zero tests that there is none.
    return held == count;
}

// The card must not be null. The card's owner is not set here; RemoveCardFromHand does that itself
// after a transfer.
void PlayerBase::AddOneCard(Cards::CardBase* card) {
    GELogger()->Debug("AddOneCard " + card->GetPropertyID() + " " + card->GetClassName());
    if (mCardDict->ContainsKey(card->GetCardIndex())) {
        // The same index names the same card; a second add replaces the entry rather than failing.
        mCardDict->Set(card->GetCardIndex(), card);
        mCardDict->NeedsRenderUpdate();
    } else {
        mCardDict->Add(card->GetCardIndex(), card);
    }
}

void PlayerBase::RemoveCardFromHand(Cards::CardBase* card, PlayerBase* newOwner) {
    // A null card or one that is not in the dictionary is ignored, so a second call for the same
    // card changes nothing.
    if (card == nullptr || !mCardDict->ContainsKey(card->GetCardIndex())) {
        return;
    }
    GELogger()->Debug("RemoveCardFromHand " + card->GetPropertyID());
    // The card leaves this dictionary before the next owner gets it, so it is not listed under
    // both seats. DiscardCard also asserts that this removal has already happened.
    mCardDict->Remove(card->GetCardIndex());
    if (newOwner != nullptr) {
        GELogger()->Info(newOwner->GetID() + " AddOneCard");
        newOwner->AddOneCard(card);
        card->SetCardOwner(newOwner);
    }
    if (IsOwner()) {
        // No new owner means the card is discarded. The casts give both branches the common pile
        // type that the conditional expression needs.
        ICardPileBase* target = newOwner != nullptr ? static_cast<ICardPileBase*>(newOwner->mHandCardPile)
                                                    : static_cast<ICardPileBase*>(mDiscardPile);
        mHandCardPile->OnOneCardMove(card, target, true);
        if (GameplayManagerBase* manager = GetGameplayManager()) {
            manager->DoImmediateUpdate();
        }
    }
    NeedsRenderUpdate();
}

void PlayerBase::DiscardCard(Cards::CardBase* card) {
    GELogger()->Debug("DiscardCard " + card->GetPropertyID());
    // This method moves nothing; it only checks that RemoveCardFromHand ran first and asks for a
    // redraw.
    QVException::ASSERT(!mCardDict->ContainsKey(card->GetCardIndex()),
                        "DiscardCard: card {0} is still in the card dictionary of {1}", card->GetPropertyID(),
                        GetID());
    NeedsRenderUpdate();
}

void PlayerBase::SetCardDiscardable(bool discardable, bool hidden) {
    for (const auto& entry : *mCardDict) {
        entry.second->SetIsDiscardable(discardable);
        entry.second->SetIsHidden(hidden);
    }
}

void PlayerBase::SetCardSelectable(bool selectable) {
    // The seat's flag is separate from the state of the cards. OnPlayerEnterControlAction and
    // OnPlayerLeaveControlAction change only the flag, while this method also sets every card held
    // at the moment; a card added later is not covered.
    mCardSelectEnabled.store(selectable);
    for (const auto& entry : *mCardDict) {
        entry.second->SetIsSelectable(selectable);
    }
}

void PlayerBase::UnselectHandcards(bool initiative) {
    for (Cards::CardBase* card : mCardDict->Values()) {
        if (card->GetSelected()) {
            card->OnUnSelected(initiative);
        }
    }
}

void PlayerBase::UpdateCardPresentStatus(bool discardable) {
    mHandCardPile->UpdateHandCardPresentStatus(discardable);
}

// Each index is followed by a comma, the last one included: cards 3 and 8 give "3,8,". An empty
// hand gives an empty text.
std::string PlayerBase::ToCardListStr() {
    std::string text;
    for (int index : mCardDict->Keys()) {
        text += std::to_string(index) + ",";
    }
    return text;
}

// ---- turn and control ----

void PlayerBase::OnPlayerEnterControlAction() {
    mCardSelectEnabled.store(true);
    SetIsHighlighted(true);
    NeedsRenderUpdate();
}

void PlayerBase::OnPlayerLeaveControlAction() {
    mCardSelectEnabled.store(false);
    SetIsHighlighted(false);
    NeedsRenderUpdate();
}

void PlayerBase::StartYourTurnPreSetup() {
    if (mOwnerPlayerSet != nullptr) {
        // Reached only when a start is issued on initiative. The digest of that start does not
        // come through here, so one start raises the counter once.
        mOwnerPlayerSet->GetTurnCount()->AddValue(1);
    } else {
        QVException::ASSERT(false, "mOwnerPlayerSet should not be null!");
    }
    StartYourTurnPreSetupExtra();
}

void PlayerBase::OnPlayerTurnStartAction(bool initiative) {
    // The counter and the extra set-up are done before the action exists, so whoever digests it
    // already finds the new count. Taking control and starting the turn wait for the digest.
    if (initiative) {
        StartYourTurnPreSetup();
        auto start = std::make_shared<Actions::PlayerTurnStartAction>(GetID(), mBaseGame);
        start->NeedClientDigest();
        start->NeedServerBroadcast();
        return;
    }
    OnPlayerEnterControlAction();
    OnPlayerTurnStart();
}

void PlayerBase::OnPlayerTurnEndAction(bool initiative) {
    if (initiative) {
        auto end = std::make_shared<Actions::PlayerTurnEndAction>(GetID(), mBaseGame);
        end->NeedClientDigest();
        end->NeedServerBroadcast();
        return;
    }
    // Control is given up before OnPlayerTurnEnd, because that call may already issue the start of
    // the next seat's turn.
    OnPlayerLeaveControlAction();
    OnPlayerTurnEnd();
}

void PlayerBase::OnPlayerTurnEnd() {
    GELogger()->Debug("OnPlayerTurnEnd {0}", GetDebugStr());
    PlayerBase* owner = FindOwnerSeat(this);
    // Only the client whose owner seat comes next starts a turn, and no turn follows the countdown's very
    // last one.
    if (owner != nullptr && owner == mNextPlayer && FindVeryLastPlayer(this) != this) {
        owner->OnPlayerTurnStartAction(true);
    }
}

void PlayerBase::OnPlayerDrawCardAction(int count) {
    // Unlike a turn start or end, this action is not marked for client digest here. The hand does
    // not change in this method.
    auto draw = std::make_shared<Actions::PlayerDrawCardAction>(GetID(), mBaseGame);
    draw->Init(count);
    draw->NeedServerBroadcast();
}

void PlayerBase::OnAddCardAction(const std::shared_ptr<Actions::AddCardAction>& action) {
    for (ComponentBase* component : action->mNewCardList) {
        auto* card = dynamic_cast<Cards::CardBase*>(component);
        if (card == nullptr) {
            continue;
        }
        Cards::CardBase* old = nullptr;
        // A card whose index is already held takes the place of the old one, so the number of
        // cards stays the same; a new index goes through AddOneCard.
        if (mCardDict->TryGetValue(card->GetCardIndex(), old)) {
            GELogger()->Debug("Replace {0} {1} to new card {2}", old->GetPropertyID(), old->GetClassName(),
                              card->GetClassName());
            mCardDict->Set(card->GetCardIndex(), card);
            mCardDict->NeedsRenderUpdate();
        } else {
            AddOneCard(card);
        }
    }
    // One report for the whole batch, made after the loop, so the phase that hears it finds all
    // the new cards in the dictionary.
    if (PlayerBase* owner = FindOwnerSeat(this)) {
        owner->TurnProcess(TurnBindFunctions::OnAddCardAction, nullptr, true);
    }
    NeedsRenderUpdate();
}

void PlayerBase::OnPlayerDirectTurnEnd(bool initiative) {
    if (initiative) {
        auto end = std::make_shared<Actions::PlayerDirectTurnEndAction>(GetID(), mBaseGame);
        end->NeedServerBroadcast();
        end->NeedClientDigest();
        return;
    }
    // The ending seat may be another one than the owner. The owner seat's turn is told in either
    // case, because on the other clients it is the wait turn that mirrors the ending seat. The
    // report is deferred once more and so reaches the turn in a later digest.
    if (PlayerBase* owner = FindOwnerSeat(this)) {
        owner->TurnProcess(TurnBindFunctions::OnDirectTurnEnd, nullptr, true);
    }
}

void PlayerBase::TurnProcess(TurnBindFunctions event, const TurnArgumentList& arguments, bool activate) {
    // The deferred path does not need an owner set yet. The action comes back through HandleAction
    // with activate false, and only then is a seat without an owner set refused.
    if (activate) {
        // Deferred: judged against the phase that is current when the engine thread digests it.
        auto report =
            std::make_shared<Actions::PlayerTurnProcessAction>(GetID(), mBaseGame, event, arguments);
        report->NeedClientDigest();
        return;
    }
    RequireOwnerPlayerSet(TURN_PROCESS_ON_OWNER).TurnProcess(event, arguments);
}

// Lets callers write nullptr for "no arguments". It becomes an empty list, so receivers always get
// a valid reference.
void PlayerBase::TurnProcess(TurnBindFunctions event, std::nullptr_t, bool activate) {
    TurnProcess(event, TurnArgumentList{}, activate);
}

// ---- owner-only operations ----

void PlayerBase::TurnAISupport() {
    // Two conditions apply here and to the two phase operations below: the seat needs an owner
    // set, and that set needs a current turn. Either one missing ends in a QVException.
    RequireOwnerPlayerSet(TURN_PROCESS_ON_OWNER).TurnAISupport();
}

void PlayerBase::InsertNewPhase(PhasePtr phase, bool continuePrevPhaseAfterwards) {
    RequireOwnerPlayerSet(TURN_PROCESS_ON_OWNER)
        .InsertNewPhase(std::move(phase), continuePrevPhaseAfterwards);
}

void PlayerBase::QueueNewPhase(PhasePtr phase, bool addToHead) {
    RequireOwnerPlayerSet(TURN_PROCESS_ON_OWNER).QueueNewPhase(std::move(phase), addToHead);
}

void PlayerBase::StartNewTurn(TurnPtr turn) {
    RequireOwnerPlayerSet("StartNewTurn on owner!").StartNewTurn(std::move(turn));
}

PlayerBase::TurnPtr PlayerBase::GetCurrentTurn() {
    // The pointer is returned by value, so a caller that holds it keeps the turn alive even after
    // StartNewTurn has replaced it.
    return RequireOwnerPlayerSet("GetCurrentTurn on owner!").GetCurrentTurn();
}

PlayerBase::PhasePtr PlayerBase::GetCurrentPhase() {
    return RequireOwnerPlayerSet("GetCurrentPhase on owner!").GetCurrentPhase();
}

const std::vector<PlayerBase::PhasePtr>* PlayerBase::GetCurrentTurnPhaseHistory() {
    // Null without a turn. The list belongs to the current turn, so the pointer must not be kept
    // beyond that turn's life.
    return RequireOwnerPlayerSet("GetCurrentTurnPhaseHistory on owner!").GetHistoryPhaseList();
}

bool PlayerBase::IsCurrentPhase(const std::string& phaseClassName) {
    return RequireOwnerPlayerSet("IsCurrentPhase on owner!").IsCurrentPhase(phaseClassName);
}

bool PlayerBase::IsCurrentPhaseType(const std::type_info& phaseClass) {
    return RequireOwnerPlayerSet("IsCurrentPhase on owner!").IsCurrentPhaseType(phaseClass);
}

bool PlayerBase::IsCurrentTurn(const std::string& turnClassName) {
    return RequireOwnerPlayerSet("IsCurrentTurn on owner!").IsCurrentTurn(turnClassName);
}

bool PlayerBase::IsCurrentTurnType(const std::type_info& turnClass) {
    return RequireOwnerPlayerSet("IsCurrentTurn on owner!").IsCurrentTurnType(turnClass);
}

bool PlayerBase::IsInActiveTurn() {
    const TurnPtr& turn = RequireOwnerPlayerSet("IsInActiveTurn on owner!").GetCurrentTurn();
    // Any turn that is not a wait turn counts as active. Having no turn at all, as before the
    // first one, also counts as active.
    return turn == nullptr || dynamic_cast<const WaitTurnBase*>(turn.get()) == nullptr;
}

void PlayerBase::ShowTurnEndButton(bool show) {
    RequireOwnerPlayerSet(START_YOUR_TURN_ON_OWNER).GetTurnEndButton()->SetShow(show);
}

void PlayerBase::ActivateTradeButton(bool activate) {
    RequireOwnerPlayerSet(START_YOUR_TURN_ON_OWNER).GetTradeButton()->Activate(activate);
}

void PlayerBase::ActivateReturnCardButton(bool activate, PlayerBase* targetedPlayer) {
    RequireOwnerPlayerSet(START_YOUR_TURN_ON_OWNER).GetReturnCardButton()->Activate(activate, targetedPlayer);
}

void PlayerBase::ActivatePresentCardButton(bool activate) {
    RequireOwnerPlayerSet(START_YOUR_TURN_ON_OWNER).GetPresentCardButton()->Activate(activate);
}

// ---- result, status and queries ----

std::string PlayerBase::GetCurrentTurnType() {
    // The owner seat reads its turn directly. For another seat the class is derived from the
    // owner's turn through the mirror table: while the owner is in "ClassicNormalTurn" the other
    // seat is reported in "ClassicWaitTurn", and the other way round.
    if (IsOwner()) {
        const TurnPtr& turn = mOwnerPlayerSet->GetCurrentTurn();
        return turn != nullptr ? turn->GetClassName() : std::string();
    }
    PlayerBase* owner = FindOwnerSeat(this);
    const TurnPtr turn = owner != nullptr ? owner->GetCurrentTurn() : nullptr;
    const std::string ownerTurn = turn != nullptr ? turn->GetClassName() : std::string();
    for (const MirrorTurnPair& pair : MIRROR_TURNS) {
        if (ownerTurn == pair.mActive) {
            return pair.mWait;
        }
        if (ownerTurn == pair.mWait) {
            return pair.mActive;
        }
    }
    // Also reached when the owner seat is unknown or has no turn yet, since the empty name matches
    // no row. The caller gets an empty text if the assertion returns.
    QVException::ASSERT(false, "GetCurrentTurnType: no mirror turn class for \"{0}\" of player {1}",
                        ownerTurn, GetID());
    return std::string();
}

bool PlayerBase::IsEligibleToUseSkill() const {
    // The namespace has to be written out: inside the class the bare name finds this member, which
    // takes no argument, and hides the free function.
    return GameplayEngine::IsEligibleToUseSkill(GetConnectionStatus());
}

void PlayerBase::SetConnectionStatus(ConnectionStatus status) {
    if (mConnectionStatus.exchange(status) != status) {
        NeedsRenderUpdate();
    }
}

void PlayerBase::SetResultSet(std::shared_ptr<ResultSetProperty> resultSet) {
    // The pointers are compared, not the contents. Assigning the same object again does not repeat
    // the winner's tip; a new object with equal values does show it again.
    if (resultSet != mResultSet) {
        mResultSet = std::move(resultSet);
        if (mResultSet != nullptr && mResultSet->mIsWinner) {
            PlayerBase* owner = FindOwnerSeat(this);
            if (TipMessageCollection* tips = GetTipMessageCollection()) {
                // The tip depends on how the winner relates to this client's owner seat: the owner
                // itself, its ally, or anyone else. An unknown owner seat leads to the last case.
                if (owner == this) {
                    tips->OnYouWin();
                } else if (owner != nullptr && owner->mAllyPlayer == this) {
                    tips->OnPartnerWin(this);
                } else {
                    tips->OnPlayerWin(this);
                }
            }
        }
    }
    NeedsRenderUpdate();
}

void PlayerBase::EnterReconnecting(const std::shared_ptr<Actions::ReconnectAction>& action) {
    QVException::ASSERT(IsOwner(), "EnterReconnecting is called on {0}, which is not the owner seat",
                        GetID());
    if (mOwnerPlayerSet != nullptr) {
        // Set before a turn is considered below: while the flag is on, the owner set drops turn
        // events and answers the queries for the current phase and turn with false.
        mOwnerPlayerSet->SetReconnecting(true);
        if (TipMessageCollection* tips = GetTipMessageCollection()) {
            tips->OnYourReconnectingStart();
        }
        const std::string turnName = action != nullptr ? action->mCurrentTurn : std::string();
        if (!turnName.empty()) {
            const std::string fullName = TurnPhaseFullName(turnName);
            // The name comes from the action, so it must be a registered turn before its base
            // class is asked for. An unknown name or a wait turn starts nothing. The start is a
            // normal one on initiative and therefore raises the turn counter as well.
            if (TurnRegistry::Contains(fullName) && !TurnRegistry::IsA<WaitTurnBase>(fullName)) {
                // The seat was in one of its own turns when the connection dropped: it starts its turn again.
                OnPlayerTurnStartAction(true);
            }
        }
    }
    NeedsRenderUpdate();
}

void PlayerBase::ExitReconnecting() {
    if (mOwnerPlayerSet != nullptr) {
        // StartNewTurn also leaves reconnecting, so the flag may already be off here; storing
        // false again changes nothing.
        mOwnerPlayerSet->SetReconnecting(false);
        if (TipMessageCollection* tips = GetTipMessageCollection()) {
            tips->OnYourReconnectingEnd();
        }
    }
    NeedsRenderUpdate();
}

bool PlayerBase::IsReconnecting() const {
    // A seat without an owner set is never reconnecting in this sense, so the question may be put
    // to any seat.
    return mOwnerPlayerSet != nullptr && mOwnerPlayerSet->IsReconnecting();
}

nlohmann::ordered_json PlayerBase::ToJsonData() {
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["AIProperty"] = mPlayerAIProperty.ToJsonData();
    record["isStarter"] = mIsStarter ? 1 : 0;
    record["playerIndex"] = mPlayerIndex;
    record["playerID"] = GetID();
    // Counted from the hand pile at the moment of the call, so the value is the starting hand only
    // if the record is taken before cards are played or drawn.
    record["StartHandCount"] = static_cast<int>(mHandCardPile->GetPlayerCards(this).size());
    return record;
}

} // namespace GameplayEngine
