#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/GameBaseObject.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVString.h"

namespace GameplayEngine {

class PlayerBase;
class ScenePileBase;

namespace Cards {
class CardBase;
class ICard;
} // namespace Cards

// A message component: registered (not static) so that the test bed can check it; it takes no actions.
class MessageBase : public ComponentBase {
public:
    MessageBase(const std::string& id, IGameplayInstance* instance);
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
};

// One display slot of a tip pool. Its text stays after it is hidden; a new text shows it again.
class TipMessage : public MessageBase {
public:
    TipMessage(const std::string& id, IGameplayInstance* instance);

    // Shows the text for showTicks engine ticks (TIP_MSG_INVALID_SHOWTIME for the default), joins the
    // update loop and logs the start line (and the end line of a text it replaces).
    void AddToUpdate(const std::string& text, int32_t showTicks);
    // Ends the show time; the next update pass hides the slot.
    void Clean();
    int32_t GetCurrentTicks() const { return mShow ? mShowTicks : 0; }
    // Counts the show time down; hides the slot (and leaves the loop) once it reaches 0. A slot that does
    // not count down leaves the loop at once and keeps showing its text until it is cleaned.
    bool Update() override;
    // The component check, then "mTipMessage" as a text key formatted with "Str0"/"Str1".
    void ValidateAttributes(const nlohmann::ordered_json& expected) override;
    void LogTipMessage(bool start);
    const ComponentAttributeTable& GetAttributeTable() const override;

    bool mShow = false;
    bool mCountDown = true;
    // Empty until first used (the "null" of a slot that never showed a text).
    std::string mTipMessage;
    int32_t mShowTicks = 0;
    int64_t mInsertTimestamp = 0;
};

// The slots of one message type. A pool never joins the update loop; its slots do.
class TipMessagePool : public ComponentBase {
public:
    // Makes the slots "TipMessage_" + namePart + "_" + index.
    TipMessagePool(const std::string& id, IGameplayInstance* instance, int slotCount,
                   const std::string& namePart, bool countDown);
    ~TipMessagePool() override;

    // The slot a new text takes: slot 0 of the sorted list.
    TipMessage* GetAvailableTipMessage() { return mTipMessageList.front(); }
    // Ascending by the ticks left, so hidden slots come first.
    void Sort();
    void Clean();
    // The slots with a text that are shown (or every slot with a text, includeHidden), the newest first.
    std::vector<TipMessage*> GetNonEmptyMessages(bool includeHidden) const;
    bool Update() override { return false; }
    // Succeeds when any slot's check succeeds; otherwise "TipMessage Pool Validation fail!".
    void ValidateAttributes(const nlohmann::ordered_json& expected) override;

    std::vector<TipMessage*> mTipMessageList;

private:
    std::vector<std::unique_ptr<TipMessage>> mOwnedSlots;
};

// The tips of one gameplay instance: three pools of display slots chosen by the text key's own type, and
// the newest-first history of every text. Tips are raised on the engine thread; the screen reads them
// between frames under the engine-state mutex.
class TipMessageCollection : public GameBaseObject {
public:
    explicit TipMessageCollection(IGameplayInstance* instance);
    ~TipMessageCollection() override;

    // Places an already formatted text in the pool of the type, and in the history.
    void InsertMessage(MessageType type, const std::string& text);
    // The key's text from the in-game text table, formatted with the arguments, placed by its own type.
    void InsertMessage(const std::string& key, const QVArgList& args);
    void Clean(MessageType type);
    void CleanAll();
    std::vector<TipMessage*> GetDisplayMessages(int count) const;
    std::vector<std::string> GetHistoryMessages(int count) const;
    TipMessage* GetMessageByType(MessageType type);

    // The display name of a player, as the client services give it (ClientServices::DisplayName).
    std::string GetPlayerName(const std::string& playerID) const;
    std::string GetPlayerName(const PlayerBase* player) const;

