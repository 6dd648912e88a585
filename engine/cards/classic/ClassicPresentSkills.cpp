/*
 * Runs the skills that start when a card is presented. SkillStartImpl puts a phase into the owner
 * seat's turn, one for the seat that acts and another for the seats that wait; SkillProcess then
 * takes the choice made there, and a result or ends action reaches HandleAction, which changes hit
 * points and passes a turn event to the owner seat. The shared support looks up seats, cards and
 * records and accepts absent ones. Source, target and chosen card are kept in the skill object
 * between these steps, so a use must go through them in order.
 */
#include "engine/cards/classic/ClassicPresentSkills.h"

#include <exception>

#include "engine/actions/ActionListener.h"
#include "engine/actions/CardActions.h"
#include "engine/actions/ClassicSkillActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/DefaultCard.h"
#include "engine/cards/ICard.h"
#include "engine/cards/classic/CardOnCardRules.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/controls/ClassicSkillDialogs.h"

namespace GameplayEngine::Cards {

namespace {

void LogInfo(const GameBaseObject& object, const std::string& line) {
    if (GPLogger* logger = object.GELogger()) {
        logger->Info(line);
    }
}

std::string IDOf(const IPlayerBase* player) {
    return player != nullptr ? player->GetID() : std::string();
}

// Gives log lines and error texts something to print when an action arrived without a card record.
std::string ClassNameOf(const ClassicCardBaseInfo* record) {
    return record != nullptr ? record->GetCardClassName() : std::string("null");
}

} // namespace

// ---- shared support ----

PlayerBase* ClassicPresentSkillSupport::GetOwnerSeat(const GameBaseObject& object) {
    GameplayInfoProvider* provider = object.GetGameplayInfoProvider();
    // The manager is checked before GetOwner is called, so a skill asked before the match has a
    // manager gets null instead of reaching into it.
    return provider != nullptr && provider->GetGameplayManagerBase() != nullptr ? provider->GetOwner()
                                                                                : nullptr;
}

bool ClassicPresentSkillSupport::IsOwnerSeat(const GameBaseObject& object, const PlayerBase* player) {
    PlayerBase* ownerSeat = GetOwnerSeat(object);
    // Seats are compared by ID rather than by pointer. An unknown seat on either side gives false,
    // so two nulls do not count as the same seat.
    return player != nullptr && ownerSeat != nullptr && ownerSeat->GetID() == player->GetID();
}

PlayerBase* ClassicPresentSkillSupport::FindPlayer(const GameBaseObject& object,
                                                   const std::string& playerID) {
    GameplayInfoProvider* provider = object.GetGameplayInfoProvider();
    // An empty ID is how an action says that it names no seat, so it gives null without a search.
    // Callers must expect null for an ID that no seat has as well.
    if (playerID.empty() || provider == nullptr || provider->GetGameplayManagerBase() == nullptr) {
        return nullptr;
    }
    for (PlayerBase* player : provider->GetAllPlayers()) {
        if (player != nullptr && player->GetID() == playerID) {
            return player;
        }
    }
    return nullptr;
}

CardBase* ClassicPresentSkillSupport::FindCard(const GameBaseObject& object, const std::string& cardID) {
    if (cardID.empty()) {
        return nullptr;
    }
    // The cast turns a component that is registered under this ID but is not a card into null, the
    // same answer as for an empty ID.
    return dynamic_cast<CardBase*>(object.GetRegisteredComponent(cardID, true));
}

void ClassicPresentSkillSupport::ChangeHP(PlayerBase* player, int change) {
    // Lets callers pass on lookups and figures unchecked: a null seat, a seat without hit points
    // and a change of 0 do nothing. The last one also avoids setting the value again when it would
    // stay the same.
    if (player == nullptr || change == 0 || player->GetPlayerHP() == nullptr) {
        return;
    }
    HP* hp = player->GetPlayerHP();
    // The change is signed and added: 5 hit points with a change of -3 become 2, with 2 they
    // become 7. No limit is applied here.
    hp->SetValue(hp->GetValue() + change);
}

void ClassicPresentSkillSupport::DeliverToOwnerTurn(const GameBaseObject& object, TurnBindFunctions event) {
    PlayerBase* ownerSeat = GetOwnerSeat(object);
    if (ownerSeat == nullptr) {
        // The turn waits for this event to move on, so an absent owner seat is reported instead of
        // being passed over in silence.
        QVException::ASSERT(false, "No owner seat to deliver " + TurnBindFunctionsName(event));
        return;
    }
    ownerSeat->TurnProcess(event, TurnArgumentList{}, true);
}

// Null means that this client does not know the card the skill was started from. Callers then use
// 0 for its attack and recovery, or skip the check that needs them.
const ClassicCardBaseInfo* ClassicPresentSkillSupport::SourceRecord(const SkillBase& skill) {
    CardBase* card = skill.GetSourceCard();
    return card != nullptr ? card->GetCardBaseInfo() : nullptr;
}

// Returns false when no phase was inserted. The phase goes into the owner seat's turn even when
// another seat presented the card, since each client drives its own seat; presentingPlayer is what
// tells the phase whose use it is.
bool ClassicPresentSkillSupport::StartSkillPhase(PresentSkill& skill, const std::string& phaseClass,
                                                 PlayerBase* presentingPlayer, CardBase* card,
                                                 bool bindSkill) {
    PlayerBase* ownerSeat = GetOwnerSeat(skill);
    if (ownerSeat == nullptr) {
        QVException::ASSERT(false, "Skill " + skill.propertyID + " has no owner seat to run " + phaseClass);
        return false;
    }
    // Phases are created by name from the registry, so this code does not depend on their classes.
    // The short name is expanded first, because the registry is asked for the full one.
    std::shared_ptr<TurnPhaseBase> phase =
        PhaseRegistry::Create(TurnPhaseFullName(phaseClass), presentingPlayer, skill.GetBaseGame());
    if (phase == nullptr) {
        // The phase classes are registered by the turn layer; a build without them cannot run the skill,
        // and says so instead of leaving the turn without a phase silently.
        QVException::ASSERT(false, "Skill " + skill.propertyID + " cannot start: the phase " + phaseClass +
                                       " is not available");
        return false;
    }
    if (auto* binding = dynamic_cast<IClassicSkillPhaseBinding*>(phase.get())) {
        // Even with bindSkill false the phase learns the presenting player and the card's type;
        // just the skill pointer is left out. An unknown card is passed as an empty type.
        binding->BindClassicSkill(bindSkill ? &skill : nullptr, presentingPlayer,
                                  card != nullptr ? card->GetRealType() : std::string());
    }
    // The phase is bound before it is inserted, so it already has its skill and player when the
    // turn gets hold of it.
    ownerSeat->InsertNewPhase(phase, false);
    return true;
}

// ---- Behead ----

Behead::Behead(const std::string& skillID, IGameplayInstance* instance)
    : SingleTargetPresentSkill(skillID, instance),
      mBeheadDialog(std::make_unique<BeheadDialog>(this, instance)) {}
Behead::~Behead() = default;

void Behead::ActivateBeheadDialog(bool activate) {
    mBeheadDialog->Activate(activate);
}

void Behead::SkillStartImpl(PlayerBase* cardOwner, CardBase* card, bool bInitiative) {
    (void)bInitiative;
    LogInfo(*this, "Behead Skill Start!");
    const bool actor = ClassicPresentSkillSupport::IsOwnerSeat(*this, cardOwner);
    // The seat that presented the card gets the acting phase, the others the waiting one. Neither
    // phase is bound to the skill object here, unlike in the informer.
    ClassicPresentSkillSupport::StartSkillPhase(*this, actor ? "SkillBeheadPhase" : "WaitForBeheadPhase",
                                                cardOwner, card, false);
}

// Tells the server which card was picked and remembers the pick locally. No hit points change yet;
// that waits for the BeheadResultAction, whose handling uses the remembered card and seats.
void Behead::SkillProcess(ICard* targetCard, PlayerBase* sourcePlayer, PlayerBase* targetPlayer) {
    auto action = std::make_shared<Actions::BeheadProcessAction>(propertyID, GetBaseGame());
    action->Init(mSourceCard != nullptr ? mSourceCard->GetPropertyID() : std::string(),
                 targetCard != nullptr ? targetCard->GetPropertyID() : std::string(), IDOf(sourcePlayer),
                 IDOf(targetPlayer));
    action->NeedServerBroadcast();
    SetInfo(targetCard, sourcePlayer, targetPlayer);
}

void Behead::SetInfo(ICard* targetCard, PlayerBase* sourcePlayer, PlayerBase* targetPlayer) {
    mTargetCard = targetCard;
    mSourcePlayer = sourcePlayer;
    mTargetPlayer = targetPlayer;
}

// Order matters here: the figures are checked first, then the card and seats are settled, then the
// discard and hit-point changes are applied, and the turn is told last. A refused result therefore
// changes neither cards nor hit points.
void Behead::SkillResult(const Actions::BeheadResultAction& action) {
    LogInfo(*this, "Behead skill result");
    const ClassicCardBaseInfo* source = ClassicPresentSkillSupport::SourceRecord(*this);
    const ClassicCardBaseInfo* discarded = action.mCard.mCardInfo;
    // The zeros are mere fillers for an unknown source card; in that case the acceptance check
    // below is skipped, so they are not compared with anything.
    const int attack = source != nullptr ? source->mAttack : 0;
    const int recover = source != nullptr ? source->mRecover : 0;
    // A client that only watched the present never started the skill, so it does not know the source
    // card's attack; the server's figures are then taken as they come.
    if (discarded == nullptr || (source != nullptr && !CardOnCardRules::IsAcceptedBehead(
                                                          attack, recover, *discarded, action.mSourceHPChange,
                                                          action.mTargetHPChange))) {
        throw QVException("Behead Skill Error, invalid return type " + ClassNameOf(discarded));
    }
    // The client that made the pick still has all three from SkillProcess. If even one is absent,
    // all three are read from the action, so card and seats come from the same source.
    if (mTargetCard == nullptr || mSourcePlayer == nullptr || mTargetPlayer == nullptr) {
        mTargetCard = ClassicPresentSkillSupport::FindCard(*this, action.mCard.mCardID);
        mSourcePlayer = ClassicPresentSkillSupport::FindPlayer(*this, action.mSourcePlayerID);
        mTargetPlayer = ClassicPresentSkillSupport::FindPlayer(*this, action.mTargetPlayerID);
    }
    try {
        auto* card = dynamic_cast<CardBase*>(mTargetCard);
        // Checked before anything is applied, so a card that cannot be found leaves both seats'
        // hit points as they were.
        if (card == nullptr) {
            throw QVException("no card " + action.mCard.mCardID + " to discard");
        }
        card->OnDiscarded(true, discarded);
        ClassicPresentSkillSupport::ChangeHP(mSourcePlayer, action.mSourceHPChange);
        ClassicPresentSkillSupport::ChangeHP(mTargetPlayer, action.mTargetHPChange);
        const bool isKing = CardOnCardRules::IsKing(*discarded);
        const bool success = !isKing;
        // The tip shows the loss that matters: for a King the source's, otherwise the target's.
        // With a Behead of attack 3 on a King of attack 4 it reports failure and -7; on a common
        // 6-point card it reports success and -3.
        const int change = isKing ? action.mSourceHPChange : action.mTargetHPChange;
        if (TipMessageCollection* tips = GetTipMessageCollection()) {
            if (ClassicPresentSkillSupport::IsOwnerSeat(*this, mTargetPlayer)) {
                tips->OnSkillBeheadYourTargeted(success, mSourcePlayer, discarded->GetCardClassName(),
                                                change);
            } else {
                tips->OnSkillBeheadResult(success, mSourcePlayer, mTargetPlayer,
                                          discarded->GetCardClassName(), change);
            }
        }
    } catch (const std::exception& error) {
        // Adds the name of the failing step and keeps the inner text, so the message shows both
        // where and why.
        throw QVException(std::string("Behead result fail: ") + error.what());
    }
    ClassicPresentSkillSupport::DeliverToOwnerTurn(*this, TurnBindFunctions::OnSkillBeheadResult);
    // Cleared after the turn event, so the card and seats are still readable while the owner's
    // turn handles the result. The next use then starts with empty fields and resolves them anew.
    SetInfo(nullptr, nullptr, nullptr);
}

void Behead::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto* result = dynamic_cast<Actions::BeheadResultAction*>(action.get())) {
        LogInfo(*this, "Handle BeheadResultAction");
        SkillResult(*result);
        return;
    }
    ComponentBase::HandleAction(action);
}

