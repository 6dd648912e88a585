#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameplayEngine {

// The events a phase can wait for. A phase returns the list of the events it waits for when it starts;
// the components that notice one of them report it to the owner seat's TurnProcess, and the report ends
// the current phase when that phase waits for it. The numbers travel in PlayerTurnProcessAction and in
// logs, so they never change.
enum class TurnBindFunctions : int32_t {
    None = 0,
    OnAddCardAction = 1,
    OnCardPresentEnd = 2,
    OnChooseTradeCard = 3,
    OnChooseDrawCard = 4,
    OnChoosePresentCard = 5,
    OnDirectTurnEnd = 6,
    OnGameResultGenerated = 7,
    OnHandCardMoved = 8,
    OnMoveCardTargeted = 9,
    OnMoveCardNotTargeted = 10,
    OnOneCardDiscarded = 11,
    OnOneCardHidden = 12,
    OnOtherHandCardAdded = 13,
    OnOwnerHandCardAdded = 14,
    OnPlayerRevived = 15,
    OnPlayerTurnEnd = 16,
    OnPreLeaveSkillEnd = 17,
    OnSceneEndGameSkillFinished = 18,
    OnSceneSettlementConfirmed = 19,
    OnSceneSettlementHPRewardEnd = 20,
    OnSceneSettlementActivatorEnd = 21,
    OnSceneTargetCancelled = 22,
    OnSeizePowerEnd = 23,
    OnSkillInformerProcessed = 24,
    OnSkillInformerTargeted = 25,
    OnSkillInformerResult = 26,
    OnSkillBeheadOKBtnClicked = 27,
    OnSkillBeheadResult = 28,
    OnSkillInspectOKBtnClicked = 29,
    OnSkillInspectResult = 30,
    OnSkillInspectConfirmed = 31,
    OnSkillRobOKBtnClicked = 32,
    OnSkillRobResult = 33,
    OnSkillSlutOKBtnClicked = 34,
    OnSkillSlutResult = 35,
    OnSkillRectifyConfirmed = 36,
    OnSkillRectifyResult = 37,
    OnSkipTrade = 38,
    OnSkipSkill = 39,
    OnSkillVSAuditProcessed = 40,
    OnSkillVSAuditTargeted = 41,
    OnSkillVSAuditResult = 42,
    OnSkillVSBeheadProcessed = 43,
    OnSkillVSExpeditionSuccess = 44,
    OnSkillVSExpeditionFail = 45,
    OnSkillVSPileCardRemoveHandled = 46,
    OnSkillVSRectifyHandled = 47,
    OnSkillVSReviveResult = 48,
    OnSkillVSSlutHandled = 49,
    END_OF_LIST = 50,
};

// The events a phase waits for, in the order the phase gave them.
using TurnBindFunctionSet = std::vector<TurnBindFunctions>;

// What a phase start returns: the events it waits for, or none when it has nothing to wait for (it then
// ends in a later digestion pass, through a None report that names it).
using PhaseEventList = std::optional<TurnBindFunctionSet>;

// The arguments that come with a reported event: engine objects of any type, in order. Most reports
// pass none; a None report passes the phase it ends (as std::shared_ptr<TurnPhaseBase>); some skills
// pass data of their own. This is the same list that PlayerTurnProcessAction carries.
using TurnArgumentList = std::vector<std::any>;

// The member name of an event ("OnAddCardAction"); a value outside the list gives its number, so a log
// line never loses what was reported.
std::string TurnBindFunctionsName(TurnBindFunctions event);
std::string TurnBindFunctionsName(int32_t event);

// The event of a name, as TurnBindFunctionsName writes it; none for any other text.
std::optional<TurnBindFunctions> TurnBindFunctionsFromName(const std::string& name);

// Whether the list holds the event.
bool ContainsEvent(const TurnBindFunctionSet& events, TurnBindFunctions event);

} // namespace GameplayEngine
