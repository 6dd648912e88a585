// The VS views' reader and commands over the engine: the one file of the VS table that walks engine
// objects. Everything here runs on the main thread inside the render pass (or under the binding's
// engine-state lock), so the components it reads do not change under it.

#include <algorithm>

#include "client/table/UIBinding.h"
#include "client/table/vs/VSTableSeams.h"
#include "engine/actions/SceneActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/DefaultCard.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/HoldSkill.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/vs/SceneSettlementSkill.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/IntProperty.h"
#include "engine/foundation/QVString.h"
#include "engine/foundation/SceneInfoReader.h"
#include "engine/foundation/UIBase.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/UICommands.h"
#include "engine/match/VSGameplayManager.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/VSPlayer.h"
#include "engine/turns/controls/ButtonBase.h"
#include "engine/turns/controls/ClassicSkillDialogs.h"
#include "engine/turns/controls/DialogBase.h"
#include "engine/turns/controls/PlayerTargetedDialogBase.h"
#include "engine/turns/controls/SeizePowerConfirmationDialog.h"
#include "engine/turns/controls/VSDialogs.h"

using namespace GameplayEngine;

namespace PalaceClient::VS {

namespace {

// Fetched anew for each read and may be null, so the helpers below turn a missing binding into a
// null or empty result.
PalaceClient::UIDictionary* Binding() {
    return PalaceClient::UIDictionary::Instance();
}

// Callers cast the result to the type they need. A dynamic_cast of null is null, so an unknown ID
// and a component of another type end the same way.
const ComponentBase* Component(const std::string& id) {
    auto* binding = Binding();
    return binding != nullptr ? binding->UIGetComponentByPropertyId(id) : nullptr;
}

// Also null when the running match has a manager of another kind, so the reads that depend on it
// come back empty there.
VSGameplayManager* Manager() {
    auto* binding = Binding();
    return binding != nullptr ? dynamic_cast<VSGameplayManager*>(binding->GetGameplayManager()) : nullptr;
}

// Goes through the base manager, so it does not need a VS match to find the local player.
PlayerBase* Owner() {
    auto* binding = Binding();
    GameplayManagerBase* manager = binding != nullptr ? binding->GetGameplayManager() : nullptr;
    return manager != nullptr ? manager->GetOwner() : nullptr;
}

// Keeps what follows the last dot: "A.B.SkillVSSlutPhase" becomes "SkillVSSlutPhase". A name
// without a dot is returned whole.
std::string ShortName(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

// Null entries are dropped, so the result can be shorter than the input and its positions need not
// line up with it.
std::vector<std::string> IDsOf(const std::vector<Cards::ICard*>& cards) {
    std::vector<std::string> ids;
    for (Cards::ICard* card : cards) {
        if (card != nullptr)
            ids.push_back(card->GetPropertyID());
    }
    return ids;
}

// A location's cards in the pile's player order, of one player or (null) of all; read from the pile's
// card set, which the pile hands out read-only.
std::vector<std::string> SceneCardIDs(const ScenePileBase& pile, const PlayerBase* player) {
    std::vector<std::string> ids;
    for (const auto& [owner, data] : pile.GetCardSet()) {
        // A null player turns the filter off and lets every seat's cards through. Callers that
        // want one side must therefore check their player before calling.
        if (player != nullptr && owner != static_cast<const IPlayerBase*>(player))
            continue;
        for (const Cards::ICard* card : data.mCardList) {
            if (card != nullptr)
                ids.push_back(card->GetPropertyID());
        }
    }
    return ids;
}

// A hand pile's cards in the hand's order.
std::vector<std::string> HandCardIDs(const HandCardPile& pile) {
    // A pile without a card dictionary counts as an empty hand.
    return pile.GetCardDict() != nullptr ? IDsOf(pile.GetCardDict()->Values()) : std::vector<std::string>{};
}

// Finds a seat by its player ID among the manager's players. An empty ID is refused up front, so
// it can never match a seat whose own ID is empty.
PlayerBase* PlayerOf(const std::string& id) {
    auto* binding = Binding();
    GameplayManagerBase* manager = binding != nullptr ? binding->GetGameplayManager() : nullptr;
    if (manager == nullptr || id.empty())
        return nullptr;
    for (PlayerBase* player : manager->GetPlayerList()) {
        if (player != nullptr && player->GetID() == id)
            return player;
    }
    return nullptr;
}

// Each read builds a fresh record from the engine's current state, and the reader keeps nothing
// between calls. An empty optional means that the ID names nothing, or something of another type.
// The skill pointers in the records still point into engine objects and must not outlive them.
class EngineTableReader : public IVSTableReader {
public:
    std::optional<VSCardFacts> Card(const std::string& id) override {
        auto* card = dynamic_cast<const Cards::CardBase*>(Component(id));
        if (card == nullptr)
            return std::nullopt;
        VSCardFacts facts;
        facts.mID = id;
        facts.mRealType = card->GetRealType();
        // Either sign is enough: the placeholder card class, or a card of another class whose real
        // type carries the placeholder's name.
        facts.mIsFaceDown =
            dynamic_cast<const Cards::DefaultCard*>(card) != nullptr || facts.mRealType == "DefaultCard";
        PlayerBase* owner = card->GetCardOwner();
        PlayerBase* local = Owner();
        facts.mHasOwner = owner != nullptr;
        // The null test matters when there is neither a card owner nor a local player: the two
        // nulls would compare equal and the card would seem to be the local player's.
        facts.mOwnedByLocalOwner = owner != nullptr && owner == local;
        facts.mSelected = card->GetSelected();
        facts.mDiscardable = card->GetIsDiscardable();
        facts.mHighlighted = card->GetIsHighlighted();
        // The specific pile classes are tried before CardPileBase, so the last branch takes only
        // what the others left. The class name stored is that of the branch, not of the object: a
        // subclass of HandCardPile still reports "HandCardPile". A card in no pile keeps the
        // default pile facts.
        ICardPileBase* pile = card->GetCardPile(0);
        if (auto* scene = dynamic_cast<const ScenePileBase*>(pile)) {
            facts.mPile = VSCardFacts::Pile::Scene;
            facts.mPileID = scene->GetID();
            facts.mPileClass = "ScenePileBase";
        } else if (auto* hand = dynamic_cast<const HandCardPile*>(pile)) {
            facts.mPile = VSCardFacts::Pile::Hand;
            facts.mPileID = hand->GetID();
            facts.mPileClass = "HandCardPile";
            // The same null guard as for the card's owner: a hand pile without a player must not
            // match a missing local player.
            facts.mInOwnersHand = local != nullptr && hand->GetPlayer() == local;
        } else if (auto* discard = dynamic_cast<const DiscardPile*>(pile)) {
            facts.mPile = VSCardFacts::Pile::Discard;
            facts.mPileID = discard->GetID();
            facts.mPileClass = "DiscardPile";
        } else if (auto* other = dynamic_cast<const CardPileBase*>(pile)) {
            facts.mPile = VSCardFacts::Pile::Other;
            facts.mPileID = other->GetID();
            facts.mPileClass = "CardPileBase";
        }
        facts.mFace.mPropertyID = id;
        facts.mFace.mInfo = card->GetCardBaseInfo();
        facts.mFace.mHPAdded = card->GetCardHP(facts.mFace.mHP);
        facts.mFace.mLPAdded = card->GetCardLP(facts.mFace.mLP);
        facts.mFace.mFreshPresented = card->HasState(Cards::CardState::FreshPresented);
        facts.mFace.mHidden = card->HasState(Cards::CardState::Hidden);
        facts.mFace.mFrozen = card->HasState(Cards::CardState::Frozen);
        return facts;
    }

    // The caller chooses which seat is "mine" and which is "theirs"; nothing here assumes the
    // local player. The total and the threshold belong to the location as a whole, while the two
    // side totals are asked for per player.
    std::optional<VSLocationFacts> Location(const std::string& id, const std::string& ownerID,
                                            const std::string& enemyID) override {
        auto* pile = dynamic_cast<const ScenePileBase*>(Component(id));
        if (pile == nullptr)
            return std::nullopt;
        VSLocationFacts facts;
        facts.mID = id;
        facts.mSceneNameID = pile->GetSceneNameID();
        facts.mDisplayName = pile->GetDisplayName();
        facts.mTotal = pile->GetTotalHP();
        facts.mThreshold = pile->GetSettlementHP();
        PlayerBase* mine = PlayerOf(ownerID);
        PlayerBase* theirs = PlayerOf(enemyID);
        // A seat that was not found keeps its default total and an empty card list. Without this
        // check a null player would reach SceneCardIDs and list the cards of both sides as one
        // side's.
        if (mine != nullptr) {
            facts.mMine = pile->GetTotalHP(mine);
            facts.mMyCards = SceneCardIDs(*pile, mine);
        }
        if (theirs != nullptr) {
            facts.mTheirs = pile->GetTotalHP(theirs);
            facts.mEnemyCards = SceneCardIDs(*pile, theirs);
        }
        facts.mTargetable = pile->GetTargetable();
        facts.mTargeted = pile->GetIsTargeted();
        // Rarity, base HP and skills come from the location's static info. When there is none they
        // keep their defaults, and the rest of the record is still returned.
        if (const SceneBaseInfo* info = pile->GetSceneBaseInfo()) {
            facts.mRarity = std::string(ToString(info->GetRarity()));
            facts.mBaseHP = info->mHP;
            for (const ClassicSkillInfo* skill : info->mSkillList) {
                if (skill != nullptr)
                    facts.mSkills.emplace_back(skill->mName, skill->mDescription);
            }
        }
        return facts;
    }

    // The cards are listed for either seat's hand; mOwnersHand tells the view which of them
    // belongs to the local player.
    std::optional<VSHandFacts> Hand(const std::string& id) override {
        auto* pile = dynamic_cast<const HandCardPile*>(Component(id));
        if (pile == nullptr)
            return std::nullopt;
        VSHandFacts facts;
        facts.mID = id;
        PlayerBase* local = Owner();
        facts.mOwnersHand = local != nullptr && pile->GetPlayer() == local;
        facts.mCards = HandCardIDs(*pile);
        return facts;
    }

    // Looks up a seat by player ID, not a component by property ID. The record carries the ID of
    // the player's HP object rather than its number, and that ID stays empty when the player has
    // none.
    std::optional<VSPlayerFacts> Player(const std::string& id) override {
        PlayerBase* player = PlayerOf(id);
        if (player == nullptr)
            return std::nullopt;
        VSPlayerFacts facts;
        facts.mID = id;
        if (HP* hp = player->GetPlayerHP())
            facts.mHPID = hp->GetPropertyID();
        return facts;
    }

    // An empty result means there is no such integer property, which callers can tell apart from a
    // property whose value is 0.
    std::optional<int> Value(const std::string& id) override {
        if (auto* value = dynamic_cast<const IntProperty*>(Component(id)))
            return value->GetValue();
        return std::nullopt;
    }

    // Accepts any UIBase component, not just buttons. The record is filled by position, show first
    // and disable second, so a change in its field order would swap the two.
    std::optional<VSButtonFacts> Button(const std::string& id) override {
        auto* button = dynamic_cast<const UIBase*>(Component(id));
        if (button == nullptr)
            return std::nullopt;
        return VSButtonFacts{button->GetShow(), button->GetDisable()};
    }

    // The casts below are separate tests, not alternatives, because one dialog can be of several
    // of these kinds at once. Each match adds its own facts, and fields of kinds that do not match
    // keep their defaults.
    std::optional<VSDialogFacts> Dialog(const std::string& id) override {
        auto* dialog = dynamic_cast<const DialogBase*>(Component(id));
        if (dialog == nullptr)
            return std::nullopt;
        VSDialogFacts facts;
        facts.mShown = dialog->GetShow();
        if (auto* inspect = dynamic_cast<const InspectResultDialog*>(dialog)) {
            if (Cards::CardBase* card = inspect->GetTargetCard())
                facts.mTargetCard = card->GetPropertyID();
        }
        if (auto* seize = dynamic_cast<const SeizePowerConfirmationDialog*>(dialog))
            facts.mHPRewardAmount = seize->GetHPRewardAmount();
        // Each button is tested by itself, so a dialog with only one of them still reports that
        // one.
        if (auto* yesNo = dynamic_cast<const YesNoDialogBase*>(dialog)) {
            if (yesNo->GetOKButton() != nullptr)
                facts.mOKButtonID = yesNo->GetOKButton()->GetPropertyID();
            if (yesNo->GetDismissButton() != nullptr)
                facts.mDismissButtonID = yesNo->GetDismissButton()->GetPropertyID();
        }
        if (auto* targeted = dynamic_cast<const ScenePileTargetedDialogBase*>(dialog)) {
            // The location's ID and name stay empty until the dialog has a selected location. The
            // skill and the selectable cards are asked for either way.
            if (const ScenePileBase* scene = targeted->GetSelectedScene()) {
                facts.mTargetSceneID = scene->GetID();
                facts.mTargetSceneName = scene->GetDisplayName();
            }
            // The engine declares these two reads without const (they walk the dialog's card filter); they
            // change nothing, so the reader makes them on its read-only dialog, in this one place.
            auto& queries = const_cast<ScenePileTargetedDialogBase&>(*targeted);
            if (const ClassicSkillInfo* skill = queries.GetTargetSkillInfo())
                facts.mSkillName = skill->mName;
            facts.mSelectableCards = IDsOf(queries.GetSeletableCardsOfSelectedScene());
        }
        // A VS player's hand lives in its hand pile, not in the card dictionary of a Classic seat.
        if (auto* targetedPlayer = dynamic_cast<const PlayerTargetedDialogBase*>(dialog)) {
            // mHasTargetPlayer separates a dialog without a target from one whose target holds no
            // cards; the card list is empty in both cases.
            if (const PlayerBase* target = targetedPlayer->GetTargetPlayer()) {
                facts.mHasTargetPlayer = true;
                // A hand pile wins even when it is empty. The card dictionary is read only for a
                // player without a hand pile.
                if (const HandCardPile* hand = target->GetHandCardPile()) {
                    facts.mTargetHandCards = HandCardIDs(*hand);
                } else if (const PlayerBase::CardDictionary* cards = target->GetCardDict()) {
                    for (const Cards::CardBase* card : cards->Values()) {
                        if (card != nullptr)
                            facts.mTargetHandCards.push_back(card->GetPropertyID());
                    }
                }
            }
        }
        if (auto* select = dynamic_cast<const VSSceneCardSelectDialogBase*>(dialog)) {
            PlayerBase* local = Owner();
            // One entry per player in the dialog's own order, flagged true for the local player. A
            // player without cards still gets an entry, with an empty list.
            for (const auto& [player, cards] : select->GetCardListSet()) {
                std::vector<std::string> ids;
                for (Cards::CardBase* card : cards) {
                    if (card != nullptr)
                        ids.push_back(card->GetPropertyID());
                }
                facts.mCardListSet.emplace_back(player == local, ids);
            }
        }
        return facts;
    }

    std::vector<VSPhaseFacts> OwnerCurrentTurnPhases() override {
        std::vector<VSPhaseFacts> phases;
        auto* binding = Binding();
        GameplayManagerBase* manager = binding != nullptr ? binding->GetGameplayManager() : nullptr;
        if (manager == nullptr)
            return phases;
        // The match manager copies the owner seat's phases of the current turn, oldest first.
        for (const TurnPhaseRecord& record : manager->GetOwnerCurrentTurnPhaseHistory()) {
            // The identity is carried over as a bare pointer for the view to compare with the last
            // phase it saw. The class name is shortened here because the view's table has
            // unqualified keys.
            VSPhaseFacts facts;
            facts.mIdentity = record.mIdentity;
            facts.mClassName = ShortName(record.mClassName);
            facts.mIsCardSkillPhase = record.mIsCardSkillPhase;
            facts.mSourceCardID = record.mSourceCardID;
            facts.mSourceSkill = record.mSourceSkill;
            phases.push_back(facts);
        }
        return phases;
    }

    // A null mIdentity in the returned record means there has been no settlement, and callers must
    // test it before using the other fields.
    VSLocationActionFacts LastSettlement() override {
        VSLocationActionFacts facts;
        VSGameplayManager* manager = Manager();
        if (manager == nullptr || !manager->GetLastSceneSettlementAction())
            return facts;
        const auto& action = manager->GetLastSceneSettlementAction();
        // The action's address serves as its identity: the same address on a later redraw tells
        // the view it has already queued this one. The manager keeps ownership.
        facts.mIdentity = action.get();
        facts.mHPReward = action->mHPReward;
        facts.mSceneID = action->mSceneID;
        // The skill is looked up on the location as it is now. If the location cannot be found, or
        // has no settlement skill for its base game, the settlement is still reported but without
        // a skill.
        if (auto* pile = dynamic_cast<const ScenePileBase*>(Component(action->mSceneID))) {
            if (const Cards::SceneSettlementSkill* skill =
                    pile->GetScenePileCommonData().GetSettlementSkill(pile->GetBaseGame()))
                facts.mSkill = &skill->GetSkillInfo();
        }
        return facts;
    }

    // Works like LastSettlement with the end-of-match action and skill, but leaves mHPReward at
    // its default, so callers must not read an amount from this record.
    VSLocationActionFacts LastEndGameReward() override {
        VSLocationActionFacts facts;
        VSGameplayManager* manager = Manager();
        if (manager == nullptr || !manager->GetLastSceneEndGameRewardAction())
            return facts;
        const auto& action = manager->GetLastSceneEndGameRewardAction();
        facts.mIdentity = action.get();
        facts.mSceneID = action->mTargetSceneID;
        if (auto* pile = dynamic_cast<const ScenePileBase*>(Component(action->mTargetSceneID))) {
            if (const Cards::ISceneEndGameSkill* skill =
                    pile->GetScenePileCommonData().GetEndGameSkill(pile->GetBaseGame()))
                facts.mSkill = &skill->GetSkillInfo();
        }
        return facts;
    }

    std::optional<VSHoldSkillFacts> HoldSkill(const std::string& id) override {
        auto* skill = dynamic_cast<const Cards::HoldSkill*>(Component(id));
        if (skill == nullptr)
            return std::nullopt;
        VSHoldSkillFacts facts;
        facts.mClassName = ShortName(skill->GetSkillInfo().mType);
        // The last entry of the handled list is taken as the latest card. An empty list, or a null
        // last entry, leaves the card ID empty, and the hold-skill view then queues nothing.
        const auto& handled = skill->GetHoldSkillHandledCardList();
        if (!handled.empty() && handled.back() != nullptr)
            facts.mLastHandledCard = handled.back()->GetPropertyID();
        facts.mSkill = &skill->GetSkillInfo();
        return facts;
    }

    std::vector<std::string> TipHistory(int count) override {
        auto* binding = Binding();
        // Both the binding and its main gameplay instance must exist before the tips can be
        // reached; until then the history is empty.
        if (binding == nullptr || !binding->MainGameplayInstance())
            return {};
        TipMessageCollection* tips = binding->MainGameplayInstance()->GetTipMessageCollection();
        return tips != nullptr ? tips->GetHistoryMessages(count) : std::vector<std::string>{};
    }

    // Empty when there is no local player. PlayerOf refuses an empty ID, so passing this straight
    // to Location just leaves that side unfilled.
    std::string OwnerID() override {
        PlayerBase* owner = Owner();
        return owner != nullptr ? owner->GetID() : std::string();
    }

    std::string EnemyID() override {
        auto* binding = Binding();
        GameplayManagerBase* manager = binding != nullptr ? binding->GetGameplayManager() : nullptr;
        PlayerBase* owner = Owner();
        if (manager == nullptr || owner == nullptr)
            return {};
        const auto others = manager->GetOtherPlayers(owner);
        // Takes the first of the other players as the enemy, which fits a match of two seats; any
        // further players would be ignored. The ID is empty when the local player has no opponent
        // yet.
        return others.empty() || others.front() == nullptr ? std::string() : others.front()->GetID();
    }

    std::vector<std::string> ScenePileIDs() override {
        std::vector<std::string> ids;
        // Keeps the manager's order of locations and skips null entries. A match that is not a VS
        // match has no list here and gives an empty result.
        if (VSGameplayManager* manager = Manager()) {
            for (ScenePileBase* pile : manager->GetScenePileList()) {
                if (pile != nullptr)
                    ids.push_back(pile->GetID());
            }
        }
        return ids;
    }

    // Reads the local player's hand pile directly, so no pile ID is needed.
    std::vector<std::string> OwnerHandCards() override {
        PlayerBase* owner = Owner();
        if (owner == nullptr || owner->GetHandCardPile() == nullptr)
            return {};
        return HandCardIDs(*owner->GetHandCardPile());
    }

    std::vector<std::string> LocationCards(const std::string& sceneID) override {
        auto* pile = dynamic_cast<const ScenePileBase*>(Component(sceneID));
        // The null player asks for the cards of all seats, grouped by seat in the pile's order
        // rather than sorted together.
        return pile != nullptr ? SceneCardIDs(*pile, nullptr) : std::vector<std::string>{};
    }
};

// Passes the views' clicks and card moves on to the engine's UI commands. Without a binding or a
// command object a call does nothing and reports nothing, so a view cannot tell from here whether
// its command arrived.
class EngineTableCommands : public IVSCommands {
public:
    void OnCardSelected(const std::string& cardID) override {
        if (UICommands* commands = Commands())
            commands->OnCardSelected(cardID, true);
    }
    void OnCardUnSelected(const std::string& cardID) override {
        if (UICommands* commands = Commands())
            commands->OnCardUnSelected(cardID, true);
    }
    void OnCardMovedToPile(const std::string& pileID, const std::vector<std::string>& cardIDs) override {
        // The card IDs become the argument list in the order given. The list is a local passed by
        // address, so it exists only for the duration of the call.
        QVArgList args;
        for (const std::string& id : cardIDs)
            args.push_back(id);
        if (UICommands* commands = Commands())
            commands->OnCardMovedToPile(pileID, true, &args);
    }
    void OnSceneTargeted(const std::string& pileID, const std::string& ownerID) override {
        // The owner's ID travels as the single entry of the argument list, beside the location's
        // own ID.
        QVArgList args{ownerID};
        if (UICommands* commands = Commands())
            commands->OnSceneTargeted(pileID, true, &args);
    }
    void OnOKBtnClicked(const std::string& id) override {
        if (UICommands* commands = Commands())
            commands->OnOKBtnClicked(id, true);
    }
    void OnDismissBtnClicked(const std::string& id) override {
        if (UICommands* commands = Commands())
            commands->OnDismissBtnClicked(id, true);
    }

private:
    // Asked for again on every command instead of being stored, so a changed or vanished binding
    // is noticed at the next click.
    static UICommands* Commands() {
        auto* binding = Binding();
        return binding != nullptr ? binding->GetUICommands() : nullptr;
    }
};

// A function-local static is created on first use, so the slot is ready even if another file's
// static initialiser asks for the reader.
std::shared_ptr<IVSTableReader>& ReaderSlot() {
    static std::shared_ptr<IVSTableReader> reader;
    return reader;
}
std::shared_ptr<IVSCommands>& CommandsSlot() {
    static std::shared_ptr<IVSCommands> commands;
    return commands;
}

} // namespace

// Returns a new object each time. The reader has no fields of its own, so two of them give the
// same answers.
std::shared_ptr<IVSTableReader> MakeEngineTableReader() {
    return std::make_shared<EngineTableReader>();
}

std::shared_ptr<IVSCommands> MakeEngineTableCommands() {
    return std::make_shared<EngineTableCommands>();
}

// Falls back to the engine reader when the slot is empty, on the first use or after a null reader
// was installed. The reference belongs to whatever is in the slot, so it should be fetched where
// it is needed and not stored.
IVSTableReader& TableReader() {
    if (!ReaderSlot())
        ReaderSlot() = MakeEngineTableReader();
    return *ReaderSlot();
}

// Follows the same rule as TableReader, with its own slot: reader and commands can be replaced
// independently of each other.
IVSCommands& TableCommands() {
    if (!CommandsSlot())
        CommandsSlot() = MakeEngineTableCommands();
    return *CommandsSlot();
}

// Replaces the reader for all later TableReader calls. The previous one is destroyed here if the
// slot was its last owner, which ends any reference taken from it. Installing null brings the
// engine reader back at the next call.
void InstallTableReader(std::shared_ptr<IVSTableReader> reader) {
    ReaderSlot() = std::move(reader);
}

// Null likewise restores the engine commands on the next use.
void InstallTableCommands(std::shared_ptr<IVSCommands> commands) {
    CommandsSlot() = std::move(commands);
}

} // namespace PalaceClient::VS
