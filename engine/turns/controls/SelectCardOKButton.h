#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/turns/controls/DialogBase.h"

namespace GameplayEngine {

namespace Cards {
class CardBase;
}

// The OK button of a dialog that confirms a choice of cards. While active it hears the owner's card
// selections and keeps them in a first-in first-out queue of at most the required number of cards:
// selecting one more unselects the oldest (a CardUnSelected is sent for it). It is shown exactly when the
// required number is selected. The required number is the button's limit, or fewer when the parent
// dialog's target holds fewer selectable cards.
//
// Threads. The queue changes on the engine thread (HandleAction) and is read and dropped by the click on
// the thread of the UI command, so it sits behind a leaf lock that is never held while anything else is
// called. The head card is atomic.
class SelectCardOKButton : public DialogOKButton {
public:
    // The parent may be null (the present-card button); it is asked for its selectable card count when it
    // is an ISelectCardFromTargetDialog.
    SelectCardOKButton(const std::string& id, IGameplayInstance* instance, DialogBase* parentDialog,
                       int listUpLimit);
    ~SelectCardOKButton() override;

    // Activate: listen to card selections, start an empty queue and work out the required count.
    // Deactivate: stop listening and drop the queue. Either way the button is hidden.
    void Activate(bool activate) override;
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    // n > 0 and n is the required count.
    bool SelectEnoughCard(int n) const;

    Cards::CardBase* GetTargetCard() const { return mTargetCard.load(); }
    // A copy of the queue, oldest first; empty while inactive.
    std::vector<Cards::CardBase*> GetTargetCardList() const;
    int GetSelectableCardCount() const { return mSelectableCardCount.load(); }
    int GetListUpLimit() const { return mListUpLimit; }
    bool IsActive() const { return mIsListening.load(); }

protected:
    // Logs the chosen card, runs the generic OK click and deactivates the button. The skill OK buttons
    // act on the head card or the whole queue first and then call this.
    void OnClickImpl() override;

    void StopListening();

    std::atomic<int> mSelectableCardCount{1};
    mutable std::mutex mListLock;
    // Guarded by mListLock; meaningful only while mHasList.
    std::deque<Cards::CardBase*> mTargetCardList;
    bool mHasList = false;
    std::atomic<Cards::CardBase*> mTargetCard{nullptr};
    const int mListUpLimit;
    std::atomic<bool> mIsListening{false};

private:
    void OnCardSelected(const std::shared_ptr<Actions::EngineActionBase>& action);
    void OnCardUnSelected(const std::shared_ptr<Actions::EngineActionBase>& action);
};

} // namespace GameplayEngine
