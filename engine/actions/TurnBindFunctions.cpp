/*
 * Turns turn events into their member names and back through one table indexed by the event's
 * number. The typed name function goes through the integer one, so both share the same range
 * check, and the reverse lookup searches the same table. Nothing here changes state, so the calls
 * may come in any order. The table and the enumeration must therefore change together.
 */
#include "engine/actions/TurnBindFunctions.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace GameplayEngine {

namespace {

// Indexed by the enumeration's value; the order is the order of the declaration.
constexpr std::array<std::string_view, 51> EVENT_NAMES = {
    "None",
    "OnAddCardAction",
    "OnCardPresentEnd",
    "OnChooseTradeCard",
    "OnChooseDrawCard",
    "OnChoosePresentCard",
    "OnDirectTurnEnd",
    "OnGameResultGenerated",
    "OnHandCardMoved",
    "OnMoveCardTargeted",
    "OnMoveCardNotTargeted",
    "OnOneCardDiscarded",
    "OnOneCardHidden",
    "OnOtherHandCardAdded",
    "OnOwnerHandCardAdded",
    "OnPlayerRevived",
    "OnPlayerTurnEnd",
    "OnPreLeaveSkillEnd",
    "OnSceneEndGameSkillFinished",
    "OnSceneSettlementConfirmed",
    "OnSceneSettlementHPRewardEnd",
    "OnSceneSettlementActivatorEnd",
    "OnSceneTargetCancelled",
    "OnSeizePowerEnd",
    "OnSkillInformerProcessed",
    "OnSkillInformerTargeted",
    "OnSkillInformerResult",
    "OnSkillBeheadOKBtnClicked",
    "OnSkillBeheadResult",
    "OnSkillInspectOKBtnClicked",
    "OnSkillInspectResult",
    "OnSkillInspectConfirmed",
    "OnSkillRobOKBtnClicked",
    "OnSkillRobResult",
    "OnSkillSlutOKBtnClicked",
    "OnSkillSlutResult",
    "OnSkillRectifyConfirmed",
    "OnSkillRectifyResult",
    "OnSkipTrade",
    "OnSkipSkill",
    "OnSkillVSAuditProcessed",
    "OnSkillVSAuditTargeted",
    "OnSkillVSAuditResult",
    "OnSkillVSBeheadProcessed",
    "OnSkillVSExpeditionSuccess",
    "OnSkillVSExpeditionFail",
    "OnSkillVSPileCardRemoveHandled",
    "OnSkillVSRectifyHandled",
    "OnSkillVSReviveResult",
    "OnSkillVSSlutHandled",
    "END_OF_LIST",
};

// Ties the table's size to the enumeration: END_OF_LIST is 50, so 51 entries are needed. A new
// event needs a larger size and its name at the index equal to its value.
static_assert(EVENT_NAMES.size() == static_cast<size_t>(TurnBindFunctions::END_OF_LIST) + 1,
              "every event needs its name");

} // namespace

// The last index is 50, so 50 gives "END_OF_LIST" while 51 gives "51" and -1 gives "-1".
std::string TurnBindFunctionsName(int32_t event) {
    if (event < 0 || static_cast<size_t>(event) >= EVENT_NAMES.size()) {
        return std::to_string(event);
    }
    return std::string(EVENT_NAMES[static_cast<size_t>(event)]);
}

std::string TurnBindFunctionsName(TurnBindFunctions event) {
    return TurnBindFunctionsName(static_cast<int32_t>(event));
}

// The match is exact and the index found is the event's value: "OnSkipTrade" at index 38 gives
// event 38. "None" gives the event None, not an empty result, and a number text such as "51" finds
// nothing.
std::optional<TurnBindFunctions> TurnBindFunctionsFromName(const std::string& name) {
    for (size_t i = 0; i < EVENT_NAMES.size(); ++i) {
        if (EVENT_NAMES[i] == name) {
            return static_cast<TurnBindFunctions>(static_cast<int32_t>(i));
        }
    }
    return std::nullopt;
}

bool ContainsEvent(const TurnBindFunctionSet& events, TurnBindFunctions event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

} // namespace GameplayEngine
