/*
 * Builds compact models of a live match, derives the states that an action leads to, scores them,
 * and can play an action as a series of UI commands. The ACClassicState constructor reads the
 * match under the engine-state lock; NextStates then works on copies. FinalStates joins NextStates
 * and ChildActions recursively, and GetSE and GetSR reduce the scores from AIUtils::Score to one
 * number each. The models hold raw pointers to live cards, seats and static records, so a state
 * must not be used after those objects are gone.
 */
#include "engine/ai/ACSearchTree.h"

#include <cmath>
#include <mutex>

#include "engine/ai/AIUtils.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/foundation/CardDeckProperty.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/UICommands.h"
#include "engine/turns/ClassicModePlayer.h"
#include "engine/turns/OwnerPlayerSet.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/controls/PresentCardButton.h"

namespace GameplayEngine {

namespace {

// Game time left between two simulated clicks of one action.
constexpr int64_t CLICK_PAUSE_MS = 500;
constexpr const char* INFORMER_CARD_CLASS = "EunuchCard";
constexpr const char* INFORMER_START_PHASE = "SkillInformerStartPhase";
constexpr const char* INFORMER_DIALOG_CLASS = "InformerDialog";

// The caller must keep the result in a named local: the lock lasts as long as that guard, and a
// discarded result would release it at once.
EngineStateGuard LockEngineState(IGameplayInstance* instance) {
    return EngineStateGuard(instance);
}

// Uses find because the state is const and an unknown type must not gain an entry; callers have to
// handle the null.
const ClassicCardBaseInfo* RecordOf(const ACStateBase& state, int typeID) {
    auto found = state.mTypeRecords.find(typeID);
    if (found != state.mTypeRecords.end()) {
        return found->second;
    }
    return nullptr;
}

// Types that share a class fold into one key. A type without a record falls back to its number as
// text, so type 17 becomes "17" and stays apart from other types.
std::string ClassOf(const ACStateBase& state, int typeID) {
    const ClassicCardBaseInfo* record = RecordOf(state, typeID);
    return record != nullptr ? record->GetCardClassName() : std::to_string(typeID);
}

UICommands* CommandsOf(IGameplayInstance* instance) {
    return instance != nullptr ? instance->GetUICommands() : nullptr;
}

} // namespace

// ---- models ----

ACClassicPlayer::ACClassicPlayer(ClassicModePlayer* player) : mPlayer(player) {
    // A failed cast in the ACClassicState constructor arrives here as null and leaves a model with
    // an empty hand, zero HP and TP, and no player.
    if (player == nullptr) {
        return;
    }
    for (const auto& [index, card] : player->GetHandCardDict()) {
        if (card != nullptr) {
            const ClassicCardBaseInfo* record = card->GetCardBaseInfo();
            // A card without a static record is kept under type ID 0, so it still counts towards
            // the hand size.
            mCardDict[index] = std::make_shared<ACClassicCard>(card, record != nullptr ? record->mTypeID : 0);
        }
    }
    mPlayerHP = player->GetPlayerHP() != nullptr ? player->GetPlayerHP()->GetValue() : 0;
    mPlayerTP = player->GetPlayerTP() != nullptr ? player->GetPlayerTP()->GetValue() : 0;
}

int ACClassicPlayer::HandHP(IGameplayInstance* instance, const ACClassicState& state) const {
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    // The cast brings both pointers to the same base type, so the test is one of object identity.
    if (manager != nullptr && mPlayer != nullptr &&
        static_cast<PlayerBase*>(mPlayer) == manager->GetOwner()) {
        std::vector<Cards::ICard*> cards;
        // Walks the model's hand, not the live one, so a card that NextStates has already moved to
        // the discard no longer counts.
        for (const auto& [index, card] : mCardDict) {
            if (card->mCard != nullptr) {
                cards.push_back(card->mCard);
            }
        }
        // Taken before the skill lookup and held through the evaluation, since both work on live
        // cards.
        auto guard = LockEngineState(instance);
        const std::vector<Cards::IRevealSkill*> reveal = Cards::CardUtil::GetRevealSkillList(cards, instance);
        return Cards::CardUtil::GetHandCardResult(cards, reveal).mResultHP;
    }
    // For a deck with two cards of 3 HP and four of 1 HP the total is 10, so a hand of one card is
    // worth 10 and a hand of three is worth 20. Types without a record add nothing.
    int deckHP = 0;
    for (const auto& [typeID, count] : state.mDeck) {
        const ClassicCardBaseInfo* record = RecordOf(state, typeID);
        deckHP += (record != nullptr ? record->mHP : 0) * count;
    }
    return deckHP * std::min(static_cast<int>(mCardDict.size()), 2);
}

// ---- states ----

ACStateBase::ACStateBase(IGameplayInstance* instance) {
    // Takes no lock itself; the ACClassicState constructor already holds it when it calls this.
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    CardDeckProperty* deck = manager != nullptr ? manager->GetCardDeck() : nullptr;
    if (deck == nullptr || deck->mCardDeckInfoItem.empty()) {
        return;
    }
    for (const auto& [record, count] : deck->mCardDeckInfoItem.front().mCardCountInfo) {
        if (record == nullptr) {
            continue;
        }
        // Adds instead of assigning, so two entries of one type with counts 2 and 3 give 5.
        mDeck[record->mTypeID] += count;
        // Each deck type starts with a zero entry, which is why IsDiscarded tests the count and
        // not mere presence.
        mDiscardPile[record->mTypeID] = 0;
        mTypeRecords[record->mTypeID] = record;
    }
}

// A type not yet in the pile is inserted at zero first, so cards outside the deck description can
// be discarded too.
int ACStateBase::AddToDiscard(int typeID, int count) {
    return mDiscardPile[typeID] += count;
}

bool ACStateBase::IsDiscarded(int typeID) const {
    auto found = mDiscardPile.find(typeID);
    return found != mDiscardPile.end() && found->second > 0;
}

ACClassicState::ACClassicState(IGameplayInstance* instance) {
    auto guard = LockEngineState(instance);
    // Assigned in the body, not built in the initializer list, because the base would otherwise
    // read the deck before the guard above is taken.
    static_cast<ACStateBase&>(*this) = ACStateBase(instance);
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    if (manager == nullptr) {
        return;
    }
    PlayerBase* owner = manager->GetOwner();
    mOwner = ACClassicPlayer(dynamic_cast<ClassicModePlayer*>(owner));
    for (PlayerBase* seat : manager->GetPlayerList()) {
        if (seat == owner) {
            continue;
        }
        auto* classic = dynamic_cast<ClassicModePlayer*>(seat);
        // The owner is tested first because it may be null; a seat that is neither owner nor ally
        // counts as a rival.
        if (owner != nullptr && seat == owner->GetAllyPlayer()) {
            mAlly = ACClassicPlayer(classic);
        } else {
            rivals.emplace_back(classic);
        }
    }
    // The models' cards may be of types the deck description does not name.
    auto remember = [this](const ACClassicPlayer& model) {
        for (const auto& [index, card] : model.mCardDict) {
            if (card->mCard != nullptr && card->mCard->GetCardBaseInfo() != nullptr) {
                // emplace leaves an existing entry alone, so a record taken from the deck
                // description wins over the card's own.
                mTypeRecords.emplace(card->mTypeID, card->mCard->GetCardBaseInfo());
            }
        }
    };
    // The owner's hand is enough: RecordOf is asked only about types from the deck, the discard
    // and this hand, and NextStates fills the discard from this hand.
    remember(mOwner);
}

// Compares by object identity. Models without a player are skipped, so a null argument finds
// nothing.
const ACClassicPlayer* ACClassicState::GetACPlayer(const PlayerBase* player) const {
    for (const ACClassicPlayer& rival : rivals) {
        if (rival.mPlayer != nullptr && static_cast<const PlayerBase*>(rival.mPlayer) == player) {
            return &rival;
        }
    }
    if (mAlly && mAlly->mPlayer != nullptr && static_cast<const PlayerBase*>(mAlly->mPlayer) == player) {
        return &*mAlly;
    }
    if (mOwner.mPlayer != nullptr && static_cast<const PlayerBase*>(mOwner.mPlayer) == player) {
        return &mOwner;
    }
    return nullptr;
}

ACClassicPlayer* ACClassicState::GetACPlayer(const PlayerBase* player) {
    // Reuses the const search; casting the constness away is valid because this object is itself
    // not const.
    return const_cast<ACClassicPlayer*>(static_cast<const ACClassicState&>(*this).GetACPlayer(player));
}

// ---- actions ----

ACStateProbabilityList ACActionBase::FinalStates(const ACClassicState& state) {
    // Children are taken from the state before the move. ACPresentCardAction needs this, since its
    // card has left the hand in the next state and could no longer be recognised as an informer.
    // No value and an empty list differ: the first returns the next states, the second gives no
    // final states.
    const std::optional<ACActionList> children = ChildActions(state);
    if (!children) {
        return NextStates(state);
    }
    ACStateProbabilityList finals;
    for (const ACStateProbability& next : NextStates(state)) {
        for (const ACActionPtr& child : *children) {
            for (const ACStateProbability& final : child->FinalStates(*next.mState)) {
                // A next state of probability 0.5 whose child ends in a state of probability 0.4
                // contributes 0.2.
                finals.push_back({final.mState, final.mProb * next.mProb});
            }
        }
    }
    return finals;
}

// Scores of 10 at 0.25 and 2 at 0.75 give 2.5 + 1.5 = 4. With no final states the result is 0.
double ACActionBase::GetSE(const ACClassicState& state, IGameplayInstance* instance) {
    double expectation = 0.0;
    for (const ACStateProbability& final : FinalStates(state)) {
        expectation += AIUtils::Score(*final.mState, instance) * final.mProb;
    }
    return expectation;
}

double ACActionBase::GetSR(const ACClassicState& state, IGameplayInstance* instance) {
    const ACStateProbabilityList finals = FinalStates(state);
    // Without this return the mean below would divide by zero.
    if (finals.empty()) {
        return 0.0;
    }
    std::vector<double> scores;
    double mean = 0.0;
    for (const ACStateProbability& final : finals) {
        scores.push_back(AIUtils::Score(*final.mState, instance));
        mean += scores.back();
    }
    mean /= static_cast<double>(scores.size());
    double risk = 0.0;
    for (size_t i = 0; i < finals.size(); ++i) {
        // Scores of 10 at 0.25 and 2 at 0.75 have the plain mean 6, so the risk is 16 * 0.25 + 16
        // * 0.75 = 16.
        risk += (scores[i] - mean) * (scores[i] - mean) * finals[i].mProb;
    }
    return risk;
}

ACPresentCardAction::ACPresentCardAction(PlayerBase* player, int cardIndex, IGameplayInstance* instance)
    : ACActionBase(instance), mPlayer(player), mCardIndex(cardIndex) {}

void ACPresentCardAction::Execute() {
    UICommands* commands = CommandsOf(mBaseGame);
    if (commands == nullptr || mPlayer == nullptr) {
        return;
    }
    std::string cardID;
    std::string buttonID;
    {
        // The lock covers only the ID lookups and is released before the clicks, so the pause
        // between them does not hold up the engine.
        auto guard = LockEngineState(mBaseGame);
        const PlayerBase::CardMap hand = mPlayer->GetHandCardDict();
        auto found = hand.find(mCardIndex);
        if (found != hand.end() && found->second != nullptr) {
            cardID = found->second->GetPropertyID();
        }
        if (OwnerPlayerSet* set = mPlayer->GetOwnerPlayerSet()) {
            if (set->GetPresentCardButton() != nullptr) {
                buttonID = set->GetPresentCardButton()->GetPropertyID();
            }
        }
    }
    // The card has to be selected before the present button is clicked, as the click itself names
    // only the button.
    commands->OnCardSelected(cardID, false);
    QVThread::GameSleep(CLICK_PAUSE_MS, mBaseGame);
    commands->OnPresentCardClicked(buttonID, false);
}

ACStateProbabilityList ACPresentCardAction::NextStates(const ACClassicState& state) {
    // Works on a copy, so the caller's state stays as it was. An index that is not in the hand
    // yields an unchanged copy with probability 1.
    auto next = std::make_shared<ACClassicState>(state);
    auto found = next->mOwner.mCardDict.find(mCardIndex);
    if (found != next->mOwner.mCardDict.end()) {
        // The type must be read before the erase, which invalidates the iterator.
        next->AddToDiscard(found->second->mTypeID, 1);
        next->mOwner.mCardDict.erase(found);
    }
    return {{next, 1.0}};
}

std::optional<ACActionList> ACPresentCardAction::ChildActions(const ACClassicState& state) {
    auto found = state.mOwner.mCardDict.find(mCardIndex);
    if (found == state.mOwner.mCardDict.end() || found->second->mCard == nullptr) {
        return ACActionList{};
    }
    const ClassicCardBaseInfo* record = found->second->mCard->GetCardBaseInfo();
    if (record != nullptr && record->GetCardClassName() == INFORMER_CARD_CLASS) {
        return ACEunuchSkillAction::SiblingActions(state, mBaseGame);
    }
    return ACActionList{};
}

std::string ACPresentCardAction::GetDebugInfo() {
    return QVString::Format("{{ player: {0}, cardIndex: {1} }}",
                            {mPlayer != nullptr ? mPlayer->GetID() : std::string("null"), mCardIndex});
}

ACActionList ACPresentCardAction::SiblingActions(const ACClassicState& state, IGameplayInstance* instance) {
    ACActionList actions;
    for (const auto& [index, card] : state.mOwner.mCardDict) {
        // The hand is an ordered map, so the actions come out by ascending card index.
        actions.push_back(std::make_shared<ACPresentCardAction>(state.mOwner.mPlayer, index, instance));
    }
    return actions;
}

ACEunuchSkillAction::ACEunuchSkillAction(PlayerBase* owner, PlayerBase* target, CategoryName category,
                                         IGameplayInstance* instance)
    : ACActionBase(instance), mOwner(owner), mTarget(target), mTargetCategory(category),
      mCardInfo(ClassicCardInfoReader::GetCardInfo(INFORMER_CARD_CLASS, 1)) {}

void ACEunuchSkillAction::Execute() {
    UICommands* commands = CommandsOf(mBaseGame);
    // The category icons are reached through the concrete GameplayInstance, so another kind of
    // instance ends the action here.
    auto* gameplay = dynamic_cast<GameplayInstance*>(mBaseGame);
    if (commands == nullptr || gameplay == nullptr || mTarget == nullptr) {
        return;
    }
    std::string iconID;
    std::string dialogID;
    {
        auto guard = LockEngineState(mBaseGame);
        const auto& icons = gameplay->GetCategoryIconDict();
        auto icon = icons.find(mTargetCategory);
        if (icon != icons.end() && icon->second != nullptr) {
            iconID = icon->second->GetPropertyID();
        }
        // The informer's dialog is found by its class, so this family does not depend on how the skill
        // names it.
        if (KeyDictHandler* registry = mBaseGame->GetKeyDictHandler()) {
            for (const std::string& id : registry->RegisteredComponentIDs()) {
                ComponentBase* component = registry->GetRegisteredComponent(id, true);
                if (component != nullptr && component->GetClassName() == INFORMER_DIALOG_CLASS) {
                    // The loop runs on after a match, so with several such dialogs registered the
                    // last one listed is used.
                    dialogID = id;
                }
            }
        }
    }
    const QVArgList targeted{QVArg(true)};
    // The clicks follow the dialog's order: target the player, toggle the category icon, then
    // confirm. They go out after the lock above is released.
    commands->OnPlayerTargeted(mTarget->GetID(), false, &targeted);
    QVThread::GameSleep(CLICK_PAUSE_MS, mBaseGame);
    commands->OnToggleCharacIcon(iconID, false);
    QVThread::GameSleep(CLICK_PAUSE_MS, mBaseGame);
    commands->OnOKBtnClicked(dialogID, false);
}

ACStateProbabilityList ACEunuchSkillAction::NextStates(const ACClassicState& state) {
    // The target and category do not alter the model, so the result is a plain copy with
    // probability 1.
    return {{std::make_shared<ACClassicState>(state), 1.0}};
}

std::string ACEunuchSkillAction::GetDebugInfo() {
    return QVString::Format("{{ owner: {0}, target: {1}, category: {2} }}",
                            {mOwner != nullptr ? mOwner->GetID() : std::string("null"),
                             mTarget != nullptr ? mTarget->GetID() : std::string("null"),
                             std::string(ToString(mTargetCategory))});
}

ACActionList ACEunuchSkillAction::SiblingActions(const ACClassicState& state, IGameplayInstance* instance) {
    ACActionList actions;
    auto* gameplay = dynamic_cast<GameplayInstance*>(instance);
    if (gameplay == nullptr) {
        return actions;
    }
    for (const ACClassicPlayer& rival : state.rivals) {
        // A rival with an empty hand offers nothing to guess. Two rivals with cards and three
        // category icons give six actions.
        if (rival.mCardDict.empty()) {
            continue;
        }
        for (const auto& [category, icon] : gameplay->GetCategoryIconDict()) {
            actions.push_back(std::make_shared<ACEunuchSkillAction>(state.mOwner.mPlayer, rival.mPlayer,
                                                                    category, instance));
        }
    }
    return actions;
}

// Counts map entries and not the copies behind them: a class with two type IDs in the deck gains
// 2, however many cards each stands for. New keys start at zero, so a tally can also drop below
// zero.
ACEunuchSkillAction::GuessTable ACEunuchSkillAction::GuessDict(const ACClassicState& state) {
    GuessTable table;
    for (const auto& [typeID, count] : state.mDeck) {
        table[ClassOf(state, typeID)] += 1;
    }
    for (const auto& [typeID, count] : state.mDiscardPile) {
        table[ClassOf(state, typeID)] -= 1;
    }
    for (const auto& [index, card] : state.mOwner.mCardDict) {
        table[ClassOf(state, card->mTypeID)] -= 1;
    }
    return table;
}

// With tallies of 2 for the class and 6 for the rest, a hand of two gives 1 - (1 - 2/8)^2 =
// 0.4375. A class missing from the table gives 0.
double ACEunuchSkillAction::GuessProb(const GuessTable& table, const std::string& cardClass, int handSize) {
    auto found = table.find(cardClass);
    if (found == table.end()) {
        return 0.0;
    }
    double total = 0.0;
    for (const auto& [name, entry] : table) {
        total += entry;
    }
    // Positive and negative tallies can cancel out, and the division below needs a total other
    // than zero.
    if (total == 0.0) {
        return 0.0;
    }
    return 1.0 - std::pow(1.0 - found->second / total, handSize);
}

// ---- AIUtils' share ----

int AIUtils::Score(const ACClassicState& state, IGameplayInstance* instance) {
    // The owner's side counts up and the rivals count down: an owner with 10 HP and a hand worth
    // 4, an ally with 8 and 2, and one rival with 9 and 3 give 24 - 12 = 12.
    int score = state.mOwner.mPlayerHP + state.mOwner.HandHP(instance, state);
    if (state.mAlly) {
        score += state.mAlly->mPlayerHP + state.mAlly->HandHP(instance, state);
    }
    for (const ACClassicPlayer& rival : state.rivals) {
        score -= rival.mPlayerHP + rival.HandHP(instance, state);
    }
    return score;
}

// No value means that the phase has no actions in this search, while an empty list means an
// informer phase in which no guess is possible.
std::optional<ACActionList> AIUtils::PhaseToActions(TurnPhaseBase* phase, const ACClassicState& state,
                                                    IGameplayInstance* instance) {
    if (phase != nullptr && phase->GetClassName() == INFORMER_START_PHASE) {
        return ACEunuchSkillAction::SiblingActions(state, instance);
    }
    return std::nullopt;
}

} // namespace GameplayEngine
