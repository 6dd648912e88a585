#pragma once

// One client of a two-seat VS match for the VS skill tests, on the pile tests' world (headless instance,
// shipped tables, frames stepped by the test): seat "1001" is this client's owner seat, "1002" the
// opponent, linked as each other's next seat. Scenes are seeded from scene JSON so board cards get exactly
// the owner and HP a case needs. The owner seat's turn runs a phase that writes down every skill event with
// its arguments; phase classes can carry the names the skills ask for (SkillVSRectifyPhase, ...). The
// phase makers of the VS skills are replaced by recording ones for the life of the world.
//
//     VSSkillsTest::VSWorld world;
//     world.StartPhase<VSSkillsTest::EventPhase>();
//     world.Skill<VSBeheadSkill>("VSBeheadSkill")->HandleAction(process);
//     world.Digest();
//     EXPECT_EQ(world.mEvents.Count(TurnBindFunctions::OnSkillVSBeheadProcessed), 1);

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/vs/VSSkillSupport.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/PlayerTurnBase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "tests/engine/cards/PileTestSupport.h"

namespace VSSkillsTest {

using namespace GameplayEngine;
using namespace GameplayEngine::Cards;
using nlohmann::ordered_json;

struct EventEntry {
    TurnBindFunctions mEvent = TurnBindFunctions::None;
    TurnArgumentList mArguments;
};

struct EventLog {
    int Count(TurnBindFunctions event) const {
        int count = 0;
        for (const EventEntry& entry : mEntries) {
            count += entry.mEvent == event ? 1 : 0;
        }
        return count;
    }
    // The arguments of the last entry of the event; empty when there is none.
    TurnArgumentList Last(TurnBindFunctions event) const {
        for (auto it = mEntries.rbegin(); it != mEntries.rend(); ++it) {
            if (it->mEvent == event) {
                return it->mArguments;
            }
        }
        return {};
    }
    std::vector<EventEntry> mEntries;
};

// Every event a VS skill of these tests delivers.
inline TurnBindFunctionSet AllSkillEvents() {
    return {TurnBindFunctions::OnSkillVSAuditProcessed,
            TurnBindFunctions::OnSkillVSAuditTargeted,
            TurnBindFunctions::OnSkillVSAuditResult,
            TurnBindFunctions::OnSkillVSBeheadProcessed,
            TurnBindFunctions::OnSkillVSExpeditionSuccess,
            TurnBindFunctions::OnSkillVSExpeditionFail,
            TurnBindFunctions::OnSkillVSPileCardRemoveHandled,
            TurnBindFunctions::OnSkillVSRectifyHandled,
            TurnBindFunctions::OnSkillVSReviveResult,
            TurnBindFunctions::OnSkillVSSlutHandled,
            TurnBindFunctions::OnSkillInspectResult,
            TurnBindFunctions::OnSkillRobResult,
            TurnBindFunctions::OnSkipSkill,
            TurnBindFunctions::OnSeizePowerEnd};
}

// Waits for every skill event, writes each down with its arguments and waits again (the follow-up is a
// phase of the same class, so the owner seat's phase class stays what the test chose).
class EventPhase : public TurnPhaseBase {
public:
    EventPhase(IGameplayInstance* instance, EventLog* log) : TurnPhaseBase(instance), mLog(log) {}

    PhaseEventList PhaseStart(PlayerBase*) override { return AllSkillEvents(); }
    std::shared_ptr<TurnPhaseBase> PhaseEnd(TurnBindFunctions event, PlayerBase*,
                                            const TurnArgumentList& arguments) override {
        if (event != TurnBindFunctions::None) {
            mLog->mEntries.push_back({event, arguments});
        }
        return Again();
    }
    virtual std::shared_ptr<TurnPhaseBase> Again() {
        return std::make_shared<EventPhase>(GetBaseGame(), mLog);
    }

