#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/GameBaseObject.h"
#include "engine/match/stats/CardDeckInfo.h"
#include "engine/match/stats/HandCardPrediction.h"

namespace GameplayEngine {
class PlayerBase;
class ICardPileBase;
class GameStatsComponentBase;
} // namespace GameplayEngine

namespace GameplayEngine::StatsRecorder {

// A predicted card list: card index to card record, in list order.
using PredictedCardList = std::vector<std::pair<int32_t, CardRecord>>;

// One seat's statistics as the instance's owner sees the match.
class IPlayerStats {
public:
    virtual ~IPlayerStats() = default;
    virtual int32_t GetPlayerHP() = 0;
    virtual void DiscardACard(CardRecord card) = 0;
    virtual void RemoveACardFromHand(CardRecord card) = 0;
    virtual void AddACard(CardRecord card, ICardPileBase* fromPile) = 0;
    virtual HandCardPrediction* GetHandCardPrediction() = 0;
    virtual CardDeckInfo* GetRemainingCards() = 0;
    virtual nlohmann::ordered_json ToJsonData() = 0;
    virtual void UpdateFromJsonData(const nlohmann::ordered_json& json) = 0;
};

class PlayerStatsBase : public GameBaseObject, public IPlayerStats {
public:
    PlayerStatsBase(IGameplayInstance* instance, std::shared_ptr<CardDeckInfo> remaining,
                    std::shared_ptr<DiscardCardDeckInfo> discard, PlayerBase* player);

    int32_t GetPlayerHP() override;
    void DiscardACard(CardRecord card) override;
    void RemoveACardFromHand(CardRecord card) override;
    void AddACard(CardRecord card, ICardPileBase* fromPile) override;
    HandCardPrediction* GetHandCardPrediction() override { return mHandCardPrediction.get(); }
    CardDeckInfo* GetRemainingCards() override { return mRemainingCardDeckInfo.get(); }
    nlohmann::ordered_json ToJsonData() override;
    void UpdateFromJsonData(const nlohmann::ordered_json& json) override;

    DiscardCardDeckInfo* GetDiscardedCardSet() { return mDiscardCardDeckInfo.get(); }
    // The seat's cards as the look-ahead deals them: its hand part first (the owner's real hand, or the
    // confirmed and likely cards of another seat), then the rest of its cards in play, shuffled. Draws
    // from the generator given (the instance's match generator when none is) and takes indices from the
    // statistics component.
    PredictedCardList GetPredictedCardList(PlayerBase* player, QVMath* generator = nullptr);

    PlayerBase* GetPlayer() const { return mPlayer; }
    // The component that hands out the predicted cards' indices.
    void SetStatsComponent(GameStatsComponentBase* component) { mStatsComponent = component; }

    std::shared_ptr<CardDeckInfo> mRemainingCardDeckInfo;
    std::shared_ptr<DiscardCardDeckInfo> mDiscardCardDeckInfo;
    std::unique_ptr<HandCardPrediction> mHandCardPrediction;
    PlayerBase* mPlayer = nullptr;

protected:
    void DebugRenderImpl() override;

private:
    GameStatsComponentBase* mStatsComponent = nullptr;
};

// Classic, one deck shared by all seats: the remaining and discard records are the match's shared ones.
class ClassicPlayerStats : public PlayerStatsBase {
public:
    ClassicPlayerStats(IGameplayInstance* instance, std::shared_ptr<CardDeckInfo> remaining,
                       std::shared_ptr<DiscardCardDeckInfo> sharedDiscard, PlayerBase* player);
};

// Classic, one deck per seat.
class CompetitivePlayerStats : public PlayerStatsBase {
public:
    CompetitivePlayerStats(IGameplayInstance* instance, std::shared_ptr<CardDeckInfo> remaining,
                           PlayerBase* player);
};

class VSPlayerStats : public PlayerStatsBase {
public:
    VSPlayerStats(IGameplayInstance* instance, std::shared_ptr<CardDeckInfo> remaining, PlayerBase* player);
};

} // namespace GameplayEngine::StatsRecorder
