#pragma once

// A small match for the pile tests: a headless instance (frames stepped by the test) whose manager holds
// the seats and, for VS, the board; recording seats; a turn of recording phases for the owner seat; test
// skills that write down when the move pipeline asks them; and recording pile hooks. Every step that the
// pipeline takes and the test can see writes one line into one timeline, so a test can check the order.
//
//     PileTest::PileWorld world({.mVS = true});
//     auto* card = world.Deal(world.Owner(), 5, "VSKingCard");
//     world.Owner()->GetHandCardPile()->OnOneCardMove(card, scene, false);
//     world.Digest();
//     EXPECT_LT(world.mTimeline.IndexOf("rewrite"), world.mTimeline.IndexOf("phase:PostEnter"));

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/cards/CardBase.h"
#include "engine/cards/CardPileBase.h"
#include "engine/cards/HoldSkill.h"
#include "engine/cards/QueuedSkillBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/IClientServices.h"
#include "engine/turns/PlayerTurnBase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/WaitTurnBase.h"
#include "tests/support/HeadlessInstance.h"
#include "tests/support/RecordingOwnerSeat.h"

namespace PileTest {

// What happened, in order. Lines are short texts such as "leave:HandCardPile_1001".
class Timeline {
public:
    void Push(const std::string& line) { mLines.push_back(line); }
    // The index of the first line equal to the text, or -1.
    int IndexOf(const std::string& line) const;
    // The index of the last line equal to the text, or -1.
    int LastIndexOf(const std::string& line) const;
    int Count(const std::string& line) const;
    void Clear() { mLines.clear(); }

    std::vector<std::string> mLines;
};

// The manager of the pile tests: the test gives it the seats (in seat order) and, for VS, the board.
class PileTestManager : public PalaceTest::TestGameplayManager {
public:
    using TestGameplayManager::TestGameplayManager;

    void SetPlayers(std::vector<GameplayEngine::PlayerBase*> players);
    const std::vector<GameplayEngine::ScenePileBase*>* GetScenePiles() const override {
        return mIsVS ? &mScenes : nullptr;
    }

    bool mIsVS = false;
    std::vector<GameplayEngine::ScenePileBase*> mScenes;
};

// A seat that writes "stats:<ID>" into the timeline whenever its statistics are brought up to date.
class TimelineSeat : public PalaceTest::RecordingOwnerSeat {
public:
    TimelineSeat(const std::string& id, GameplayEngine::IGameplayInstance* instance, int32_t playerIndex,
                 bool isOwner, int32_t deckSize, Timeline* timeline);
    void UpdatePlayerStats() override;

    Timeline* mTimeline;
};

// A phase that waits for the events it is given and writes "start:<name>" and "end:<name>" into the
// timeline.
class RecordingPhase : public GameplayEngine::TurnPhaseBase {
public:
    RecordingPhase(GameplayEngine::IGameplayInstance* instance, std::string name,
                   GameplayEngine::TurnBindFunctionSet events, Timeline* timeline);

    GameplayEngine::PhaseEventList PhaseStart(GameplayEngine::PlayerBase* owner) override;
    std::shared_ptr<GameplayEngine::TurnPhaseBase>
    PhaseEnd(GameplayEngine::TurnBindFunctions event, GameplayEngine::PlayerBase* owner,
             const GameplayEngine::TurnArgumentList& arguments) override;

    std::string mName;
    GameplayEngine::TurnBindFunctionSet mEvents;
    Timeline* mTimeline;
    // Returns no event list, so the phase ends in the next digestion pass (through a None report).
    bool mEndAtOnce = false;
    // The event that ended the phase, or None.
    GameplayEngine::TurnBindFunctions mEndEvent = GameplayEngine::TurnBindFunctions::None;
    bool mEnded = false;
};

class PileTestTurn : public GameplayEngine::PlayerTurnBase {
public:
    using PlayerTurnBase::PlayerTurnBase;
};

class PileTestWaitTurn : public GameplayEngine::WaitTurnBase {
public:
    using WaitTurnBase::WaitTurnBase;
};

// Pile hooks that make recording phases and write down the tips.
class RecordingPileHooks : public GameplayEngine::CardPileHooks {
public:
    explicit RecordingPileHooks(Timeline* timeline) : mTimeline(timeline) {}

