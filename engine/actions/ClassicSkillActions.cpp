/*
 * Carries the requests and outcomes of the Classic card skills as named fields, each Content or
 * InternalContentWriter method serving both writing and reading. Init methods store what a sender
 * supplies; the content methods then treat IDs as player or card references and card records as a
 * type and a level. Skills with the same content share a base class: the Behead and Inspect
 * results differ in the key names their constructors pass. InformerResultAction extends the
 * content of VSAuditResultAction, and RectifyResultAction ends a read by handing its records to
 * the installed ActionObjectHooks.
 */
#include "engine/actions/ClassicSkillActions.h"

#include "engine/actions/ActionObjectHooks.h"
#include "engine/foundation/QVException.h"

namespace GameplayEngine {
namespace Actions {

// The shared bases, TargetedSkillProcessActionBase, TargetedSkillResultActionBase and
// HoldSkillStartActionBase, are not in this list; only the concrete actions are registered.
REGISTER_ENGINE_ACTION(BeheadProcessAction)
REGISTER_ENGINE_ACTION(BeheadResultAction)
REGISTER_ENGINE_ACTION(InspectProcessAction)
REGISTER_ENGINE_ACTION(InspectResultAction)
REGISTER_ENGINE_ACTION(RectifyProcessAction)
REGISTER_ENGINE_ACTION(RectifyResultAction)
REGISTER_ENGINE_ACTION(InformerProcessAction)
REGISTER_ENGINE_ACTION(InformerResultAction)
REGISTER_ENGINE_ACTION(ProtectSkillStartAction)
REGISTER_ENGINE_ACTION(ShameSkillStartAction)
REGISTER_ENGINE_ACTION(RobEndsAction)
REGISTER_ENGINE_ACTION(SlutEndsAction)

// ---- Behead and Inspect requests ----

void TargetedSkillProcessActionBase::Init(const std::string& sourceCardID, const std::string& targetCardID,
                                          const std::string& sourcePlayerID,
                                          const std::string& targetPlayerID) {
    // All four parameters are strings, so a swapped pair still compiles. Cards come first and
    // players second here, whereas RectifyProcessAction::Init takes the player first.
    mSourceCardID = sourceCardID;
    mTargetCardID = targetCardID;
    mSourcePlayerID = sourcePlayerID;
    mTargetPlayerID = targetPlayerID;
}

void TargetedSkillProcessActionBase::Content(ContentIO& io) {
    io.Ref("SourceCardID", mSourceCardID, RefKind::Card);
    io.Ref("TargetCardID", mTargetCardID, RefKind::Card);
    io.Ref("SourcePlayerID", mSourcePlayerID, RefKind::Player);
    io.Ref("TargetPlayerID", mTargetPlayerID, RefKind::Player);
}

// ---- Behead and Inspect results ----

TargetedSkillResultActionBase::TargetedSkillResultActionBase(const std::string& targetID,
                                                             IGameplayInstance* instance, const char* cardKey,
                                                             const char* typeKey, const char* levelKey)
    : ContentAction(targetID, instance), mCardKey(cardKey), mTypeKey(typeKey), mLevelKey(levelKey) {}

void TargetedSkillResultActionBase::Content(ContentIO& io) {
    io.Ref("SourcePlayerID", mSourcePlayerID, RefKind::Player);
    io.Ref("TargetPlayerID", mTargetPlayerID, RefKind::Player);
    io.Int("SourceHPChange", mSourceHPChange);
    io.Int("TargetHPChange", mTargetHPChange);
    // The keys were chosen at construction, so one line serves both results: a Behead result puts
    // its card under "DiscardCard", "DiscardCardType" and "DiscardCardLevel", an Inspect result
    // under the matching "InspectCard" names.
    io.CardWithRecord(mCardKey, mTypeKey, mLevelKey, mCard);
}

BeheadResultAction::BeheadResultAction(const std::string& targetID, IGameplayInstance* instance)
    : TargetedSkillResultActionBase(targetID, instance, "DiscardCard", "DiscardCardType",
                                    "DiscardCardLevel") {}

InspectResultAction::InspectResultAction(const std::string& targetID, IGameplayInstance* instance)
    : TargetedSkillResultActionBase(targetID, instance, "InspectCard", "InspectCardType",
                                    "InspectCardLevel") {}

// ---- Rectify ----

void RectifyProcessAction::Init(const std::string& sourcePlayerID, const std::string& sourceCardID) {
    mSourcePlayerID = sourcePlayerID;
    mSourceCardID = sourceCardID;
}

void RectifyProcessAction::Content(ContentIO& io) {
    io.Ref("SourcePlayerID", mSourcePlayerID, RefKind::Player);
    io.Ref("SourceCardID", mSourceCardID, RefKind::Card);
}

// The content is nested: one entry per player, each with its own list of discarded cards. A player
// who discards two cards yields one outer entry with two inner ones.
void RectifyResultAction::Content(ContentIO& io) {
    io.List<DiscardResultRecord>(
        "List", mDiscardResultList, [](ContentIO& entry, DiscardResultRecord& result) {
            entry.Ref("PlayerID", result.mPlayerID, RefKind::Player);
            entry.Flag("IsSourcePlayer", result.mIsSource);
            entry.List<CardRawInfo>("DiscardCardList", result.mDiscardCards,
                                    [](ContentIO& card, CardRawInfo& info) {
                                        card.Ref("ID", info.mCardID, RefKind::Card);
                                        card.CardRecord("Type", "Level", info.mCardInfo);
                                        // Only reading replaces a missing record with the
                                        // face-down default. When writing, a null record is left
                                        // null, so the default is not sent as if it were the
                                        // card's real type and level.
                                        if (card.IsReading() && info.mCardInfo == nullptr) {
                                            info.mCardInfo = ClassicCardBaseInfo::DEFAULT_CARD();
                                        }
                                    });
        });
    // The hook runs once, after the whole list has been read, so it sees every player's discards
    // together.
    if (io.IsReading()) {
        ActionObjectHooks::Get()->ApplyRectifyResult(*this);
    }
}

// ---- Informer ----

void InformerProcessAction::Init(CategoryName category, const std::string& sourceCardID,
                                 const std::string& sourcePlayerID, const std::string& targetPlayerID) {
    mTargetCardCat = category;
    mSourceCardID = sourceCardID;
    mSourcePlayerID = sourcePlayerID;
    mTargetPlayerID = targetPlayerID;
}

void InformerProcessAction::Content(ContentIO& io) {
    // The category travels as text. This string holds the current value for writing; when reading,
    // Text overwrites it and the current value no longer matters.
    std::string category(ToString(mTargetCardCat));
    io.Text("TargetCardCat", category);
    if (io.IsReading()) {
        // An unknown name gives an empty optional. The dereference further down relies on Refuse
        // not returning in that case.
        std::optional<CategoryName> parsed = ParseCategoryName(category);
        if (!parsed) {
            io.Refuse(io.PathOf("TargetCardCat") + " must name a card category, got \"" + category + "\"");
        }
        mTargetCardCat = *parsed;
    }
    io.Ref("SourceCardID", mSourceCardID, RefKind::Card);
    io.Ref("SourcePlayerID", mSourcePlayerID, RefKind::Player);
    io.Ref("TargetPlayerID", mTargetPlayerID, RefKind::Player);
}

void InformerResultAction::Init(ResultType result, const std::string& sourcePlayerID,
                                const std::string& targetPlayerID, int sourceHPChange, int targetHPChange,
                                const CardRawInfo& discardCard) {
    // The base stores the result, both players and the card; only the two HP values are kept here.
    // The card is the last parameter of this method but directly follows the players in the base
    // call.
    VSAuditResultAction::Init(result, sourcePlayerID, targetPlayerID, discardCard);
    mSourceHP = sourceHPChange;
    mTargetHP = targetHPChange;
}

void InformerResultAction::InternalContentWriter(ContentIO& io) {
    // The base fields go first, so the two HP keys are added after them. "SourceHP" and "TargetHP"
    // carry the sourceHPChange and targetHPChange arguments of Init.
    VSAuditResultAction::InternalContentWriter(io);
    io.Int("SourceHP", mSourceHP);
    io.Int("TargetHP", mTargetHP);
}

// ---- Protect and Shame ----

ProtectSkillStartAction::ProtectSkillStartAction(IGameplayInstance* instance)
    : HoldSkillStartActionBase("ProtectSkill", instance) {}

// Callers give no target ID: the base receives the fixed name "ShameSkill" instead, just as
// ProtectSkillStartAction passes "ProtectSkill".
ShameSkillStartAction::ShameSkillStartAction(IGameplayInstance* instance)
    : HoldSkillStartActionBase("ShameSkill", instance) {}

void HoldSkillStartActionBase::Init(const std::string& sourcePlayerID, const std::string& targetPlayerID,
                                    const CardRawInfo& discardCard, const std::string& attackedCardID) {
    mSourcePlayerID = sourcePlayerID;
    mTargetPlayerID = targetPlayerID;
    // The copy shares the record pointer of the caller's card, so that record must outlive the
    // action.
    mDiscardCard = discardCard;
    mTargetCardID = attackedCardID;
}

void HoldSkillStartActionBase::Content(ContentIO& io) {
    // Checked before the first key is written, so a failure leaves no partial content. It applies
    // to writing only, because the card is naturally still empty before a read. The ID alone is
    // tested: a face-down card with an ID but no record passes.
    if (io.IsWriting() && mDiscardCard.mCardID.empty()) {
        throw QVException(GetClassName() + " failure! mDiscardCard is null!");
    }
    io.Ref("SourcePlayerID", mSourcePlayerID, RefKind::Player);
    io.Ref("TargetPlayerID", mTargetPlayerID, RefKind::Player);
    io.Ref("TargetCardID", mTargetCardID, RefKind::Card);
    io.Ref("DiscardCard", mDiscardCard.mCardID, RefKind::Card);
    io.CardRecord("DiscardCardType", "DiscardCardLevel", mDiscardCard.mCardInfo);
    // After a read, a card that came without type and level holds the face-down default, so later
    // code need not handle null. RectifyResultAction does the same for its cards.
    if (io.IsReading() && mDiscardCard.mCardInfo == nullptr) {
        mDiscardCard.mCardInfo = ClassicCardBaseInfo::DEFAULT_CARD();
    }
}

// ---- Rob and Slut ----

void RobEndsAction::Init(const std::string& sourcePlayerID, const std::string& targetPlayerID,
                         int sourceHPChange, int targetHPChange, const std::string& selectedCardID,
                         const std::string& returnCardID) {
    mSourcePlayerID = sourcePlayerID;
    mTargetPlayerID = targetPlayerID;
    mSourceHPChange = sourceHPChange;
    mTargetHPChange = targetHPChange;
    mSelectedCardID = selectedCardID;
    mReturnCardID = returnCardID;
}

void RobEndsAction::Content(ContentIO& io) {
    io.Ref("SourcePlayerID", mSourcePlayerID, RefKind::Player);
    io.Ref("TargetPlayerID", mTargetPlayerID, RefKind::Player);
    // Either card may be empty independently of the other, for example a selected "Card_4" with no
    // returned card. The two player references get no such allowance.
    io.Ref("SelectedCardID", mSelectedCardID, RefKind::Card, RefEmpty::Allowed);
    io.Ref("ReturnCardID", mReturnCardID, RefKind::Card, RefEmpty::Allowed);
    io.Int("SourceHPChange", mSourceHPChange);
    io.Int("TargetHPChange", mTargetHPChange);
}

void SlutEndsAction::Init(const std::string& sourcePlayerID, const std::string& targetPlayerID,
                          int sourceHPChange, int targetHPChange) {
    // Unlike RobEndsAction, this outcome names no cards, only the players and their HP changes.
    mSourcePlayerID = sourcePlayerID;
    mTargetPlayerID = targetPlayerID;
    mSourceHPChange = sourceHPChange;
    mTargetHPChange = targetHPChange;
}

void SlutEndsAction::Content(ContentIO& io) {
    io.Ref("SourcePlayerID", mSourcePlayerID, RefKind::Player);
    // The target player may be empty here, while the source player is given no such allowance.
    // Both HP changes are still carried when there is no target, so a reader finds the same keys
    // either way.
    io.Ref("TargetPlayerID", mTargetPlayerID, RefKind::Player, RefEmpty::Allowed);
    io.Int("SourceHPChange", mSourceHPChange);
    io.Int("TargetHPChange", mTargetHPChange);
}

} // namespace Actions
} // namespace GameplayEngine
