#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/actions/EngineActionBase.h"

namespace GameplayEngine {
class ASInstance;
class ClassicCardBaseInfo;
namespace Cards {
class ICard;
}
} // namespace GameplayEngine

namespace GameplayEngine::Actions {

// Base of the messages the server writes for clients: they are never read on the server, and the
// set that carries one chooses its receivers.
class ToClientOnlyAction : public EngineActionBase {
public:
    ToClientOnlyAction(const std::string& targetID, int64_t tick, ASInstance* instance);
    std::string GetSendToClientID() const override;
    void InitFromJsonData(const nlohmann::ordered_json& envelope) override;
};

// Cards that entered a player's hand, sent as "AddCardAction". With an override record every card is
// written as that record (the hidden card), keeping its real index.
class ASAddCardAction : public ToClientOnlyAction {
public:
    using ToClientOnlyAction::ToClientOnlyAction;

    void Init(std::vector<Cards::ICard*> cards, std::string fromTargetID,
              const ClassicCardBaseInfo* overrideCardInfo);
    std::string GetActionType() const override { return "AddCardAction"; }
    void ContentWriter(nlohmann::ordered_json& content) const override;

    std::vector<Cards::ICard*> mNewCardList;
    std::string mFromTargetID; // empty when the server dealt the cards
    const ClassicCardBaseInfo* mOverrideCardInfo = nullptr;
};

} // namespace GameplayEngine::Actions