    std::shared_ptr<GameplayEngine::TurnPhaseBase>
    CreateCardPostEnterSkillPhase(const GameplayEngine::CardMoveInfoList& cardMoveInfoList,
                                  const std::vector<GameplayEngine::CardMoveSkillInfo>& skills,
                                  GameplayEngine::CardPileBase* fromPile,
                                  GameplayEngine::IGameplayInstance* instance) override;
    std::shared_ptr<GameplayEngine::TurnPhaseBase>
    CreateScenePileSettlementConfirmPhase(GameplayEngine::ScenePileBase* pile,
                                          GameplayEngine::IGameplayInstance* instance) override;
    std::shared_ptr<GameplayEngine::TurnPhaseBase>
    CreateWaitForScenePileSettlementConfirmPhase(GameplayEngine::ScenePileBase* pile,
                                                 GameplayEngine::PlayerBase* processPlayer,
                                                 GameplayEngine::IGameplayInstance* instance) override;
    // A recording phase counts as a present-card phase when its name starts with "Present".
    bool IsPresentCardPhase(const GameplayEngine::TurnPhaseBase* phase) override;
    void OnAddCardtoDiscardPile(GameplayEngine::IGameplayInstance* instance,
                                GameplayEngine::Cards::CardBase* card) override;
    void OnSceneSettlementAllocRewards(GameplayEngine::IGameplayInstance* instance,
                                       GameplayEngine::ScenePileBase* pile,
                                       GameplayEngine::PlayerBase* player, int reward) override;
    void OnSceneSettlementCleanCards(GameplayEngine::IGameplayInstance* instance,
                                     const std::string& sceneDisplayName) override;
    void ShowPileTip(GameplayEngine::CardPileBase* pile, const std::string& textKey,
                     const GameplayEngine::QVArgList& args) override;

    Timeline* mTimeline;
    // The arguments of the last post-enter phase request.
    GameplayEngine::CardMoveInfoList mPostEnterMove;
    std::vector<GameplayEngine::CardMoveSkillInfo> mPostEnterSkills;
    GameplayEngine::CardPileBase* mPostEnterFromPile = nullptr;
    // Runs inside the post-enter phase request, to look at the piles at that moment.
    std::function<void()> mOnPostEnterPhase;
    // The seat a wait-for-settlement phase was made for.
    GameplayEngine::PlayerBase* mSettlementProcessPlayer = nullptr;
    // Runs when a card reaches a discard pile (the tip), to look at the piles at that moment.
    std::function<void(GameplayEngine::Cards::CardBase*)> mOnDiscardTip;
};

} // namespace PileTest

namespace GameplayEngine::Cards {

// A hold skill that writes down the pipeline's questions: "rewrite:<card>" for the post-enter question,
// "status:<card>" for the pile status update. A rewrite function, when set, changes the move.
class PileTestHoldSkill : public HoldSkill {
public:
    PileTestHoldSkill(const std::string& skillID, IGameplayInstance* instance, PileTest::Timeline* timeline);

    bool HasHoldSkill(const HoldSkillCondition& condition) override;
    void HandleHoldSkillImpl(HoldSkillCondition& condition) override;

    PileTest::Timeline* mTimeline;
    bool mAnswerPostEnter = true;
    bool mAnswerStatus = true;
    // The hand's present-status question ("present:<card>"), off unless a test asks for it.
    bool mAnswerPresent = false;
    std::function<void(ICard*)> mOnPresent;
    std::function<void(CardMoveInfoList&)> mRewrite;
    // Runs for each status-update firing (to give the card a state bound to the update, for one).
    std::function<void(ICard*)> mOnStatus;
};

// A post-enter pile skill that applies to every move into a scene pile and writes "lookup:<card>".
class PileTestPostEnterSkill : public VSPostEnterPileSkill {
public:
    PileTestPostEnterSkill(const std::string& skillID, IGameplayInstance* instance,
                           PileTest::Timeline* timeline);

    bool IsSkillActivated(const SkillCondition* condition) override;
    std::shared_ptr<TurnPhaseBase> CreateActorPhase(ICard* sourceCard) override;
    std::shared_ptr<TurnPhaseBase> CreateWaiterPhase(ICard* sourceCard) override;

    PileTest::Timeline* mTimeline;
};

} // namespace GameplayEngine::Cards

