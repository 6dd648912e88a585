/*
 * Stores an audit's outcome and describes its content once, in an overridable method that Content
 * calls.
 */
#include "engine/actions/VSAuditResultAction.h"

namespace GameplayEngine {
namespace Actions {

REGISTER_ENGINE_ACTION(VSAuditResultAction)

void VSAuditResultAction::Init(ResultType result, const std::string& sourcePlayerID,
                               const std::string& targetPlayerID, const CardRawInfo& discardCard) {
    mResult = result;
    mSourcePlayerID = sourcePlayerID;
    mTargetPlayerID = targetPlayerID;
    mDiscardCard = discardCard;
}

void VSAuditResultAction::Content(ContentIO& io) {
    InternalContentWriter(io);
}

void VSAuditResultAction::InternalContentWriter(ContentIO& io) {
    // The bounds are the first and last results, 0 and 3; a result added after Discard_KingCard
    // needs a new upper bound here.
    io.Enum("Success", mResult, ResultType::Fail, ResultType::Discard_KingCard);
    io.Ref("SourcePlayerID", mSourcePlayerID, RefKind::Player);
    io.Ref("TargetPlayerID", mTargetPlayerID, RefKind::Player);
    io.CardWithRecord("DiscardCard", "DiscardCardType", "DiscardCardLevel", mDiscardCard);
}

} // namespace Actions
} // namespace GameplayEngine
