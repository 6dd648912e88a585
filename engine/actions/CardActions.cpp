/*
 * Writes and reads the content of the actions that move, select, add or hide cards. The same
 * Content method serves both directions: the ContentIO passed in either writes the fields or fills
 * them, so keys and their order are stated once, and steps for one direction sit behind IsWriting
 * or IsReading. Where the content carries bare card indexes, Init checks the card IDs early and
 * reading turns the indexes back into IDs. AddCardAction and HideCardAction end a read by handing
 * themselves to the installed ActionObjectHooks.
 */
#include "engine/actions/CardActions.h"

#include <set>
#include <utility>

#include "engine/actions/ActionObjectHooks.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/QVException.h"

namespace GameplayEngine {
namespace Actions {

// CardSelectionActionBase is left out of this list; only its two concrete subclasses are
// registered.
REGISTER_ENGINE_ACTION(CardDiscardAction)
REGISTER_ENGINE_ACTION(CardPileMoveAction)
REGISTER_ENGINE_ACTION(CardSelected)
REGISTER_ENGINE_ACTION(CardUnSelected)
REGISTER_ENGINE_ACTION(AddCardAction)
REGISTER_ENGINE_ACTION(HideCardAction)
REGISTER_ENGINE_ACTION(PlayerMoveCardAction)
REGISTER_ENGINE_ACTION(PlayerMoveHandCardRequest)
REGISTER_ENGINE_ACTION(CardPilePreLeaveAction)
REGISTER_ENGINE_ACTION(CardPilePostEnterEndAction)

namespace {

// The index of a card ID that a writer must turn into a bare index.
int IndexOfCardID(const EngineActionBase& action, const std::string& cardID) {
    // "Card_12" gives 12. A malformed ID throws instead of returning this initial 0, which would
    // pass for a real card index.
    int index = 0;
    if (!CardIndexFromID(cardID, index)) {
        throw QVException(action.GetClassName() + ": \"" + cardID +
                          "\" is not a card ID of the form Card_<index>");
    }
    return index;
}

} // namespace

// ---- CardDiscardAction ----

void CardDiscardAction::Init(const ClassicCardBaseInfo* cardInfo) {
    // Only the pointer is kept, so the record must outlive the action.
    mCardInfo = cardInfo;
}

const ClassicCardBaseInfo* CardDiscardAction::GetCardInfo() const {
    return mCardInfo != nullptr ? mCardInfo : ClassicCardBaseInfo::DEFAULT_CARD();
}

void CardDiscardAction::Content(ContentIO& io) {
    // The raw pointer is passed, not GetCardInfo(), so a face-down card stays null here and is not
    // written as the default record.
    io.CardRecord("CardType", "Level", mCardInfo);
}

// ---- CardPileMoveAction ----

void CardPileMoveAction::Init(std::vector<PileMoveInfo> moves) {
    // All checks run before mMoveCardDict is assigned, so a throw leaves the earlier moves
    // untouched.
    std::set<std::string> piles;
    for (const PileMoveInfo& move : moves) {
        if (!piles.insert(move.mTargetPile).second) {
            throw QVException("CardPileMoveAction: the pile " + move.mTargetPile + " is named by two moves");
        }
        for (const CardRawInfo& card : move.mCards) {
            // The returned index is dropped; the call is made for its exception, so a bad ID fails
            // at the caller rather than later while the content is written.
            IndexOfCardID(*this, card.mCardID);
        }
    }
    mMoveCardDict = std::move(moves);
}

void CardPileMoveAction::Content(ContentIO& io) {
    io.List<PileMoveInfo>("MoveInfoList", mMoveCardDict, [this](ContentIO& entry, PileMoveInfo& move) {
        entry.Ref("TargetPile", move.mTargetPile, RefKind::Pile);
        // The content names cards by index while the action keeps full IDs, so this local list
        // translates between them. It is filled before the List call when writing and copied into
        // the move after it when reading: "Card_7" leaves as index 7 and comes back as "Card_7".
        std::vector<CardObjectInfo> cards;
        if (entry.IsWriting()) {
            for (const CardRawInfo& card : move.mCards) {
                CardObjectInfo object;
                object.mCardIndex = IndexOfCardID(*this, card.mCardID);
                object.mCardInfo = card.mCardInfo;
                cards.push_back(std::move(object));
            }
        }
        entry.List<CardObjectInfo>("CardList", cards,
                                   [](ContentIO& card, CardObjectInfo& object) { card.CardObject(object); });
        if (entry.IsReading()) {
            move.mCards.clear();
            for (const CardObjectInfo& object : cards) {
                move.mCards.push_back(CardRawInfo{object.GetCardID(), object.mCardInfo});
            }
        }
    });
    if (io.IsReading()) {
        // The action keeps one entry per destination pile, as a map would.
        std::set<std::string> piles;
        for (const PileMoveInfo& move : mMoveCardDict) {
            if (!piles.insert(move.mTargetPile).second) {
                io.Refuse(io.PathOf("MoveInfoList") + " names the pile \"" + move.mTargetPile + "\" twice");
            }
        }
    }
}

// ---- card selection ----

void CardSelectionActionBase::Init(const std::string& targetPlayerID) {
    mTargetPlayerID = targetPlayerID;
}

void CardSelectionActionBase::Content(ContentIO& io) {
    io.Ref("TargetPlayerID", mTargetPlayerID, RefKind::Player);
}

// ---- AddCardAction ----

void AddCardAction::Content(ContentIO& io) {
    // When writing, an empty giver leaves the key out. When reading, a missing key and an empty
    // value both end as an empty mFromTargetID, which IsAddedFromServer reports as dealt by the
    // server.
    if (io.Present("FromTargetID", !mFromTargetID.empty())) {
        io.Ref("FromTargetID", mFromTargetID, RefKind::Player, RefEmpty::Allowed);
    } else if (io.IsReading()) {
        io.LogInfo("AddCardAction has no FromTargetID");
        mFromTargetID.clear();
    }
    io.List<CardObjectInfo>("CardList", mCardList,
                            [](ContentIO& card, CardObjectInfo& object) { card.CardObject(object); });
    if (io.IsReading()) {
        // The receiving player owns the new cards, so it must be known before any card is made.
        if (io.FindComponent(mTargetID) == nullptr && GetKeyDictHandler() != nullptr) {
            // This needs a key dictionary handler; without one the registration check is skipped
            // and the records are still read.
            io.Refuse("the receiving player \"" + mTargetID + "\" (the target) is not registered");
        }
        // Emptied before the hook runs, so a repeated read keeps no pointers from the previous
        // one. With the plain hooks the list stays empty.
        mNewCardList.clear();
        ActionObjectHooks::Get()->BuildAddedCards(*this);
    }
}

// ---- HideCardAction ----

void HideCardAction::Content(ContentIO& io) {
    io.Text("HiddenCard", mHiddenCardID);
    if (!io.IsReading()) {
        return;
    }
    // Both are reset before the early return, so content without a hidden card leaves no card or
    // index from an earlier read.
    mHiddenCard = nullptr;
    mHiddenCardIndex = 0;
    if (mHiddenCardID.empty()) {
        return;
    }
    // The index is parsed before the hook is called, so the hook finds mHiddenCardIndex already
    // set.
    if (!CardIndexFromID(mHiddenCardID, mHiddenCardIndex)) {
        io.Refuse(io.PathOf("HiddenCard") + " must be a card ID of the form Card_<index>, got \"" +
                  mHiddenCardID + "\"");
    }
    ActionObjectHooks::Get()->BuildHiddenCard(*this);
}

// ---- PlayerMoveCardAction ----

void PlayerMoveCardAction::Init(const std::string& targetPlayerID, std::vector<std::string> movedCardIDs) {
    // Every ID is checked before either field changes, so a bad one leaves the action as it was.
    for (const std::string& cardID : movedCardIDs) {
        IndexOfCardID(*this, cardID);
    }
    mTargetPlayer = targetPlayerID;
    mMoveCardIDList = std::move(movedCardIDs);
}

void PlayerMoveCardAction::Content(ContentIO& io) {
    io.Ref("TargetPlayerID", mTargetPlayer, RefKind::Player);
    // Cards travel as bare indexes in list order: "Card_3" and "Card_11" are written as 3 and 11,
    // and reading rebuilds the same IDs.
    std::vector<int> indexes;
    if (io.IsWriting()) {
        for (const std::string& cardID : mMoveCardIDList) {
            indexes.push_back(IndexOfCardID(*this, cardID));
        }
    }
    io.IntList("MovedCardList", indexes);
    if (io.IsReading()) {
        mMoveCardIDList.clear();
        for (int index : indexes) {
            mMoveCardIDList.push_back(CardIDFromIndex(index));
            io.LogDebug("Card ID is " + mMoveCardIDList.back());
        }
    }
}

// ---- PlayerMoveHandCardRequest ----

void PlayerMoveHandCardRequest::Init(const std::string& handCardID, const std::string& targetPileID) {
    mTargetCardID = handCardID;
    mTargetPile = targetPileID;
}

void PlayerMoveHandCardRequest::Content(ContentIO& io) {
    // Here the card travels as its full ID, unlike in PlayerMoveCardAction, so no index conversion
    // is needed.
    io.Ref("TargetCardID", mTargetCardID, RefKind::Card);
    io.Ref("TargetPile", mTargetPile, RefKind::Pile);
}

// ---- client-internal move notices ----

CardPilePreLeaveAction::CardPilePreLeaveAction(const std::string& targetID, IGameplayInstance* instance,
                                               std::vector<PileMoveInfo> moves, bool needServerBroadcast)
    : ClientInternalAction(targetID, instance), mMoveInfoList(std::move(moves)),
      mNeedServerBroadcast(needServerBroadcast) {
    // Counts through the member because the moves parameter has already been moved from. Two moves
    // of 2 and 3 cards log 5.
    std::size_t cards = 0;
    for (const PileMoveInfo& move : mMoveInfoList) {
        cards += move.mCards.size();
    }
    ActionLogInfo(*this, "CardPilePreLeaveAction with " + std::to_string(cards) + " cards");
}

CardPilePostEnterEndAction::CardPilePostEnterEndAction(const std::string& targetID,
                                                       IGameplayInstance* instance,
                                                       std::vector<PileMoveInfo> moves)
    : ClientInternalAction(targetID, instance), mMoveInfoList(std::move(moves)) {}

} // namespace Actions
} // namespace GameplayEngine
