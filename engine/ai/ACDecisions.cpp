/*
 * Scores the candidate moves of a computer-supported player, so that a choice can be drawn among
 * them. The informer candidate works from a formula on the recorded hand prediction, read once
 * under the engine-state lock. The two present-card candidates translate their move into scripted
 * command lists while they are constructed; Evaluate later deals the hidden cards, has the
 * prediction manager play those lists, and compares seat scores before and after. A shared base
 * runs that loop and leaves to each mode how a JSON snapshot becomes seat scores and which seats
 * count as friendly. The lists must therefore be complete before Evaluate runs, and the seed is
 * fixed before the first roll-out.
 */
#include "engine/ai/ACDecisions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/ai/AIPredictionManager.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardCommonData.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/CardDeckProperty.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/ClassicGameplayManager.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/stats/CardDeckInfo.h"
#include "engine/match/stats/GameStatsComponentBase.h"
#include "engine/match/stats/HandCardPrediction.h"
#include "engine/match/stats/PlayerStatsBase.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

using Json = nlohmann::ordered_json;

namespace {

constexpr const char* VS_ACTIVATE_SKILL_CLASS = "GameplayEngine.Cards.VSActivateSkill";
// Phases are named by plain text in the scripted lists, so the compiler will not notice if a phase
// is renamed and its constant here is not.
constexpr const char* PRESENT_CARD_PHASE = "PresentCardPhase";
constexpr const char* CHOOSE_TRADE_OR_PRESENT_PHASE = "ChooseTradeOrPresentCardPhase";
constexpr const char* VS_PRESENT_CARD_PHASE = "VSPresentCardPhase";

// Runs a read of engine components under the instance's engine-state lock, as every thread but the
// engine thread must.
template <class F>
auto UnderEngineState(IGameplayInstance* instance, F&& read) {
    // The guard lives until the result has been built, and the plain auto return type makes that
    // result a value, never a reference. A pointer returned from the read still outlives the lock,
    // so callers should bring out copied numbers or flags.
    EngineStateGuard guard(instance);
    return read();
}

int IntOf(const Json& object, const char* key, int fallback = 0) {
    if (!object.is_object() || !object.contains(key)) {
        return fallback;
    }
    const Json& value = object[key];
    if (value.is_number()) {
        // A fractional number loses its fraction here, so 7.9 reads as 7.
        return value.get<int>();
    }
    if (value.is_string()) {
        try {
            // Reads leading digits and ignores what follows them, so "12 HP" gives 12. Text
            // without a leading number, or with one too large for an int, throws and ends in the
            // fallback.
            return std::stoi(value.get<std::string>());
        } catch (const std::exception&) {
            return fallback;
        }
    }
    return fallback;
}

std::string IDOf(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) {
        return {};
    }
    const Json& value = object[key];
    // An ID stored as a number is turned into its text, so 3 and "3" name the same player when IDs
    // are compared later.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The card score of the first `count` cards of a seat's "RemainingCardDeck" (its hand in a prediction).
int HandScore(const Json& seat, int count) {
    if (count < 1 || !seat.contains("RemainingCardDeck") || !seat["RemainingCardDeck"].is_array()) {
        return 0;
    }
    const Json& cards = seat["RemainingCardDeck"];
    int total = 0;
    // Stops at whichever ends first, the array or the count, so a count larger than the list is
    // harmless.
    for (size_t i = 0; i < cards.size() && static_cast<int>(i) < count; ++i) {
        StatsRecorder::CardRecord card = StatsRecorder::ReadCardRecord(cards[i]);
        // A card that fails this test adds nothing but still uses up one of the `count` places:
        // with a count of 3 and an unreal second card, only cards one and three are added, and the
        // fourth is not drawn in to replace it.
        if (ClassicCardBaseInfo::IsRealTypeCard(card)) {
            total += card->GetCardScore();
        }
    }
    return total;
}

int RemainingSize(const Json& seat) {
    return seat.contains("RemainingCardDeck") && seat["RemainingCardDeck"].is_array()
               ? static_cast<int>(seat["RemainingCardDeck"].size())
               : 0;
}

// Hands out a reference into the vector so that the caller can add to the score in place. It stays
// valid only while no entry is added to or removed from the scores. If an ID occurs twice, the
// first entry gets everything.
int& ScoreOf(ACLookAheadDecisionBase::SeatScores& scores, const std::string& playerID) {
    for (auto& entry : scores) {
        if (entry.first == playerID) {
            return entry.second;
        }
    }
    throw QVException("Scene entry names player " + playerID + ", who is not in PlayerList");
}

// The tolerant counterpart of ScoreOf: an unknown player gives null instead of an exception,
// because RollOutValue has its own way of passing over a missing seat.
const int* FindScore(const ACLookAheadDecisionBase::SeatScores& scores, const std::string& playerID) {
    for (const auto& entry : scores) {
        if (entry.first == playerID) {
            return &entry.second;
        }
    }
    return nullptr;
}

ACScriptCommand MakeCommand(std::atomic<int32_t>& counter, const char* name, std::string target = {}) {
    ACScriptCommand command;
    command.mName = name;
    // fetch_add returns the value before the increment, so the first command gets index 0. Being
    // atomic, it keeps indexes distinct even when several threads build decisions at once. Each
    // present-card class passes its own counter, so indexes are unique within a class but not
    // across the two.
    command.mIndex = counter.fetch_add(1);
    command.mTargetID = std::move(target);
    return command;
}

ACScriptCommand WaitCommand(std::atomic<int32_t>& counter) {
    // A wait takes an index from the same counter as the commands around it, so the order in which
    // commands are made is also their numbering.
    ACScriptCommand command = MakeCommand(counter, ACScriptCommand::WAIT_GAME_MS);
    command.mMilliseconds = ACScriptCommand::WAIT_MS;
    return command;
}

ACScriptedCommandList ScriptedList(const char* phase, int32_t turn, std::optional<int32_t> presentCount) {
    ACScriptedCommandList list;
    list.mTargetPhase = phase;
    list.mConditions.push_back({ACScriptCondition::TURN_COUNT_CHECK, turn});
    // A list for the choosing phase comes without a count and carries the turn condition alone. An
    // explicit count adds a second condition, which tells apart several lists for the same phase
    // and turn.
    if (presentCount) {
        list.mConditions.push_back({ACScriptCondition::PRESENT_PHASE_COUNT_CHECK, *presentCount});
    }
    return list;
}

// Four words of generator state from the seed and the roll-out's number (SplitMix64 steps); the second
// word is never 0, which would make them a plain seed instead of a state.
void SeedRollOutGenerator(QVMath& generator, std::uint64_t seed, int rollOut) {
    std::uint64_t state = seed + static_cast<std::uint64_t>(rollOut + 1) * 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    const std::uint64_t a = next();
    const std::uint64_t b = next();
    // Each 64-bit result is split into a low and a high half. Setting the lowest bit of the second
    // word is what keeps it from being 0.
    generator.RandInit(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a >> 32) | 1u,
                       static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b >> 32));
}

