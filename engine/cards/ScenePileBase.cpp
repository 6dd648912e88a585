/*
 * Holds the cards on a board location grouped by owning player and sees them through entry, buffs,
 * settlement and discard. The card lists, totals and skills sit behind one ScenePileCommonData
 * object, to which most queries pass straight through. Entering cards are stored first, then the
 * buff, the status update and the settlement test run, and the last of these may insert a
 * confirmation phase on the owner seat. Settlement rewards and target marks arrive as actions in
 * HandleAction. The target flags are atomic because the screen reads them from outside the engine
 * thread.
 */
#include "engine/cards/ScenePileBase.h"

#include <nlohmann/json.hpp>

#include "engine/actions/SceneActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/ISkillBase.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"
#include "engine/foundation/SceneInfoReader.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/WaitTurnBase.h"

namespace GameplayEngine {

namespace {

// Gives null when the instance or its manager is missing, so callers have to handle an instance
// without an owner seat.
PlayerBase* OwnerOf(IGameplayInstance* instance) {
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    return manager != nullptr ? manager->GetOwner() : nullptr;
}

} // namespace

std::string ScenePileBase::PileIDOf(const std::string& type, const std::string& sceneProvider) {
    return type + "_" + sceneProvider;
}

ScenePileBase::ScenePileBase(const std::string& ID, const std::string& type, const std::string& sceneProvider,
                             const nlohmann::ordered_json& sceneData, IGameplayInstance* baseGame)
    : CardPileBase(ID, baseGame, false) {
    // The data object receives this pile while the member is still null, so its constructor must
    // not call back into methods here that read the member.
    mScenePileCommonData =
        std::make_unique<ScenePileCommonData>(type, sceneProvider, sceneData, this, baseGame);
}

ScenePileBase::~ScenePileBase() = default;

void ScenePileBase::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    // These two kinds are finished here and do not reach the base pile. A null action matches
    // neither cast and is passed on.
    if (const auto* settlement = dynamic_cast<const Actions::SceneSettlementAction*>(action.get())) {
        OnSceneSettlementAction(*settlement);
        return;
    }
    if (const auto* targeted = dynamic_cast<const Actions::ScenePileTargeted*>(action.get())) {
        SetIsTargeted(targeted->mIsTargeted);
        return;
    }
    CardPileBase::HandleAction(action);
}

void ScenePileBase::ValidateAttributes(const nlohmann::ordered_json& attributes) {
    if (!attributes.is_object() || !attributes.contains("mCardSet")) {
        ComponentBase::ValidateAttributes(attributes);
        return;
    }
    // From here on only the card list is checked; other attributes in the same object are not
    // validated. The check runs one way: cards on the scene that the list leaves out are not
    // reported.
    const nlohmann::ordered_json& expected = attributes["mCardSet"];
    if (!expected.is_array()) {
        return;
    }
    for (const nlohmann::ordered_json& index : expected) {
        // An entry that is not an integer is looked up as -1 instead of being skipped, so it still
        // goes through the test below.
        const std::string cardID =
            Cards::CardUtil::GetCardIDFromIndex(index.is_number_integer() ? index.get<int>() : -1);
        Cards::CardBase* card = Cards::CardUtil::GetCard(cardID, GetBaseGame());
        QVException::LOCAL_TEST(
            card != nullptr && HasCard(card),
            QVString::Format("Error Component {0} Validation Failed, mCardSet [{1}] doesn't have {2}",
                             {propertyID, GetDebugInfo(), cardID}));
    }
}

bool ScenePileBase::HasCard(Cards::ICard* card) {
    return mScenePileCommonData->HasCard(card);
}

std::vector<Cards::ICard*> ScenePileBase::GetPlayerCards(IPlayerBase* player) {
    if (player == nullptr) {
        std::vector<Cards::ICard*> cards;
        for (const auto& entry : mScenePileCommonData->GetFullPlayerCardSet()) {
            cards.insert(cards.end(), entry.second.mCardList.begin(), entry.second.mCardList.end());
        }
        return cards;
    }
    if (const ScenePileSinglePlayerData* data = mScenePileCommonData->FindPlayerData(player)) {
        // The list is returned by value, so a caller can move cards off the scene while walking
        // its result.
        return data->mCardList;
    }
    GELogger()->Info("Cannot find player {0}'s cards from scene {1}", player->GetID(), propertyID);
    return {};
}