// ---- Informer ----

Informer::Informer(const std::string& skillID, IGameplayInstance* instance)
    : SingleTargetPresentSkill(skillID, instance),
      mInformerDialog(std::make_unique<InformerDialog>(skillID + "_InformerDialog", instance, this)),
      mInformerDiscardCardBtnSet(std::make_unique<InformerDiscardCardButtonSet>(
          skillID + "_InformerDiscardCardButtonSet", instance, this)) {}

void Informer::ActivateInformerDialog(bool activate) {
    mInformerDialog->Activate(activate);
}

void Informer::ActivateInformerDiscardCardBtnSet(bool activate, PlayerBase* sourcePlayer,
                                                 PlayerBase* targetPlayer, CategoryName category) {
    mInformerDiscardCardBtnSet->Activate(activate, sourcePlayer, targetPlayer, category);
}
Informer::~Informer() = default;
StrongInformer::~StrongInformer() = default;

void Informer::SkillStartImpl(PlayerBase* cardOwner, CardBase* card, bool bInitiative) {
    (void)bInitiative;
    LogInfo(*this, StartLogLine());
    const bool actor = ClassicPresentSkillSupport::IsOwnerSeat(*this, cardOwner);
    // Both the acting and the waiting phase are bound to this skill, because the targeted seat
    // also works through it when it chooses a card to answer with.
    ClassicPresentSkillSupport::StartSkillPhase(*this, actor ? ActorPhaseClass() : WaitPhaseClass(),
                                                cardOwner, card, true);
}

