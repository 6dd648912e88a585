#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/cards/SceneCardSelectFilter.h"
#include "engine/turns/controls/DialogBase.h"
#include "engine/turns/controls/ISelectCardFromTargetDialog.h"
#include "engine/turns/controls/SelectCardOKButton.h"

namespace GameplayEngine {

class ClassicSkillInfo;
class GameBaseObject;
class PlayerBase;
class ScenePileBase;

namespace Actions {
class ScenePileTargeted;
} // namespace Actions

namespace Cards {
class CardBase;
class ICard;
class SkillBase;
class VSAuditSkillInfo;
} // namespace Cards

class ScenePileTargetedDialogBase;

// Helpers the VS dialogs and phases share.
class VSDialogUtil {
public:
    // The seat's cards in its hand pile, then on each scene pile of the match in the match manager's
    // order.
    static std::vector<Cards::CardBase*> GetHandAndSceneCardList(PlayerBase* player);
    // The match's scene piles (empty outside a VS match).
    static std::vector<ScenePileBase*> GetScenePiles(IGameplayInstance* instance);
    // The value computer support gives a board card: its record's card score, plus the record's skill
    // score while the card is freshly presented and one of its skills is activated on the board.
    static int GetCardValue(const Cards::ICard* card, IGameplayInstance* instance);
    // The scene pile that holds the card, or null.
    static ScenePileBase* GetScenePileOf(const Cards::ICard* card);
    // The owner seat of the object's instance; null before the match manager has one.
    static PlayerBase* GetOwnerSeat(const GameBaseObject& object);
};

// The skip button of a scene-targeting dialog: shown for the whole time the dialog is active.
class SceneTargetSkipButton : public SingleButtonBase {
public:
    SceneTargetSkipButton(const std::string& id, IGameplayInstance* instance,
                          ScenePileTargetedDialogBase* parentDialog);

    // shown := activate.
    virtual void Activate(bool activate);

    ScenePileTargetedDialogBase* GetParentDialog() const { return mParentDialog; }

protected:
    // ValidateClick; the dialog's OnSkipBtnClicked and Activate(false); the button hides.
    void OnClickImpl() override;

    ScenePileTargetedDialogBase* const mParentDialog;
};

// A dialog whose phase waits for the owner to target a board location (a scene pile) holding cards that
// pass the skill's filter. Activating it makes those scenes targetable; the dialog is shown while a scene
// is targeted, with its OK and dismiss buttons. The skip button ends the skill on every client through
// SceneTargetCancelled, addressed to the dialog, which every client holds under the same ID.
//
// Threads. Activation, targeting and filter changes run on the engine thread (the phase and the
// digested actions); the skip click runs on the thread of the UI command and only sends an action and
// changes the dialog's own flags; computer support reads the available scenes under the engine-state
// mutex. The target pointer is atomic for the readers of the other threads.
class ScenePileTargetedDialogBase : public YesNoDialogBase {
public:
    ~ScenePileTargetedDialogBase() override;

    // Activate: listen to ScenePileTargeted, work out the excluded scenes and the filter, make every
    // scene with a selectable card targetable; the dialog stays hidden until a scene is targeted.
    // Deactivate: every scene untargetable, the dialog hidden, the target released, stop listening.
    // The skip button follows the flag; the filter is reset and rebuilt on activation only.
    virtual void Activate(bool b);
    // Confirming closes the dialog.
    void OKBtnClicked() override;
    // Sends SceneTargetCancelled to this dialog on every client.
    virtual void OnSkipBtnClicked();
    // Releases the old target (sending its untarget) and takes the new one; false when the scene already
    // is the target.
    virtual bool SetTargetScene(ScenePileBase* scene);
    // For computer support: every available scene with the sum of the values of its selectable cards of
    // other players minus that of the owner's, in the order of GetAvailableSceneList.
    virtual std::vector<std::pair<ScenePileBase*, int>> GetAvailableSceneValueSet();
    // The skill record of the dialog's skill.
    virtual const ClassicSkillInfo* GetTargetSkillInfo() = 0;

    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    // The match's scenes for which SceneHasSelectableCard holds, in the match's order.
    std::vector<ScenePileBase*> GetAvailableSceneList();
    bool SceneHasSelectableCard(ScenePileBase* scene);
    std::vector<Cards::ICard*> GetSeletableCards(ScenePileBase* scene);
    // Those of the targeted scene; empty without one.
    std::vector<Cards::ICard*> GetSeletableCardsOfSelectedScene();
    ScenePileBase* GetSelectedScene() const { return mTargetScene.load(); }

    SceneTargetSkipButton* GetSkipButton() const { return mSkipButton; }
    Cards::SceneCardSelectFilter& GetSceneCardSelectFilter() { return mSceneCardSelectFilter; }
    const std::vector<ScenePileBase*>& GetUnAvailableScenes() const { return mUnAvailableScenes; }
    bool IsActive() const { return mIsListening.load(); }

protected:
    // Registers the dialog and its skip button; the derived dialog then calls Constructor().
    ScenePileTargetedDialogBase(const std::string& id, IGameplayInstance* instance);