std::string ScenePileBase::GetDisplayName() const {
    const SceneBaseInfo* info = mScenePileCommonData->GetSceneInfo();
    // Without a scene record the property ID stands in, so messages still name the location.
    return info != nullptr ? info->GetDisplayCardName() : propertyID;
}

// Builds one line for logs. For type A, provider B and a player p1 with 12 HP, 5 LP and cards x
// and y it reads "A_B: [p1-12-5]: x,y,;".
std::string ScenePileBase::GetDebugInfo() const {
    std::string text = QVString::Format(
        "{0}_{1}: ", {mScenePileCommonData->GetSceneType(), mScenePileCommonData->GetSceneProvider()});
    for (const auto& [player, data] : mScenePileCommonData->GetFullPlayerCardSet()) {
        text += QVString::Format("[{0}-{1}-{2}]: ", {player != nullptr ? player->GetID() : std::string(),
                                                     data.GetTotalHP(), data.GetTotalLP()});
        for (const Cards::ICard* card : data.mCardList) {
            text += card->GetDebugStr() + ",";
        }
        text += ";";
    }
    return text;
}

void ScenePileBase::OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) {
    for (Cards::ICard* card : cardList) {
        IPlayerBase* owner = card->GetOwner();
        QVException::ASSERT(owner != nullptr, "Card {0} enters scene {1} without an owner",
                            card->GetDebugStr(), propertyID);
        // The assertion above only reports, so this skip is what keeps a card without an owner out
        // of the per-player lists.
        if (owner == nullptr) {
            continue;
        }
        mScenePileCommonData->AddCard(owner, card);
        if (dynamic_cast<IHandCardPile*>(card->GetCardPile(1)) != nullptr) {
            GELogger()->Info("Card {0} is presenting from Hand", card->GetDebugStr());
        }
    }
    // The buff runs once all the cards are stored, so it finds the whole group on the scene. It
    // gets the full list, including a card skipped above for lack of an owner.
    if (Cards::ISceneBuffSkill* buff = GetSceneBuffSkill()) {
        buff->OnCardEnterScene(cardList, this);
    }
    CardPileUtil::UpdateCardAndPlayerStatus(GetBaseGame());
    // This comes last so that the total compared with the threshold is the one left after the buff
    // and the status update.
    CheckAndStartSettlement();
}

void ScenePileBase::OnCardLeaveImpl(const std::vector<Cards::ICard*>& cardList) {
    // The cards are gone from the lists before the buff is told, so totals it reads here no longer
    // include them. Unlike entry, leaving runs no status update or settlement test of its own.
    mScenePileCommonData->RemoveCardList(cardList);
    if (Cards::ISceneBuffSkill* buff = GetSceneBuffSkill()) {
        buff->OnCardLeaveScene(cardList, this);
    }
}

void ScenePileBase::OnCardHoverStartImpl() {
    throw QVNotImplementedException("ScenePileBase.OnCardHoverStartImpl is not implemented");
}

void ScenePileBase::OnCardHoverEndImpl() {
    throw QVNotImplementedException("ScenePileBase.OnCardHoverEndImpl is not implemented");
}

Cards::ISceneEndGameSkill* ScenePileBase::GetEndGameSkill() {
    return mScenePileCommonData->GetEndGameSkill(GetBaseGame());
}

const SceneBaseInfo* ScenePileBase::GetSceneBaseInfo() const {
    return mScenePileCommonData->GetSceneInfo();
}

bool ScenePileBase::IsSettlement() {
    return mScenePileCommonData->IsSettlement();
}

std::string ScenePileBase::GetSceneNameID() const {
    const SceneBaseInfo* info = mScenePileCommonData->GetSceneInfo();
    return info != nullptr ? info->GetSceneNameID() : std::string();
}

Cards::SceneSettlementSkill* ScenePileBase::GetSettlementSkill() {
    return mScenePileCommonData->GetSettlementSkill(GetBaseGame());
}

Cards::ISceneBuffSkill* ScenePileBase::GetSceneBuffSkill() {
    return mScenePileCommonData->GetSceneBuffSkill(GetBaseGame());
}

