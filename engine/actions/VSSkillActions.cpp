/*
 * Fills the VS skill results and describes their content for both directions. A maker calls Init,
 * which only stores the values; Content then names each key once, and the ContentIO passed in
 * decides whether the fields are written or read. Optional parts are marked by an empty ID: their
 * key is left out when writing, and a missing key empties the field when reading. The two card
 * lists share one helper, so their entries have the same form.
 */
#include "engine/actions/VSSkillActions.h"

#include <utility>

#include "engine/foundation/QVException.h"

namespace GameplayEngine {
namespace Actions {

REGISTER_ENGINE_ACTION(VSAuditProcessAction)
REGISTER_ENGINE_ACTION(VSAuditEndAction)
REGISTER_ENGINE_ACTION(VSBeheadProcessAction)
REGISTER_ENGINE_ACTION(VSExpeditionResultAction)
REGISTER_ENGINE_ACTION(VSInspectResultAction)
REGISTER_ENGINE_ACTION(VSInspectResultConfirmedAction)
REGISTER_ENGINE_ACTION(VSPileCardRemoveAction)
REGISTER_ENGINE_ACTION(VSRectifyResultAction)
REGISTER_ENGINE_ACTION(VSReviveResultAction)
REGISTER_ENGINE_ACTION(VSSlutResultAction)

namespace {

// A list of {"ID": card ID} objects.
void CardIDList(ContentIO& io, std::string_view key, std::vector<std::string>& cardIDs) {
    io.List<std::string>(key, cardIDs,
                         [](ContentIO& card, std::string& id) { card.Ref("ID", id, RefKind::Card); });
}

} // namespace

void VSBeheadProcessAction::Init(const std::string& discardCardID, const std::string& sourcePlayerID) {
    mDiscardCardID = discardCardID;
    mSourcePlayerID = sourcePlayerID;
}

void VSBeheadProcessAction::Content(ContentIO& io) {
    // Empty is allowed here because a Behead may come without a discarded card; the source player
    // has no such allowance.
    io.Ref("DiscardCardID", mDiscardCardID, RefKind::Card, RefEmpty::Allowed);
    io.Ref("SourcePlayerID", mSourcePlayerID, RefKind::Player);
}

void VSExpeditionResultAction::Init(bool success) {
    mSuccess = success;
}

void VSExpeditionResultAction::Content(ContentIO& io) {
    io.Flag("Success", mSuccess);
}

void VSInspectResultAction::Init(const CardRawInfo& inspectCard) {
    mInspectCard = inspectCard;
}

void VSInspectResultAction::Content(ContentIO& io) {
    // When writing, HasInspectCard decides whether the keys appear; when reading, the content
    // does. Without a card, the reset below drops both the ID and the record, so HasInspectCard
    // gives false afterwards.
    if (!io.Present("InspectCard", HasInspectCard())) {
        if (io.IsReading()) {
            mInspectCard = CardRawInfo();
        }
        return;
    }
    // Empty is allowed so that an empty ID reaches the check below, which returns before the type
    // and level are read.
    io.Ref("InspectCard", mInspectCard.mCardID, RefKind::Card, RefEmpty::Allowed);
    if (io.IsReading() && mInspectCard.mCardID.empty()) {
        // A present but empty ID is the writer's fault; the action then carries no card.
        QVException::ASSERT(false, "VSInspectResultAction: InspectCard is empty");
        mInspectCard.mCardInfo = nullptr;
        return;
    }
    io.CardRecord("InspectCardType", "InspectCardLevel", mInspectCard.mCardInfo);
    // A card that was read with an ID but got no record takes the default one, so users of the
    // action need not handle an ID with a null record.
    if (io.IsReading() && mInspectCard.mCardInfo == nullptr) {
        mInspectCard.mCardInfo = ClassicCardBaseInfo::DEFAULT_CARD();
    }
}

void VSPileCardRemoveAction::Init(const std::string& targetPileID, std::vector<std::string> removedCardIDs) {
    mTargetPile = targetPileID;
    mRemovedCardList = std::move(removedCardIDs);
}

void VSPileCardRemoveAction::Content(ContentIO& io) {
    // Only the pile is optional. The card list below is handled in both cases, so an action
    // without a pile still carries its removed cards.
    if (io.Present("TargetPile", HasTargetPile())) {
        io.Ref("TargetPile", mTargetPile, RefKind::Pile);
    } else if (io.IsReading()) {
        mTargetPile.clear();
    }
    CardIDList(io, "RemovedCardList", mRemovedCardList);
}

void VSRectifyResultAction::Init(const std::string& targetSceneID,
                                 std::vector<std::string> rectifiedCardIDs) {
    mTargetScene = targetSceneID;
    mRectifiedCardList = std::move(rectifiedCardIDs);
}

void VSRectifyResultAction::Content(ContentIO& io) {
    io.Ref("TargetScene", mTargetScene, RefKind::Scene);
    CardIDList(io, "RectifiedCardList", mRectifiedCardList);
}

void VSReviveResultAction::Init(const std::string& revivedCardID) {
    mRevivedCardID = revivedCardID;
}

void VSReviveResultAction::Content(ContentIO& io) {
    if (io.Present("RevivedCardID", HasRevivedCard())) {
        io.Ref("RevivedCardID", mRevivedCardID, RefKind::Card);
    } else if (io.IsReading()) {
        // Clearing makes HasRevivedCard false even if the object held an ID before it was read.
        mRevivedCardID.clear();
    }
}

void VSSlutResultAction::Init(const std::string& targetSceneID, const std::string& targetCardID,
                              const std::string& newOwnerID) {
    mTargetScene = targetSceneID;
    mTargetCard = targetCardID;
    mNewOwner = newOwnerID;
}

void VSSlutResultAction::Content(ContentIO& io) {
    io.Ref("TargetScene", mTargetScene, RefKind::Scene);
    io.Ref("TargetCard", mTargetCard, RefKind::Card);
    io.Ref("NewOwner", mNewOwner, RefKind::Player);
}

} // namespace Actions
} // namespace GameplayEngine
