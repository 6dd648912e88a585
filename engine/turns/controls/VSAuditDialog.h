#pragma once

#include <atomic>
#include <string>

#include "engine/turns/controls/ClassicSkillDialogs.h"

namespace GameplayEngine {

namespace Cards {
class CardBase;
class SkillBase;
} // namespace Cards

// The VS audit's choice of a target and a card category. Unlike the informer, a player may be audited
// while holding cards on the board only.
class VSAuditDialog : public SelectCategoryDialog {
public:
    // "<skillID>_VSAuditDialog" by convention.
    VSAuditDialog(const std::string& id, IGameplayInstance* instance, Cards::SkillBase* auditSkill);

    // Remembers the card whose skill runs, then activates.
    void ActivateWithSourceCard(Cards::CardBase* card);
    // Activating opens every category icon (no VS card makes a category exempt); deactivating also
    // forgets the source card.
    void Activate(bool activate) override;
    // The player's hand and board cards; 0 for none.
    int GetPlayerSelectableCardCount(PlayerBase* player) override;
    // Sends VSAuditProcessAction to the skill with the chosen category, the source card, the owner and the
    // targeted player, then closes.
    void OKBtnClicked() override;

    Cards::CardBase* GetSourceCard() const { return mSourceCard.load(); }
    Cards::SkillBase* GetAuditSkill() const { return mAuditSkill; }
    // Active: listening to targetings between its activation and deactivation.
    bool IsActive() const { return mIsListening.load(); }

private:
    Cards::SkillBase* mAuditSkill;
    std::atomic<Cards::CardBase*> mSourceCard{nullptr};
};

} // namespace GameplayEngine