// Looks in three places, in order: the gameplay manager, the registered Classic statistics, the
// registered VS statistics. It throws when all three fail, so callers may use the returned pointer
// without a null check.
GameStatsComponentBase* StatsOf(IGameplayInstance* instance) {
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    GameStatsComponentBase* stats = manager != nullptr ? manager->GetGameStats() : nullptr;
    // The manager makes its statistics when its engine starts; before that (or for a component made by
    // other means) the registered one serves.
    if (stats == nullptr && instance != nullptr && instance->GetKeyDictHandler() != nullptr) {
        KeyDictHandler* registry = instance->GetKeyDictHandler();
        stats = registry->GetComponent<GameStatsComponentBase>(ClassicGameStatsComponent::NAME);
        if (stats == nullptr) {
            stats = registry->GetComponent<GameStatsComponentBase>(VSGameStatsComponent::NAME);
        }
    }
    if (stats == nullptr) {
        throw QVException("The deciding instance has no match statistics");
    }
    return stats;
}

} // namespace

// ---- informer ----

ACInformerStartDecision::ACInformerStartDecision(PlayerBase* targetPlayer, CategoryName targetCategory,
                                                 PlayerBase* player, IGameplayInstance* instance)
    : ACDecisionBase(player, instance), mTargetPlayer(targetPlayer), mTargetCategory(targetCategory) {
    QVException::ASSERT(targetPlayer != nullptr);
}