const ScenePileCommonData::PlayerCardSet& ScenePileBase::GetCardSet() const {
    return mScenePileCommonData->GetFullPlayerCardSet();
}

int ScenePileBase::GetTotalHP() const {
    return mScenePileCommonData->GetTotalHP();
}

int ScenePileBase::GetTotalHP(const IPlayerBase* player) const {
    return mScenePileCommonData->GetTotalHP(player);
}

int ScenePileBase::GetTotalLP(const IPlayerBase* player) const {
    return mScenePileCommonData->GetTotalLP(player);
}

int ScenePileBase::GetSettlementHP() const {
    return mScenePileCommonData->GetSettlementHP();
}

// With 10 LP for the base player and 4 and 3 for two others, the result is 10 - 4 - 3 = 3. It
// turns negative when the others together hold more.
int ScenePileBase::GetLPDifference(const IPlayerBase* basePlayer) const {
    int difference = GetTotalLP(basePlayer);
    for (const auto& [player, data] : mScenePileCommonData->GetFullPlayerCardSet()) {
        if (player != basePlayer) {
            difference -= data.GetTotalLP();
        }
    }
    return difference;
}

std::vector<IPlayerBase*> ScenePileBase::GetHighestHPPlayers() const {
    std::vector<IPlayerBase*> result;
    // Starting at 0 keeps players with a negative total out, so the result can be empty although
    // players have entries. For totals 5, 8 and 8 the list holds the first player, is cleared for
    // the second, and then gains the third.
    int best = 0;
    for (const auto& [player, data] : mScenePileCommonData->GetFullPlayerCardSet()) {
        const int hp = data.GetTotalHP();
        if (hp > best) {
            result.clear();
            result.push_back(player);
            best = hp;
        } else if (hp == best) {
            result.push_back(player);
        }
    }
    return result;
}

bool ScenePileBase::IsPlayerInAdvantage(const IPlayerBase* player) {
    const int total = GetTotalHP();
    Cards::ISceneEndGameSkill* endGameSkill = GetEndGameSkill();
    // Integer division rounds down: a total of 9 without the skill gives 6 here and 4 for the
    // half, so a player with 5 is in advantage. Without the skill, any positive total passes the
    // second test and the majority alone decides. With it, a total exactly at the activation value
    // is not enough.
    const int activatedHP = endGameSkill != nullptr ? endGameSkill->GetActivatedHP() : total * 2 / 3;
    return GetTotalHP(player) > total / 2 && total > activatedHP;
}

bool ScenePileBase::CheckAndStartSettlement() {
    if (!IsSettlement()) {
        return false;
    }
    PlayerBase* owner = OwnerOf(GetBaseGame());
    // True means the threshold has been reached, not that a phase was inserted, which is why this
    // exit and the one for a missing phase return it too.
    if (owner == nullptr) {
        GELogger()->Info("Scene {0} settles, but the instance has no owner seat to confirm it", propertyID);
        return true;
    }
    std::shared_ptr<TurnPhaseBase> phase;
    // An owner in an active turn confirms the settlement itself. Otherwise the waiting phase is
    // built around the seat that the wait turn is processing, which is null when the current turn
    // is not a wait turn.
    if (owner->IsInActiveTurn()) {
        phase = CardPileHooks::Get()->CreateScenePileSettlementConfirmPhase(this, GetBaseGame());
    } else {
        auto waitTurn = std::dynamic_pointer_cast<WaitTurnBase>(owner->GetCurrentTurn());
        PlayerBase* processPlayer = waitTurn != nullptr ? waitTurn->GetCurrentProcessPlayer() : nullptr;
        phase = CardPileHooks::Get()->CreateWaitForScenePileSettlementConfirmPhase(this, processPlayer,
                                                                                   GetBaseGame());
    }
    if (phase == nullptr) {
        GELogger()->Error("Scene {0} settles, but no settlement confirmation phase could be made",
                          propertyID);
        return true;
    }
    owner->InsertNewPhase(phase, false);
    return true;
}

