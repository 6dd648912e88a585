#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/actions/ClientInternalAction.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

// One card category as a category dialog offers it (the informer's, the VS audit's). The instance's card
// data service makes one icon per category; every category dialog of the instance shares them. A tap
// (the OnToggleCharacIcon command) toggles the icon's selection and tells the dialogs through an
// IconSelectedToggledAction, so the dialog keeps at most one icon selected.
//
// Threads: the toggle runs on the thread of the UI command, the dialog's resets on the engine thread, and
// the render pass reads the flags, so they are atomic; the tip text sits behind a leaf lock.
class CardInfoIcon : public ComponentBase {
public:
    // The icon of a category, registered as GetIconID(category); cardInfo is the category's placeholder
    // record.
    CardInfoIcon(const ClassicCardBaseInfo* cardInfo, IGameplayInstance* instance);
    ~CardInfoIcon() override;

    // "<CategoryName>_Icon", e.g. "RoyalCat_Icon".
    static std::string GetIconID(CategoryName category);
    // Puts the factory that makes the icons into the card data service. Installed when the program
    // starts; tests that clear the service's hooks put it back with this.
    static void InstallCategoryIconFactory();

    // Ignored while unavailable; otherwise flips the selection and the highlight and sends an
    // IconSelectedToggledAction at this icon, digested here only.
    void OnToggleIcon();
    // available := value, selected := false.
    void SetAvailibility(bool value);
    // The text of the key in the in-match text table, shown while the icon is unavailable.
    void SetTipString(const std::string& key);
    // Flips the selection and the highlight back without telling anyone (a dialog deselecting the others).
    void ToggleOffSilently();
    // Used by a dialog when it opens or closes: selected := false, highlight off.
    void ResetSelection();

    const ClassicCardBaseInfo* GetCardInfo() const { return mCardInfo; }
    CategoryName GetCategory() const {
        return mCardInfo != nullptr ? mCardInfo->mCategoryName : CategoryName::UnknownCat;
    }
    bool IsAvailable() const { return mAvailable.load(); }
    bool IsSelected() const { return mSelected.load(); }
    std::string GetTipString() const;

    // Icons have no per-frame work; they must never be put into the update loop.
    bool Update() override;

    const ComponentAttributeTable& GetAttributeTable() const override;

private:
    const ClassicCardBaseInfo* const mCardInfo;
    std::atomic<bool> mAvailable{false};
    std::atomic<bool> mSelected{false};
    mutable std::mutex mTipLock;
    std::string mTipString;
};

namespace Actions {

// A category icon was toggled: the category dialogs listening update their selection. Digested on the
// toggling client only.
class IconSelectedToggledAction : public ClientInternalAction {
public:
    using ClientInternalAction::ClientInternalAction;
    ~IconSelectedToggledAction() override;
};

} // namespace Actions

} // namespace GameplayEngine