// With bInitiative the call just sends the choice of category. The fields are filled when the
// action comes back through HandleAction with false, so the acting client and the others set their
// state by the same path.
void Informer::SkillProcess(bool bInitiative, CategoryName category, PlayerBase* sourcePlayer,
                            PlayerBase* targetPlayer) {
    if (bInitiative) {
        auto action = std::make_shared<Actions::InformerProcessAction>(propertyID, GetBaseGame());
        action->Init(category, mSourceCard != nullptr ? mSourceCard->GetPropertyID() : std::string(),
                     IDOf(sourcePlayer), IDOf(targetPlayer));
        action->NeedClientDigest();
        action->NeedServerBroadcast();
        LogInfo(*this, "Send skill process action");
        return;
    }
    // A category other than MaxCatCount marks this use as under way. FindUseUnderWay relies on
    // that mark, and SkillResult compares the discarded card with this category.
    mTargetCardCategory = category;
    mSourcePlayer = sourcePlayer;
    mTargetPlayer = targetPlayer;
    PlayerBase* ownerSeat = ClassicPresentSkillSupport::GetOwnerSeat(*this);
    if (ownerSeat == nullptr) {
        throw QVException("no owner seat");
    }
    // The acting and the targeted seat get different events, as the target has to answer. An
    // onlooking client gets the same event as the acting one, but on its own seat, since neither
    // player of the use is the owner seat there.
    if (ClassicPresentSkillSupport::IsOwnerSeat(*this, sourcePlayer)) {
        sourcePlayer->TurnProcess(TurnBindFunctions::OnSkillInformerProcessed, TurnArgumentList{}, true);
    } else if (ClassicPresentSkillSupport::IsOwnerSeat(*this, targetPlayer)) {
        targetPlayer->TurnProcess(TurnBindFunctions::OnSkillInformerTargeted, TurnArgumentList{}, true);
    } else {
        ownerSeat->TurnProcess(TurnBindFunctions::OnSkillInformerProcessed, TurnArgumentList{}, true);
    }
}