void ScenePileBase::DiscardAllCards() {
    // The hook is called before any card is moved, so the scene still holds its cards at that
    // point.
    CardPileHooks::Get()->OnSceneSettlementCleanCards(GetBaseGame(), GetDisplayName());
    CardMoveInfoList move;
    // The loop only collects; the move starts after it, because cards leaving the pile are removed
    // from the very lists being walked here.
    for (const auto& [player, data] : mScenePileCommonData->GetFullPlayerCardSet()) {
        auto* seat = dynamic_cast<PlayerBase*>(player);
        if (seat == nullptr || seat->GetDiscardPile() == nullptr) {
            GELogger()->Error("Scene {0}: player {1} has no discard pile, its cards stay", propertyID,
                              player != nullptr ? player->GetID() : std::string("none"));
            // A player without a discard pile is left out of the move, while the cards of the
            // other players still go.
            continue;
        }
        move.emplace_back(data.mCardList, seat->GetDiscardPile());
    }
    OnCardMove(move, true);
}

void ScenePileBase::CardOwnerChange(Cards::CardBase* card, PlayerBase* newOwner) {
    // The card is taken out while it still names its old owner and added again under the new one,
    // which keeps the per-player lists and totals in step with the card's owner. It does not pass
    // through the enter and leave methods, so neither the scene buff nor the settlement test runs
    // from here.
    mScenePileCommonData->RemoveCard(card);
    card->SetCardOwner(newOwner);
    mScenePileCommonData->AddCard(newOwner, card);
    CardPileUtil::UpdateCardAndPlayerStatus(GetBaseGame());
    NeedsRenderUpdate();
}

// Does not touch the flag itself: the mark changes when the action comes back through
// HandleAction, on this instance as on the others. Init comes before the two sending calls so that
// the action has its content when it is queued.
void ScenePileBase::OnTargeted(bool bTargeted, PlayerBase* sourcePlayer) {
    auto action = std::make_shared<Actions::ScenePileTargeted>(propertyID, GetBaseGame());
    action->Init(bTargeted, sourcePlayer != nullptr ? sourcePlayer->GetID() : std::string());
    action->NeedServerBroadcast();
    action->NeedClientDigest();
}

nlohmann::ordered_json ScenePileBase::ToJsonData() const {
    return mScenePileCommonData->ToJsonData(propertyID);
}

void ScenePileBase::SetTargetable(bool targetable) {
    // The exchange stores the new value and returns the old one in a single step, so a render
    // update is requested only for a real change, even if two threads set the flag at once.
    if (mTargetable.exchange(targetable) != targetable) {
        NeedsRenderUpdate();
    }
}

void ScenePileBase::SetIsTargeted(bool isTargeted) {
    if (mIsTargeted.exchange(isTargeted) != isTargeted) {
        NeedsRenderUpdate();
    }
}

void ScenePileBase::OnSceneSettlementAction(const Actions::SceneSettlementAction& action) {
    if (action.HasPlayer()) {
        KeyDictHandler* registry = GetKeyDictHandler();
        PlayerBase* player =
            registry != nullptr ? registry->GetComponent<PlayerBase>(action.mPlayerID) : nullptr;
        if (player == nullptr) {
            GELogger()->Error("Scene {0}: the settlement rewards {1}, who is not a registered player",
                              propertyID, action.mPlayerID);
        } else {
            // The settlement reward is added without an HP change action, as the rules name AddValue here.
            if (action.mHPReward != 0 && player->GetPlayerHP() != nullptr) {
                player->GetPlayerHP()->AddValue(action.mHPReward);
            }
            // The hook is called even when the reward is 0 or the player has no HP object, so it
            // cannot be taken as proof that HP changed.
            CardPileHooks::Get()->OnSceneSettlementAllocRewards(GetBaseGame(), this, player,
                                                                action.mHPReward);
        }
    } else {
        // With no player to reward, the sign of the reward picks the text: -1 shows the no-skill
        // message, while 0 shows the one for equal HP.
        CardPileHooks::Get()->ShowPileTip(this,
                                          action.mHPReward < 0
                                              ? "STRING_PILE_SCENE_SETTLEMENT_NO_REWARD_NO_SKILL"
                                              : "STRING_PILE_SCENE_SETTLEMENT_NO_REWARD_HP_EQUAL",
                                          {GetDisplayName()});
    }
    // Every path gets here, including an unknown player and a settlement without a reward, so the
    // owner's turn learns that the reward step has ended in each case.
    CardPileUtil::ReportToOwnerTurn(GetBaseGame(), TurnBindFunctions::OnSceneSettlementHPRewardEnd);
}

} // namespace GameplayEngine