DecisionScore ACInformerStartDecision::Evaluate(AIPredictionManager*) {
    const double value = CategoryInfo::GetCategoryValue(mTargetCategory);
    struct Prediction {
        int mConfirmed = 0;
        // Starts from the "unsure" marker, so each early return in the read below (no target, no
        // statistics, no such category) counts as having no estimate and not as an expected count
        // of 0.
        double mExpected = StatsRecorder::CardDeckInfo::UNSURE_COUNT;
    };
    // Only two plain numbers leave the lock, so the scoring below works on a consistent pair even
    // if the engine changes the prediction meanwhile.
    const Prediction prediction = UnderEngineState(mGameplayInstance, [this] {
        Prediction read;
        if (mTargetPlayer == nullptr) {
            return read;
        }
        StatsRecorder::IPlayerStats* stats =
            StatsOf(mGameplayInstance)->GetPlayerStats(mTargetPlayer->GetID());
        StatsRecorder::HandCardPrediction* hand = stats != nullptr ? stats->GetHandCardPrediction() : nullptr;
        StatsRecorder::CardRecord category = ClassicCardBaseInfo::GetCategoryCard(mTargetCategory);
        if (hand == nullptr || category == nullptr) {
            return read;
        }
        if (const auto* entry = hand->mCategoryPrediction.Find(category)) {
            read.mConfirmed = (*entry)->mConfirmedCardCount;
            read.mExpected = (*entry)->mCardCount;
        }
        return read;
    });
    // A single confirmed card is not enough for certainty; it goes through the expected count like
    // any other case.
    if (prediction.mConfirmed >= 2) {
        mDecisionScore.SetDecisionScore(value, 0.0, true);
    } else if (prediction.mExpected >= 0.0) {
        const double c = prediction.mExpected;
        // The expectation is capped at one card, and the risk runs from 2.0 at a count of 0 down
        // to a floor of 0.2. With a count of 0.6 the score is 0.6 of the value at risk 0.8; with
        // 2.5 it is the full value at risk 0.2, since 1 - 2.5 is raised to 0.1 before doubling.
        mDecisionScore.SetDecisionScore(std::min(c, 1.0) * value, 2.0 * std::max(1.0 - c, 0.1), true);
    } else {
        // No estimate yet (or not a number): only the low-difficulty rule can let it into a choice.
        mDecisionScore.SetDecisionScore(0.0, 0.0, false);
    }
    return mDecisionScore;
}

std::string ACInformerStartDecision::GetDebugStrImpl() {
    return QVLogger::FormatText("InformerChooseCat Player {0}, Card {1}",
                                mTargetPlayer != nullptr ? mTargetPlayer->GetID() : std::string("null"),
                                std::string(ToString(mTargetCategory)));
}

ACInformerChoosePlayerDecision::ACInformerChoosePlayerDecision(PlayerBase* targetPlayer, PlayerBase* player,
                                                               IGameplayInstance* instance)
    : ACDecisionBase(player, instance), mTargetPlayer(targetPlayer) {
    QVException::ASSERT(targetPlayer != nullptr);
}

std::string ACInformerChoosePlayerDecision::GetDebugStrImpl() {
    return QVLogger::FormatText("InformerChoose Player {0}",
                                mTargetPlayer != nullptr ? mTargetPlayer->GetID() : std::string("null"));
}