// Builds the answer to the informer without sending it; SkillResult with bInitiative does that.
// The seats are those remembered by SkillProcess, so the process action must have been handled
// first.
std::shared_ptr<Actions::InformerResultAction>
Informer::BuildResult(Actions::VSAuditResultAction::ResultType result, ICard* chosenCard) const {
    using ResultType = Actions::VSAuditResultAction::ResultType;
    auto action = std::make_shared<Actions::InformerResultAction>(propertyID, GetBaseGame());
    const ClassicCardBaseInfo* source = ClassicPresentSkillSupport::SourceRecord(*this);
    Actions::CardRawInfo discard;
    int sourceChange = 0;
    int targetChange = 0;
    // A failed guess names no card, even if one was passed in. For the other results the card goes
    // along with its record, so the receiving clients can name its class.
    if (chosenCard != nullptr && result != ResultType::Fail) {
        discard.mCardID = chosenCard->GetPropertyID();
        discard.mCardInfo = chosenCard->GetCardBaseInfo();
    }
    // Just a plain success carries hit-point changes, for example +1 and -3 for an informer of
    // recovery 1 and attack 3. With a hold skill the changes stay 0 here, since the protect and
    // shame skills apply theirs through their own start actions.
    if (result == ResultType::Success && source != nullptr) {
        sourceChange = source->mRecover;
        targetChange = -source->mAttack;
    }
    action->Init(result, IDOf(mSourcePlayer), IDOf(mTargetPlayer), sourceChange, targetChange, discard);
    return action;
}

void Informer::SkillResult(bool bInitiative, const std::shared_ptr<Actions::InformerResultAction>& action) {
    if (action == nullptr) {
        return;
    }
    // The sending side stops here. The discard and hit points change when the same kind of action
    // arrives through HandleAction with bInitiative false.
    if (bInitiative) {
        action->NeedClientDigest();
        action->NeedServerBroadcast();
        return;
    }
    // The seats are taken from the action rather than from the remembered fields, so the result
    // applies to the players it names.
    PlayerBase* source = ClassicPresentSkillSupport::FindPlayer(*this, action->mSourcePlayerID);
    PlayerBase* target = ClassicPresentSkillSupport::FindPlayer(*this, action->mTargetPlayerID);
    const ClassicCardBaseInfo* discarded = action->mDiscardCard.mCardInfo;
    if (action->mResult == Actions::VSAuditResultAction::ResultType::Success) {
        // An action without a card record counts as UnknownCat, which fails the comparison below
        // when a real category was named.
        const CategoryName discardedCategory =
            discarded != nullptr ? discarded->mCategoryName : CategoryName::UnknownCat;
        // The discarded card must belong to the category that was asked for. The check comes
        // before the discard, so a result that does not fit changes nothing.
        if (discardedCategory != mTargetCardCategory) {
            throw QVException("Informer Skill Error, invalid return type " +
                              std::string(ToString(discardedCategory)) + ", expected " +
                              std::string(ToString(mTargetCardCategory)));
        }
        if (CardBase* card = ClassicPresentSkillSupport::FindCard(*this, action->mDiscardCard.mCardID)) {
            card->OnDiscarded(true, discarded);
        }
        ClassicPresentSkillSupport::ChangeHP(source, action->mSourceHP);
        // The changes arrive with their sign already set by BuildResult, so both are added and the
        // target's is negative.
        ClassicPresentSkillSupport::ChangeHP(target, action->mTargetHP);
    }
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        // Failures and hold-skill results get a tip as well, so this stands outside the success
        // branch. The class name lets the tips tell the plain informer from the strong one.
        tips->OnSkillTargetCardResult(static_cast<int>(action->mResult), target, mTargetCardCategory,
                                      discarded != nullptr ? discarded->GetCardClassName() : std::string(),
                                      GetClassName());
    }
    ClassicPresentSkillSupport::DeliverToOwnerTurn(*this, TurnBindFunctions::OnSkillInformerResult);
}

void Informer::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto* process = dynamic_cast<Actions::InformerProcessAction*>(action.get())) {
        LogInfo(*this, "Handle InformerProcessAction");
        // The process step throws when there is no owner seat; the wrapping adds the step's name
        // to that text before it leaves the handler.
        try {
            SkillProcess(false, process->mTargetCardCat,
                         ClassicPresentSkillSupport::FindPlayer(*this, process->mSourcePlayerID),
                         ClassicPresentSkillSupport::FindPlayer(*this, process->mTargetPlayerID));
        } catch (const std::exception& error) {
            throw QVException(std::string("Eunuch SkillProcess Fail. ") + error.what());
        }
        return;
    }
    // A shared pointer is needed here, unlike for the process action, because SkillResult takes
    // the action as one and passes it on when sending.
    if (auto result = std::dynamic_pointer_cast<Actions::InformerResultAction>(action)) {
        LogInfo(*this, "Handle InformerResultAction");
        SkillResult(false, result);
        return;
    }
    ComponentBase::HandleAction(action);
}

void Informer::ResetInfo() {
    // MaxCatCount stands for no category chosen. While a real category remains here,
    // FindUseUnderWay keeps finding this informer and the hold skills would work with its card and
    // user.
    mTargetCardCategory = CategoryName::MaxCatCount;
    mSourcePlayer = nullptr;
    mTargetPlayer = nullptr;
}

// Gives the hold skills access to the current use without their knowing which informer was played.
// It returns the first registered informer with a category set, or null; the strong informer is
// found too, as the cast accepts derived classes.
Informer* Informer::FindUseUnderWay(IGameplayInstance* instance) {
    if (instance == nullptr || instance->GetSkillDict() == nullptr) {
        return nullptr;
    }
    // The object registered under a skill ID is the one its actions reach, so it is the one asked.
    for (const auto& entry : *instance->GetSkillDict()) {
        auto* informer =
            dynamic_cast<Informer*>(instance->GetKeyDictHandler()->GetRegisteredComponent(entry.first, true));
        if (informer != nullptr && informer->mTargetCardCategory != CategoryName::MaxCatCount) {
            return informer;
        }
    }
    return nullptr;
}

// ---- Inspect ----

