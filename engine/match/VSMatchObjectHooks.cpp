/*
 * Turns the records of received VS actions into live seats, cards and scene piles, compares
 * announced final rewards with local ones, and supplies the VS turn phases and tips for pile
 * events. Both hook classes wrap whatever hooks were installed before them, and a call for an
 * instance without a VS manager goes on to those, so different rule sets can share one chain.
 * BuildMatchInit fills the player and scene lists of the init action, and
 * VSGameplayManager::MatchInit reads the scene list from it, so the build has to come first.
 */
#include "engine/match/VSMatchObjectHooks.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/MatchInitAction.h"
#include "engine/actions/SceneActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardDeckPile.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/ISkillBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/VSGameplayManager.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/VSPlayer.h"
#include "engine/turns/vs/VSCardMoveSkillPhases.h"
#include "engine/turns/vs/VSSceneSettlementPhases.h"

namespace GameplayEngine {

namespace {

// The manager's type is the test, so an instance that has no manager yet counts as not VS and its
// calls go to the previous hooks.
bool IsVSInstance(IGameplayInstance* instance) {
    return dynamic_cast<VSGameplayManager*>(RuleSetObjectHooks::ManagerOf(instance)) != nullptr;
}

// The cards of the records for the seat; an ID that is registered already keeps its card (a VS card is
// born once, when it leaves its deck).
std::vector<Cards::ICard*> CreateCards(const std::vector<Actions::CardObjectInfo>& records, PlayerBase* seat,
                                       IGameplayInstance* instance, std::vector<ComponentBase*>* created) {
    std::vector<Cards::ICard*> cards;
    for (const Actions::CardObjectInfo& info : records) {
        Cards::CardBase* card = Cards::CardUtil::GetCard(info.GetCardID(), instance);
        if (card != nullptr) {
            if (GPLogger* logger = instance->GetLogger()) {
                logger->Error("Card {0} is registered already; the record is not made again",
                              info.GetCardID());
            }
            // A repeated record is skipped and the rest are still made. The card is also missing
            // from the returned list, so a caller that moves the result does not move an existing
            // card a second time.
            continue;
        }
        card = Cards::CardUtil::CreateClientCardFromJsonData(RuleSetObjectHooks::CardJsonOf(info), seat,
                                                             instance);
        // Creation can yield null; such a record adds nothing to either list.
        if (card != nullptr) {
            cards.push_back(card);
            // The second list is optional: BuildMatchInit passes null and uses the return value,
            // while BuildAddedCards wants the cards as components in its action.
            if (created != nullptr) {
                created->push_back(card);
            }
        }
    }
    return cards;
}

} // namespace

void VSMatchObjectHooks::InstallOnce() {
    // A second run would put another layer of the same hooks over the first.
    static std::once_flag once;
    std::call_once(once, [] {
        InstallOnceOver<VSMatchObjectHooks>();
        // The current hooks must be fetched before the new ones are installed; otherwise the
        // wrapper would hold itself as its predecessor and forward calls to itself without end.
        std::shared_ptr<CardPileHooks> previousPileHooks = CardPileHooks::Get();
        // The constructor replaces a null predecessor with plain CardPileHooks, so the methods
        // below can forward without a null check.
        CardPileHooks::Install(std::make_shared<VSCardPileHooks>(previousPileHooks));
    });
}

void VSMatchObjectHooks::BuildMatchInit(Actions::MatchInitAction& action) {
    IGameplayInstance* instance = action.GetBaseGame();
    // Both conditions are needed: a VS manager on the instance and an action marked as VS. If
    // either is missing, the previous hooks build the match.
    if (!IsVSInstance(instance) || !action.mIsVSMode) {
        Previous().BuildMatchInit(action);
        return;
    }
    // Emptied first so that building the same action again does not list its seats twice.
    action.mPlayerList.clear();
    for (const Actions::MatchInitSeatRecord& record : action.mContent.mPlayerList) {
        // The seat comes before its cards, because each card is created for that seat and the move
        // below needs its two piles.
        VSPlayer* seat = VSPlayer::CreateFromSeatRecord(record, action.mCardDeckCount, instance);
        action.mPlayerList.push_back(seat);
        const std::vector<Cards::ICard*> hand = CreateCards(record.mCardList, seat, instance, nullptr);
        if (!hand.empty()) {
            // New cards reach the hand as a move out of the seat's deck pile instead of being put
            // there directly, so the pile code handles them as cards leaving the deck. For a hand
            // of three new cards this is one move of three; with no new cards no move is made.
            seat->GetCardDeckPile()->OnCardMove(CardMoveInfoList{CardMoveInfo(hand, seat->GetHandCardPile())},
                                                false);
        }
    }
    action.mScenePileList.clear();
    for (const Actions::SceneObjectRecord& record : action.mContent.mSceneList) {
        // A record without scene data yields an empty object, so the pile is always created from a
        // JSON object and not from null.
        const nlohmann::ordered_json sceneJson =
            record.mSceneJson.IsNull() ? nlohmann::ordered_json::object() : record.mSceneJson.Get();
        // Piles are appended in record order, and MatchInit keeps that order for the board.
        action.mScenePileList.push_back(KeyDictHandler::Create<ScenePileBase>(
            record.GetPropertyID(), record.mType, record.mOwner, sceneJson, instance));
    }
}

void VSMatchObjectHooks::BuildAddedCards(Actions::AddCardAction& action) {
    IGameplayInstance* instance = action.GetBaseGame();
    if (!IsVSInstance(instance)) {
        Previous().BuildAddedCards(action);
        return;
    }
    // A target that is not a seat gives a null receiver, and the cards are then created with no
    // seat.
    auto* receiver = dynamic_cast<PlayerBase*>(
        instance->GetKeyDictHandler()->GetRegisteredComponent(action.mTargetID, true));
    action.mNewCardList.clear();
    // The return value is not needed, as the new cards arrive in the action's own list. A card
    // that was registered before does not appear there.
    CreateCards(action.mCardList, receiver, instance, &action.mNewCardList);
}

void VSMatchObjectHooks::CheckFinalReward(Actions::VSSceneFinalRewardAction& action) {
    IGameplayInstance* instance = action.GetBaseGame();
    if (!IsVSInstance(instance)) {
        Previous().CheckFinalReward(action);
        return;
    }
    // This pass only compares; it changes neither the action nor the seats. Each mismatch is
    // reported separately, so one bad record does not end the check of the others.
    for (const Actions::PlayerSceneRewardRecord& player : action.mRewardList) {
        auto* seat = dynamic_cast<VSPlayer*>(
            instance->GetKeyDictHandler()->GetRegisteredComponent(player.mPlayerID, true));
        if (seat == nullptr) {
            QVException::ASSERT(false,
                                "VSSceneFinalRewardAction names " + player.mPlayerID + ", not a VS seat");
            // The seat is used right below, so the record must be left here even when the
            // assertion returns.
            continue;
        }
        const std::vector<ScenePileBase*>& won = seat->GetEndGameRewardScenes();
        for (const Actions::SceneRewardRecord& reward : player.mSceneRewardList) {
            // Scenes are matched by property ID, so the order in which the action lists them does
            // not matter.
            auto found = std::find_if(won.begin(), won.end(), [&reward](const ScenePileBase* scene) {
                return scene != nullptr && scene->GetPropertyID() == reward.mSceneID;
            });
            if (found == won.end()) {
                QVException::ASSERT(false, "Scene " + reward.mSceneID +
                                               " is not among the end-game reward scenes of " +
                                               player.mPlayerID);
                // Without a match the iterator is the end of the list and must not be dereferenced
                // below.
                continue;
            }
            Cards::ISceneEndGameSkill* skill = (*found)->GetEndGameSkill();
            const int local = skill != nullptr ? skill->GetRewardHP() : 0;
            // A record of 5 passes when the local skill also gives 5 and is reported when it gives
            // 8. A scene without a skill counts as 0, the same value CheckGameResult writes for
            // it.
            QVException::ASSERT(local == reward.mValue, "Scene " + reward.mSceneID + " reward " +
                                                            std::to_string(reward.mValue) + " differs from " +
                                                            std::to_string(local) + " here");
        }
    }
}

std::string VSMatchObjectHooks::GetOwnerCurrentPhaseName(IGameplayInstance* instance) {
    // The phase name is the only object hook here that returns a value, so the previous hook's
    // answer is passed back unchanged for other instances.
    return IsVSInstance(instance) ? OwnerPhaseName(instance) : Previous().GetOwnerCurrentPhaseName(instance);
}

// ---- pile hooks ----

VSCardPileHooks::VSCardPileHooks(std::shared_ptr<CardPileHooks> previous)
    : mPrevious(previous != nullptr ? std::move(previous) : std::make_shared<CardPileHooks>()) {}

std::shared_ptr<TurnPhaseBase>
VSCardPileHooks::CreateCardPostEnterSkillPhase(const CardMoveInfoList& cardMoveInfoList,
                                               const std::vector<CardMoveSkillInfo>& skills,
                                               CardPileBase* fromPile, IGameplayInstance* instance) {
    // The instance decides at each call, not at installation, because the same hook object serves
    // instances of different rule sets.
    if (!IsVSInstance(instance)) {
        return mPrevious->CreateCardPostEnterSkillPhase(cardMoveInfoList, skills, fromPile, instance);
    }
    return std::make_shared<CardPostEnterSkillPhase>(cardMoveInfoList, skills, fromPile, instance);
}

std::shared_ptr<TurnPhaseBase>
VSCardPileHooks::CreateScenePileSettlementConfirmPhase(ScenePileBase* pile, IGameplayInstance* instance) {
    if (!IsVSInstance(instance)) {
        return mPrevious->CreateScenePileSettlementConfirmPhase(pile, instance);
    }
    // This phase confirms the settlement of a pile; its waiting counterpart below also takes the
    // player being processed.
    return std::make_shared<ScenePileSettlementConfirmPhase>(pile, instance);
}

std::shared_ptr<TurnPhaseBase>
VSCardPileHooks::CreateWaitForScenePileSettlementConfirmPhase(ScenePileBase* pile, PlayerBase* processPlayer,
                                                              IGameplayInstance* instance) {
    if (!IsVSInstance(instance)) {
        return mPrevious->CreateWaitForScenePileSettlementConfirmPhase(pile, processPlayer, instance);
    }
    return std::make_shared<WaitForScenePileSettlementConfirmPhase>(pile, processPlayer, instance);
}

bool VSCardPileHooks::IsPresentCardPhase(const TurnPhaseBase* phase) {
    // No instance is passed in, so there is nothing to test for VS, and the previous hooks answer
    // for each phase.
    return mPrevious->IsPresentCardPhase(phase);
}

void VSCardPileHooks::OnAddCardtoDiscardPile(IGameplayInstance* instance, Cards::CardBase* card) {
    // Null means either that the instance is not VS or that it has no tip collection. Both cases
    // fall back to the previous hook, so the event still reaches a handler.
    TipMessageCollection* tips = IsVSInstance(instance) ? instance->GetTipMessageCollection() : nullptr;
    if (tips == nullptr) {
        mPrevious->OnAddCardtoDiscardPile(instance, card);
        return;
    }
    tips->OnAddCardtoDiscardPile(card);
}

void VSCardPileHooks::OnSceneSettlementAllocRewards(IGameplayInstance* instance, ScenePileBase* pile,
                                                    PlayerBase* player, int reward) {
    // The same fallback as for discarded cards; exactly one of the two receivers gets the reward
    // event, so a tip is not requested twice.
    TipMessageCollection* tips = IsVSInstance(instance) ? instance->GetTipMessageCollection() : nullptr;
    if (tips == nullptr) {
        mPrevious->OnSceneSettlementAllocRewards(instance, pile, player, reward);
        return;
    }
    tips->OnSceneSettlementAllocRewards(pile, player, reward);
}

void VSCardPileHooks::OnSceneSettlementCleanCards(IGameplayInstance* instance,
                                                  const std::string& sceneDisplayName) {
    TipMessageCollection* tips = IsVSInstance(instance) ? instance->GetTipMessageCollection() : nullptr;
    if (tips == nullptr) {
        mPrevious->OnSceneSettlementCleanCards(instance, sceneDisplayName);
        return;
    }
    // Only the scene's display name is passed on, so this tip does not depend on the pile itself.
    tips->OnSceneSettlementCleanCards(sceneDisplayName);
}

void VSCardPileHooks::ShowPileTip(CardPileBase* pile, const std::string& textKey, const QVArgList& args) {
    // VS adds nothing of its own to general pile tips, so they are forwarded for every instance.
    mPrevious->ShowPileTip(pile, textKey, args);
}

} // namespace GameplayEngine
