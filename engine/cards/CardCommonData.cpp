/*
 * Holds the changeable part of a card and converts it to and from card JSON. Only the points added
 * to the static record are stored, so HP and LP totals are computed on each read. The constructor
 * takes the index and the record from the JSON, then passes the same JSON to InitFromJsonData for
 * the add-ons and states; ToJsonData writes a form that this reader accepts. The pile history and
 * the state map sit behind shared pointers, so after CopyDynamicData a change made through one
 * object shows in the other, until ClearDynamicStates gives one a map of its own.
 */
#include "engine/cards/CardCommonData.h"

#include <nlohmann/json.hpp>

#include "engine/cards/ICardPileBase.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"

namespace GameplayEngine {
namespace Cards {

namespace {

// Card JSON arrives from the network, from replays and from match set-ups, so every value is checked
// before it is used; a malformed record is refused with a text that shows it.
int RequireCardInt(const nlohmann::ordered_json& cardData, const char* key) {
    // The contains test has to come first: indexing a const JSON object with a missing key is
    // undefined behaviour in nlohmann::json.
    if (!cardData.contains(key) || !QVDataReader::IsInt(cardData[key])) {
        throw QVException(std::string("Card JSON: \"") + key + "\" must be an integer in " + cardData.dump());
    }
    return cardData[key].get<int>();
}

// Decides for SetResultSet what counts as a change: a set that matches the stored one in these
// five fields is not stored again.
bool SameResult(const ResultSetProperty& a, const ResultSetProperty& b) {
    return a.mResultHP == b.mResultHP && a.mResultTP == b.mResultTP && a.mIsWinner == b.mIsWinner &&
           a.mSelfHP == b.mSelfHP && a.mSceneRewardHP == b.mSceneRewardHP;
}

} // namespace

CardCommonData::CardCommonData(const nlohmann::ordered_json& cardData, GPLogger* logger)
    : mCardInfo(ClassicCardBaseInfo::DEFAULT_CARD()),
      mCardPileHistoryList(std::make_shared<CardPileHistory>()),
      mCardStateSet(std::make_shared<CardStateSet>()), mLogger(logger) {
    if (!cardData.is_object()) {
        throw QVException("Card JSON must be an object, not " + cardData.dump());
    }
    mCardIndex = RequireCardInt(cardData, "Index");
    mCardInfo = ClassicCardInfoReader::GetCardInfo(cardData, "Type", "Level");
    // A failed lookup falls back to the default record, because the HP and LP methods and
    // ToJsonData dereference mCardInfo without a test. SetCardInfo refuses null for the same
    // reason.
    if (mCardInfo == nullptr) {
        mCardInfo = ClassicCardBaseInfo::DEFAULT_CARD();
    }
    InitFromJsonData(cardData);
}

void CardCommonData::InitFromJsonData(const nlohmann::ordered_json& cardData) {
    // "AddOnHP" switches the whole dynamic part on. Without it "AddOnLP" and "CardState" are
    // ignored even when present; with it "AddOnLP" becomes required and its absence throws.
    if (!cardData.is_object() || !cardData.contains("AddOnHP")) {
        return;
    }
    const int addOnHP = RequireCardInt(cardData, "AddOnHP");
    const int addOnLP = RequireCardInt(cardData, "AddOnLP");
    // Read every state before taking any, so a malformed entry leaves the card as it was.
    std::vector<std::pair<CardState, CardStateResetInfo>> states;
    const auto stateList = cardData.find("CardState");
    // A "CardState" that is not an array means no states, not an error, so the empty string that
    // ToJsonData writes for a card without states can be read back.
    if (stateList != cardData.end() && stateList->is_array()) {
        for (const auto& element : *stateList) {
            if (!element.is_object() || !element.contains("State") ||
                !QVDataReader::IsInt(element["State"]) || !element.contains("ResetInfo")) {
                throw QVException("Card JSON: a \"CardState\" entry needs an integer \"State\" and a "
                                  "\"ResetInfo\", not " +
                                  element.dump());
            }
            const int state = element["State"].get<int>();
            // The cast below would accept integers that name no state, so the range is checked
            // first. The test relies on FreshPresented and Frozen being the lowest and highest
            // states; a state numbered above Frozen would be refused here.
            if (state < static_cast<int>(CardState::FreshPresented) ||
                state > static_cast<int>(CardState::Frozen)) {
                throw QVException("Card JSON: " + std::to_string(state) + " is not a card state");
            }
            CardStateResetInfo resetInfo;
            resetInfo.InitFromJsonData(element["ResetInfo"]);
            states.emplace_back(static_cast<CardState>(state), resetInfo);
        }
    }
    mAddOnHP = addOnHP;
    mAddOnLP = addOnLP;
    // Written state by state: one the card already has gets the new reset info, and if the JSON
    // names a state twice the later entry wins.
    for (const auto& [state, resetInfo] : states) {
        (*mCardStateSet)[state] = resetInfo;
    }
}

nlohmann::ordered_json CardCommonData::ToJsonData() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["Type"] = mCardInfo->GetCardClassName();
    json["Level"] = mCardInfo->mLevel;
    json["Index"] = mCardIndex;
    json["AddOnHP"] = mAddOnHP;
    json["AddOnLP"] = mAddOnLP;
    if (mCardStateSet->empty()) {
        json["CardState"] = "";
    } else {
        nlohmann::ordered_json states = nlohmann::ordered_json::array();
        for (const auto& [state, resetInfo] : *mCardStateSet) {
            nlohmann::ordered_json entry = nlohmann::ordered_json::object();
            entry["State"] = static_cast<int>(state);
            entry["ResetInfo"] = resetInfo.ToJsonData();
            states.push_back(std::move(entry));
        }
        json["CardState"] = std::move(states);
    }
    return json;
}

bool CardCommonData::SetCardInfo(const ClassicCardBaseInfo* cardInfo) {
    if (cardInfo == nullptr) {
        QVException::ASSERT(false,
                            "SetCardInfo with no card record for card index " + std::to_string(mCardIndex));
        return false;
    }
    if (cardInfo == mCardInfo) {
        return false;
    }
    // The add-ons are left alone, so the totals move with the record: under an add-on of 2, going
    // from a 3 HP record to a 5 HP one raises the total from 5 to 7.
    mCardInfo = cardInfo;
    return true;
}

bool CardCommonData::AddCardHP(int hp) {
    if (hp == 0) {
        return false;
    }
    mAddOnHP += hp;
    return true;
}

// Turns the wanted total into an add-on. With a record HP of 3, a total of 5 stores 2 and a total
// of 1 stores -2; neither value is clamped.
bool CardCommonData::SetCardHP(int hp) {
    const int addOn = hp - mCardInfo->mHP;
    if (addOn == mAddOnHP) {
        return false;
    }
    mAddOnHP = addOn;
    return true;
}

// The two results differ: with a record HP of 3 and an add-on of 2, hp becomes 5 and the return
// value is 2.
int CardCommonData::GetCardHP(int& hp) const {
    hp = mCardInfo->mHP + mAddOnHP;
    return mAddOnHP;
}

bool CardCommonData::AddCardLP(int lp) {
    if (lp == 0) {
        return false;
    }
    mAddOnLP += lp;
    return true;
}

bool CardCommonData::SetCardLP(int lp) {
    const int addOn = lp - mCardInfo->mLoyalty;
    if (addOn == mAddOnLP) {
        return false;
    }
    mAddOnLP = addOn;
    return true;
}

int CardCommonData::GetCardLP(int& lp) const {
    lp = mCardInfo->mLoyalty + mAddOnLP;
    return mAddOnLP;
}

bool CardCommonData::AddCardState(CardState state, CardStateResetPoint resetPoint, int cycleCount) {
    CardStateResetInfo& entry = (*mCardStateSet)[state];
    if (!entry.AddResetInfo(resetPoint, cycleCount)) {
        return false;
    }
    if (mLogger != nullptr) {
        mLogger->Debug(QVString::Format("AddState {0} {1}", {ToString(state), entry.DebugStr()}));
    }
    return true;
}

// Offers the reset point to each state, whose own reset info decides: Invalid leaves it untouched,
// CountUpdated keeps it with a new count, Success ends it.
bool CardCommonData::ResetCardState(CardStateResetPoint resetPoint) {
    bool changed = false;
    std::vector<CardState> removed;
    for (auto& [state, entry] : *mCardStateSet) {
        if (mLogger != nullptr) {
            mLogger->Debug(QVString::Format("Try reset card state {0} at point {1}",
                                            {ToString(state), ToString(resetPoint)}));
        }
        switch (entry.TryReset(resetPoint)) {
        case CardStateResetInfo::ResetResult::Invalid:
            break;
        case CardStateResetInfo::ResetResult::Success:
            removed.push_back(state);
            break;
        case CardStateResetInfo::ResetResult::CountUpdated:
            changed = true;
            if (mLogger != nullptr) {
                mLogger->Debug(QVString::Format("CardState count updated with {0}: {1}",
                                                {ToString(resetPoint), entry.DebugStr()}));
            }
            break;
        }
    }
    // Erased only after the loop above, since erasing the current element inside a range-based for
    // would invalidate its iterator.
    for (CardState state : removed) {
        mCardStateSet->erase(state);
        changed = true;
        if (mLogger != nullptr) {
            mLogger->Debug(QVString::Format("Remove card state {0}", {ToString(state)}));
        }
    }
    return changed;
}

bool CardCommonData::HasState(CardState state) const {
    return mCardStateSet->count(state) != 0;
}

std::string CardCommonData::StateDebugStr() const {
    std::string text;
    for (const auto& [state, entry] : *mCardStateSet) {
        text += QVString::Format("{0}: {1},", {ToString(state), entry.DebugStr()});
    }
    return text;
}

// The pile before the move is read before the new one is appended; afterwards GetCardPile(0) would
// return the target itself. A card with an empty history has no current pile and so is not marked
// as freshly presented.
void CardCommonData::AddToNewPile(ICardPileBase* cardPile) {
    ICardPileBase* current = GetCardPile(0);
    if (current != nullptr && dynamic_cast<IHandCardPile*>(current) != nullptr &&
        dynamic_cast<IScenePileBase*>(cardPile) != nullptr) {
        AddCardState(CardState::FreshPresented, CardStateResetPoint::YourPresentCardPhaseStart, 0);
    }
    mCardPileHistoryList->push_back(cardPile);
}

// Counts back from the end: with three piles in the history, 0 gives index 2, 2 gives index 0 and
// 3 gives null. Negative counts are rejected before the cast to an unsigned type.
ICardPileBase* CardCommonData::GetCardPile(int countFromLast) const {
    const CardPileHistory& history = *mCardPileHistoryList;
    if (countFromLast < 0 || static_cast<std::size_t>(countFromLast) >= history.size()) {
        return nullptr;
    }
    return history[history.size() - 1 - static_cast<std::size_t>(countFromLast)];
}

bool CardCommonData::SetResultSet(const ResultSetProperty& resultSet) {
    if (mResultSet && SameResult(*mResultSet, resultSet)) {
        return false;
    }
    mResultSet = resultSet;
    return true;
}

void CardCommonData::CopyDynamicData(const CardCommonData& from) {
    mAddOnHP = from.mAddOnHP;
    mAddOnLP = from.mAddOnLP;
    mCardPileHistoryList = from.mCardPileHistoryList;
    mCardStateSet = from.mCardStateSet;
    mLogger = from.mLogger;
}

// A new map is assigned instead of clearing the old one, because an object that shares the old map
// through CopyDynamicData would lose its states too.
void CardCommonData::ClearDynamicStates() {
    mAddOnHP = 0;
    mAddOnLP = 0;
    mCardStateSet = std::make_shared<CardStateSet>();
}

} // namespace Cards
} // namespace GameplayEngine