Inspect::Inspect(const std::string& skillID, IGameplayInstance* instance)
    : SingleTargetPresentSkill(skillID, instance),
      mInspectDialog(std::make_unique<InspectDialog>(skillID + "_InspectDialog", instance, this)),
      mInspectResultDialog(
          std::make_unique<InspectResultDialog>(skillID + "_InspectResultDialog", instance)) {}

void Inspect::ActivateInspectDialog(bool activate) {
    mInspectDialog->Activate(activate);
}
Inspect::~Inspect() = default;

void Inspect::SkillStartImpl(PlayerBase* cardOwner, CardBase* card, bool bInitiative) {
    (void)bInitiative;
    LogInfo(*this, "Inspect Skill Start!");
    const bool actor = ClassicPresentSkillSupport::IsOwnerSeat(*this, cardOwner);
    // The skill is bound for the acting seat alone, which needs it to open the dialog and send the
    // pick. The waiting phase gets the player and the card type.
    ClassicPresentSkillSupport::StartSkillPhase(*this, actor ? "SkillInspectPhase" : "WaitForInspectPhase",
                                                cardOwner, card, actor);
}

void Inspect::SkillProcess(ICard* targetCard, PlayerBase* sourcePlayer, PlayerBase* targetPlayer) {
    auto action = std::make_shared<Actions::InspectProcessAction>(propertyID, GetBaseGame());
    action->Init(mSourceCard != nullptr ? mSourceCard->GetPropertyID() : std::string(),
                 targetCard != nullptr ? targetCard->GetPropertyID() : std::string(), IDOf(sourcePlayer),
                 IDOf(targetPlayer));
    // The request goes to the server and the picked card and seats are noted locally. They are set
    // again from the result action, so a client that did not pick ends up with the same fields.
    action->NeedServerBroadcast();
    SetInfo(targetCard, sourcePlayer, targetPlayer);
}

void Inspect::SetInfo(ICard* targetCard, PlayerBase* sourcePlayer, PlayerBase* targetPlayer) {
    mTargetCard = targetCard;
    mSourcePlayer = sourcePlayer;
    mTargetPlayer = targetPlayer;
}

void Inspect::SkillResult(const Actions::InspectResultAction& action) {
    const ClassicCardBaseInfo* inspected = action.mCard.mCardInfo;
    LogInfo(*this, "Inspect skill result, check card: " + ClassNameOf(inspected));
    // Unlike Behead, this takes the card and seats from the action each time and overwrites what
    // SkillProcess noted.
    SetInfo(ClassicPresentSkillSupport::FindCard(*this, action.mCard.mCardID),
            ClassicPresentSkillSupport::FindPlayer(*this, action.mSourcePlayerID),
            ClassicPresentSkillSupport::FindPlayer(*this, action.mTargetPlayerID));
    // The acting seat is the one that checks the result and sees the card. Both the check and the
    // dialog below hang on this flag.
    const bool isSource = ClassicPresentSkillSupport::IsOwnerSeat(*this, mSourcePlayer);
    try {
        if (isSource) {
            const ClassicCardBaseInfo* source = ClassicPresentSkillSupport::SourceRecord(*this);
            const int attack = source != nullptr ? source->mAttack : 0;
            LogInfo(*this, "CardHP: " + std::to_string(inspected != nullptr ? inspected->mHP : 0) +
                               " targetHPChange: " + std::to_string(action.mTargetHPChange));
            // With an Inspect of attack 3, a card of 4 hit points is accepted with a target change
            // of -3, and one of 3 hit points with 0. The check precedes the hit-point changes, so
            // a refused result leaves both seats alone.
            if (inspected == nullptr ||
                !CardOnCardRules::IsAcceptedInspect(attack, *inspected, action.mTargetHPChange)) {
                throw QVException("Inspect Skill Error, invalid return type " + ClassNameOf(inspected));
            }
        }
        ClassicPresentSkillSupport::ChangeHP(mSourcePlayer, action.mSourceHPChange);
        ClassicPresentSkillSupport::ChangeHP(mTargetPlayer, action.mTargetHPChange);
        if (isSource) {
            // A face-down card learns what the server showed, and the result dialog shows it to the source.
            if (auto* faceDown = dynamic_cast<DefaultCard*>(mTargetCard); faceDown != nullptr && inspected) {
                faceDown->SetCardInfo(inspected);
            }
            // The dialog gets its card before it is activated, and after the face-down card has
            // taken its record, so it opens with the real card.
            mInspectResultDialog->SetTargetCard(dynamic_cast<CardBase*>(mTargetCard));
            mInspectResultDialog->Activate(true);
        }
        if (TipMessageCollection* tips = GetTipMessageCollection()) {
            if (ClassicPresentSkillSupport::IsOwnerSeat(*this, mTargetPlayer)) {
                // The targeted player is told which of his cards was seen. The other tip is given
                // just the players and the change, so onlookers do not learn the card's class.
                tips->OnSkillInspectYourTargeted(mSourcePlayer, ClassNameOf(inspected),
                                                 action.mTargetHPChange);
            } else {
                tips->OnSkillInspectResult(mSourcePlayer, mTargetPlayer, action.mTargetHPChange);
            }
        }
    } catch (const std::exception& error) {
        // C++ exceptions carry no stack trace; the line break stays so the text keeps its usual shape.
        throw QVException(std::string("Inspect result fail! ") + error.what() + "\n");
    }
    ClassicPresentSkillSupport::DeliverToOwnerTurn(*this, TurnBindFunctions::OnSkillInspectResult);
    // The acting client keeps the card and seats after the result, while its result dialog is up;
    // the next use overwrites them. The other clients have no further need of them.
    if (!isSource) {
        SetInfo(nullptr, nullptr, nullptr);
    }
}

