#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/turns/controls/ButtonBase.h"

namespace GameplayEngine {

class PlayerBase;

namespace Cards {
class CardBase;
}

// A button that moves one of the owner's cards to another player: the trade and the return of a card.
// While listening it follows the owner's card selections; it is shown once both a card and a receiving
// player are known. Subclasses decide how the receiver is chosen.
class CardToPlayerButtonBase : public SingleButtonBase {
public:
    // `receiverWord` names the receiver in the refusal of a click without one ("partner", "player").
    CardToPlayerButtonBase(const std::string& id, IGameplayInstance* instance, std::string receiverWord);
    ~CardToPlayerButtonBase() override;

    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    PlayerBase* GetTargetPlayer() const { return mTargetPlayer.load(); }
    Cards::CardBase* GetTargetCard() const { return mTargetCard.load(); }

protected:
    // The owner's MoveOneCard with initiative. Without a chosen card or receiver nothing is sent: the move
    // would name nothing and every client would refuse it.
    void OnClickImpl() override;

    // Starts hearing the owner's card selections (and, with `playerTargeting`, player targeting).
    void StartListening(bool playerTargeting);
    // Stops listening and forgets the chosen card and receiver; the button hides.
    void Deactivate();
    // The actions of a subclass's own kind; true when it took the action.
    virtual bool HandleOwnAction(const std::shared_ptr<Actions::EngineActionBase>& action);

    std::atomic<PlayerBase*> mTargetPlayer{nullptr};
    std::atomic<Cards::CardBase*> mTargetCard{nullptr};

private:
    void StopListening();
    std::atomic<bool> mIsListening{false};
    std::atomic<bool> mHearsTargeting{false};
    const std::string mReceiverWord;
};

} // namespace GameplayEngine