    TipMessagePool* GetNormalPool() const { return mTipMessagePoolNormal.get(); }
    TipMessagePool* GetPhasePool() const { return mTipMessagePoolPhase.get(); }
    TipMessagePool* GetUnrepeatablePool() const { return mTipMessagePoolUnrepeatable.get(); }

    // ---- no argument ----
    void OnRevealAllCard();
    void OnStarterPrepare();
    void OnStarterPrepareWait();
    void OnHandCardPrepare();
    void OnYourTurnStart();
    void OnYourAutoDrawCard();
    void OnYourTradeStart();
    void OnYouWin();
    void OnYourReconnectingStart();
    void OnYourReconnectingEnd();
    void OnSkillBeheadYourStart();
    void OnSkillInspectYourStart();
    void OnSkillRobYourStart();
    void OnSkillRectifyYourStart();
    void OnSkillRobYourReturn();
    void OnCardNoPresentSkill();
    void OnCheckGameResult();

    // ---- one player's name ----
    void OnTimerExpired(const PlayerBase* player);
    void OnPlayerTurnStart(const PlayerBase* player);
    void OnPlayerAutoDrawCard(const PlayerBase* player);
    void OnPlayerTurnEnd(const PlayerBase* player);
    void OnPlayerTradeStart(const PlayerBase* player);
    void OnTradeTargetedProcess(const PlayerBase* tradingPlayer);
    void OnPlayerTradeEnd(const PlayerBase* player);
    void OnPlayerDrawCardStart(const PlayerBase* player);
    void OnPlayerPresentCardStart(const PlayerBase* player);
    void OnPlayerHideOneCard(const PlayerBase* player);
    void OnYourTradeWaitTargetReturnCard(const PlayerBase* target);
    void OnYourTradePhaseEnd(const PlayerBase* target);
    void OnPlayerWin(const PlayerBase* player);
    void OnPartnerWin(const PlayerBase* player);
    void OnSkillRobStart(const PlayerBase* robbingPlayer);
    void OnTimerStart(const PlayerBase* player);
    void OnTimerDisable(const PlayerBase* player);
    void OnPlayerChooseLocationStart(const PlayerBase* player);
    void OnPlayerTradeProcess(const PlayerBase* tradingPlayer, const PlayerBase* target);

    // ---- one other argument ----
    void OnSkillTargetCardYourStart(const std::string& skillName);
    void OnYourPresentAnotherCardStart(int handLimit);
    void OnCardNotPresentable(const std::string& cardClass);
    void OnPresentCardWithoutSkill(const std::string& cardClass);
    void OnSceneSettlementConfirm(const ScenePileBase* scene);
    void OnSceneSettlementCleanCards(const std::string& sceneDisplayName);
    void OnSceneEndGamePowerEqual(const ScenePileBase* scene);
    void OnVSPeopleRageSkillStart(const std::string& cardClass);

    // ---- several arguments ----
    void OnSkillTargetCardYourTargeted(const PlayerBase* source, CategoryName category,
                                       const std::string& skillName);
    void OnSkillTargetCardPlayerTargeted(const PlayerBase* source, const PlayerBase* target,
                                         CategoryName category, const std::string& skillName);
    void OnSkillTargetCardWaitForReaction(const PlayerBase* target, CategoryName category);
    void OnSkillInspectYourTargeted(const PlayerBase* source, const std::string& cardClass, int hpChange);
    void OnSceneSettlementWaitForConfirm(const ScenePileBase* scene, const PlayerBase* player);
    void OnSceneSettlementAllocRewards(const ScenePileBase* scene, const PlayerBase* player, int rewardHP);
    void OnSceneEndGameAllocRewards(const ScenePileBase* scene, const PlayerBase* player, int rewardHP);
    void OnSkillSkippedWithConditionUnmatch(const std::string& sourceCardClass, const std::string& skillName);
    void OnVSBeheadSkillProcess(const std::string& sourceCardClass, const std::string& pileDisplayName,
                                const std::string& discardedCardClass);
    void OnVSHealSkillStart(const ScenePileBase* scene, int increaseHP);
    void OnVSRectifyResult(const ScenePileBase* targetScene,
                           const std::vector<Cards::ICard*>& rectifiedCards);