    // The skill's rules on top of the reset filter.
    virtual void UpdateSceneCardSelectFilter() = 0;
    // The scenes that may not be targeted; none by default.
    virtual void UpdateUnAvailableScene() {}
    // The scene dialogs register only their dismiss button here; their own constructor registers the
    // OK button.
    void Constructor() override;
    // The targeting step of HandleAction for a ScenePileTargeted: false when it was an untarget echo and
    // nothing changed.
    bool HandleScenePileTargeted(const Actions::ScenePileTargeted& targeted);
    // Called after a ScenePileTargeted that changed the target (not an untarget echo); nothing by default.
    virtual void OnSceneTargetUpdated(const Actions::ScenePileTargeted& targeted) { (void)targeted; }
    void StopListening();

    SceneTargetSkipButton* mSkipButton = nullptr;
    Cards::SceneCardSelectFilter mSceneCardSelectFilter;
    std::atomic<ScenePileBase*> mTargetScene{nullptr};
    std::vector<ScenePileBase*> mUnAvailableScenes;
    std::atomic<bool> mIsListening{false};
};

// A scene dialog from whose targeted scene the owner then picks one card. The cards that pass the
// filter are listed by player when the scene is targeted, and become selectable once the owner's
// targeting has been digested.
class VSSceneCardSelectDialogBase : public ScenePileTargetedDialogBase, public ISelectCardFromTargetDialog {
public:
    using CardListSet = std::vector<std::pair<PlayerBase*, std::vector<Cards::CardBase*>>>;

    ~VSSceneCardSelectDialogBase() override;

    void Activate(bool b) override;
    bool SetTargetScene(ScenePileBase* scene) override;

    // The number of listed cards.
    int GetSelectableCardCount() override;
    // A copy of the listed cards by player, players in the scene's order.
    CardListSet GetCardListSet() const;
    // Every listed card selectable or not.
    void SetCardSelectable(bool b);
    // A random listed card, drawn from the match generator; null when none is listed.
    Cards::CardBase* GetRandomCard();

    SelectCardOKButton* GetSelectOKButton() const { return dynamic_cast<SelectCardOKButton*>(mOKButton); }

protected:
    using ScenePileTargetedDialogBase::ScenePileTargetedDialogBase;

    // The listed cards become selectable when the owner targeted the scene, unselectable otherwise; an
    // untarget echo never gets here, so it leaves them alone.
    void OnSceneTargetUpdated(const Actions::ScenePileTargeted& targeted) override;

    // Guards the listed cards, which the OK button's count and computer support read from other threads.
    mutable std::mutex mCardListLock;
    CardListSet mCardListSet;
};

// VS Behead: pick a card of another player on a scene; royal and hidden cards are excluded.
class VSBeheadDialog : public VSSceneCardSelectDialogBase {
public:
    // "<skillID>_VSBeheadDialog" by convention; the skill gives the ID.
    VSBeheadDialog(const std::string& id, IGameplayInstance* instance, Cards::SkillBase* vsBeheadSkill);

    const ClassicSkillInfo* GetTargetSkillInfo() override;
    Cards::SkillBase* GetSkill() const { return mVSBeheadSkill; }

protected:
    void UpdateSceneCardSelectFilter() override;

    Cards::SkillBase* mVSBeheadSkill;
};

// Sends the behead choice to the skill, then confirms the selection.
class VSBeheadOKBtn : public SelectCardOKButton {
public:
    VSBeheadOKBtn(const std::string& id, IGameplayInstance* instance, DialogBase* parentDialog,
                  Cards::SkillBase* vsBeheadSkill);

protected:
    void OnClickImpl() override;

    Cards::SkillBase* mVSBeheadSkill;
};

// The court settlement: the owner gives up one card on another scene.
class VSCourtSettlementCardDiscardDialog : public VSSceneCardSelectDialogBase {
public:
    VSCourtSettlementCardDiscardDialog(const std::string& id, IGameplayInstance* instance,
                                       Cards::SkillBase* courtSettlementSkill);

    const ClassicSkillInfo* GetTargetSkillInfo() override;
    // The settling court scene, which the dialog never offers; set by the settlement skill before its
    // phase starts.
    void SetSourceScene(ScenePileBase* scene) { mSourceScene = scene; }
    ScenePileBase* GetSourceScene() const { return mSourceScene; }

protected:
    void UpdateSceneCardSelectFilter() override {}
    void UpdateUnAvailableScene() override;

    ScenePileBase* mSourceScene = nullptr;
    Cards::SkillBase* mCourtSettlementSkill;
};

class VSCourtCardSelectOKBtn : public SelectCardOKButton {
public:
    VSCourtCardSelectOKBtn(const std::string& id, IGameplayInstance* instance, DialogBase* parentDialog,
                           Cards::SkillBase* courtSettlementSkill);

protected:
    void OnClickImpl() override;

