#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/actions/ActionContent.h"
#include "engine/actions/NormalAction.h"
#include "engine/actions/RecieveFromServerAction.h"
#include "engine/actions/ToServerOnlyAction.h"
#include "engine/foundation/ResultSetProperty.h"

namespace GameplayEngine {
namespace Actions {

// The end of a match: the countdown starts, the Classic main state reports its changes to the server,
// the hands are revealed, and the server sends the Classic result. The Classic main states travel by
// name: "InActive", "GameStarterPrepare", "NormalStage", "CountdownStage", "RevealStage",
// "SettlementStage", "TestStage", "QuitStage".

// The countdown starts; the target is the match manager. Content {"VeryLastPlayerID": the player whose
// turn is the last}.
class CountDownStartAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    void Init(const std::string& veryLastPlayerID);

    std::string mVeryLastPlayerID;

protected:
    void Content(ContentIO& io) override;
};

// The match manager tells the server the countdown's last player. Content {"CountdownLastPlayer"}.
class AssignCountdownLastPlayer : public ContentAction<ToServerOnlyAction> {
public:
    using ContentAction::ContentAction;
    AssignCountdownLastPlayer(const std::string& managerID, const std::string& veryLastPlayerID,
                              IGameplayInstance* instance);

    std::string mCountdownLastPlayer;

protected:
    void Content(ContentIO& io) override;
};

// The Classic main state changed. Content {"CurrentState": the new state's name}.
class ClassicGameStateChange : public ContentAction<ToServerOnlyAction> {
public:
    using ContentAction::ContentAction;
    ClassicGameStateChange(const std::string& managerID, const std::string& state,
                           IGameplayInstance* instance);

    std::string mCurrentState;

protected:
    void Content(ContentIO& io) override;
};

// The Classic match manager asks for the result. No content.
class ClassicGameResultQueryAction : public ToServerOnlyAction {
public:
    using ToServerOnlyAction::ToServerOnlyAction;
};

// The Classic match manager asks for the players' cards to be revealed; target "ClassicGameplayManager".
// Content {"PlayerIDList": [player IDs]}.
class RevealPlayerCardAction : public ContentAction<ToServerOnlyAction> {
public:
    using ContentAction::ContentAction;
    void Init(std::vector<std::string> playerIDs);

    std::vector<std::string> mPlayerList;

protected:
    void Content(ContentIO& io) override;
};

// One seat of a reveal: its hand cards as card objects.
struct RevealedPlayerRecord {
    std::string mPlayerID;
    std::vector<CardObjectInfo> mCardList;
};

// The server reveals the hands. Content {"HiddenCardID": optional text, "HiddenCardType",
// "HiddenCardLevel": optional, the hidden card's record, "PlayerList": [{"playerID", "cardList":
// [{"Index", "Type", "Level"}]}]}. Reading it turns the listed face-down hand cards face up (by the card
// layer's hooks); visible cards are left alone.
class RevealPlayerCardResultAction : public ContentAction<RecieveFromServerAction> {
public:
    using ContentAction::ContentAction;

    // The hidden card's record, the face-down default record when the content gives none.
    const ClassicCardBaseInfo* GetHiddenCardInfo() const;

    // Empty when the content names no hidden card.
    std::string mHiddenCardID;
    // Null when the content gives no record.
    const ClassicCardBaseInfo* mHiddenCardInfo = nullptr;
    std::vector<RevealedPlayerRecord> mPlayerList;

protected:
    void Content(ContentIO& io) override;
};

// The server's Classic result. Content {"PlayerList": [{"playerID", "totalHP", "totalTP", "isWinner":
// flag}]}: per player a result set with the total hit points, the total TP and the winner flag. Two
// entries for the same player are refused.
class ClassicGameResultAction : public ContentAction<RecieveFromServerAction> {
public:
    using ContentAction::ContentAction;

    // The result set of a player, or null.
    const ResultSetProperty* FindPlayerResult(const std::string& playerID) const;

    // Player ID to result set, in the content's order.
    std::vector<std::pair<std::string, ResultSetProperty>> mPlayerResultDict;

protected:
    void Content(ContentIO& io) override;
};

} // namespace Actions
} // namespace GameplayEngine
