/*
 * Builds cards from two CSV tables held as text and lets a test steer and inspect what those cards
 * call. Constructing CardFixture registers the test skill classes; SetUp then loads the tables and
 * stores one object per skill row, and MakeCard creates cards on top of that. A test fetches a
 * skill object with Skill, sets its public fields to choose its answers, and reads back its
 * counters or recorded arguments. Cards naming the same skill row share one object, so a changed
 * field affects them all.
 */
#pragma once

// The small world the card tests run in: a card table of real card classes (some with skills of the
// tests' own classes), a fake gameplay instance with those skill objects, and piles that only record what
// a card asks of them.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/HoldSkill.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/cards/PresentSkill.h"
#include "engine/cards/QueuedSkillBase.h"
#include "engine/cards/RevealSkill.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/SkillFactory.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/turns/PlayerBase.h"
#include "tests/support/FakeInstance.h"

namespace CardTest {

using namespace GameplayEngine;
using namespace GameplayEngine::Cards;
using nlohmann::ordered_json;

// ---- skills of the tests' own classes ----

class CardTestPresentSkill : public SingleTargetPresentSkill {
public:
    using SingleTargetPresentSkill::SingleTargetPresentSkill;
    void SkillStartImpl(PlayerBase*, CardBase*, bool) override {}
};

// Differs from CardTestPresentSkill by the flag set in its constructor. In the card table DukeCard
// carries both kinds and PrinceCard this one alone, so a test can tell them apart on one card.
class CardTestCountdownPresentSkill : public SingleTargetPresentSkill {
public:
    CardTestCountdownPresentSkill(const std::string& id, IGameplayInstance* instance)
        : SingleTargetPresentSkill(id, instance) {
        mIsCountdownSkill = true;
    }
    void SkillStartImpl(PlayerBase*, CardBase*, bool) override {}
};

// Counts every card as mResultHP hit points and mResultTP points.
class CardTestRevealSkill : public RevealSkill {
public:
    using RevealSkill::RevealSkill;
    bool IsActive(IGameplayInstance*) override { return mActive; }
    // The card is ignored: with mResultHP 20 and mResultTP 3, a king and a maid both count 20 and
    // 3.
    ResultSetProperty GetResultSet(ICard*) override { return ResultSetProperty(mResultHP, mResultTP, false); }
    std::string GetSkillExplain() override { return "explain"; }
    // Opens the inherited priority to tests. Reveal lists put the higher value first, so 5 comes
    // before 1.
    void SetPriority(int priority) { mPriority = priority; }

    // Setting this to false keeps the skill out of the list GetRevealSkillList builds.
    bool mActive = true;
    int mResultHP = 0;
    int mResultTP = 0;
};

// Accepts or refuses every condition alike, by mHolds. Only handling raises mFired, so a test can
// tell a skill that was merely asked from one that ran.
class CardTestHoldSkill : public HoldSkill {
public:
    using HoldSkill::HoldSkill;
    bool HasHoldSkill(const HoldSkillCondition&) override { return mHolds; }
    void HandleHoldSkillImpl(HoldSkillCondition&) override { ++mFired; }

    bool mHolds = true;
    int mFired = 0;
};

class CardTestPostEnterSkill : public VSPostEnterPileSkill {
public:
    using VSPostEnterPileSkill::VSPostEnterPileSkill;
    bool IsSkillActivated(const SkillCondition* condition) override {
        // For null or another kind of condition the cast gives null: the answer is false and the
        // values recorded earlier stay as they were.
        const auto* move = dynamic_cast<const PileMoveSkillCondition*>(condition);
        if (move != nullptr) {
            mAskedFrom = move->mFromPile;
            mAskedTo = move->mToPile;
            mAskedCard = move->mCard;
        }
        // The question has been recorded by now, so a test can check which piles and card were
        // asked about even when mActivated makes the answer false.
        return move != nullptr && mActivated;
    }
    std::shared_ptr<TurnPhaseBase> CreateActorPhase(ICard*) override { return nullptr; }
    std::shared_ptr<TurnPhaseBase> CreateWaiterPhase(ICard*) override { return nullptr; }

    bool mActivated = true;
    // These three point to objects owned elsewhere and hold the latest pile-move question; null
    // means none that named one was asked.
    ICardPileBase* mAskedFrom = nullptr;
    ICardPileBase* mAskedTo = nullptr;
    ICard* mAskedCard = nullptr;
};

// ---- piles that record ----

class RecordingPile : public ICardPileBase {
public:
    explicit RecordingPile(std::string id) : mID(std::move(id)) {}