void Inspect::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto* result = dynamic_cast<Actions::InspectResultAction*>(action.get())) {
        LogInfo(*this, "Handle InspectResultAction");
        SkillResult(*result);
        return;
    }
    ComponentBase::HandleAction(action);
}

// ---- Rob ----

Rob::Rob(const std::string& skillID, IGameplayInstance* instance)
    : SingleTargetPresentSkill(skillID, instance),
      mRobDialog(std::make_unique<RobDialog>(skillID + "_RobDialog", instance, this)) {}

void Rob::ActivateRobDialog(bool activate) {
    mRobDialog->Activate(activate);
}
Rob::~Rob() = default;

void Rob::SkillStartImpl(PlayerBase* cardOwner, CardBase* card, bool bInitiative) {
    (void)bInitiative;
    LogInfo(*this, "Rob Skill Start!");
    // The reset comes before the source is stored below; the other way round it would wipe the
    // waiting client's source player. The acting client gets its source later, from SkillProcess.
    RobReset();
    const bool actor = ClassicPresentSkillSupport::IsOwnerSeat(*this, cardOwner);
    if (!actor) {
        mSourcePlayer = cardOwner;
    }
    ClassicPresentSkillSupport::StartSkillPhase(*this, actor ? "SkillRobPhase" : "WaitForRobPhase", cardOwner,
                                                card, actor);
}

std::string Rob::GetSelectedCardID() const {
    return mSelectedCardID;
}

void Rob::SkillProcess(ICard* targetCard, PlayerBase* sourcePlayer, PlayerBase* targetPlayer) {
    // Sends nothing, unlike the same step in Behead and Inspect: it notes the choice, which can
    // then be read through GetSelectedCardID.
    SetInfo(targetCard, sourcePlayer, targetPlayer);
}

void Rob::SetInfo(ICard* targetCard, PlayerBase* sourcePlayer, PlayerBase* targetPlayer) {
    mSelectedCard = targetCard;
    // The ID is stored beside the pointer, so it stays readable without touching the card object.
    // Both are set together and cleared together by a null card.
    mSelectedCardID = targetCard != nullptr ? targetCard->GetPropertyID() : std::string();
    mSourcePlayer = sourcePlayer;
    mTargetPlayer = targetPlayer;
}

void Rob::RobReset() {
    SetInfo(nullptr, nullptr, nullptr);
}

std::pair<int, int> Rob::CalcHPChanges(const ClassicCardBaseInfo& robRecord,
                                       const ClassicCardBaseInfo& takenRecord,
                                       const ClassicCardBaseInfo& returnedRecord) {
    // Giving back a card of the same class as the one taken leaves both hands equal in kind, so no
    // hit points move. The classes are compared, not the card objects.
    if (takenRecord.GetCardClassName() == returnedRecord.GetCardClassName()) {
        return {0, 0};
    }
    // The first number is the source's change and the second the target's: a Rob of recovery 1 and
    // attack 2 gives 1 and -2 when the classes differ.
    return {robRecord.mRecover, -robRecord.mAttack};
}

void Rob::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto* ends = dynamic_cast<Actions::RobEndsAction*>(action.get())) {
        LogInfo(*this, "Handle RobEndsAction");
        PlayerBase* source = ClassicPresentSkillSupport::FindPlayer(*this, ends->mSourcePlayerID);
        PlayerBase* target = ClassicPresentSkillSupport::FindPlayer(*this, ends->mTargetPlayerID);
        // The changes are applied as the action states them, without calculating them again. A
        // seat that cannot be found is left out and the other one still gets its change.
        ClassicPresentSkillSupport::ChangeHP(target, ends->mTargetHPChange);
        ClassicPresentSkillSupport::ChangeHP(source, ends->mSourceHPChange);
        if (TipMessageCollection* tips = GetTipMessageCollection()) {
            tips->OnSkillRobResult(source, target, ends->mSourceHPChange, ends->mTargetHPChange);
        }
        ClassicPresentSkillSupport::DeliverToOwnerTurn(*this, TurnBindFunctions::OnSkillRobResult);
        return;
    }
    ComponentBase::HandleAction(action);
}

// ---- Slut ----

Slut::Slut(const std::string& skillID, IGameplayInstance* instance) : Slut(skillID, instance, false) {}

Slut::Slut(const std::string& skillID, IGameplayInstance* instance, bool strong)
    : SingleTargetPresentSkill(skillID, instance) {
    // The flags must be set before Constructor runs, since it derives the card limit and the
    // dialog's ID from mIsStrong.
    mIsStrong = strong;
    mIsCountdownSkill = strong;
    Constructor();
}
Slut::~Slut() = default;

void Slut::Constructor() {
    // The strong skill may take two cards and the plain one a single card. The limit goes to the
    // dialog and is checked again in SkillProcess.
    mCardListLimit = mIsStrong ? 2 : 1;
    mDialogPropertyID = propertyID + (mIsStrong ? "_StrongSlutDialog" : "_SlutDialog");
    mSlutDialog = std::make_unique<SlutDialog>(mDialogPropertyID, this, GetBaseGame(), mCardListLimit);
}

void Slut::ActivateSlutDialog(bool activate) {
    mSlutDialog->Activate(activate);
}

StrongSlut::StrongSlut(const std::string& skillID, IGameplayInstance* instance)
    : Slut(skillID, instance, true) {}
StrongSlut::~StrongSlut() = default;

