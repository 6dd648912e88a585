#pragma once

#include <string>
#include <vector>

#include "engine/actions/ActionContent.h"
#include "engine/actions/NormalAction.h"
#include "engine/actions/RecieveFromServerAction.h"
#include "engine/actions/ToServerOnlyAction.h"
#include "engine/actions/VSAuditResultAction.h"
#include "engine/foundation/ClassicCardBaseInfo.h"

namespace GameplayEngine {
namespace Actions {

// The Classic skills resolve through a request ("process") action and a result action. Behead, Inspect
// and Rectify ask the server, which alone knows the hidden cards; Informer, Rob and Slut are decided by
// the clients and relayed; Protect and Shame announce that they answer an attack. The target of each is
// the skill component whose process it belongs to.

// The players and cards of a targeted skill's request to the server. Content {"SourceCardID",
// "TargetCardID", "SourcePlayerID", "TargetPlayerID"}.
class TargetedSkillProcessActionBase : public ContentAction<ToServerOnlyAction> {
public:
    using ContentAction::ContentAction;
    void Init(const std::string& sourceCardID, const std::string& targetCardID,
              const std::string& sourcePlayerID, const std::string& targetPlayerID);

    std::string mSourceCardID;
    std::string mTargetCardID;
    std::string mSourcePlayerID;
    std::string mTargetPlayerID;

protected:
    void Content(ContentIO& io) override;
};

// A Behead asks the server; answered with a BeheadResultAction to every seat.
class BeheadProcessAction : public TargetedSkillProcessActionBase {
public:
    using TargetedSkillProcessActionBase::TargetedSkillProcessActionBase;
};

// An Inspect asks the server; answered with one InspectResultAction to the sender and one to the others.
class InspectProcessAction : public TargetedSkillProcessActionBase {
public:
    using TargetedSkillProcessActionBase::TargetedSkillProcessActionBase;
};

// The server's result of a Behead or an Inspect: the players' hit-point changes and the card that was
// discarded or seen. Content {"SourcePlayerID", "TargetPlayerID", "SourceHPChange", "TargetHPChange",
// card ID key, type key, level key}; the card ID is empty when there is no card.
class TargetedSkillResultActionBase : public ContentAction<RecieveFromServerAction> {
public:
    bool HasCard() const { return !mCard.mCardID.empty(); }

    std::string mSourcePlayerID;
    std::string mTargetPlayerID;
    int mSourceHPChange = 0;
    int mTargetHPChange = 0;
    CardRawInfo mCard;

protected:
    TargetedSkillResultActionBase(const std::string& targetID, IGameplayInstance* instance,
                                  const char* cardKey, const char* typeKey, const char* levelKey);
    void Content(ContentIO& io) override;

private:
    const char* mCardKey;
    const char* mTypeKey;
    const char* mLevelKey;
};

// Card keys "DiscardCard", "DiscardCardType", "DiscardCardLevel".
class BeheadResultAction : public TargetedSkillResultActionBase {
public:
    BeheadResultAction(const std::string& targetID, IGameplayInstance* instance);
};

// Card keys "InspectCard", "InspectCardType", "InspectCardLevel".
class InspectResultAction : public TargetedSkillResultActionBase {
public:
    InspectResultAction(const std::string& targetID, IGameplayInstance* instance);
};

// A Rectify asks the server; answered with a RectifyResultAction to every seat. Content
// {"SourcePlayerID", "SourceCardID"}.
class RectifyProcessAction : public ContentAction<ToServerOnlyAction> {
public:
    using ContentAction::ContentAction;
    void Init(const std::string& sourcePlayerID, const std::string& sourceCardID);

    std::string mSourcePlayerID;
    std::string mSourceCardID;

protected:
    void Content(ContentIO& io) override;
};

// One player's share of a Rectify result: the cards it discards, the presenting player marked as source.
struct DiscardResultRecord {
    std::string mPlayerID;
    bool mIsSource = false;
    std::vector<CardRawInfo> mDiscardCards;
};

// The server's Rectify result. Content {"List": [{"PlayerID", "IsSourcePlayer": flag, "DiscardCardList":
// [{"ID", "Type", "Level"}]}]}. Reading it turns the listed face-down cards face up (by the card layer's
// hooks).
class RectifyResultAction : public ContentAction<RecieveFromServerAction> {
public:
    using ContentAction::ContentAction;