ACSimpleTestDecision::ACSimpleTestDecision(const std::string& decisionID, double expectation, double risk,
                                           PlayerBase* player, IGameplayInstance* instance)
    : ACDecisionBase(player, instance), mDecisionID(decisionID) {
    // Set once here; the class has no Evaluate of its own that would replace it.
    mDecisionScore.SetDecisionScore(expectation, risk, true);
}

// ---- look-ahead ----

int32_t ACLookAheadDecisionBase::CurrentTurn() const {
    GameplayManagerBase* manager =
        mGameplayInstance != nullptr ? mGameplayInstance->GetGameplayManager() : nullptr;
    // Without a manager the turn is 0, and the scripted lists are then conditioned on turn 0.
    return manager != nullptr ? manager->GetCurrentTurn() : 0;
}

double ACLookAheadDecisionBase::RollOutValue(const Json& start, const Json& result) {
    const SeatScores before = GetPlayerScoresFromJson(start);
    const SeatScores after = GetPlayerScoresFromJson(result);
    double value = 0.0;
    // Walks the seats of the start snapshot, so a seat that appears only in the result does not
    // count. If the decider goes from 40 to 50 and a rival from 45 to 30, the value is 10 + 15 =
    // 25: a rival's loss is worth as much as an own gain.
    for (const auto& [playerID, startScore] : before) {
        const int* endScore = FindScore(after, playerID);
        if (endScore == nullptr) {
            QVException::ASSERT(false);
            continue;
        }
        value += SeatSign(playerID) * (*endScore - startScore);
    }
    return value;
}

int ACLookAheadDecisionBase::RollOutCount() {
    return SettingsReader::GetInt(ROLL_OUT_COUNT_SETTING, ROLL_OUT_COUNT);
}

DecisionScore ACLookAheadDecisionBase::EvaluateByRollOuts(AIPredictionManager* predictionManager) {
    // Looked up before the count is tested, so missing statistics raise the exception even when
    // the look-ahead is turned off.
    GameStatsComponentBase* stats = StatsOf(mGameplayInstance);
    const int count = RollOutCount();
    if (count <= 0) {
        mDecisionScore.SetDecisionScore(0.0, 0.0, true);
        return mDecisionScore;
    }
    // A seed that is already present is kept, and one made here stays in the decision, so a second
    // evaluation repeats the same deals. The decision's debug text is an input to the seed, which
    // means that rewording that text can change the roll-outs.
    if (!mRollOutSeed) {
        // Scored on its own (not through a choice): seeded from the match as it is now.
        QVMath* math = mGameplayInstance != nullptr ? mGameplayInstance->GetMath() : nullptr;
        mRollOutSeed = AIClientManager::RollOutSeed(
            math != nullptr && math->HasRand() ? math->GetRandSeedsJson() : Json::array(), GetDebugStr());
    }
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        // A new prediction each time: each roll-out deals the hidden cards afresh, from a generator of its
        // own (the candidate's seed and the roll-out's number), and its copies continue that generator.
        QVMath generator(mGameplayInstance);
        SeedRollOutGenerator(generator, *mRollOutSeed, i);
        // Only the making of the start snapshot is locked. The lock is released again before the
        // turn is played out below, so the engine is not held up for the length of a roll-out.
        const Json start = UnderEngineState(
            mGameplayInstance, [stats, &generator] { return stats->GetPredictedJsonData(&generator); });
        std::optional<Json> result;
        // Without a prediction manager the result stays empty and is treated as a failed roll-out,
        // giving the neutral score on the first pass.
        if (predictionManager != nullptr) {
            result = predictionManager->TurnPredictor(mGameplayInstance, start, mCACommandList);
        }
        if (!result) {
            // A failed roll-out discredits what was gathered before it.
            mDecisionScore.SetDecisionScore(0.0, 0.0, true);
            return mDecisionScore;
        }
        // Both snapshots are scored by the same function, so whatever a roll-out leaves unchanged
        // cancels out and only the effect of the turn remains.
        values.push_back(RollOutValue(start, *result));
    }
    const double average = QVMath::GetAvg(values);
    mDecisionScore.SetDecisionScore(average, QVMath::GetVariance(values, average), true);
    return mDecisionScore;
}

