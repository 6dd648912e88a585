/*
 * Drives a button component through show and disable changes and checks that the registry lists it
 * for a render update just when a value changed. It also checks how a property ID is joined from
 * parent, class name and item; the local button type serves both tests.
 */
#include "engine/foundation/UIBase.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/UIUitls.h"
#include "tests/support/FakeInstance.h"

namespace {
// A stand-in for a dialog button, named as the engine's own class is. It lives in this file's own
// namespace: a second GameplayEngine::BeheadOKBtn would clash with the engine's at link time.
class BeheadOKBtn : public GameplayEngine::UIBase {
public:
    using UIBase::UIBase;
};
} // namespace

namespace {

using namespace GameplayEngine;
using PalaceTest::FakeInstance;

TEST(UIBaseTest, FlagsMarkOnlyWhenTheyChange) {
    FakeInstance instance("UIBaseInstance");
    UIBase* button = KeyDictHandler::Create<BeheadOKBtn>("Btn", &instance);
    EXPECT_FALSE(button->GetShow());
    EXPECT_FALSE(button->GetDisable());
    EXPECT_FALSE(button->GetIsStatic());
    EXPECT_FALSE(button->IsAvailable());

    struct Step {
        bool mShow;
        bool mDisable;
        bool mMarked;
        bool mAvailable;
    };
    // The rows run on one button, so each starts from the state the row before left. From hidden
    // and enabled, row one changes show, row two changes nothing and so expects no mark, row three
    // changes only disable, row four only show.
    const std::vector<Step> steps = {{true, false, true, true},
                                     {true, false, false, true},
                                     {true, true, true, false},
                                     {false, true, true, false}};
    for (const Step& step : steps) {
        // Drains the marks of creation and of earlier rows; otherwise row two would still find the
        // mark of row one.
        instance.Registry().ExtractRenderUpdateComponentList();
        button->SetShow(step.mShow);
        button->SetDisable(step.mDisable);
        EXPECT_EQ(instance.Registry().IsInRenderUpdateComponentDict("Btn"), step.mMarked);
        EXPECT_EQ(button->IsAvailable(), step.mAvailable);
    }
    EXPECT_THROW(button->Update(), std::logic_error);
}

TEST(UIUitlsTest, BuildsChildPropertyIDs) {
    struct Case {
        std::string mParent;
        std::string mItem;
        std::string mExpected;
    };
    // An empty part takes its underscore with it, so no ID starts or ends with one.
    const std::vector<Case> cases = {
        {"", "", "BeheadOKBtn"},
        {"Behead_BeheadDialog", "", "Behead_BeheadDialog_BeheadOKBtn"},
        {"", "2", "BeheadOKBtn_2"},
        {"Behead_BeheadDialog", "2", "Behead_BeheadDialog_BeheadOKBtn_2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UIUitls::GetPropertyID<BeheadOKBtn>(c.mParent, c.mItem), c.mExpected);
        EXPECT_EQ(UIUitls::GetPropertyID(typeid(BeheadOKBtn), c.mParent, c.mItem), c.mExpected);
    }
    EXPECT_EQ(UIUitls::GetPropertyID("Rob_RobDialog", "Player_3"), "Rob_RobDialog_Player_3");
}

} // namespace