    // ---- choosing between keys ----
    void OnMatchInit(bool isStarter);
    void OnYourPresentCardStart(bool force, int hpLimit);
    void OnCountdownTurnStart(const std::string& playerID);
    void OnSkillTargetCardResult(int result, const PlayerBase* target, CategoryName category,
                                 const std::string& discardedCardClass, const std::string& skillName);
    void OnProtectSkillResult(const PlayerBase* target, const PlayerBase* source,
                              const std::string& cardClass, int recovery, int attack);
    void OnShameSkillResult(const PlayerBase* target, const PlayerBase* source, const std::string& cardClass,
                            int recovery, int attack);
    void OnSkillBeheadYourTargeted(bool success, const PlayerBase* source, const std::string& cardClass,
                                   int hpChange);
    void OnSkillBeheadResult(bool success, const PlayerBase* source, const PlayerBase* target,
                             const std::string& cardClass, int hpChange);
    void OnSkillInspectResult(const PlayerBase* source, const PlayerBase* target, int hpChange);
    void OnSkillRobResult(const PlayerBase* source, const PlayerBase* target, int sourceHPChange,
                          int targetHPChange);
    void OnSkillSlutResult(const PlayerBase* source, const PlayerBase* target, int sourceHPChange,
                           int targetHPChange, bool strong);
    void OnSkillSlutYourStart(bool strong);
    void OnSkillSlutNoTarget(bool strong);
    void OnSkillSlutNoTargetOthers(const PlayerBase* source, bool strong);
    void OnSkillStrongInformerStart(const PlayerBase* source);
    void OnRevealSkillDialogActivate(const PlayerBase* player, int revealSkillCount);
    void OnAddCardtoGraveyard(const std::string& cardClass);
    void OnAddCardtoDiscardPile(const Cards::CardBase* card);
    void OnYourRevived(const std::vector<std::string>& revivedCardClasses);
    void OnPlayerRevived(const PlayerBase* player, const std::vector<std::string>& revivedCardClasses);
    void OnSceneEndGameNoReward(const ScenePileBase* scene, bool hasEndGameSkill);
    void OnSeizePower(const PlayerBase* player, int hpReward);
    void OnVSBeheadSkillStart(const std::string& sourceCardClass, bool isOwner);
    // removedCardNames empty: no card was removed; targetPileName empty: no target pile.
    void OnVSPileCardRemoveResult(const std::string& sourceCardClass, const std::string& skillName,
                                  const std::string& targetPileName, const std::string& removedCardNames);
    void OnVSScapegoatSkillStart(const std::string& sourceCardClass, const Cards::CardBase* replacedCard);
    // inspectType: 0 random, 1 highest HP.
    void OnVSInspectSkillResult(const std::string& sourceCardClass, const Cards::CardBase* inspectedCard,
                                const PlayerBase* source, const PlayerBase* target, int inspectType);

    // The display texts the operations use.
    static std::string CardName(const std::string& cardClass);
    static std::string CategoryDisplayName(CategoryName category);
    static std::string SceneName(const ScenePileBase* scene);
    // Each name followed by ", ", the last separator included.
    static std::string RevivedListText(const std::vector<std::string>& cardClasses);

private:
    bool IsOwner(const PlayerBase* player) const;
    // Raises a key without formatting its text.
    void InsertUnformatted(const std::string& key);

    // The history is read by the table's tip panel on the main thread, outside the engine-state lock, while
    // the engine thread adds to it; its own lock keeps the copy the reader takes whole.
    mutable std::mutex mHistoryLock;
    std::vector<std::string> mHistoryMessageList;
    std::unique_ptr<TipMessagePool> mTipMessagePoolNormal;
    std::unique_ptr<TipMessagePool> mTipMessagePoolPhase;
    std::unique_ptr<TipMessagePool> mTipMessagePoolUnrepeatable;
};

} // namespace GameplayEngine