// ---- Classic present ----

std::atomic<int32_t> ACPresentCardDecision::mFakeIndexCounter{0};

ACPresentCardDecision::ACPresentCardDecision(Cards::CardBase* cardToPresent, PlayerBase* player,
                                             IGameplayInstance* instance)
    : ACLookAheadDecisionBase(player, instance), mCardToPresent(cardToPresent) {
    // The script is built here, once. Changing mCardToPresent afterwards would not change the
    // lists that the roll-outs play.
    BuildCommandLists();
}

void ACPresentCardDecision::BuildCommandLists() {
    const int32_t turn = CurrentTurn();
    // True once the Classic draw deck is empty. It matters because the turn then also involves the
    // phase that chooses between trading and presenting, which needs a list of its own. Any other
    // kind of manager, or a missing deck, counts as not empty.
    const bool countdown = UnderEngineState(mGameplayInstance, [this] {
        auto* classic = mGameplayInstance != nullptr
                            ? dynamic_cast<ClassicGameplayManager*>(mGameplayInstance->GetGameplayManager())
                            : nullptr;
        if (classic == nullptr) {
            return false;
        }
        CardDeckProperty* deck = classic->GetCardDeck();
        return deck != nullptr && deck->GetCount() == 0;
    });
    const std::string playerID = mCurrentPlayer != nullptr ? mCurrentPlayer->GetID() : std::string();
    // Builds the list for the n-th pass through the present phase: select the card, wait, then
    // click present. Without a card the list holds just the archive request, which is how this
    // script marks that nothing more is presented.
    auto present = [&](int32_t n, Cards::CardBase* card) {
        ACScriptedCommandList list = ScriptedList(PRESENT_CARD_PHASE, turn, n);
        if (card != nullptr) {
            list.mCommands.push_back(
                MakeCommand(mFakeIndexCounter, ACScriptCommand::SELECT_CARD, card->GetPropertyID()));
            list.mCommands.push_back(WaitCommand(mFakeIndexCounter));
            list.mCommands.push_back(
                MakeCommand(mFakeIndexCounter, ACScriptCommand::PRESENT_CARD_CLICKED, playerID));
        } else {
            list.mCommands.push_back(MakeCommand(mFakeIndexCounter, ACScriptCommand::GAME_ARCHIVE_REQUIRED));
        }
        return list;
    };
    // With a card and an empty deck this gives three lists: choose to present, present the card on
    // count 1, ask for the archive on count 2. With cards left in the deck the first is omitted.
    if (mCardToPresent != nullptr) {
        if (countdown) {
            ACScriptedCommandList choose = ScriptedList(CHOOSE_TRADE_OR_PRESENT_PHASE, turn, std::nullopt);
            choose.mCommands.push_back(
                MakeCommand(mFakeIndexCounter, ACScriptCommand::CHOOSE_PRESENT_CARD_CLICKED, playerID));
            mCACommandList.push_back(std::move(choose));
        }
        mCACommandList.push_back(present(1, mCardToPresent));
        mCACommandList.push_back(present(2, nullptr));
    } else {
        mCACommandList.push_back(present(1, nullptr));
        // When nothing is presented, the choosing phase gets an archive request as well, so the
        // script has an answer in either phase.
        if (countdown) {
            ACScriptedCommandList end = ScriptedList(CHOOSE_TRADE_OR_PRESENT_PHASE, turn, std::nullopt);
            end.mCommands.push_back(MakeCommand(mFakeIndexCounter, ACScriptCommand::GAME_ARCHIVE_REQUIRED));
            mCACommandList.push_back(std::move(end));
        }
    }
}

