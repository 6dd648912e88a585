#pragma once

#include <string>
#include <vector>

#include "engine/actions/ActionContent.h"
#include "engine/actions/BroadCastOnlyAction.h"
#include "engine/actions/ClientInternalAction.h"
#include "engine/actions/HPChangeAction.h"
#include "engine/actions/NormalAction.h"
#include "engine/actions/RecieveFromServerAction.h"
#include "engine/actions/ServerCheckAction.h"

namespace GameplayEngine {

class ComponentBase;

namespace Actions {

// The actions that carry the movement of cards. Cards are named by their property ID "Card_" + index
// (or by the bare index where a row says so), card records travel as a class name and a level.

// One destination of a card move: the pile the cards enter and the cards, in the order of the move.
struct PileMoveInfo {
    std::string mTargetPile;
    std::vector<CardRawInfo> mCards;
};

// A card is discarded (presented). The target is the card. Content {"CardType": class name, "Level":
// int}; a face-down card is discarded without a record, and then neither key is written.
class CardDiscardAction : public ContentAction<ServerCheckAction> {
public:
    using ContentAction::ContentAction;
    // The card's record, or null for a face-down card.
    void Init(const ClassicCardBaseInfo* cardInfo);
    // The record read, or the face-down default record when the content gave none.
    const ClassicCardBaseInfo* GetCardInfo() const;

    const ClassicCardBaseInfo* mCardInfo = nullptr;
    // The discard is known to this instance only (a skill's internal discard); the card hands the flag
    // to its owner's discard rule. It never travels: a received discard is never internal only.
    bool mIsInternalOnly = false;

protected:
    void Content(ContentIO& io) override;
};

// A set of cards moves out of a pile (the target) into one or more piles. Content {"MoveInfoList":
// [{"TargetPile": pile ID, "CardList": [{"Type", "Level", "Index"}]}]}, one entry per destination in the
// order the moves were given.
class CardPileMoveAction : public ContentAction<ServerCheckAction> {
public:
    using ContentAction::ContentAction;
    // One entry per destination; two moves into the same pile are refused with a QVException, since a
    // move names each destination once. Every card ID must be of the form "Card_" + index.
    void Init(std::vector<PileMoveInfo> moves);

    // The destinations in insertion order, each with its cards.
    std::vector<PileMoveInfo> mMoveCardDict;

protected:
    void Content(ContentIO& io) override;
};

// The content shared by the card selection actions: {"TargetPlayerID": the selecting client's owner}.
class CardSelectionActionBase : public ContentAction<BroadCastOnlyAction> {
public:
    using ContentAction::ContentAction;
    void Init(const std::string& targetPlayerID);

    std::string mTargetPlayerID;

protected:
    void Content(ContentIO& io) override;
};

// A card (the target) is selected on the player's own initiative.
class CardSelected : public CardSelectionActionBase {
public:
    using CardSelectionActionBase::CardSelectionActionBase;
};

// A card (the target) is unselected, or handed in by the card selection OK button.
class CardUnSelected : public CardSelectionActionBase {
public:
    using CardSelectionActionBase::CardSelectionActionBase;
};

// Cards are added to a seat's hand by the server: dealt, drawn, or given by another player. The target
// is the receiving player. Content {"FromTargetID": the giving player (optional), "CardList": [{"Type",
// "Level", "Index"}]}. The cards count as dealt by the server when there is no giving player.
class AddCardAction : public ContentAction<RecieveFromServerAction> {
public:
    using ContentAction::ContentAction;

    bool IsAddedFromServer() const { return mFromTargetID.empty(); }

    std::string mFromTargetID;
    // The card objects of the content, in order.
    std::vector<CardObjectInfo> mCardList;
    // The client cards created for the receiving player, in order (by the card layer's hooks).
    std::vector<ComponentBase*> mNewCardList;

protected:
    void Content(ContentIO& io) override;
};

// The card hidden at the Classic starter's preparation, named by the server. Content {"HiddenCard": the
// card ID, or empty when no card is hidden}.
class HideCardAction : public ContentAction<RecieveFromServerAction> {
public:
    using ContentAction::ContentAction;

    bool HasHiddenCard() const { return !mHiddenCardID.empty(); }

    std::string mHiddenCardID;
    // The index behind the ID's underscore; meaningful only with a hidden card.
    int mHiddenCardIndex = 0;
    // The face-down card made for that ID (by the card layer's hooks), or null.
    ComponentBase* mHiddenCard = nullptr;

protected:
    void Content(ContentIO& io) override;
};

// A Classic player gives hand cards to another. The target is the giving player. Content
// {"TargetPlayerID": the receiving player, "MovedCardList": [card indexes]}.
class PlayerMoveCardAction : public ContentAction<ServerCheckAction> {
public:
    using ContentAction::ContentAction;
    // The card IDs must be of the form "Card_" + index.
    void Init(const std::string& targetPlayerID, std::vector<std::string> movedCardIDs);

    std::string mTargetPlayer;
    // The property IDs of the moved cards, in order.
    std::vector<std::string> mMoveCardIDList;

protected:
    void Content(ContentIO& io) override;
};

// A VS player moves a hand card onto a pile. The target is the player. Content {"TargetCardID",
// "TargetPile"}.
class PlayerMoveHandCardRequest : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    void Init(const std::string& handCardID, const std::string& targetPileID);

    std::string mTargetCardID;
    std::string mTargetPile;

protected:
    void Content(ContentIO& io) override;
};

// Client-internal notices about a card move. Nothing in the engine makes or handles them; they carry
// the moves they were made with.
class CardPilePreLeaveAction : public ClientInternalAction {
public:
    using ClientInternalAction::ClientInternalAction;
    // Logs "CardPilePreLeaveAction with {0} cards".
    CardPilePreLeaveAction(const std::string& targetID, IGameplayInstance* instance,
                           std::vector<PileMoveInfo> moves, bool needServerBroadcast);

    std::vector<PileMoveInfo> mMoveInfoList;
    bool mNeedServerBroadcast = false;
};

class CardPilePostEnterEndAction : public ClientInternalAction {
public:
    using ClientInternalAction::ClientInternalAction;
    CardPilePostEnterEndAction(const std::string& targetID, IGameplayInstance* instance,
                               std::vector<PileMoveInfo> moves);

    std::vector<PileMoveInfo> mMoveInfoList;
};

} // namespace Actions
} // namespace GameplayEngine
