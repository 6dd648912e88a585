#pragma once

#include <string>
#include <vector>

#include "engine/actions/ActionContent.h"
#include "engine/actions/ClassicSkillActions.h"
#include "engine/actions/NormalAction.h"
#include "engine/actions/VSAuditResultAction.h"

namespace GameplayEngine {
namespace Actions {

// The VS skills act on the board. Every decision is made by the acting client and relayed to the other
// seats, so all classes here are normal actions; the target is the acting skill unless a class says
// otherwise.

// The audit dialog's OK: the content of an Informer request ("TargetCardCat", "SourceCardID",
// "SourcePlayerID", "TargetPlayerID").
class VSAuditProcessAction : public InformerProcessAction {
public:
    using InformerProcessAction::InformerProcessAction;
};

// The audit skill ends. No content.
class VSAuditEndAction : public NormalAction {
public:
    using NormalAction::NormalAction;
};

// The VS Behead OK button. Content {"DiscardCardID": card ID or empty for none, "SourcePlayerID"}.
class VSBeheadProcessAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    // An empty card ID for none.
    void Init(const std::string& discardCardID, const std::string& sourcePlayerID);

    std::string mDiscardCardID;
    std::string mSourcePlayerID;

protected:
    void Content(ContentIO& io) override;
};

// The Expedition targeted phase's outcome. Content {"Success": flag}.
class VSExpeditionResultAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    void Init(bool success);

    bool mSuccess = false;

protected:
    void Content(ContentIO& io) override;
};

// The Inspect targeted phase's outcome. Content {"InspectCard", "InspectCardType", "InspectCardLevel"},
// all three only when a card was inspected (an empty object otherwise).
class VSInspectResultAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    // The inspected card with its record, or an empty ID for none.
    void Init(const CardRawInfo& inspectCard);

    bool HasInspectCard() const { return !mInspectCard.mCardID.empty(); }

    CardRawInfo mInspectCard;

protected:
    void Content(ContentIO& io) override;
};

// The VS Inspect confirm button (the target). No content.
class VSInspectResultConfirmedAction : public NormalAction {
public:
    using NormalAction::NormalAction;
};

// Cards removed from a scene pile. Content {"TargetPile": pile ID, only when a pile is named,
// "RemovedCardList": [{"ID": card ID}]}.
class VSPileCardRemoveAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    // An empty pile ID for none.
    void Init(const std::string& targetPileID, std::vector<std::string> removedCardIDs);

    bool HasTargetPile() const { return !mTargetPile.empty(); }

    std::string mTargetPile;
    std::vector<std::string> mRemovedCardList;

protected:
    void Content(ContentIO& io) override;
};

// The VS Rectify dialog's OK. Content {"TargetScene": scene ID, "RectifiedCardList": [{"ID": card ID}]}.
class VSRectifyResultAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    void Init(const std::string& targetSceneID, std::vector<std::string> rectifiedCardIDs);

    std::string mTargetScene;
    std::vector<std::string> mRectifiedCardList;

protected:
    void Content(ContentIO& io) override;
};

// The Revive action phase's outcome. Content {"RevivedCardID": card ID, only when a card was revived}.
class VSReviveResultAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    // An empty card ID for none.
    void Init(const std::string& revivedCardID);

    bool HasRevivedCard() const { return !mRevivedCardID.empty(); }

    std::string mRevivedCardID;

protected:
    void Content(ContentIO& io) override;
};

// The VS Slut dialog's OK: a scene card changes owner. Content {"TargetScene", "TargetCard", "NewOwner"}.
class VSSlutResultAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    void Init(const std::string& targetSceneID, const std::string& targetCardID,
              const std::string& newOwnerID);

    std::string mTargetScene;
    std::string mTargetCard;
    std::string mNewOwner;

protected:
    void Content(ContentIO& io) override;
};

} // namespace Actions
} // namespace GameplayEngine