DecisionScore ACPresentCardDecision::Evaluate(AIPredictionManager* predictionManager) {
    GameStatsComponentBase* stats = StatsOf(mGameplayInstance);
    const bool valid =
        UnderEngineState(mGameplayInstance, [stats] { return stats->HasValidRemainingDeck(); });
    // Tested before the roll-out count is looked at, so without a valid deck presenting nothing
    // keeps its lead even when the look-ahead is turned off.
    if (!valid) {
        mDecisionScore.SetDecisionScore(mCardToPresent == nullptr ? 10.0 : 0.0, 0.0, true);
        return mDecisionScore;
    }
    return EvaluateByRollOuts(predictionManager);
}

std::string ACPresentCardDecision::GetDebugStrImpl() {
    if (mCardToPresent == nullptr) {
        return "Directly Turn End";
    }
    const ClassicCardBaseInfo* record = mCardToPresent->GetCardBaseInfo();
    return QVLogger::FormatText("PresentCard Card {0}, {1}", mCardToPresent->GetPropertyID(),
                                record != nullptr ? record->GetSimpleDebugInfo() : std::string());
}

ACLookAheadDecisionBase::SeatScores ACPresentCardDecision::GetPlayerScoresFromJson(const Json& json) {
    SeatScores scores;
    // A snapshot without a player list gives no scores. If that is the start snapshot, the
    // roll-out's value is 0.
    if (!json.is_object() || !json.contains("PlayerList") || !json["PlayerList"].is_array()) {
        return scores;
    }
    for (const Json& seat : json["PlayerList"]) {
        // One hit point weighs as much as ten points of card score. A seat with 4 HP and two hand
        // cards scoring 3 and 5 gets 4 * 10 + 8 = 48.
        const int score = IntOf(seat, "startHP") * 10 + HandScore(seat, IntOf(seat, "StartHandCount"));
        scores.emplace_back(IDOf(seat, "playerID"), score);
    }
    return scores;
}

int ACPresentCardDecision::SeatSign(const std::string& playerID) {
    auto* seat = dynamic_cast<PlayerBase*>(GetRegisteredComponent(playerID));
    // An ID that is not registered as a player is an error and not a rival; guessing a side would
    // silently turn the sign of that seat's change.
    if (seat == nullptr) {
        throw QVException("Seat " + playerID + " of the roll-out is not a player of the deciding instance");
    }
    if (seat == mCurrentPlayer) {
        return 1;
    }
    // The seat is known to be non-null by now, so a player without an ally cannot match by
    // accident.
    if (mCurrentPlayer != nullptr && seat == mCurrentPlayer->GetAllyPlayer()) {
        return 1;
    }
    return -1;
}

// ---- VS present ----

std::string VSCardPresentInfo::GetDebugInfo() const {
    return "[" + (mCardToPresent != nullptr ? mCardToPresent->GetDebugStr() : std::string("null")) + " - " +
           (mTargetScenePile != nullptr ? mTargetScenePile->GetDebugInfo() : std::string("null")) + "]";
}

std::atomic<int32_t> ACVSPresentCardDecision::mFakeIndexCounter{0};

ACVSPresentCardDecision::ACVSPresentCardDecision(std::vector<VSCardPresentInfo> cardPresentList,
                                                 PlayerBase* player, bool isCountDown,
                                                 IGameplayInstance* instance)
    : ACLookAheadDecisionBase(player, instance), mCardPresentList(std::move(cardPresentList)),
      mIsCountDown(isCountDown) {
    // Relies on mCardPresentList having been filled by the initializer list; the placements are
    // read from the member, as the parameter has been moved from.
    BuildCommandLists();
}

