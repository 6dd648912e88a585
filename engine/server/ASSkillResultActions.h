#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/cards/SkillCondition.h"
#include "engine/server/ASServerActions.h"

namespace GameplayEngine {
class ClassicCardBaseInfo;
namespace Cards {
class ICard;
}
} // namespace GameplayEngine

namespace GameplayEngine::Actions {

// The outcome of a behead or an inspect as the server decided it: both players' hit-point changes and
// the card the skill was used on. The card is named by ID, class and level; a copy meant for a seat
// that may not see the card carries the hidden record instead (see MaskCard).
class ASTargetedSkillResultActionBase : public ToClientOnlyAction {
public:
    ASTargetedSkillResultActionBase(const std::string& targetID, int64_t tick,
                                    const std::string& sourcePlayerID, const std::string& targetPlayerID,
                                    int32_t sourceHPChange, int32_t targetHPChange, Cards::ICard* targetCard,
                                    ASInstance* instance);

    // From now on the card is written as "DefaultCard" at level 1, keeping its real ID.
    void MaskCard();

    std::string mSourcePlayerID;
    std::string mTargetPlayerID;
    int32_t mSourceHPChange = 0;
    int32_t mTargetHPChange = 0;
    std::string mTargetCardID;
    const ClassicCardBaseInfo* mTargetCardInfo = nullptr;

protected:
    // The four common keys, then the card under the given keys.
    void WriteContent(nlohmann::ordered_json& content, const char* cardKey, const char* typeKey,
                      const char* levelKey) const;
};

// Sent as "BeheadResultAction"; the beheaded card is under "DiscardCard".
class ASBeheadResultAction : public ASTargetedSkillResultActionBase {
public:
    using ASTargetedSkillResultActionBase::ASTargetedSkillResultActionBase;
    std::string GetActionType() const override { return "BeheadResultAction"; }
    void ContentWriter(nlohmann::ordered_json& content) const override;
};

// Sent as "InspectResultAction"; the inspected card is under "InspectCard".
class ASInspectResultAction : public ASTargetedSkillResultActionBase {
public:
    using ASTargetedSkillResultActionBase::ASTargetedSkillResultActionBase;
    std::string GetActionType() const override { return "InspectResultAction"; }
    void ContentWriter(nlohmann::ordered_json& content) const override;
};

// Sent as "RectifyResultAction": per player, in player order, the maids that left the hand.
class ASRectifyResultAction : public ToClientOnlyAction {
public:
    ASRectifyResultAction(const std::string& targetID, int64_t tick,
                          std::vector<Cards::DiscardResult> resultList, ASInstance* instance);
    std::string GetActionType() const override { return "RectifyResultAction"; }
    void ContentWriter(nlohmann::ordered_json& content) const override;

    std::vector<Cards::DiscardResult> mResultList;
};

// Sent as "InformerResultAction". No handler sends it: the targeted client decides an informer's
// outcome; its keys are the ones the informer result handler reads.
class ASInformerResultAction : public ToClientOnlyAction {
public:
    using ToClientOnlyAction::ToClientOnlyAction;

    void Init(int32_t result, const std::string& sourcePlayerID, const std::string& targetPlayerID,
              int32_t sourceHPChange, int32_t targetHPChange, Cards::ICard* discardCard);
    std::string GetActionType() const override { return "InformerResultAction"; }
    void ContentWriter(nlohmann::ordered_json& content) const override;

    int32_t mResult = 0;
    std::string mSourcePlayerID;
    std::string mTargetPlayerID;
    int32_t mSourceHPChange = 0;
    int32_t mTargetHPChange = 0;
    std::string mDiscardCardID;
    const ClassicCardBaseInfo* mDiscardCardInfo = nullptr;
};

} // namespace GameplayEngine::Actions
