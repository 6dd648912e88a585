#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/actions/EngineActionBase.h"

namespace GameplayEngine {
class ASInstance;
class ASPlayerBase;
class ASScenePileBase;
class FastRandom;
} // namespace GameplayEngine

namespace GameplayEngine::Actions {

// The server's set-up action: reading it builds the server's whole match; each copy is written for
// one receiver, with the other seats' hand cards hidden, and sent as "MatchInitAction".
class ASMatchInitAction : public EngineActionBase {
public:
    ASMatchInitAction(const std::string& targetID, IGameplayInstance* instance);
    ~ASMatchInitAction() override;

    std::string GetSendToClientID() const override { return mClientID; }
    void InitFromJsonData(const nlohmann::ordered_json& envelope) override;
    std::string GetActionType() const override { return "MatchInitAction"; }
    void ContentWriter(nlohmann::ordered_json& content) const override;
    // A member-wise copy: the copies share the players, piles and cards.
    virtual std::shared_ptr<ASMatchInitAction> Clone() const;

    std::vector<std::shared_ptr<ASPlayerBase>> mPlayerList;
    std::vector<std::shared_ptr<ASScenePileBase>> mScenePiles;
    int32_t mHideCardSwitch = 0;
    int32_t mRandSeed = 0;
    int32_t mSeperatedDeckSwitch = 1;
    int32_t mTurnCount = 1;
    ASPlayerBase* mOwnerPlayer = nullptr;
    std::string mClientID;
    bool mIsVSMode = false;
    // The number of cards numbered so far; the index a card gets is mCardIndexOrder at that position.
    int32_t mCardIndexCounter = 0;
    // The server's own generator for the deal: the deck shuffles and the card numbering. Its state never
    // leaves the server (the seats' "RandSeed" is another seed), so a seat cannot rebuild the deal.
    std::shared_ptr<FastRandom> mLocalRand;
    // A random order of the indices 0 .. n - 1 of the set-up's n cards: a card's index says nothing about
    // its class, its owner's deck entries or its position in the deck.
    std::vector<int32_t> mCardIndexOrder;

    // The bounds a set-up's numbers must keep. Hit points and points are added and multiplied by skills,
    // so a value near the 32-bit limit would overflow in the middle of a match.
    static constexpr int32_t MAX_PLAYERS = 4;
    static constexpr int32_t MAX_START_POINTS = 100000;
    static constexpr int32_t MAX_START_HAND_COUNT = 100;
    static constexpr int32_t MAX_DECK_ENTRY_COUNT = 100;
    static constexpr int32_t MAX_SET_UP_CARDS = 10000;

    // The first fault of a set-up's content, or none: where it is (a JSON pointer below the content, such
    // as "/PlayerList/1/startHP") and what is wrong, with the value. A match set-up is checked whole
    // (players, IDs, indices, numbers, deck entries and deck order); a reconnect record only where its
    // entries share the set-up's keys. The server start refuses a set-up with this fault, and the test
    // bed names its file and line from the pointer before anything starts.
    struct SetUpFault {
        std::string mPointer;
        std::string mMessage;
    };
    static std::optional<SetUpFault> CheckSetUpContent(const nlohmann::ordered_json& content, bool reconnect);

    // The setting that fixes the deal's generator for a reproducible run (the test bed's --seed); without
    // it every set-up draws a fresh 128-bit state.
    static constexpr const char* OVERRIDE_DECK_SEED = "OVERRIDE_DECK_SEED";
    // Engine tests that name server cards by their place in the set-up ("Card_3" is the fourth card
    // listed) set this to 1: the deal then comes from the seats' "RandSeed" and the cards are numbered in
    // set-up order, as any seat could rebuild them. Never shipped, never for a real match.
    static constexpr const char* TEST_OPEN_DEAL = "TEST_OPEN_DEAL";

protected:
    ASInstance* GetASInstance() const;
    void CopyFieldsTo(ASMatchInitAction& copy) const;
    virtual void ConstructPlayerDetailedInfo(ASPlayerBase& player, const nlohmann::ordered_json& playerEntry,
                                             const nlohmann::ordered_json* playerCardCollectionList);
    void ReadSetUp(const nlohmann::ordered_json& envelope);
    // Puts the signed-in player's card collection (IClientServices::PlayerCardCollection) in place of the
    // first PLAYER_CARD_COLLECTION entry of each human player's deck, entry by entry at its position. A
    // computer player's placeholder, or a human's when there is no valid collection, is dropped with the
    // assertion "No valid playerCardCollection".
    void FillCollectionPlaceholders(nlohmann::ordered_json& content) const;
    // The index of the next card to number.
    int32_t NextCardIndex();
    void WriteSetUpKeys(nlohmann::ordered_json& content) const;
};

// The same set-up rebuilt from a turn record: sent as "ReconnectAction".
class ASReconnectAction : public ASMatchInitAction {
public:
    using ASMatchInitAction::ASMatchInitAction;

    void InitFromJsonData(const nlohmann::ordered_json& envelope) override;
    std::string GetActionType() const override { return "ReconnectAction"; }
    void ContentWriter(nlohmann::ordered_json& content) const override;
    std::shared_ptr<ASMatchInitAction> Clone() const override;

    std::string mCurrentState = "NormalStage";
    int32_t mSkipFirstDrawCard = 0;
    std::string mLastPlayerID;

protected:
    void ConstructPlayerDetailedInfo(ASPlayerBase& player, const nlohmann::ordered_json& playerEntry,
                                     const nlohmann::ordered_json* playerCardCollectionList) override;
};

} // namespace GameplayEngine::Actions