void ACVSPresentCardDecision::BuildCommandLists() {
    const int32_t turn = CurrentTurn();
    const std::string playerID = mCurrentPlayer != nullptr ? mCurrentPlayer->GetID() : std::string();
    const auto k = static_cast<int32_t>(mCardPresentList.size());
    // Counts from 1 because the number is also the present-phase count on which the list is
    // conditioned; the vector index is one lower.
    for (int32_t i = 1; i <= k; ++i) {
        const VSCardPresentInfo& placement = mCardPresentList[static_cast<size_t>(i - 1)];
        const std::string cardID =
            placement.mCardToPresent != nullptr ? placement.mCardToPresent->GetPropertyID() : std::string();
        const std::string pileID = placement.mTargetScenePile != nullptr
                                       ? placement.mTargetScenePile->GetPropertyID()
                                       : std::string();
        ACScriptedCommandList list = ScriptedList(VS_PRESENT_CARD_PHASE, turn, i);
        list.mCommands.push_back(MakeCommand(mFakeIndexCounter, ACScriptCommand::SELECT_CARD, cardID));
        list.mCommands.push_back(WaitCommand(mFakeIndexCounter));
        ACScriptCommand move = MakeCommand(mFakeIndexCounter, ACScriptCommand::CARD_MOVED_TO_PILE, pileID);
        // The move names the pile as its target and carries the card separately, repeating the ID
        // that was selected above.
        move.mCardIDs.push_back(cardID);
        list.mCommands.push_back(std::move(move));
        mCACommandList.push_back(std::move(list));
    }
    // The closing list waits for the count after the last placement. Two placements give lists for
    // counts 1, 2 and 3, the third holding only the archive request; no placement gives a single
    // list for count 1 that seizes power and then asks for the archive.
    ACScriptedCommandList last = ScriptedList(VS_PRESENT_CARD_PHASE, turn, k + 1);
    if (k <= 1) {
        last.mCommands.push_back(
            MakeCommand(mFakeIndexCounter, ACScriptCommand::SEIZE_POWER_DISABLE_DIRECT_END_TURN, playerID));
        last.mCommands.push_back(
            MakeCommand(mFakeIndexCounter, ACScriptCommand::SEIZE_POWER_PRESSED, playerID));
        last.mCommands.push_back(WaitCommand(mFakeIndexCounter));
        last.mCommands.push_back(
            MakeCommand(mFakeIndexCounter, ACScriptCommand::SEIZE_POWER_CONFIRMED, playerID));
    }
    // Added in both cases and always last, after any seize-power commands.
    last.mCommands.push_back(MakeCommand(mFakeIndexCounter, ACScriptCommand::GAME_ARCHIVE_REQUIRED));
    mCACommandList.push_back(std::move(last));
}

DecisionScore ACVSPresentCardDecision::Evaluate(AIPredictionManager* predictionManager) {
    return EvaluateByRollOuts(predictionManager);
}

std::string ACVSPresentCardDecision::GetDebugStrImpl() {
    std::string text = "Turn Start:";
    for (size_t i = 0; i < mCardPresentList.size(); ++i) {
        const VSCardPresentInfo& placement = mCardPresentList[i];
        const ClassicCardBaseInfo* record =
            placement.mCardToPresent != nullptr ? placement.mCardToPresent->GetCardBaseInfo() : nullptr;
        text += QVLogger::FormatText(
            "PresentCard Card [{0}, {1}] to Pile [{2}]",
            placement.mCardToPresent != nullptr ? placement.mCardToPresent->GetPropertyID()
                                                : std::string("null"),
            record != nullptr ? record->GetSimpleDebugInfo() : std::string(),
            placement.mTargetScenePile != nullptr ? placement.mTargetScenePile->GetDebugInfo()
                                                  : std::string("null"));
        // Puts a line break between placements but none after the last, so an empty plan reads
        // just "Turn Start:".
        if (i + 1 < mCardPresentList.size()) {
            text += "\n";
        }
    }
    return text;
}

