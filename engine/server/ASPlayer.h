#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/server/ASCardPile.h"
#include "engine/server/ASComponentBase.h"
#include "engine/turns/IPlayerBase.h"

namespace GameplayEngine {

class ASCardBase;

// One seat of the server's copy of the match: its deck, hand and discard pile, its deck composition,
// the turn and phases its client reported, and its computer-player profile.
class ASPlayerBase : public ASComponentBase, public IPlayerBase {
public:
    ASPlayerBase(const std::string& id, int32_t playerIndex, bool isStarter, bool isAI,
                 const PlayerAIProperty& aiProperty, ASInstance* asInstance);
    ~ASPlayerBase() override;

    std::string GetID() const override { return propertyID; }
    bool IsOwner() const override;

    const std::vector<Cards::ICard*>& GetHandCardList() const { return mHandCards->GetCardList(); }
    int GetHandCardCount() const { return static_cast<int>(mHandCards->GetCardList().size()); }
    Cards::ICard* GetHandCard(const std::string& cardID) const;
    std::vector<Cards::ICard*> DrawCards(int number) {
        return mRemainingCardDeck->DrawCards(number, mHandCards.get());
    }
    void RemoveCardFromCardDeckInfo(Cards::ICard* card);

    const std::string& GetCurrentTurn() const { return mCurrentTurn; }
    // An empty name clears the turn.
    void SetCurrentTurn(const std::string& turnName);
    // The top of the phase stack, or the empty text.
    std::string GetCurrentPhase() const { return mPhaseStack.empty() ? std::string() : mPhaseStack.back(); }
    void PushCurrentPhase(const std::string& currentPhaseName);
    // Raises std::out_of_range on an empty stack.
    std::string PopCurrentPhase();

    virtual nlohmann::ordered_json ToJsonData();

    ASCardDeckPile& GetRemainingCardDeck() { return *mRemainingCardDeck; }
    ASHandCardPile& GetHandCards() { return *mHandCards; }
    ASDiscardPile& GetDiscardCardDeck() { return *mDiscardCardDeck; }
    // Keeps a card the set-up built for this seat alive for the length of the match.
    ASCardBase* AdoptCard(std::unique_ptr<ASCardBase> card);

    bool mIsStarter;
    bool mIsAI;
    int32_t mPlayerIndex;
    PlayerAIProperty mPlayerAIProperty;
    std::vector<CardDeckInfo> mCardDeckInfo;
    std::shared_ptr<nlohmann::ordered_json> mTurnSpecData;

protected:
    std::string HandDebugText() const;

    std::vector<std::unique_ptr<ASCardBase>> mOwnedCards;
    std::unique_ptr<ASCardDeckPile> mRemainingCardDeck;
    std::unique_ptr<ASHandCardPile> mHandCards;
    std::unique_ptr<ASDiscardPile> mDiscardCardDeck;
    std::string mCurrentTurn;
    std::vector<std::string> mPhaseStack;
};

class ASClassicPlayer : public ASPlayerBase {
public:
    ASClassicPlayer(const std::string& id, int32_t playerIndex, bool isStarter, bool isAI, int32_t hp,
                    int32_t tp, int32_t vp, int32_t startHandCount, const PlayerAIProperty& aiProperty,
                    ASInstance* asInstance);

    std::string GetDebugStr() override;
    void UpdatePlayerStats() override {}
    nlohmann::ordered_json ToJsonData() override;

    // The Classic end-of-match result: the hand scored with its active reveal skills, plus the player's
    // hit points and TP. Computed once and kept.
    const ResultSetProperty& GetFinalResult();
    // Higher result hit points win; then higher hit points; a full tie is a draw (false both ways).
    bool IsBetterThan(ASClassicPlayer& player);

    int32_t GetHP() const { return mHP; }
    // Stores the value; a fall to 0 or below revives the player to 2 and discards his whole hand.
    void SetHP(int32_t hp);

    int32_t mTP;
    int32_t mVP;
    int32_t mStartHandCount;

private:
    int32_t mHP = 0;
    std::shared_ptr<ResultSetProperty> mResultSet;
};

class ASVSPlayer : public ASPlayerBase {
public:
    ASVSPlayer(const std::string& id, int32_t playerIndex, bool isStarter, bool isAI, int32_t hp,
               const PlayerAIProperty& aiProperty, ASInstance* asInstance);

    std::string GetDebugStr() override;
    void UpdatePlayerStats() override {}
    nlohmann::ordered_json ToJsonData() override;

    int32_t mHP;
};

} // namespace GameplayEngine
