/*
 * Checks how a yes/no dialog and its two buttons work together, on a fake instance whose registry
 * and clock the tests can reach. A new dialog registers its buttons under IDs that begin with its
 * own, and a click goes from the button to the dialog's handler and hides both. A subclass may
 * hold back the standard buttons and make its own. When a dialog is destroyed its buttons leave
 * the registry too, so the IDs can be used again.
 */
#include "engine/turns/controls/DialogBase.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/UIUitls.h"
#include "tests/support/FakeInstance.h"

namespace {

using namespace GameplayEngine;

// The handlers only count, so a test can tell which of them was reached and whether it was reached
// twice.
class CountingDialog : public YesNoDialogBase {
public:
    using YesNoDialogBase::YesNoDialogBase;
    void OKBtnClicked() override { ++mOK; }
    void DismissBtnClicked() override { ++mDismiss; }
    int mOK = 0;
    int mDismiss = 0;
};

// Adds nothing but a type of its own. The button's ID is formed from the type name, so this one
// ends in ConfirmBtn.
class ConfirmBtn : public DialogOKButton {
public:
    using DialogOKButton::DialogOKButton;
};

// A dialog with buttons of its own kind and names, as the skill dialogs make them.
class OwnButtonsDialog : public YesNoDialogBase {
public:
    // The tag keeps the base from making its standard buttons. Constructor is called here because
    // a virtual call from the base's constructor would not reach this override.
    OwnButtonsDialog(const std::string& id, IGameplayInstance* instance)
        : YesNoDialogBase(id, instance, DEFER_CONSTRUCTOR) {
        Constructor();
    }

protected:
    void Constructor() override {
        // The two buttons are named in different ways: this ID comes from the button's type, the
        // next from a suffix given in full.
        mOKButton =
            CreateOwnedButton<ConfirmBtn>(UIUitls::GetPropertyID<ConfirmBtn>(propertyID), mBaseGame, this);
        mDismissButton = CreateOwnedButton<DialogDismissButton>(propertyID + "_dismissBtn", mBaseGame, this);
    }
};

class DialogBaseTest : public ::testing::Test {
protected:
    void TearDown() override { QVExceptionWorker::RestException(); }
    PalaceTest::FakeInstance mInstance{"DialogTest"};
};

TEST_F(DialogBaseTest, YesNoDialogRegistersItsTwoButtonsUnderItsOwnID) {
    auto* dialog = KeyDictHandler::Create<CountingDialog>("Behead_SomeDialog", &mInstance);
    KeyDictHandler& registry = mInstance.Registry();
    EXPECT_EQ(registry.GetComponent<DialogOKButton>("Behead_SomeDialog_DialogOKButton"),
              dialog->GetOKButton());
    EXPECT_EQ(registry.GetComponent<DialogDismissButton>("Behead_SomeDialog_DialogDismissButton"),
              dialog->GetDismissButton());
    EXPECT_EQ(dialog->GetOKButton()->GetParentDialog(), dialog);
    EXPECT_FALSE(dialog->GetShow());
    EXPECT_FALSE(dialog->GetOKButton()->GetShow());
}

TEST_F(DialogBaseTest, OKAndDismissTellTheDialogOnceAndHideItAndThemselves) {
    struct Row {
        bool mOK;
        int mExpectedOK;
        int mExpectedDismiss;
    };
    // Clicking OK must give one OK and no dismissal, so {true, 1, 0}; clicking dismiss gives the
    // reverse.
    const Row rows[] = {{true, 1, 0}, {false, 0, 1}};
    int index = 0;
    for (const Row& row : rows) {
        // Each row takes a new ID, Dialog0 and then Dialog1, so the second dialog does not meet
        // the first one's registration.
        auto* dialog = KeyDictHandler::Create<CountingDialog>("Dialog" + std::to_string(index++), &mInstance);
        dialog->SetShow(true);
        dialog->GetOKButton()->Activate(true);
        dialog->GetDismissButton()->Activate(true);
        // The tick is not moved between the two clicks below, which is what puts them in the same
        // frame.
        mInstance.Clock().SetTick(100);

        // The buttons have different types, so both are cast to their common base for the choice
        // to have one type.
        SingleButtonBase* clicked = row.mOK ? static_cast<SingleButtonBase*>(dialog->GetOKButton())
                                            : static_cast<SingleButtonBase*>(dialog->GetDismissButton());
        clicked->OnClick();
        // A second tap in the same frame is throttled and tells the dialog nothing more.
        clicked->OnClick();

        EXPECT_EQ(dialog->mOK, row.mExpectedOK);
        EXPECT_EQ(dialog->mDismiss, row.mExpectedDismiss);
        EXPECT_FALSE(dialog->GetShow());
        EXPECT_FALSE(clicked->GetShow());
    }
}

TEST_F(DialogBaseTest, DialogThatMakesItsOwnButtonsGetsOnlyThose) {
    auto* dialog = KeyDictHandler::Create<OwnButtonsDialog>("Inspect_InspectDialog", &mInstance);
    KeyDictHandler& registry = mInstance.Registry();
    EXPECT_NE(registry.GetComponent<ConfirmBtn>("Inspect_InspectDialog_ConfirmBtn"), nullptr);
    EXPECT_NE(registry.GetComponent<DialogDismissButton>("Inspect_InspectDialog_dismissBtn"), nullptr);
    // The standard names must be absent. Otherwise the dialog would own a second pair of buttons
    // that its getters do not return.
    EXPECT_FALSE(registry.IsRegistered("Inspect_InspectDialog_DialogOKButton"));
    EXPECT_FALSE(registry.IsRegistered("Inspect_InspectDialog_DialogDismissButton"));
    EXPECT_NE(dynamic_cast<ConfirmBtn*>(dialog->GetOKButton()), nullptr);
}

TEST_F(DialogBaseTest, ButtonsLeaveTheRegistryWithTheirDialog) {
    {
        // The block ends the dialog's life, so the checks after it see the registry once the
        // destructor has run.
        CountingDialog dialog("Owned", &mInstance);
        EXPECT_TRUE(mInstance.Registry().IsRegistered("Owned_DialogOKButton"));
    }
    EXPECT_FALSE(mInstance.Registry().IsRegistered("Owned"));
    EXPECT_FALSE(mInstance.Registry().IsRegistered("Owned_DialogOKButton"));
    EXPECT_FALSE(mInstance.Registry().IsRegistered("Owned_DialogDismissButton"));
    // The IDs are free again for the next match's dialog.
    CountingDialog again("Owned", &mInstance);
    EXPECT_TRUE(mInstance.Registry().IsRegistered("Owned_DialogOKButton"));
}

} // namespace
