#pragma once

#include <optional>
#include <string>

#include "engine/server/ASActionHandler.h"

// The server's handlers of the Classic and VS skill actions and their result messages.
//
// For behead, inspect and rectify the server decides the outcome from the static card records and
// announces it; for the other skills it applies what the acting client reports and relays the
// client's action. Every lookup is made before the first change, so a report that names an unknown
// player or a card that is not where it must be fails with a QVException naming the action and
// leaves the server's match as it was. Hit points change through the server player's setter, which
// applies the Classic revive rule.

namespace GameplayEngine {

#define PALACE_AS_SKILL_HANDLER(ClassName, Base)                                                             \
    class ClassName : public Base {                                                                          \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        std::optional<ServerActionSetList> ServerHandler(const ServerActionSet& incomingActionSet) override; \
        std::string GetHandlerName() const override { return #ClassName; }                                   \
    };

// Behead: the target's hand card is judged. The result goes to every client: the card is discarded,
// so it is no longer hidden from anyone.
PALACE_AS_SKILL_HANDLER(BeheadProcessActionHandler, ASActionHandler)
// Inspect: the target's hand card is looked at and stays in the hand. The sender and the target's
// client learn the card; every other client gets the same outcome with the card hidden.
PALACE_AS_SKILL_HANDLER(InspectProcessActionHandler, ASActionHandler)
// Rectify: every player's maids go to the discard pile; the source gains the card's recovery.
PALACE_AS_SKILL_HANDLER(RectifyProcessActionHandler, ASActionHandler)
// Informer and audit requests: the target must exist; the request is relayed.
PALACE_AS_SKILL_HANDLER(InformerProcessActionHandler, ASActionHandler)
// Audit results: relayed as they came.
PALACE_AS_SKILL_HANDLER(VSAuditResultActionHandler, ASActionHandler)
// Informer results: the reported changes and the discard, then the audit relay.
PALACE_AS_SKILL_HANDLER(InformerResultActionHandler, VSAuditResultActionHandler)
PALACE_AS_SKILL_HANDLER(ProtectSkillStartActionHandler, ASActionHandler)
PALACE_AS_SKILL_HANDLER(ShameSkillStartActionHandler, ASActionHandler)
PALACE_AS_SKILL_HANDLER(RobEndsActionHandler, ASActionHandler)
PALACE_AS_SKILL_HANDLER(SlutEndsActionHandler, ASActionHandler)
PALACE_AS_SKILL_HANDLER(VSBeheadProcessActionHandler, ASActionHandler)
PALACE_AS_SKILL_HANDLER(VSInspectResultActionHandler, ASActionHandler)
// VS Slut: the won-over card changes sides on its location in the server's board too; then the relay.
PALACE_AS_SKILL_HANDLER(VSSlutResultActionHandler, ASActionHandler)
// Kept for symmetry with the other VS removals but not registered: the registry's own relay of an
// unhandled action has the same effect.
PALACE_AS_SKILL_HANDLER(VSPileCardRemoveActionHandler, ASActionHandler)

#undef PALACE_AS_SKILL_HANDLER

} // namespace GameplayEngine