namespace PileTest {

struct PileWorldOptions {
    bool mVS = false;
    int mSeatCount = 2;
    int mDeckSize = 10;
    // Runs an engine thread (paced: it waits between the frames the test asks for) instead of stepping
    // frames on the test thread. Deal and FireRawMove are then not for use: they act on the test thread.
    bool mEngineThread = false;
};

// One match of the pile tests. Seat IDs are "1001", "1002", ...; the first seat is the owner seat.
class PileWorld {
public:
    explicit PileWorld(const PileWorldOptions& options = {});
    ~PileWorld();
    PileWorld(const PileWorld&) = delete;
    PileWorld& operator=(const PileWorld&) = delete;

    GameplayEngine::IGameplayInstance* Instance() const;
    TimelineSeat* Owner() const { return mSeats.front(); }
    TimelineSeat* Seat(std::size_t index) const { return mSeats.at(index); }

    // Starts a turn for the owner seat with these phases (the first runs, the others wait in order).
    std::shared_ptr<PileTestTurn> StartOwnerTurn(const std::vector<std::shared_ptr<RecordingPhase>>& phases);
    // The same with a wait turn that mirrors the given seat.
    std::shared_ptr<PileTestWaitTurn>
    StartOwnerWaitTurn(GameplayEngine::PlayerBase* processPlayer,
                       const std::vector<std::shared_ptr<RecordingPhase>>& phases);
    std::shared_ptr<RecordingPhase> MakePhase(const std::string& name,
                                              GameplayEngine::TurnBindFunctionSet events);

    // Deals a card of that class and level from the seat's deck into its hand (as a move that the deck
    // starts), and returns the card registered under "Card_<index>" afterwards.
    GameplayEngine::Cards::CardBase* Deal(GameplayEngine::PlayerBase* seat, int index,
                                          const std::string& cardType, int level = 1);
    // A board location of that scene type, provided by "Owner", added to the board.
    GameplayEngine::ScenePileBase*
    AddScene(const std::string& type, const nlohmann::ordered_json& sceneData = nlohmann::ordered_json());
    // Runs the move action directly, as a received move: the pile moves the raw cards to the target.
    void FireRawMove(GameplayEngine::CardPileBase* fromPile, const std::string& targetPileID,
                     const std::vector<GameplayEngine::Actions::CardRawInfo>& cards);

    // A skill object of the test's own, in the instance's skill dictionary under the ID, and its table
    // record.
    template <class Skill>
    Skill* AddSkill(const std::string& skillID, const std::string& skillClass);
    // A copy of the table's record of that class and level whose only skills are the given ones; a card
    // takes it with SetCardInfo.
    const GameplayEngine::ClassicCardBaseInfo* RecordWithSkills(const std::string& cardType,
                                                                const std::vector<std::string>& skillIDs);

    // Steps engine frames (on the test thread, or lets the engine thread run them): each digests what the
    // one before queued.
    void Digest(int frames = 3);
    GameplayEngine::EngineStateLock* EngineStateLock() const;

    Timeline mTimeline;
    std::shared_ptr<RecordingPileHooks> mHooks;
    PileTestManager* mManager = nullptr;
    std::vector<TimelineSeat*> mSeats;

private:
    std::shared_ptr<PalaceTest::HeadlessInstance> mHeadless;
    bool mEngineThread = false;
    std::shared_ptr<GameplayEngine::CardPileHooks> mPreviousHooks;
    std::shared_ptr<GameplayEngine::IClientServices> mPreviousLoader;
    std::vector<std::unique_ptr<GameplayEngine::ClassicSkillInfo>> mSkillRecords;
    std::vector<std::unique_ptr<GameplayEngine::ClassicCardBaseInfo>> mCardRecords;
};

template <class Skill>
Skill* PileWorld::AddSkill(const std::string& skillID, const std::string& skillClass) {
    auto record = std::make_unique<GameplayEngine::ClassicSkillInfo>();
    record->mPropertyID = skillID;
    record->mType = "GameplayEngine.Cards." + skillClass;
    mSkillRecords.push_back(std::move(record));
    auto skill = std::make_shared<Skill>(skillID, Instance(), &mTimeline);
    (*Instance()->GetSkillDict())[skillID] = skill;
    return skill.get();
}

} // namespace PileTest
