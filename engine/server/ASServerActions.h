#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/actions/EngineActionBase.h"

namespace GameplayEngine {
class ASInstance;
class ASPlayerBase;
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

// Every player's hand in full, sent as "RevealPlayerCardResultAction" when a client reaches the reveal.
class ASRevealPlayerCardResultAction : public ToClientOnlyAction {
public:
    using ToClientOnlyAction::ToClientOnlyAction;

    std::string GetActionType() const override { return "RevealPlayerCardResultAction"; }
    void ContentWriter(nlohmann::ordered_json& content) const override;
};

// The Classic result, computed from the server's copy of the match when the message is written; sent as
// "ClassicGameResultAction".
class ASClassicGameResultAction : public ToClientOnlyAction {
public:
    using ToClientOnlyAction::ToClientOnlyAction;

    std::string GetActionType() const override { return "ClassicGameResultAction"; }
    void ContentWriter(nlohmann::ordered_json& content) const override;
};

// Starts a computer player's prediction, sent as "AIPredictionStartAction"; its values are written as
// they were given.
class ASAIPredictionStartAction : public ToClientOnlyAction {
public:
    ASAIPredictionStartAction(const std::string& targetID, int64_t tick, ASInstance* instance);
    ~ASAIPredictionStartAction() override;

    std::string GetActionType() const override { return "AIPredictionStartAction"; }
    void ContentWriter(nlohmann::ordered_json& content) const override;

    std::vector<nlohmann::ordered_json> mPredictionDataList;
};

} // namespace GameplayEngine::Actions
