/*
 * Builds the small game world in which the pile tests run and records what happens there.
 * PileWorld installs client services over the shipped data, creates a headless instance, loads the
 * tables, installs recording hooks and creates the seats; its destructor puts the earlier hooks
 * and services back. Test skills, seats, phases and hooks push short lines such as start:Waiting
 * onto one shared Timeline, from which tests read order and counts. Cards come into play through
 * FireRawMove, and Digest runs frames so that queued work gets done.
 */
#include "tests/engine/cards/PileTestSupport.h"

#include <algorithm>
#include <stdexcept>

#include "engine/actions/CardActions.h"
#include "engine/cards/CardDeckPile.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/SkillFactory.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/SceneInfoReader.h"
#include "engine/turns/PlayerBase.h"
#include "tests/support/FakeClientServices.h"

namespace GameplayEngine::Cards {

// Both classes are registered as abstract. Their constructors want a Timeline besides the ID and
// the instance, and tests make the hold skills through PileWorld::AddSkill.
PALACE_REGISTER_ABSTRACT(SkillRegistry, PileTestHoldSkill)
PALACE_REGISTER_ABSTRACT(SkillRegistry, PileTestPostEnterSkill)

PileTestHoldSkill::PileTestHoldSkill(const std::string& skillID, IGameplayInstance* instance,
                                     PileTest::Timeline* timeline)
    : HoldSkill(skillID, instance), mTimeline(timeline) {}

// Each kind of condition has its own switch, so a test can open one and leave the others at their
// defaults. The post-enter kind is tested first here and in HandleHoldSkillImpl; keep the two in
// step, so that a condition is answered and handled as the same kind.
bool PileTestHoldSkill::HasHoldSkill(const HoldSkillCondition& condition) {
    if (dynamic_cast<const CardPilePostEnterHoldSkillCondition*>(&condition) != nullptr) {
        return mAnswerPostEnter;
    }
    if (dynamic_cast<const CardPileHoldSkillCondition*>(&condition) != nullptr) {
        return mAnswerStatus;
    }
    if (dynamic_cast<const NormalCardPresentCondition*>(&condition) != nullptr) {
        return mAnswerPresent;
    }
    return false;
}

// The last branch takes whatever is neither post-enter nor present and records it as status. That
// holds because HasHoldSkill lets no fourth kind through.
void PileTestHoldSkill::HandleHoldSkillImpl(HoldSkillCondition& condition) {
    if (auto* postEnter = dynamic_cast<CardPilePostEnterHoldSkillCondition*>(&condition)) {
        // The line is pushed before the callback runs, so whatever the callback records comes
        // after it.
        mTimeline->Push("rewrite:" + condition.mSkillCard->GetPropertyID());
        if (mRewrite) {
            // The callback is handed the outgoing move list of the condition; without a callback
            // the list stays as it came.
            mRewrite(postEnter->mOutCardMoveInfoList);
        }
        return;
    }
    if (dynamic_cast<NormalCardPresentCondition*>(&condition) != nullptr) {
        mTimeline->Push("present:" + condition.mSkillCard->GetPropertyID());
        if (mOnPresent) {
            mOnPresent(condition.mSkillCard);
        }
        return;
    }
    mTimeline->Push("status:" + condition.mSkillCard->GetPropertyID());
    if (mOnStatus) {
        mOnStatus(condition.mSkillCard);
    }
}

PileTestPostEnterSkill::PileTestPostEnterSkill(const std::string& skillID, IGameplayInstance* instance,
                                               PileTest::Timeline* timeline)
    : VSPostEnterPileSkill(skillID, instance), mTimeline(timeline) {}

// Answering has a side effect: each accepted question adds a lookup line, so a test can count how
// often and when the skill was asked. Refused questions leave no line.
bool PileTestPostEnterSkill::IsSkillActivated(const SkillCondition* condition) {
    const auto* move = dynamic_cast<const PileMoveSkillCondition*>(condition);
    // A null condition or a null target pile also ends up here, because dynamic_cast turns null
    // into null.
    if (move == nullptr || dynamic_cast<IScenePileBase*>(move->mToPile) == nullptr) {
        return false;
    }
    mTimeline->Push("lookup:" + move->mCard->GetPropertyID());
    return true;
}

std::shared_ptr<TurnPhaseBase> PileTestPostEnterSkill::CreateActorPhase(ICard*) {
    return nullptr;
}

std::shared_ptr<TurnPhaseBase> PileTestPostEnterSkill::CreateWaiterPhase(ICard*) {
    return nullptr;
}

} // namespace GameplayEngine::Cards