void Slut::SkillStartImpl(PlayerBase* cardOwner, CardBase* card, bool bInitiative) {
    (void)bInitiative;
    LogInfo(*this, GetClassName() + " Skill Start!");
    // Clears what an earlier use counted, as the same skill object can be started more than once.
    addCardCount = 0;
    const bool actor = ClassicPresentSkillSupport::IsOwnerSeat(*this, cardOwner);
    if (!actor) {
        mSourcePlayer = cardOwner;
    }
    ClassicPresentSkillSupport::StartSkillPhase(*this, actor ? "SkillSlutPhase" : "WaitForSlutPhase",
                                                cardOwner, card, actor);
}

void Slut::SendEnds(const std::string& targetPlayerID) {
    const ClassicCardBaseInfo* source = ClassicPresentSkillSupport::SourceRecord(*this);
    // The strong skill doubles both figures, whatever number of cards was chosen. With recovery 2
    // and attack 3 it sends 4 and -6, the plain one 2 and -3; an unknown source card sends 0 for
    // both.
    const int times = mIsStrong ? 2 : 1;
    auto action = std::make_shared<Actions::SlutEndsAction>(propertyID, GetBaseGame());
    action->Init(IDOf(mSourcePlayer), targetPlayerID, source != nullptr ? times * source->mRecover : 0,
                 source != nullptr ? -times * source->mAttack : 0);
    action->NeedClientDigest();
    action->NeedServerBroadcast();
}

bool Slut::SkillHasNoTargetCalc(PlayerBase* cardOwner) {
    mSourcePlayer = cardOwner;
    mTargetPlayer = nullptr;
    TipMessageCollection* tips = GetTipMessageCollection();
    // Just the client whose seat played the card sends the ends action, with an empty target ID,
    // so the use is ended once and not by each client. The others show a tip.
    if (ClassicPresentSkillSupport::IsOwnerSeat(*this, cardOwner)) {
        SendEnds(std::string());
        if (tips != nullptr) {
            tips->OnSkillSlutNoTarget(mIsCountdownSkill);
        }
    } else if (tips != nullptr) {
        tips->OnSkillSlutNoTargetOthers(cardOwner, mIsCountdownSkill);
    }
    return true;
}

void Slut::SetInfo(std::deque<ICard*> targetCards, PlayerBase* sourcePlayer, PlayerBase* targetPlayer) {
    // The list is taken by value and moved in, so the skill has its own copy of the choice; its
    // size is the number HandleAction counts up to.
    mTargetCardList = std::move(targetCards);
    mSourcePlayer = sourcePlayer;
    mTargetPlayer = targetPlayer;
}

void Slut::SkillProcess(std::deque<ICard*> targetCards, PlayerBase* sourcePlayer, PlayerBase* targetPlayer) {
    if (static_cast<int>(targetCards.size()) > mCardListLimit) {
        QVException::ASSERT(false, "Skill " + propertyID + " got more cards than its limit " +
                                       std::to_string(mCardListLimit));
        // If the assertion returns, the surplus is cut from the end: three cards with a limit of 2
        // keep the first two. The list must be cut before it is stored, because its size decides
        // when the skill ends.
        targetCards.resize(static_cast<std::size_t>(mCardListLimit));
    }
    SetInfo(std::move(targetCards), sourcePlayer, targetPlayer);
    addCardCount = 0;
    if (EngineActionQueueManager* queues = GetActionManager()) {
        // A skill object that is still listening from an earlier use is not registered a second
        // time. The check uses the short class name of the action, the same key as in the removal
        // further down.
        if (!queues->GetActionListener().IsListening(
                ::GameplayEngine::ShortClassName(typeid(Actions::AddCardAction)), this)) {
            queues->AddListener<Actions::AddCardAction>(this);
        }
    }
    // Nothing chosen moves no card, so nothing would ever count up to the end.
    if (mTargetCardList.empty()) {
        SendEnds(IDOf(mTargetPlayer));
    }
}

void Slut::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (dynamic_cast<Actions::AddCardAction*>(action.get()) != nullptr) {
        ++addCardCount;
        // Actions are counted, not cards: with two chosen cards the second AddCardAction sends the
        // ends. The test is for equality, so a later one does not send them again, and with an
        // empty list the count starts past 0 and does not match.
        if (addCardCount == static_cast<int>(mTargetCardList.size())) {
            SendEnds(IDOf(mTargetPlayer));
        }
        return;
    }
    if (auto* ends = dynamic_cast<Actions::SlutEndsAction*>(action.get())) {
        LogInfo(*this, "Handle SlutEndsAction");
        PlayerBase* source = ClassicPresentSkillSupport::FindPlayer(*this, ends->mSourcePlayerID);
        // The source's change applies with or without a target; a use that found nobody still
        // gives its recovery.
        ClassicPresentSkillSupport::ChangeHP(source, ends->mSourceHPChange);
        // The tip stands inside this branch because SkillHasNoTargetCalc has already shown its own
        // for a use without a target.
        if (ends->HasTarget()) {
            PlayerBase* target = ClassicPresentSkillSupport::FindPlayer(*this, ends->mTargetPlayerID);
            ClassicPresentSkillSupport::ChangeHP(target, ends->mTargetHPChange);
            if (TipMessageCollection* tips = GetTipMessageCollection()) {
                tips->OnSkillSlutResult(source, target, ends->mSourceHPChange, ends->mTargetHPChange,
                                        mIsCountdownSkill);
            }
        }
        ClassicPresentSkillSupport::DeliverToOwnerTurn(*this, TurnBindFunctions::OnSkillSlutResult);
        if (EngineActionQueueManager* queues = GetActionManager()) {
            // Ends the listening that SkillProcess began, so cards added later in the match do not
            // count. The check is needed because clients that did not make the choice, and uses
            // without a target, may not have subscribed.
            if (queues->GetActionListener().IsListening(
                    ::GameplayEngine::ShortClassName(typeid(Actions::AddCardAction)), this)) {
                queues->RemoveListener<Actions::AddCardAction>(this);
            }
        }
        return;
    }
    ComponentBase::HandleAction(action);
}

