#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/turns/ButtonBase.h"

namespace GameplayEngine {

class PlayerBase;

namespace Cards {
class CardBase;
}

// Gives one of the owner's cards to a chosen partner during the Classic trade. While active it hears the
// owner's card selections and player targeting; it is shown once both a card and a partner are chosen,
// and enabled by the FORCE_ENABLE_TRADE_BUTTON setting (on by default only at a table of four).
class TradeButton : public SingleButtonBase {
public:
    TradeButton(const std::string& id, IGameplayInstance* instance);
    ~TradeButton() override;

    void Activate(bool activate);
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    PlayerBase* GetTargetPlayer() const { return mTargetPlayer.load(); }
    Cards::CardBase* GetTargetCard() const { return mTargetCard.load(); }

protected:
    // The owner's MoveOneCard with initiative. Without a chosen card or partner nothing is sent: the move
    // would name nothing and every client would refuse it.
    void OnClickImpl() override;

    std::atomic<PlayerBase*> mTargetPlayer{nullptr};
    std::atomic<Cards::CardBase*> mTargetCard{nullptr};

private:
    void StopListening();
    std::atomic<bool> mIsListening{false};
};

} // namespace GameplayEngine
