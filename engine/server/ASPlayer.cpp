/*
 * Keeps the server's record of one seat and writes it out as JSON. The base class holds what both
 * rule sets share: the three piles, the cards themselves, the reported turn and a stack of phases.
 * The Classic seat adds the revival at low hit points and the final scoring by which two seats are
 * compared, while the VS seat adds only a plain hit point value. Cards are owned by the seat that
 * adopted them and are handled elsewhere through bare pointers, so a seat must outlive every use
 * of its cards.
 */
#include "engine/server/ASPlayer.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/cards/CardUtil.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/server/ASCardBase.h"
#include "engine/server/ASInstance.h"

namespace GameplayEngine {

ASPlayerBase::ASPlayerBase(const std::string& id, int32_t playerIndex, bool isStarter, bool isAI,
                           const PlayerAIProperty& aiProperty, ASInstance* asInstance)
    : ASComponentBase(id, asInstance), mIsStarter(isStarter), mIsAI(isAI), mPlayerIndex(playerIndex),
      mPlayerAIProperty(aiProperty) {
    mRemainingCardDeck = std::make_unique<ASCardDeckPile>(this, asInstance);
    mHandCards = std::make_unique<ASHandCardPile>(this, asInstance);
    mDiscardCardDeck = std::make_unique<ASDiscardPile>(this, asInstance);
}

// The card owners are declared before the piles and so are destroyed after them; the cards are
// still valid while the piles go.
ASPlayerBase::~ASPlayerBase() = default;

bool ASPlayerBase::IsOwner() const {
    // Wait phases are named so by the turn machinery ("...WaitPhase"); any other phase is the seat's own.
    const std::string phase = GetCurrentPhase();
    // The size test must come first: for a phase shorter than these nine characters the
    // subtraction would wrap around and compare would throw. "DrawWaitPhase" has 13 characters and
    // is compared from position 4. With no phase at all the seat counts as owner.
    const std::string suffix = "WaitPhase";
    return !(phase.size() >= suffix.size() &&
             phase.compare(phase.size() - suffix.size(), suffix.size(), suffix) == 0);
}

// The pointer is borrowed, and null means that the card is not in this hand.
Cards::ICard* ASPlayerBase::GetHandCard(const std::string& cardID) const {
    for (Cards::ICard* card : mHandCards->GetCardList()) {
        if (card->GetPropertyID() == cardID) {
            return card;
        }
    }
    return nullptr;
}

// Takes one card off the deck composition, matched by type and level and not by card ID. A count
// of 3 becomes 2, and an entry at 1 is erased, so no entry is left at zero. A card without an
// entry changes nothing.
void ASPlayerBase::RemoveCardFromCardDeckInfo(Cards::ICard* card) {
    const CardTypeLevelPair pair = card->GetCardBaseInfo()->GetCardTypeLevelPair();
    for (auto it = mCardDeckInfo.begin(); it != mCardDeckInfo.end(); ++it) {
        if (it->mCardTypeLevelPair == pair) {
            if (it->mCount <= 1) {
                mCardDeckInfo.erase(it);
            } else {
                --it->mCount;
            }
            // Leaving at once matters, because erase has made the iterator invalid.
            return;
        }
    }
}

void ASPlayerBase::SetCurrentTurn(const std::string& turnName) {
    mCurrentTurn = turnName;
    ASLogger()->Info("Set Player {0}'s turn to {1}", propertyID,
                     turnName.empty() ? std::string("null") : turnName);
}

void ASPlayerBase::PushCurrentPhase(const std::string& currentPhaseName) {
    // Empty names are ignored, so an empty text from GetCurrentPhase means an empty stack.
    if (currentPhaseName.empty()) {
        return;
    }
    mPhaseStack.push_back(currentPhaseName);
    ASLogger()->Info("Add Player {0}'s current phase to {1}", propertyID, currentPhaseName);
}

std::string ASPlayerBase::PopCurrentPhase() {
    if (mPhaseStack.empty()) {
        throw std::out_of_range("Stack empty.");
    }
    // Copied before the pop, which destroys the stored text.
    std::string top = mPhaseStack.back();
    mPhaseStack.pop_back();
    return top;
}

ASCardBase* ASPlayerBase::AdoptCard(std::unique_ptr<ASCardBase> card) {
    mOwnedCards.push_back(std::move(card));
    // The address stays good when the vector grows, since only the owning pointers move and not
    // the cards.
    return mOwnedCards.back().get();
}

std::string ASPlayerBase::HandDebugText() const {
    std::string text = std::to_string(GetHandCardCount()) + ":";
    for (Cards::ICard* card : GetHandCardList()) {
        text += "[" + card->GetDebugStr() + "],";
    }
    return text;
}

nlohmann::ordered_json ASPlayerBase::ToJsonData() {
    nlohmann::ordered_json record;
    nlohmann::ordered_json remaining = nlohmann::ordered_json::array();
    // The hand goes in ahead of the deck in the same list, and "StartHandCount" below gives its
    // length. With 3 cards in hand and 10 in the deck the list has 13 entries, the first 3 being
    // the hand.
    for (Cards::ICard* card : GetHandCardList()) {
        remaining.push_back(card->GetCardCommonData().ToJsonData());
    }
    for (Cards::ICard* card : mRemainingCardDeck->GetCardList()) {
        remaining.push_back(card->GetCardCommonData().ToJsonData());
    }
    // An empty list is written as an empty text and not as an empty array; the discard pile and a
    // missing turn spec follow the same form.
    record["RemainingCardDeck"] = remaining.empty() ? nlohmann::ordered_json("") : remaining;
    nlohmann::ordered_json discard = nlohmann::ordered_json::array();
    // Discarded cards are written as counts per type and level, so their IDs and their order are
    // not in the record.
    for (const auto& [pair, count] : mDiscardCardDeck->GetDiscardCardInfo()) {
        discard.push_back(
            {{"Type", CardClassShortName(pair.CardType())}, {"Level", pair.Level()}, {"Count", count}});
    }
    record["DiscardCardDeck"] = discard.empty() ? nlohmann::ordered_json("") : discard;
    record["playerID"] = propertyID;
    record["playerIndex"] = mPlayerIndex;
    record["isStarter"] = mIsStarter ? 1 : 0;
    record["isAI"] = mIsAI ? 1 : 0;
    record["AIProperty"] = mPlayerAIProperty.ToJsonData();
    record["CurrentPhase"] = GetCurrentPhase();
    record["CurrentTurn"] = mCurrentTurn;
    record["TurnSpec"] = mTurnSpecData ? *mTurnSpecData : nlohmann::ordered_json("");
    record["StartHandCount"] = GetHandCardCount();
    return record;
}

ASClassicPlayer::ASClassicPlayer(const std::string& id, int32_t playerIndex, bool isStarter, bool isAI,
                                 int32_t hp, int32_t tp, int32_t vp, int32_t startHandCount,
                                 const PlayerAIProperty& aiProperty, ASInstance* asInstance)
    : ASPlayerBase(id, playerIndex, isStarter, isAI, aiProperty, asInstance), mTP(tp), mVP(vp),
      mStartHandCount(startHandCount) {
    // Goes through SetHP with mHP still at its default 0, so a negative start value counts as a
    // fall and becomes 2, while 0 is stored as it is. The hand is still empty here and nothing is
    // discarded.
    SetHP(hp);
}

void ASClassicPlayer::SetHP(int32_t hp) {
    const int32_t old = mHP;
    mHP = hp;
    // Only a drop triggers the revival: going from 5 to -3 ends at 2, but setting 0 again at 0
    // does not. The log line comes before the reset, so it shows the -3 and the hand about to be
    // lost.
    if (hp <= 0 && hp < old) {
        // Also reached from the constructor (a seat set up at 0 HP), so the call names its class.
        ASLogger()->Info("{0} is reviving, Before: {1}.", propertyID, ASClassicPlayer::GetDebugStr());
        mHP = 2;
        // A copy, because GetHandCardList returns a reference to the pile's own list, which the
        // move is about to change.
        std::vector<Cards::ICard*> hand = GetHandCardList();
        if (!hand.empty()) {
            mHandCards->OnCardMove({CardMoveInfo(hand, mDiscardCardDeck.get())}, false);
        }
    }
}

// The first call fixes the result, and later changes to the hand, hit points or TP no longer
// count. Call it, or IsBetterThan, which calls it for both seats, only when the match is decided.
const ResultSetProperty& ASClassicPlayer::GetFinalResult() {
    if (!mResultSet) {
        std::vector<Cards::ICard*> hand = GetHandCardList();
        const std::vector<Cards::IRevealSkill*> revealSkills =
            Cards::CardUtil::GetRevealSkillList(hand, mASInstance);
        mResultSet =
            std::make_shared<ResultSetProperty>(Cards::CardUtil::GetHandCardResult(hand, revealSkills));
        // A hand that scores 7 hit points for a player at 5 gives 12.
        mResultSet->mResultHP += mHP;
        mResultSet->mResultTP += mTP;
    }
    return *mResultSet;
}

// False means either worse or equal, so a caller has to ask in both directions to recognise a
// draw. At 12 against 12, a player with 5 hit points beats one with 3.
bool ASClassicPlayer::IsBetterThan(ASClassicPlayer& player) {
    const int own = GetFinalResult().mResultHP;
    const int other = player.GetFinalResult().mResultHP;
    if (own != other) {
        return own > other;
    }
    if (mHP != player.mHP) {
        return mHP > player.mHP;
    }
    ASLogger()->Info("It's a draw between player {0} and {1}", propertyID, player.propertyID);
    return false;
}

std::string ASClassicPlayer::GetDebugStr() {
    return "Player " + propertyID + ", HP " + std::to_string(mHP) + ", Card " + HandDebugText();
}

nlohmann::ordered_json ASClassicPlayer::ToJsonData() {
    nlohmann::ordered_json record = ASPlayerBase::ToJsonData();
    // The "start" keys carry the present values, so a match rebuilt from this record would begin
    // where this one stands.
    record["startHP"] = mHP;
    record["startVP"] = mVP;
    record["startTP"] = mTP;
    return record;
}

// Hit points are stored as given; unlike the Classic seat, this one has no revival.
ASVSPlayer::ASVSPlayer(const std::string& id, int32_t playerIndex, bool isStarter, bool isAI, int32_t hp,
                       const PlayerAIProperty& aiProperty, ASInstance* asInstance)
    : ASPlayerBase(id, playerIndex, isStarter, isAI, aiProperty, asInstance), mHP(hp) {}

std::string ASVSPlayer::GetDebugStr() {
    return "Player " + propertyID + ", HP " + std::to_string(mHP) + ", Card " + HandDebugText();
}

nlohmann::ordered_json ASVSPlayer::ToJsonData() {
    nlohmann::ordered_json record = ASPlayerBase::ToJsonData();
    record["startHP"] = mHP;
    return record;
}

} // namespace GameplayEngine