// ---- Rectify ----

RectifySkill::RectifySkill(const std::string& skillID, IGameplayInstance* instance)
    : AOEPresentSkill(skillID, instance), mResultDialog(std::make_unique<RectifySkillResultDialog>(
                                              skillID + "_RectifySkillResultDialog", instance)) {}

void RectifySkill::ActivateRectifyDialog(bool activate, int timeoutInterval) {
    // The caller sets how long the dialog stays; SkillResult passes the time from QVSettings.
    mResultDialog->Activate(activate, timeoutInterval);
}
RectifySkill::~RectifySkill() = default;

void RectifySkill::SkillStartImpl(PlayerBase* cardOwner, CardBase* card, bool bInitiative) {
    (void)bInitiative;
    LogInfo(*this, "Rectify Skill Start!");
    const bool actor = ClassicPresentSkillSupport::IsOwnerSeat(*this, cardOwner);
    ClassicPresentSkillSupport::StartSkillPhase(*this, actor ? "SkillRectifyPhase" : "WaitForRectifyPhase",
                                                cardOwner, card, actor);
}

void RectifySkill::SkillProcess(PlayerBase* sourcePlayer) {
    // There is no target to pick, so the request names the player and the source card alone. The
    // discards of all seats come back together in one result action.
    mSourcePlayer = sourcePlayer;
    auto action = std::make_shared<Actions::RectifyProcessAction>(propertyID, GetBaseGame());
    action->Init(IDOf(sourcePlayer), mSourceCard != nullptr ? mSourceCard->GetPropertyID() : std::string());
    action->NeedServerBroadcast();
}

// Works in two passes: first the action's IDs are turned into cards and the source seat is found,
// then hit points change and the cards are discarded. The resolved list is kept in
// mDiscardResultList for the result dialog.
void RectifySkill::SkillResult(const Actions::RectifyResultAction& action) {
    LogInfo(*this, "Rectify skill result");
    // The list outlives a use, so without this the discards of an earlier one would be handled and
    // shown again.
    mDiscardResultList.clear();
    std::string sourceID;
    for (const Actions::DiscardResultRecord& record : action.mDiscardResultList) {
        DiscardResult entry;
        entry.mPlayerID = record.mPlayerID;
        entry.mIsSource = record.mIsSource;
        for (const Actions::CardRawInfo& raw : record.mDiscardCards) {
            // A card that cannot be found is reported and left out, so the list holds no null
            // cards for the discard pass or the dialog.
            if (CardBase* card = ClassicPresentSkillSupport::FindCard(*this, raw.mCardID)) {
                entry.mDiscardCards.push_back(card);
            } else {
                QVException::ASSERT(false, "Rectify result names no card " + raw.mCardID);
            }
        }
        if (entry.mIsSource) {
            sourceID = entry.mPlayerID;
        }
        mDiscardResultList.push_back(std::move(entry));
    }
    // If no record is marked as the source, the ID is empty, the lookup gives null and the
    // recovery below goes to nobody.
    mSourcePlayer = ClassicPresentSkillSupport::FindPlayer(*this, sourceID);
    const ClassicCardBaseInfo* source = ClassicPresentSkillSupport::SourceRecord(*this);
    // The source heals by the card's recovery. No attack is applied to the other seats here; they
    // lose cards instead.
    ClassicPresentSkillSupport::ChangeHP(mSourcePlayer, source != nullptr ? source->mRecover : 0);
    for (const DiscardResult& entry : mDiscardResultList) {
        for (ICard* card : entry.mDiscardCards) {
            auto* cardBase = dynamic_cast<CardBase*>(card);
            // A face-down card of another seat has taken its record from the result as it was read; only
            // a card the result left unknown is still a placeholder here.
            QVException::ASSERT(card != nullptr &&
                                    !ClassicCardBaseInfo::IsDefaultCard(card->GetCardBaseInfo()),
                                "Invalid TypeID!");
            if (cardBase != nullptr) {
                // No record is passed, unlike in Behead, because the card already carries its own
                // by now, as the assertion above checks.
                cardBase->OnDiscarded(true, nullptr);
            }
        }
    }
    // The dialog gets the list before it is opened, so that it shows this result and not the one
    // before.
    mResultDialog->SetResult(mDiscardResultList);
    ActivateRectifyDialog(true, QVSettings::RECTIFY_DIALOG_SHOWTIME);
    ClassicPresentSkillSupport::DeliverToOwnerTurn(*this, TurnBindFunctions::OnSkillRectifyResult);
}

void RectifySkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto* result = dynamic_cast<Actions::RectifyResultAction*>(action.get())) {
        LogInfo(*this, "Handle RectifyResultAction");
        SkillResult(*result);
        return;
    }
    ComponentBase::HandleAction(action);
}

// Enters the classes in the skill registry, the strong variants under their own names. A skill
// class added to this file needs a line here too.
PALACE_REGISTER_CLASS(SkillRegistry, Behead)
PALACE_REGISTER_CLASS(SkillRegistry, Informer)
PALACE_REGISTER_CLASS(SkillRegistry, StrongInformer)
PALACE_REGISTER_CLASS(SkillRegistry, Inspect)
PALACE_REGISTER_CLASS(SkillRegistry, Rob)
PALACE_REGISTER_CLASS(SkillRegistry, Slut)
PALACE_REGISTER_CLASS(SkillRegistry, StrongSlut)
PALACE_REGISTER_CLASS(SkillRegistry, RectifySkill)

} // namespace GameplayEngine::Cards