    EventLog* mLog;
};

// Phases named as the skill phases whose class the skills ask for.
#define VS_SKILLS_TEST_PHASE(Name)                                                                           \
    class Name : public EventPhase {                                                                         \
    public:                                                                                                  \
        using EventPhase::EventPhase;                                                                        \
        std::shared_ptr<TurnPhaseBase> Again() override {                                                    \
            return std::make_shared<Name>(GetBaseGame(), mLog);                                              \
        }                                                                                                    \
    };

VS_SKILLS_TEST_PHASE(SkillPileCardRemovePhase)
VS_SKILLS_TEST_PHASE(SkillVSRectifyPhase)
VS_SKILLS_TEST_PHASE(SkillVSAssassinateActionPhase)

// What a recording phase maker was asked for.
struct MakerCall {
    std::string mPhaseClass;
    bool mIsActor = false;
    PlayerBase* mActingPlayer = nullptr;
    CardBase* mSourceCard = nullptr;
    SkillBase* mSkill = nullptr;
};

// The phase classes of every VS skill, actor and waiter.
inline std::vector<std::string> AllVSSkillPhaseClasses() {
    return {"SkillVSAuditStartPhase",
            "WaitForVSAuditStartPhase",
            "SkillVSBeheadPhase",
            "WaitForVSBeheadPhase",
            "SkillPileCardRemovePhase",
            "WaitForPileCardRemovePhase",
            "SkillVSRectifyPhase",
            "WaitForVSRectifyPhase",
            "VSSkillRobPhase",
            "VSWaitForRobPhase",
            "SkillVSSlutPhase",
            "WaitForVSSlutPhase",
            "VSExpeditionActionPhase",
            "VSExpeditionTargetedPhase",
            "SkillVSHealActionPhase",
            "SkillVSInspectPhase",
            "VSInspectTargetedPhase",
            "SkillVSRespectActionPhase",
            "SkillVSRespectActionWaitPhase",
            "VSReviveActionPhase",
            "VSReviveWaitPhase",
            "SkillVSAssassinateActionPhase",
            "SkillVSAssassinateWaitPhase",
            "SkillVSPeopleRageActionPhase",
            "SkillVSPeopleRageActionWaitPhase",
            "SkillVSShameActionPhase",
            "SkillVSShameActionWaitPhase"};
}

// Replaces the makers of every VS skill phase class by recording ones, and puts the previous ones back.
class ScopedRecordingMakers {
public:
    ScopedRecordingMakers(IGameplayInstance* instance, EventLog* log) {
        for (const std::string& name : AllVSSkillPhaseClasses()) {
            mActors.emplace_back(
                name, VSSkillPhaseFactory::RegisterActor(
                          name, [this, name, log](CardBase* card, SkillBase* skill, IGameplayInstance* inst) {
                              mCalls.push_back({name, true, nullptr, card, skill});
                              return std::make_shared<EventPhase>(inst, log);
                          }));
            mWaiters.emplace_back(name,
                                  VSSkillPhaseFactory::RegisterWaiter(
                                      name, [this, name, log](PlayerBase* acting, CardBase* card,
                                                              SkillBase* skill, IGameplayInstance* inst) {
                                          mCalls.push_back({name, false, acting, card, skill});
                                          return std::make_shared<EventPhase>(inst, log);
                                      }));
        }
        (void)instance;
    }
    ~ScopedRecordingMakers() {
        for (auto& [name, maker] : mActors) {
            VSSkillPhaseFactory::RegisterActor(name, std::move(maker));
        }
        for (auto& [name, maker] : mWaiters) {
            VSSkillPhaseFactory::RegisterWaiter(name, std::move(maker));
        }
    }
    ScopedRecordingMakers(const ScopedRecordingMakers&) = delete;
    ScopedRecordingMakers& operator=(const ScopedRecordingMakers&) = delete;

    std::vector<MakerCall> mCalls;

private:
    std::vector<std::pair<std::string, VSSkillPhaseFactory::ActorFactory>> mActors;
    std::vector<std::pair<std::string, VSSkillPhaseFactory::WaiterFactory>> mWaiters;
};

// A card of the scene JSON: class, index and the total HP wanted (level 1 record plus an add-on).
struct BoardCard {
    std::string mType;
    int mIndex = 0;
    int mHP = -1; // -1: the record's HP
};

class VSWorld {
public:
    VSWorld()
        : mWorld({.mVS = true, .mSeatCount = 2, .mDeckSize = 10}), mMakers(mWorld.Instance(), &mEvents) {
        PlayerBase::SetPlayerOrderFromList({mWorld.Seat(0), mWorld.Seat(1)}, mWorld.Instance());
        QVExceptionWorker::RestException();
    }
    ~VSWorld() { QVExceptionWorker::RestException(); }