namespace PileTest {

using namespace GameplayEngine;

// Gives -1 when the line is absent. A test that compares two positions should therefore also check
// that the earlier one exists, since -1 is smaller than any real position.
int Timeline::IndexOf(const std::string& line) const {
    auto it = std::find(mLines.begin(), mLines.end(), line);
    return it == mLines.end() ? -1 : static_cast<int>(it - mLines.begin());
}

int Timeline::LastIndexOf(const std::string& line) const {
    // The counter is signed so that it can drop below 0 and end the loop. With no lines it starts
    // at -1 and the body is skipped.
    for (int i = static_cast<int>(mLines.size()) - 1; i >= 0; --i) {
        if (mLines[static_cast<std::size_t>(i)] == line) {
            return i;
        }
    }
    return -1;
}

// Compares whole lines, so tip:Discard:Card_5 does not count tip:Discard:Card_55.
int Timeline::Count(const std::string& line) const {
    return static_cast<int>(std::count(mLines.begin(), mLines.end(), line));
}

void PileTestManager::SetPlayers(std::vector<PlayerBase*> players) {
    mPlayerList = std::move(players);
    // The remembered owner may be a seat of the old list, so it is forgotten together with that
    // list.
    mOwnerPlayer = nullptr;
}

TimelineSeat::TimelineSeat(const std::string& id, IGameplayInstance* instance, int32_t playerIndex,
                           bool isOwner, int32_t deckSize, Timeline* timeline)
    : RecordingOwnerSeat(id, instance, playerIndex, isOwner, false, deckSize), mTimeline(timeline) {}

void TimelineSeat::UpdatePlayerStats() {
    // The base class does its update first, so the stats line marks a finished one.
    RecordingOwnerSeat::UpdatePlayerStats();
    mTimeline->Push("stats:" + GetID());
}

RecordingPhase::RecordingPhase(IGameplayInstance* instance, std::string name, TurnBindFunctionSet events,
                               Timeline* timeline)
    : TurnPhaseBase(instance), mName(std::move(name)), mEvents(std::move(events)), mTimeline(timeline) {}

// The two results differ in meaning: nullopt ends the phase at once, while a set of events makes
// it wait for one of them.
PhaseEventList RecordingPhase::PhaseStart(PlayerBase*) {
    mTimeline->Push("start:" + mName);
    if (mEndAtOnce) {
        return std::nullopt;
    }
    return mEvents;
}

std::shared_ptr<TurnPhaseBase> RecordingPhase::PhaseEnd(TurnBindFunctions event, PlayerBase*,
                                                        const TurnArgumentList&) {
    mTimeline->Push("end:" + mName);
    // Kept so that tests can tell which of several awaited events ended the phase, and mEnded
    // tells whether it ended at all.
    mEndEvent = event;
    mEnded = true;
    return nullptr;
}

std::shared_ptr<TurnPhaseBase>
RecordingPileHooks::CreateCardPostEnterSkillPhase(const CardMoveInfoList& cardMoveInfoList,
                                                  const std::vector<CardMoveSkillInfo>& skills,
                                                  CardPileBase* fromPile, IGameplayInstance* instance) {
    mTimeline->Push("phase:PostEnter");
    // The arguments are stored before the callback is called, so the callback can already look at
    // them through the hooks object.
    mPostEnterMove = cardMoveInfoList;
    mPostEnterSkills = skills;
    mPostEnterFromPile = fromPile;
    if (mOnPostEnterPhase) {
        mOnPostEnterPhase();
    }
    auto phase = std::make_shared<RecordingPhase>(instance, "PostEnter", TurnBindFunctionSet{}, mTimeline);
    // The phase has an empty event set, so no event could end it; it has to finish by itself or
    // the turn would stand still.
    phase->mEndAtOnce = true;
    return phase;
}

std::shared_ptr<TurnPhaseBase>
RecordingPileHooks::CreateScenePileSettlementConfirmPhase(ScenePileBase* pile, IGameplayInstance* instance) {
    mTimeline->Push("phase:Confirm:" + pile->GetID());
    // Waits for the same event as the WaitConfirm phase below; only the name in the timeline tells
    // the two apart.
    return std::make_shared<RecordingPhase>(
        instance, "Confirm", TurnBindFunctionSet{TurnBindFunctions::OnSceneSettlementConfirmed}, mTimeline);
}

std::shared_ptr<TurnPhaseBase> RecordingPileHooks::CreateWaitForScenePileSettlementConfirmPhase(
    ScenePileBase* pile, PlayerBase* processPlayer, IGameplayInstance* instance) {
    mTimeline->Push("phase:WaitConfirm:" + pile->GetID());
    // Remembers which player the settlement waits for, since the timeline line names only the
    // pile.
    mSettlementProcessPlayer = processPlayer;
    return std::make_shared<RecordingPhase>(
        instance, "WaitConfirm", TurnBindFunctionSet{TurnBindFunctions::OnSceneSettlementConfirmed},
        mTimeline);
}

bool RecordingPileHooks::IsPresentCardPhase(const TurnPhaseBase* phase) {
    const auto* recording = dynamic_cast<const RecordingPhase*>(phase);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // PresentCard passes and Draw does not. Null and phases of other classes fail the cast and
    // count as no present phase.
    return recording != nullptr && recording->mName.rfind("Present", 0) == 0;
}

void RecordingPileHooks::OnAddCardtoDiscardPile(IGameplayInstance*, Cards::CardBase* card) {
    mTimeline->Push("tip:Discard:" + card->GetPropertyID());
    if (mOnDiscardTip) {
        mOnDiscardTip(card);
    }
}

void RecordingPileHooks::OnSceneSettlementAllocRewards(IGameplayInstance*, ScenePileBase* pile,
                                                       PlayerBase* player, int reward) {
    // A reward of 3 for seat 1001 is recorded as tip:Reward, the pile's ID, 1001 and 3, joined by
    // colons. Tests match the whole line, so a change of this format breaks them.
    mTimeline->Push("tip:Reward:" + pile->GetID() + ":" + player->GetID() + ":" + std::to_string(reward));
}

void RecordingPileHooks::OnSceneSettlementCleanCards(IGameplayInstance*,
                                                     const std::string& sceneDisplayName) {
    mTimeline->Push("tip:Clean:" + sceneDisplayName);
}

void RecordingPileHooks::ShowPileTip(CardPileBase* pile, const std::string& textKey, const QVArgList& args) {
    std::string line = "tip:" + textKey;
    // The arguments follow the key in their given order: key K with 2 and 5 becomes tip:K:2:5. The
    // pile is not part of the line, so the same tip from two piles reads the same.
    for (const QVArg& arg : args) {
        line += ":" + QVString::FormatValue(arg, "");
    }
    (void)pile;
    mTimeline->Push(line);
}

namespace {

// The tests of other layers load fixture tables of their own; every world starts from the shipped ones.
void LoadShippedTablesBeforeInstance() {
    // The hooks are set and the skill table is emptied before the instance is created. Unlike the
    // card, scene and message tables, the skill table is not read from a file in these two
    // functions.
    Cards::SkillFactory::InstallSkillTableHooks();
    Cards::CardRegistration::InstallCardClassExistsHook();
    ClassicSkillInfoReader::ResetSkillInfo();
}

void LoadShippedTablesAfterInstance() {
    // LoadRequiredTextFile reads through the installed client services, so PileWorld has to
    // install its own before this runs.
    ClassicCardInfoReader::InitStaticClassicCardInfo(
        ClientServices::LoadRequiredTextFile(std::string(ClassicCardInfoReader::CARD_TABLE_PATH)));
    // Clears scene entries that an earlier test may have loaded before the shipped ones are read.
    SceneInfoReader::ResetStaticSceneInfo();
    SceneInfoReader::InitStaticSceneInfo(
        ClientServices::LoadRequiredTextFile(std::string(SceneInfoReader::SCENE_TABLE_PATH)));
    MessageReader::InitStringResources(
        ClientServices::LoadRequiredTextFile(std::string(MessageReader::MESSAGE_TABLE_PATH)));
}

class PlayerNamedServices : public PalaceTest::FakeClientServices {
public:
    using FakeClientServices::FakeClientServices;
    // Gives each seat a predictable name, which the tests rely on in texts such as Player1001's
    // hand.
    std::string PlayerDisplayName(const std::string& playerID) const override { return "Player" + playerID; }
};

} // namespace

PileWorld::PileWorld(const PileWorldOptions& options)
    : mHooks(std::make_shared<RecordingPileHooks>(&mTimeline)) {
    // The shipped tables, and every player shown as "Player" and its ID.
    auto services =
        std::make_shared<PlayerNamedServices>(std::make_shared<DataFolderLoadCtr>(PALACE_DATA_DIR));
    // The earlier services are kept, because the destructor has to put them back for tests that
    // run afterwards.
    mPreviousLoader = ClientServices::Install(services);
    LoadShippedTablesBeforeInstance();
    PalaceTest::HeadlessOptions headless;
    headless.mID = "PileWorld";
    headless.mStartThread = options.mEngineThread;
    // Digest needs this later to decide who drives the frames.
    mEngineThread = options.mEngineThread;
    // Copied into a local so that the factory captures a plain value and does not depend on the
    // options object.
    const bool isVS = options.mVS;
    headless.mManagerFactory = [isVS](IGameplayInstance* instance) -> std::unique_ptr<GameplayManagerBase> {
        auto manager = std::make_unique<PileTestManager>(instance);
        manager->mIsVS = isVS;
        return manager;
    };
    mHeadless = PalaceTest::CreateHeadlessInstance(headless);
    // The instance owns the manager that the factory made; mManager only looks at it under its
    // real type and is of no use once the instance is gone.
    mManager = dynamic_cast<PileTestManager*>(mHeadless->GetGameplayManager());
    // With an engine thread the set-up is engine state like any other: written under the mutex.
    GameplayEngine::EngineStateGuard engineState(EngineStateLock());
    LoadShippedTablesAfterInstance();
    // Fixed seeds give the same random numbers in each run, so shuffles and picks can be repeated.
    Instance()->GetMath()->RandInit(11, 22, 33, 44);
    // The recording hooks stand before the first seat and its piles are created, so nothing those
    // piles do goes unrecorded.
    mPreviousHooks = CardPileHooks::Install(mHooks);

    std::vector<PlayerBase*> players;
    for (int i = 0; i < options.mSeatCount; ++i) {
        // Seat i gets the ID 1001 + i and only seat 0 is the owner. That makes Owner() player 1001
        // and Seat(1) player 1002, which the tests write out in their expectations.
        auto* seat = KeyDictHandler::Create<TimelineSeat>(std::to_string(1001 + i), Instance(), i, i == 0,
                                                          options.mDeckSize, &mTimeline);
        mSeats.push_back(seat);
        players.push_back(seat);
    }
    mManager->SetPlayers(players);
}

// The services are restored last, so the world's own ones are still installed while the instance
// is torn down.
PileWorld::~PileWorld() {
    CardPileHooks::Install(mPreviousHooks);
    PalaceTest::DeleteHeadlessInstances();
    mHeadless.reset();
    ClientServices::Install(mPreviousLoader);
}

IGameplayInstance* PileWorld::Instance() const {
    return mHeadless.get();
}

// The phases are queued before the turn starts, and the Digest lets the first one begin. When this
// returns, a phase with events is already waiting and cards can be dealt into it. The caller keeps
// its pointers to the phases and reads from them how they ended.
std::shared_ptr<PileTestTurn>
PileWorld::StartOwnerTurn(const std::vector<std::shared_ptr<RecordingPhase>>& phases) {
    auto turn = std::make_shared<PileTestTurn>(Owner(), Instance());
    for (const auto& phase : phases) {
        turn->QueueNewPhase(phase, false);
    }
    Owner()->StartNewTurn(turn);
    Digest();
    return turn;
}

// Works like StartOwnerTurn, but the turn also carries the player whose action the owner waits
// for.
std::shared_ptr<PileTestWaitTurn>
PileWorld::StartOwnerWaitTurn(PlayerBase* processPlayer,
                              const std::vector<std::shared_ptr<RecordingPhase>>& phases) {
    auto turn = std::make_shared<PileTestWaitTurn>(Owner(), processPlayer, Instance());
    for (const auto& phase : phases) {
        turn->QueueNewPhase(phase, false);
    }
    Owner()->StartNewTurn(turn);
    Digest();
    return turn;
}

std::shared_ptr<RecordingPhase> PileWorld::MakePhase(const std::string& name, TurnBindFunctionSet events) {
    return std::make_shared<RecordingPhase>(Instance(), name, std::move(events), &mTimeline);
}

// Moves a card from the seat's deck into its hand and returns the object that the instance now
// knows under that ID. For a seat other than the owner this is a placeholder, so callers must not
// expect the class they asked for.
Cards::CardBase* PileWorld::Deal(PlayerBase* seat, int index, const std::string& cardType, int level) {
    const ClassicCardBaseInfo* record =
        ClassicCardInfoReader::GetCardInfo("GameplayEngine.Cards." + cardType, level);
    // A mistyped class or level would otherwise deal a face-down card and let the test fail far
    // from the cause, so it stops here with an exception.
    if (record == nullptr || ClassicCardBaseInfo::IsDefaultCard(record)) {
        throw std::runtime_error("no card record " + cardType + " " + std::to_string(level));
    }
    const std::string cardID = Cards::CardUtil::GetCardIDFromIndex(index);
    // The move is carried out within this call, which is why the card can be fetched right after
    // it without a Digest.
    FireRawMove(seat->GetCardDeckPile(), seat->GetHandCardPile()->GetID(),
                {Actions::CardRawInfo{cardID, record}});
    return Cards::CardUtil::GetCard(cardID, Instance());
}

ScenePileBase* PileWorld::AddScene(const std::string& type, const nlohmann::ordered_json& sceneData) {
    auto* scene = KeyDictHandler::Create<ScenePileBase>(ScenePileBase::PileIDOf(type, "Owner"), type, "Owner",
                                                        sceneData, Instance());
    // The scene is listed with the manager too, since tests and the game reach it through mScenes.
    mManager->mScenes.push_back(scene);
    return scene;
}

// Hands the action straight to the source pile instead of going through OnOneCardMove. Piles and
// cards are named by ID and record only, so the card object need not exist beforehand; Deal
// depends on that.
void PileWorld::FireRawMove(CardPileBase* fromPile, const std::string& targetPileID,
                            const std::vector<Actions::CardRawInfo>& cards) {
    auto action = std::make_shared<Actions::CardPileMoveAction>(fromPile->GetID(), Instance());
    action->Init({Actions::PileMoveInfo{targetPileID, cards}});
    fromPile->HandleAction(action);
}

const ClassicCardBaseInfo* PileWorld::RecordWithSkills(const std::string& cardType,
                                                       const std::vector<std::string>& skillIDs) {
    const ClassicCardBaseInfo* table =
        ClassicCardInfoReader::GetCardInfo("GameplayEngine.Cards." + cardType, 1);
    // Works on a copy, because changing the table's record would give the skills to every card of
    // that class.
    auto record = std::make_unique<ClassicCardBaseInfo>(*table);
    record->mSkillList.clear();
    for (const std::string& id : skillIDs) {
        // Skills are added in the order of skillIDs. An ID without a record in mSkillRecords adds
        // nothing and raises no error, so the skill has to be added to the world first.
        for (const auto& skill : mSkillRecords) {
            if (skill->mPropertyID == id) {
                record->mSkillList.push_back(skill.get());
            }
        }
    }
    // The world owns the copy through a unique_ptr. The vector may move its pointers as it grows,
    // but the record stays where it is, so the returned address holds for the life of the world.
    mCardRecords.push_back(std::move(record));
    return mCardRecords.back().get();
}

// With an engine thread the clock lets that thread run the frames; stepping here as well would
// drive the engine from two threads. Without one, the caller's thread steps each frame itself.
void PileWorld::Digest(int frames) {
    if (mEngineThread) {
        mHeadless->Clock().RunFrames(frames);
        return;
    }
    for (int i = 0; i < frames; ++i) {
        mHeadless->StepFrame();
    }
}

// While an engine thread runs, code on the test's thread takes this lock around its access to
// engine state, as the constructor does for the set-up.
GameplayEngine::EngineStateLock* PileWorld::EngineStateLock() const {
    return mHeadless->GetEngineStateLock();
}

} // namespace PileTest
