#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/actions/EngineActionBase.h"

namespace GameplayEngine {
class ASInstance;
class ASPlayerBase;
class ASScenePileBase;
class FastRandom;
} // namespace GameplayEngine

namespace GameplayEngine::Actions {

// The server's set-up action: reading it builds the server's whole match; each copy is written for
// one receiver, with the other seats' hand cards hidden, and sent as "MatchInitAction".
class ASMatchInitAction : public EngineActionBase {
public:
    ASMatchInitAction(const std::string& targetID, IGameplayInstance* instance);
    ~ASMatchInitAction() override;

    std::string GetSendToClientID() const override { return mClientID; }
    void InitFromJsonData(const nlohmann::ordered_json& envelope) override;
    std::string GetActionType() const override { return "MatchInitAction"; }
    void ContentWriter(nlohmann::ordered_json& content) const override;
    // A member-wise copy: the copies share the players, piles and cards.
    virtual std::shared_ptr<ASMatchInitAction> Clone() const;

    std::vector<std::shared_ptr<ASPlayerBase>> mPlayerList;
    std::vector<std::shared_ptr<ASScenePileBase>> mScenePiles;
    int32_t mHideCardSwitch = 0;
    int32_t mRandSeed = 0;
    int32_t mSeperatedDeckSwitch = 1;
    int32_t mTurnCount = 1;
    ASPlayerBase* mOwnerPlayer = nullptr;
    std::string mClientID;
    bool mIsVSMode = false;
    int32_t mCardIndexCounter = 0;
    std::shared_ptr<FastRandom> mLocalRand;

protected:
    ASInstance* GetASInstance() const;
    void CopyFieldsTo(ASMatchInitAction& copy) const;
    virtual void ConstructPlayerDetailedInfo(ASPlayerBase& player, const nlohmann::ordered_json& playerEntry,
                                             const nlohmann::ordered_json* playerCardCollectionList);
    void ReadSetUp(const nlohmann::ordered_json& envelope);
    void WriteSetUpKeys(nlohmann::ordered_json& content) const;
};

// The same set-up rebuilt from a turn record: sent as "ReconnectAction".
class ASReconnectAction : public ASMatchInitAction {
public:
    using ASMatchInitAction::ASMatchInitAction;

    void InitFromJsonData(const nlohmann::ordered_json& envelope) override;
    std::string GetActionType() const override { return "ReconnectAction"; }
    void ContentWriter(nlohmann::ordered_json& content) const override;
    std::shared_ptr<ASMatchInitAction> Clone() const override;

    std::string mCurrentState = "NormalStage";
    int32_t mSkipFirstDrawCard = 0;
    std::string mLastPlayerID;

protected:
    void ConstructPlayerDetailedInfo(ASPlayerBase& player, const nlohmann::ordered_json& playerEntry,
                                     const nlohmann::ordered_json* playerCardCollectionList) override;
};

} // namespace GameplayEngine::Actions
