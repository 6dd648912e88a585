#pragma once

#include <string>

#include "engine/actions/ActionContent.h"
#include "engine/actions/NormalAction.h"

namespace GameplayEngine {
namespace Actions {

// The result of a VS audit, decided by the acting client and relayed; its content is also the first
// part of the Classic Informer result (InformerResultAction). The target is the audit skill.
//
// The audit-result content, keys in this order: "Success" (a ResultType), "SourcePlayerID",
// "TargetPlayerID", "DiscardCard" (the discarded card's ID, or empty), "DiscardCardType" (its class
// name, or empty), "DiscardCardLevel" (its level, or -1). With an empty "DiscardCard" the type and level
// are ignored when read.
class VSAuditResultAction : public ContentAction<NormalAction> {
public:
    enum class ResultType { Fail = 0, Success = 1, Fail_With_ProtectSkill = 2, Discard_KingCard = 3 };

    using ContentAction::ContentAction;
    // The discarded card (its ID and record), or an empty ID for none.
    void Init(ResultType result, const std::string& sourcePlayerID, const std::string& targetPlayerID,
              const CardRawInfo& discardCard);

    bool HasDiscardCard() const { return !mDiscardCard.mCardID.empty(); }

    ResultType mResult = ResultType::Fail;
    std::string mSourcePlayerID;
    std::string mTargetPlayerID;
    CardRawInfo mDiscardCard;

protected:
    // The writer is split in two: Content writes the object through InternalContentWriter, which a
    // subclass extends with keys of its own after the audit-result keys.
    void Content(ContentIO& io) final;
    virtual void InternalContentWriter(ContentIO& io);
};

} // namespace Actions
} // namespace GameplayEngine