    std::vector<DiscardResultRecord> mDiscardResultList;

protected:
    void Content(ContentIO& io) override;
};

// An Informer names a category of the target's hand cards. Content {"TargetCardCat": a CategoryName
// member name such as "PeopleCat", "SourceCardID", "SourcePlayerID", "TargetPlayerID"}. A category name
// that is not a member is refused.
class InformerProcessAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    void Init(CategoryName category, const std::string& sourceCardID, const std::string& sourcePlayerID,
              const std::string& targetPlayerID);

    CategoryName mTargetCardCat = CategoryName::UnknownCat;
    std::string mSourceCardID;
    std::string mSourcePlayerID;
    std::string mTargetPlayerID;

protected:
    void Content(ContentIO& io) override;
};

// The result of an Informer: the audit-result content followed by {"SourceHP", "TargetHP"}, the
// hit-point changes of source and target. Made by the Informer discard buttons, and also written by the
// server when it resolves an Informer request.
class InformerResultAction : public VSAuditResultAction {
public:
    using VSAuditResultAction::VSAuditResultAction;
    void Init(ResultType result, const std::string& sourcePlayerID, const std::string& targetPlayerID,
              int sourceHPChange, int targetHPChange, const CardRawInfo& discardCard);

    int mSourceHP = 0;
    int mTargetHP = 0;

protected:
    void InternalContentWriter(ContentIO& io) override;
};

// A hold skill answers an attack by discarding a card. Content {"SourcePlayerID", "TargetPlayerID",
// "TargetCardID": the attacked card, "DiscardCard", "DiscardCardType", "DiscardCardLevel": the card
// discarded in answer}. Writing one without a discarded card is refused.
class HoldSkillStartActionBase : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    // The discarded card carries its record.
    void Init(const std::string& sourcePlayerID, const std::string& targetPlayerID,
              const CardRawInfo& discardCard, const std::string& attackedCardID);

    std::string mSourcePlayerID;
    std::string mTargetPlayerID;
    std::string mTargetCardID;
    CardRawInfo mDiscardCard;

protected:
    void Content(ContentIO& io) override;
};

// Addressed to the Protect skill, "ProtectSkill".
class ProtectSkillStartAction : public HoldSkillStartActionBase {
public:
    using HoldSkillStartActionBase::HoldSkillStartActionBase;
    explicit ProtectSkillStartAction(IGameplayInstance* instance);
};

// Addressed to the Shame skill, "ShameSkill".
class ShameSkillStartAction : public HoldSkillStartActionBase {
public:
    using HoldSkillStartActionBase::HoldSkillStartActionBase;
    explicit ShameSkillStartAction(IGameplayInstance* instance);
};

// The end of a Rob, by the Rob return button. Content {"SourcePlayerID", "TargetPlayerID",
// "SelectedCardID", "ReturnCardID", "SourceHPChange", "TargetHPChange"}.
class RobEndsAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    void Init(const std::string& sourcePlayerID, const std::string& targetPlayerID, int sourceHPChange,
              int targetHPChange, const std::string& selectedCardID, const std::string& returnCardID);

    std::string mSourcePlayerID;
    std::string mTargetPlayerID;
    std::string mSelectedCardID;
    std::string mReturnCardID;
    int mSourceHPChange = 0;
    int mTargetHPChange = 0;

protected:
    void Content(ContentIO& io) override;
};

// The end of a Slut. Content {"SourcePlayerID", "TargetPlayerID" (empty when the skill had no target),
// "SourceHPChange", "TargetHPChange"}.
class SlutEndsAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    // An empty target player for none.
    void Init(const std::string& sourcePlayerID, const std::string& targetPlayerID, int sourceHPChange,
              int targetHPChange);

    bool HasTarget() const { return !mTargetPlayerID.empty(); }

    std::string mSourcePlayerID;
    std::string mTargetPlayerID;
    int mSourceHPChange = 0;
    int mTargetHPChange = 0;

protected:
    void Content(ContentIO& io) override;
};

} // namespace Actions
} // namespace GameplayEngine
