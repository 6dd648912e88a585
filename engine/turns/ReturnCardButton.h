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

// Returns one of the owner's cards to the player the phase names (the targeted trade, the rob). While
// active it hears the owner's card selections; it is shown once a card is chosen.
class ReturnCardButton : public SingleButtonBase {
public:
    ReturnCardButton(const std::string& id, IGameplayInstance* instance);
    ~ReturnCardButton() override;

    void Activate(bool activate, PlayerBase* targetPlayer);
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    PlayerBase* GetTargetPlayer() const { return mTargetPlayer.load(); }
    Cards::CardBase* GetTargetCard() const { return mTargetCard.load(); }

protected:
    // The owner's MoveOneCard with initiative. Without a chosen card or player nothing is sent.
    void OnClickImpl() override;

    std::atomic<PlayerBase*> mTargetPlayer{nullptr};
    std::atomic<Cards::CardBase*> mTargetCard{nullptr};

private:
    void StopListening();
    std::atomic<bool> mIsListening{false};
};

} // namespace GameplayEngine