    // The callback is only kept in mCallback. No move here runs it, so a test that wants the end
    // of a move must call it itself.
    void SetCardMoveEndCallBack(CardMoveEndCallBack callback) override { mCallback = std::move(callback); }
    void OnCardMove(const CardMoveInfoList& moves, bool needServerBroadcast) override {
        // mMoves and mBroadcasts grow together: entry i of one belongs to entry i of the other.
        mMoves.push_back(moves);
        mBroadcasts.push_back(needServerBroadcast);
    }
    void OnOneCardMove(ICard* card, ICardPileBase* targetPile, bool needServerBroadcast) override {
        // A single card is wrapped as a list of one and takes the same path, so tests find both
        // kinds of move in mMoves.
        OnCardMove({CardMoveInfo({card}, targetPile)}, needServerBroadcast);
    }
    // Recording a move does not change the pile's contents: it reports no card and an empty list
    // even after cards were sent.
    bool HasCard(ICard*) override { return false; }
    std::vector<ICard*> GetPlayerCards(IPlayerBase*) override { return {}; }
    std::string GetID() const override { return mID; }

    std::string mID;
    CardMoveEndCallBack mCallback;
    std::vector<CardMoveInfoList> mMoves;
    std::vector<bool> mBroadcasts;
};

class RecordingHandPile : public RecordingPile, public IHandCardPile {
public:
    using RecordingPile::RecordingPile;
};

// Answers as a scene with no end-game skill, no scene record and no settlement, so code that reads
// the two pointers from it must cope with null.
class RecordingScenePile : public RecordingPile, public IScenePileBase {
public:
    using RecordingPile::RecordingPile;
    ISceneEndGameSkill* GetEndGameSkill() override { return nullptr; }
    const SceneBaseInfo* GetSceneBaseInfo() const override { return nullptr; }
    bool IsSettlement() override { return false; }
};

// ---- tables ----

inline const char* const SKILL_TABLE = "SKILL,TYPE,ATTRIBUTES,SCORE,NAME,DESCRIPTION\n"
                                       "TPresent,CardTestPresentSkill,,1,STRING_T,STRING_T\n"
                                       "TCountdown,CardTestCountdownPresentSkill,,1,STRING_T,STRING_T\n"
                                       "TRevealLow,CardTestRevealSkill,,1,STRING_T,STRING_T\n"
                                       "TRevealHigh,CardTestRevealSkill,,1,STRING_T,STRING_T\n"
                                       "THold,CardTestHoldSkill,,1,STRING_T,STRING_T\n"
                                       "TEnter,CardTestPostEnterSkill,,1,STRING_T,STRING_T\n";

// Real card classes: the card table may only name classes that exist. QueenCard has two levels.
inline const char* const CARD_TABLE =
    "TypeID,Name,Category,Rarity,Gender,MaxLevel,LP,MaxLP,HP,MaxHP,Attack,Recover,SkillScore,Skill1,Skill2,"
    "Skill3,LeadInfo\n"
    "1,KingCard,RoyalCat,SSR,M,1,0,0,10,10,3,0,6,,,,\n"
    "10,QueenCard,RoyalCat,SSR,F,2,3,5,8,12,2,2,6,,,,\n"
    "20,MaidCard,PeopleCat,N,F,1,1,1,2,2,0,1,1,,,,\n"
    "30,EunuchCard,OfficialCat,R,M,1,1,1,5,5,1,1,2,,,,\n"
    "40,DukeCard,OfficialCat,R,M,1,2,2,6,6,1,1,2,TPresent,TCountdown,,\n"
    "50,PrinceCard,RoyalCat,SR,M,1,2,2,6,6,1,1,2,TCountdown,,,\n"
    "60,GeneralCard,MilitaryCat,R,M,1,2,2,7,7,1,1,2,TRevealLow,,,\n"
    "70,PhysicianCard,OfficialCat,R,F,1,2,2,4,4,1,1,2,TRevealHigh,,,\n"
    "80,BaronCard,OfficialCat,R,M,1,2,2,3,3,1,1,2,THold,TRevealLow,,\n"
    "100001,VSGeneralCard,MilitaryCat,R,M,1,2,2,5,5,1,1,1,,,,\n"
    "100002,VSKingCard,RoyalCat,SSR,M,1,4,4,3,3,1,1,1,,,,\n"
    "100003,VSMaidCard,PeopleCat,N,F,1,1,1,5,5,0,1,1,,,,\n"
    "100004,VSGuardCard,MilitaryCat,R,M,1,1,1,4,4,0,1,1,THold,TEnter,,\n";

// The tests' skill classes exist only while a fixture runs, so listings of the shipped classes elsewhere
// never see them.
class ScopedTestSkillClasses {
public:
    ScopedTestSkillClasses() {
        Add<CardTestPresentSkill>("CardTestPresentSkill");
        Add<CardTestCountdownPresentSkill>("CardTestCountdownPresentSkill");
        Add<CardTestRevealSkill>("CardTestRevealSkill");
        Add<CardTestHoldSkill>("CardTestHoldSkill");
        Add<CardTestPostEnterSkill>("CardTestPostEnterSkill");
    }
    ~ScopedTestSkillClasses() {
        // The full names collected by Add are used, so exactly what this object registered is
        // removed again.
        for (const std::string& name : mNames) {
            SkillRegistry::Unregister(name);
        }
    }
    // A copy would hold the same names and unregister them while the first object still needs
    // them.
    ScopedTestSkillClasses(const ScopedTestSkillClasses&) = delete;
    ScopedTestSkillClasses& operator=(const ScopedTestSkillClasses&) = delete;

private:
    template <class T>
    void Add(const std::string& name) {
        // The skill table gives the short class name, while the registry key carries the
        // namespace: CardTestHoldSkill is stored as GameplayEngine.Cards.CardTestHoldSkill.
        const std::string fullName = "GameplayEngine.Cards." + name;
        SkillRegistry::Register<T>(fullName, SkillRegistry::DefaultFactory<T>());
        mNames.push_back(fullName);
    }
    std::vector<std::string> mNames;
};

// A fake instance with the test tables loaded and one skill object per skill row in its dictionary.
class CardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Both hooks are in place before any table is read. Skill rows come before card rows,
        // because the card rows refer to skills by their IDs.
        SkillFactory::InstallSkillTableHooks();
        CardRegistration::InstallCardClassExistsHook();
        ClassicSkillInfoReader::LoadFromText(SKILL_TABLE, "CardTestSkills.csv");
        ClassicCardInfoReader::InitStaticClassicCardInfo(CARD_TABLE, "CardTestCards.csv");
        for (const ClassicSkillInfo* info : ClassicSkillInfoReader::GetAllSkillInfo()) {
            // One object per row, not per class: TRevealLow and TRevealHigh are both
            // CardTestRevealSkill but keep their own priority and results.
            std::shared_ptr<SkillBase> skill = SkillFactory::CreateSkill(*info, &mInstance);
            // A fatal failure ends SetUp here, and GoogleTest then skips the test body, so no test
            // runs on a half-filled dictionary.
            ASSERT_NE(skill, nullptr) << info->mPropertyID;
            mInstance.SkillDict()[info->mPropertyID] = skill;
        }
    }
    void TearDown() override {
        // The dictionary lets go of the skill objects before the rows they were made from are
        // reset.
        mInstance.SkillDict().clear();
        ClassicSkillInfoReader::ResetSkillInfo();
        QVExceptionWorker::RestException();
    }

    template <class T>
    T* Skill(const std::string& id) {
        // An unknown ID throws from at, while a known ID of another class gives null. The
        // dictionary keeps ownership, so the pointer is good until TearDown.
        return dynamic_cast<T*>(mInstance.SkillDict().at(id).get());
    }

    // A card made by name from its short JSON, plus any further keys.
    CardBase* MakeCard(const std::string& type, int index, PlayerBase* owner = nullptr,
                       ordered_json extra = {}) {
        // The index becomes the card's ID, so index 1 is found as Card_1; cards of one test need
        // different indexes.
        ordered_json json = {{"Type", type}, {"Level", 1}, {"Index", index}};
        // The default for extra is JSON null, which is skipped. Keys in extra win over the three
        // above, so passing a Level of 2 replaces the 1.
        if (extra.is_object()) {
            json.update(extra);
        }
        return CardUtil::CreateClientCardFromJsonData(json, owner, &mInstance);
    }

    // Declared before mInstance and therefore destroyed after it: the classes stay registered for
    // the instance's whole life.
    ScopedTestSkillClasses mSkillClasses;
    PalaceTest::FakeInstance mInstance{"CardTest"};
};

// The message of the QVException a call raises, or "" when it raises none.
template <class F>
std::string FailureOf(F&& call) {
    try {
        // Only a QVException is turned into text; any other exception passes through and fails the
        // test.
        call();
    } catch (const QVException& error) {
        QVExceptionWorker::RestException();
        return error.what();
    }
    return {};
}

} // namespace CardTest