    IGameplayInstance* Instance() const { return mWorld.Instance(); }
    PlayerBase* Owner() const { return mWorld.Seat(0); }
    PlayerBase* Opponent() const { return mWorld.Seat(1); }

    // Starts the owner seat's turn with a phase of that class.
    template <class Phase = EventPhase>
    void StartPhase() {
        auto turn = std::make_shared<PileTest::PileTestTurn>(Owner(), Instance());
        turn->QueueNewPhase(std::make_shared<Phase>(Instance(), &mEvents), false);
        Owner()->StartNewTurn(turn);
        Digest();
    }

    template <class Skill>
    Skill* SkillOf(const std::string& skillID) const {
        return dynamic_cast<Skill*>(Instance()->GetKeyDictHandler()->GetRegisteredComponent(skillID, true));
    }

    // A scene of that type with the given cards per seat (the owner seat's first).
    ScenePileBase* AddScene(const std::string& type, const std::vector<BoardCard>& ownerCards,
                            const std::vector<BoardCard>& opponentCards) {
        ordered_json players = ordered_json::array();
        players.push_back(Entry("1001", ownerCards));
        players.push_back(Entry("1002", opponentCards));
        return mWorld.AddScene(type,
                               ordered_json{{"Type", type}, {"Owner", "Owner"}, {"PlayerList", players}});
    }

    CardBase* Card(int index) const {
        return CardUtil::GetCard(CardUtil::GetCardIDFromIndex(index), Instance());
    }
    int HPOf(int index) const {
        int hp = 0;
        Card(index)->GetCardHP(hp);
        return hp;
    }
    CardBase* Deal(PlayerBase* seat, int index, const std::string& type) {
        return mWorld.Deal(seat, index, type);
    }

    // The actions of that class that this client has sent to the server so far.
    template <class Action>
    std::vector<std::shared_ptr<Action>> Sent() const {
        std::vector<std::shared_ptr<Action>> found;
        for (const auto& action : Instance()->GetActionManager()->GetToServerActions()) {
            if (auto typed = std::dynamic_pointer_cast<Action>(action)) {
                found.push_back(typed);
            }
        }
        return found;
    }
    // Digests an action addressed to its target, as if received.
    void Receive(const std::shared_ptr<Actions::EngineActionBase>& action) {
        action->NeedClientDigest();
        Digest();
    }

    std::vector<std::string> Tips() const {
        return Instance()->GetTipMessageCollection()->GetHistoryMessages(50);
    }
    bool HasTipContaining(const std::string& text) const {
        for (const std::string& tip : Tips()) {
            if (tip.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    void Digest(int frames = 4) { mWorld.Digest(frames); }

    PileTest::PileWorld mWorld;
    EventLog mEvents;
    ScopedRecordingMakers mMakers;

private:
    static ordered_json Entry(const std::string& playerID, const std::vector<BoardCard>& cards) {
        ordered_json list = ordered_json::array();
        for (const BoardCard& card : cards) {
            const ClassicCardBaseInfo* record =
                ClassicCardInfoReader::GetCardInfo("GameplayEngine.Cards." + card.mType, 1);
            const int addOn = card.mHP < 0 || record == nullptr ? 0 : card.mHP - record->mHP;
            list.push_back(ordered_json{{"Type", card.mType},
                                        {"Level", 1},
                                        {"Index", card.mIndex},
                                        {"AddOnHP", addOn},
                                        {"AddOnLP", 0},
                                        {"CardState", ""}});
        }
        return ordered_json{{"playerID", playerID}, {"CardList", std::move(list)}};
    }
};

// The argument of an event as that type, or a default value when it holds another.
template <class T>
T ArgumentAs(const TurnArgumentList& arguments, std::size_t index) {
    if (index >= arguments.size()) {
        return T();
    }
    if (const T* value = std::any_cast<T>(&arguments[index])) {
        return *value;
    }
    return T();
}

} // namespace VSSkillsTest
