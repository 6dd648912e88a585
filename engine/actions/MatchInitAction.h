#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/ActionContent.h"
#include "engine/actions/RecieveFromServerAction.h"

namespace GameplayEngine {

class ComponentBase;

namespace Actions {

// The match set-up and the reconnect content, for the whole system: the client reads them (the actions
// below) and the local game server writes them with the same codec, filling MatchInitContent or
// ReconnectContent and calling WriteContent on a MatchInitAction or ReconnectAction.

// A deck-composition record: counts keyed by card class name + "_" + level, in the content's order
// (several keys may name the same class and level; their counts add up).
struct DeckCompositionRecord {
    // The player whose deck it is; empty for the shared deck of "CardDeckInfo".
    std::string mOwnerPlayerID;
    std::vector<std::pair<std::string, int>> mCardCounts;

    // The record as the content's object ({"KingCard_2": 1, ...}), from which CardDeckInfoItem is made.
    nlohmann::ordered_json ToJsonData() const;
};

// A computer player's decision parameters ("AIProperty"): 0.5 each unless given as real numbers.
struct AIPropertyRecord {
    double mDifficulty = 0.5;
    double mPersonality = 0.5;
};

// One seat of a match set-up.
struct MatchInitSeatRecord {
    // The player ID: a decimal text that fits 32 bits, written as a JSON integer.
    std::string mPlayerID;
    int mPlayerIndex = 0;
    bool mIsStarter = false;
    bool mIsOwner = false;
    // Written by the server for computer players; clients do not read it.
    bool mIsAI = false;
    AIPropertyRecord mAIProperty;
    int mStartHP = 0;
    // VS only: the seat's deck size ("CardDeckCount", the match's "CardDeck" when missing).
    int mCardDeckCount = 0;
    // Classic only.
    int mStartVP = 0;
    int mStartTP = 0;
    // The seat's hand; another client's seat holds face-down "DefaultCard" placeholders of level 1 with
    // the real indexes.
    std::vector<CardObjectInfo> mCardList;
    bool mHasPlayerCardDeckInfo = false;
    DeckCompositionRecord mPlayerCardDeckInfo;
};

// One board location of a VS set-up. Only "Type" and "Owner" are read here; the scene pile reads the
// whole object.
struct SceneObjectRecord {
    std::string mType;
    std::string mOwner;
    JsonValue mSceneJson;

    // "{Type}_{Owner}", the scene pile's property ID.
    std::string GetPropertyID() const;
};

// The match-init content as typed records.
struct MatchInitContent {
    int mCardDeck = 0;
    int mHideCardSwitch = 0;
    int mComboSwitch = 0;
    // The match's seed word.
    std::uint32_t mRandSeed = 0;
    int mSeperatedDeckSwitch = 0;
    bool mIsVSMode = false;
    // A shared deck's composition; the server does not write it (it writes each seat's instead).
    bool mHasCardDeckInfo = false;
    DeckCompositionRecord mCardDeckInfo;
    std::vector<MatchInitSeatRecord> mPlayerList;
    std::vector<SceneObjectRecord> mSceneList;
};

// The keys that a reconnect content puts in front of the match-init keys.
struct ReconnectContent {
    std::string mCurrentClassicGameState;
    // The very last player's ID, empty while none is known.
    std::string mCountdownLastPlayer;
    int mCurrentTurnCount = 0;
    int mSkipFirstDrawCard = 0;
    // Empty when the seat has no current turn or phase; then the key is not written.
    std::string mCurrentTurn;
    std::string mCurrentPhase;
    // The seat's last turn record ({"RandSeeds", "StatsComp"}, an OwnerTurnReportAction's content), or
    // null when there is none.
    JsonValue mTurnSpec;
};

// A match starts in a client instance when it digests this action, which comes from the server (target:
// the match manager, "ClassicGameplayManager" or "VSGameplayManager"). Reading the content checks and
// keeps it as typed records, fills the fields below, and then hands the action to the installed object
// hooks, which create the players with their hands, the deck-composition items and the scene piles.
class MatchInitAction : public ContentAction<RecieveFromServerAction> {
public:
    using ContentAction::ContentAction;

    // The content read, or the content a writer fills before WriteContent.
    MatchInitContent mContent;

    int mHideCardSwitch = 0;
    int mComboSwitch = 0;
    int mSeperatedDeckSwitch = 0;
    // The four generator words; a second word of 0 seeds from the first alone.
    std::array<std::uint32_t, 4> mRandSeed{0, 0, 0, 0};
    int mCardDeckCount = 0;
    // The deck-composition records: the shared one first when the content has it, then one per seat
    // that has "PlayerCardDeckInfo", in seat order.
    std::vector<DeckCompositionRecord> mCardCountInfoList;
    bool mIsVSMode = false;
    // The created players, in the order of "PlayerList", and scene piles, in the order of "SceneList"
    // (filled by the object hooks).
    std::vector<ComponentBase*> mPlayerList;
    std::vector<ComponentBase*> mScenePileList;

protected:
    void Content(ContentIO& io) final;
    // The reconnect keys in front of the match-init keys; nothing for a plain set-up.
    virtual void WriteLeadingKeys(ContentIO& io);
    virtual void ReadExtraKeys(ContentIO& io);
    virtual void OnReadStart(ContentIO& io);

private:
    void ReadMatchInitContent(ContentIO& io);
    void WriteMatchInitContent(ContentIO& io);
    void ReadSeat(ContentIO& seat, MatchInitSeatRecord& record);
    void WriteSeat(ContentIO& seat, MatchInitSeatRecord& record);
};

// A client that rejoins a running match digests this instead of a MatchInitAction. Its content is the
// match-init content with the reconnect keys in front ("CurrentClassicGameState", "CountdownLastPlayer",
// "CurrentTurnCount", "SkipFirstDrawCard", "CurrentTurn", "CurrentPhase", "TurnSpec").
class ReconnectAction : public MatchInitAction {
public:
    using MatchInitAction::MatchInitAction;

    ReconnectContent mReconnectContent;

    std::string mCurrentState;
    std::string mLastPlayerID;
    std::string mCurrentPhase;
    std::string mCurrentTurn;
    int mCurrentTurnCount = 1;
    int mSkipFirstDrawCard = 0;
    // The statistics of the last turn report ("TurnSpec"."StatsComp" when it is an object), or null.
    JsonValue mPlayerStatsData;

protected:
    void WriteLeadingKeys(ContentIO& io) override;
    void ReadExtraKeys(ContentIO& io) override;
    void OnReadStart(ContentIO& io) override;
};

} // namespace Actions
} // namespace GameplayEngine