    Cards::SkillBase* mCourtSettlementSkill;
};

// VS Rectify: every non-male card of the chosen scene goes to its owner's discard pile.
class VSRectifyDialog : public ScenePileTargetedDialogBase {
public:
    class VSRectifyOKBtn : public DialogOKButton {
    public:
        VSRectifyOKBtn(const std::string& id, IGameplayInstance* instance, VSRectifyDialog* parentDialog,
                       Cards::SkillBase* vsRectifySkill);
        // Showing it also shows the confirmation tip with the targeted scene's name.
        void Activate(bool activate) override;

    protected:
        void OnClickImpl() override;

        VSRectifyDialog* const mDialog;
        Cards::SkillBase* mVSRectifySkill;
    };

    // "VSRectifyDialog_<skillID>" by convention.
    VSRectifyDialog(const std::string& id, IGameplayInstance* instance, Cards::SkillBase* vsRectifySkill);

    const ClassicSkillInfo* GetTargetSkillInfo() override;

protected:
    void UpdateSceneCardSelectFilter() override;

    Cards::SkillBase* mVSRectifySkill;
};

// VS Slut: a random card of another player with less HP than the source card changes sides.
class VSSlutDialog : public ScenePileTargetedDialogBase {
public:
    class VSSlutOKBtn : public DialogOKButton {
    public:
        VSSlutOKBtn(const std::string& id, IGameplayInstance* instance, VSSlutDialog* parentDialog,
                    Cards::SkillBase* vsSlutSkill);
        // Showing it also shows the confirmation tip with the scene's name and the HP bound.
        void Activate(bool activate) override;

    protected:
        void OnClickImpl() override;

        VSSlutDialog* const mDialog;
        Cards::SkillBase* mVSSlutSkill;
    };

    // "VSSlutDialog_<skillID>" by convention.
    VSSlutDialog(const std::string& id, IGameplayInstance* instance, Cards::SkillBase* vsSlutSkill);

    const ClassicSkillInfo* GetTargetSkillInfo() override;
    // Remembers the card whose skill runs, then activates.
    void ActivateWithSourceCard(Cards::CardBase* card);
    Cards::CardBase* GetSourceSkillCard() const { return mSourceSkillCard.load(); }

protected:
    void UpdateSceneCardSelectFilter() override;

    Cards::SkillBase* mVSSlutSkill;
    std::atomic<Cards::CardBase*> mSourceSkillCard{nullptr};
};

// The VS inspect's confirm button: every client's owner learns of the confirmation.
class VSInspectConfirmBtn : public DialogOKButton {
public:
    VSInspectConfirmBtn(const std::string& id, IGameplayInstance* instance, DialogBase* parentDialog);

    // VSInspectResultConfirmedAction addressed to this button: the owner's TurnProcess
    // (OnSkillInspectConfirmed); anything else gets the base handling.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

protected:
    // The generic OK click; the button hides; VSInspectResultConfirmedAction is sent.
    void OnClickImpl() override;
};

// The audited player's choice: a card of the named category from hand or board, or nothing (dismiss).
class VSAuditDiscardCardButtonSet : public DialogBase {
public:
    // "<skillID>_DiscardCardButtonSet" by convention; the buttons get "_DialogOKButton" and
    // "_DialogDismissButton" appended.
    VSAuditDiscardCardButtonSet(const std::string& id, IGameplayInstance* instance,
                                Cards::SkillBase* vsAuditSkill);
    ~VSAuditDiscardCardButtonSet() override;

    // The info is copied; null to deactivate.
    void Activate(bool activate, const Cards::VSAuditSkillInfo* info);
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    void OKBtnClicked() override;
    void DismissBtnClicked() override;

    DialogOKButton* GetOKButton() const { return mOKButton; }
    DialogDismissButton* GetDismissButton() const { return mDismissButton; }
    Cards::CardBase* GetToDiscardCard() const { return mToDiscardCard.load(); }
    bool HasInfo() const;

private:
    void StopListening();
    // A copy of the info under the lock, or false when there is none.
    bool CopyInfo(Cards::VSAuditSkillInfo& out) const;

    Cards::SkillBase* mVSAuditSkill;
    std::atomic<Cards::CardBase*> mToDiscardCard{nullptr};
    // Written on the engine thread, read by the click on the command thread.
    mutable std::mutex mInfoLock;
    std::unique_ptr<Cards::VSAuditSkillInfo> mVSAuditSkillInfo;
    // The cards the activation made selectable, engine thread only: the chosen card may have left the
    // hand and the board by the time the set closes, and must not stay highlighted in its new pile.
    std::vector<Cards::CardBase*> mOfferedCards;
    DialogDismissButton* mDismissButton = nullptr;
    DialogOKButton* mOKButton = nullptr;
    std::atomic<bool> mIsListening{false};
};

} // namespace GameplayEngine