ACLookAheadDecisionBase::SeatScores ACVSPresentCardDecision::GetPlayerScoresFromJson(const Json& json) {
    SeatScores scores;
    if (!json.is_object()) {
        return scores;
    }
    if (json.contains("PlayerList") && json["PlayerList"].is_array()) {
        for (const Json& seat : json["PlayerList"]) {
            const int handCount = IntOf(seat, "StartHandCount");
            int hand = HandScore(seat, handCount);
            // A seat close to the end of its deck gains less from the cards it holds.
            if (RemainingSize(seat) - handCount <= 3) {
                hand /= 2;
            }
            scores.emplace_back(IDOf(seat, "playerID"), IntOf(seat, "startHP") * 10 + hand);
        }
    }
    if (!json.contains("SceneList") || !json["SceneList"].is_array()) {
        return scores;
    }
    const std::string selfID = mCurrentPlayer != nullptr ? mCurrentPlayer->GetID() : std::string();
    GPLogger* logger = mGameplayInstance != nullptr ? mGameplayInstance->GetLogger() : nullptr;
    for (const Json& scene : json["SceneList"]) {
        const int total = IntOf(scene, "TotalHP");
        const int settlement = IntOf(scene, "SettlementHP");
        // Points still needed before the scene reaches its settlement mark; negative once the
        // total has passed it.
        const int lacking = settlement - total;
        // Grows faster than the total, so a well-filled scene is worth disproportionately more: a
        // total of 64 gives 512 / 10 = 51, and 100 gives 100. In a countdown these become 76 and
        // 150, fractions being dropped at each step.
        int sceneValue = static_cast<int>(std::pow(static_cast<double>(total), 1.5)) / 10;
        if (mIsCountDown) {
            sceneValue = static_cast<int>(sceneValue * 1.5);
        }
        if (!scene.contains("PlayerList") || !scene["PlayerList"].is_array()) {
            continue;
        }
        for (const Json& share : scene["PlayerList"]) {
            const std::string playerID = IDOf(share, "playerID");
            // The scores vector is complete by this point and must not grow inside this loop, or
            // the reference would dangle.
            int& score = ScoreOf(scores, playerID);
            const int hp = IntOf(share, "TotalHP");
            // Paid to each seat with a share here, whether or not it leads. Points on a rival's
            // share later count against the decider through SeatSign.
            score += 2 * hp + 2 * IntOf(share, "TotalLP");
            const bool self = playerID == selfID;
            // The bar is deliberately uneven: higher for the decider than for a rival. With a
            // total of 100 and a settlement of 150, 50 is lacking, so the decider must exceed 50 +
            // 37 = 87 and a rival only 50 - 30 = 20. With a settlement of 200, 100 is lacking and
            // the bars are 80 and 50.
            const int threshold =
                total / 2 + (lacking < 81 ? (self ? settlement / 4 : -30) : (self ? 30 : 0));
            if (hp > threshold) {
                score += sceneValue;
                // Reached only by a seat already over its bar. For a total of 100 and a settlement
                // of 150, a rival with 60 passes, since 60 + 50 = 110 is more than 75 - 20 = 55,
                // and gets 100 on top of the scene's value.
                if (lacking <= 50 && !self && hp + lacking > settlement / 2 - 20) {
                    score += 100;
                }
            }
            if (!share.contains("CardList") || !share["CardList"].is_array()) {
                continue;
            }
            for (const Json& cardJson : share["CardList"]) {
                Cards::CardCommonData card(cardJson, logger);
                const ClassicCardBaseInfo* record = card.GetCardInfo();
                // Only cards still marked as freshly presented affect the score; older cards in
                // the scene and cards without a record are passed over.
                if (record == nullptr || !card.HasState(Cards::CardState::FreshPresented)) {
                    continue;
                }
                // In a scene within 50 points of settling, the decider's fresh cards cost their
                // skill score, whatever the skill. In the remaining cases, including a rival in
                // that same scene, the skill score is added, but only for cards with the activate
                // skill.
                if (lacking <= 50 && self) {
                    score -= record->mSkillScore;
                } else if (record->HasSkill(VS_ACTIVATE_SKILL_CLASS)) {
                    score += record->mSkillScore;
                }
            }
        }
    }
    return scores;
}

int ACVSPresentCardDecision::SeatSign(const std::string& playerID) {
    // Compares IDs only and knows no allies: every seat but the decider's own counts as a rival.
    // Unlike the Classic version it does not look the seat up, so an unknown ID gives -1 and no
    // exception.
    return mCurrentPlayer != nullptr && playerID == mCurrentPlayer->GetID() ? 1 : -1;
}

} // namespace GameplayEngine
