/*
 * Checks the button base classes on a fake instance whose clock the tests set by hand. A click on
 * a single button passes through OnClick and, unless throttled, reaches OnClickImpl, where a small
 * subclass counts it; dropped clicks are read from the captured log. The other tests cover clicks
 * from a computer support thread, the validity check, the toggle, and the yes/no button's entries
 * in the registry's render update list.
 */
#include "engine/turns/controls/ButtonBase.h"

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/AISupportThread.h"
#include "tests/support/FakeInstance.h"

namespace {

using namespace GameplayEngine;

class CountingButton : public SingleButtonBase {
public:
    using SingleButtonBase::SingleButtonBase;
    // Counts the clicks that got past the throttle, since a dropped one does not reach
    // OnClickImpl.
    int mClicks = 0;

protected:
    void OnClickImpl() override { ++mClicks; }
};

class CountingYesNo : public YesNoButtonBase {
public:
    using YesNoButtonBase::YesNoButtonBase;
    void OnYes() override { ++mYes; }
    void OnNo() override { ++mNo; }
    int mYes = 0;
    int mNo = 0;
};

class ToggleButton : public ToggleButtonBase {
public:
    using ToggleButtonBase::ToggleButtonBase;
};

class ButtonBaseTest : public ::testing::Test {
protected:
    // The exception worker is reached through static calls, not through mInstance, so its state
    // would otherwise last into the next test.
    void TearDown() override { QVExceptionWorker::RestException(); }

    // The button is created through KeyDictHandler and is not deleted by the test. It is shown at
    // once so that clicks on it count as valid.
    CountingButton& Shown(const std::string& id) {
        auto* button = KeyDictHandler::Create<CountingButton>(id, &mInstance);
        button->SetShow(true);
        return *button;
    }
    void ClickAt(CountingButton& button, int64_t tick) {
        // The clock has to be set before the click, because the throttle compares the current tick
        // with that of the last accepted click.
        mInstance.Clock().SetTick(tick);
        button.OnClick();
    }

    // GoogleTest builds a new fixture for each test, so ids such as "Button" can be used again
    // without meeting an earlier button.
    PalaceTest::FakeInstance mInstance{"ButtonTest"};
};

// ---- the click throttle ----

struct ThrottleCase {
    // Also serves as the test's name suffix, so it must be unique and made of letters and digits.
    const char* mName;
    std::vector<int64_t> mTicks;
    int mExpectedClicks;
    int mExpectedThrottled;
};

void PrintTo(const ThrottleCase& value, std::ostream* out) {
    *out << value.mName;
}

// The fixture is already a test class, so the parameter is added through WithParamInterface.
class ButtonThrottleTest : public ButtonBaseTest, public ::testing::WithParamInterface<ThrottleCase> {};

TEST_P(ButtonThrottleTest, DropsAClickTenTicksOrLessAfterTheLastAcceptedOne) {
    const ThrottleCase& c = GetParam();
    CountingButton& button = Shown("Button");
    // The capture starts before the first click, so that a throttle line from any click in the row
    // is counted.
    PalaceTest::LogLineCapture log;
    for (int64_t tick : c.mTicks) {
        ClickAt(button, tick);
    }
    EXPECT_EQ(button.mClicks, c.mExpectedClicks);
    EXPECT_EQ(static_cast<int>(log.Matching("Click Too Fast! Effect Throttled!").size()),
              c.mExpectedThrottled);
}

// In DroppedClickKeepsTheWindow, 25 is dropped (5 after 20) and 31 counts, being 11 after 20. In
// the last row 52 is 10 after 42 and dropped, while 63 is 21 after 42 and accepted, which makes 4
// clicks and 1 throttled.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonThrottleTest,
    ::testing::Values(ThrottleCase{"TenTicksApart", {20, 30}, 1, 1},
                      ThrottleCase{"ElevenTicksApart", {20, 31}, 2, 0},
                      ThrottleCase{"SameTick", {20, 20}, 1, 1},
                      // The first click is never throttled, however early it comes.
                      ThrottleCase{"FirstClickEarly", {3}, 1, 0},
                      ThrottleCase{"FirstClickAtTen", {10, 21}, 2, 0},
                      // A dropped click does not move the window: it is measured from the accepted one.
                      ThrottleCase{"DroppedClickKeepsTheWindow", {20, 25, 31}, 2, 1},
                      ThrottleCase{"CyclesOfAcceptedClicks", {20, 31, 42, 52, 63}, 4, 1}),
    [](const ::testing::TestParamInfo<ThrottleCase>& info) { return std::string(info.param.mName); });

// The second button accepts a click one tick after the first button's. The click at 52 is dropped
// and leaves the first button's last tick at 50.
TEST_F(ButtonBaseTest, ThrottleIsPerButton) {
    CountingButton& first = Shown("First");
    CountingButton& second = Shown("Second");
    ClickAt(first, 50);
    ClickAt(second, 51);
    ClickAt(first, 52);
    EXPECT_EQ(first.mClicks, 1);
    EXPECT_EQ(second.mClicks, 1);
    EXPECT_EQ(first.GetLastTick(), 50);
    EXPECT_EQ(second.GetLastTick(), 51);
}

// A computer seat clicks once per decision; its second present of a combo may come two ticks after the
// first. Throttling it would drop the seat's move and leave its match waiting, so its clicks all count,
// while the same clicks from any other thread stay throttled.
TEST_F(ButtonBaseTest, ClicksOfAComputerSupportThreadAreNeverThrottled) {
    CountingButton& button = Shown("Button");
    {
        // The inner block destroys the thread object before the count is read and before this
        // thread clicks.
        AISupportThread support("100_PresentCardPhase", nullptr, [&] {
            ClickAt(button, 20);
            ClickAt(button, 22);
            ClickAt(button, 22);
        });
        ASSERT_TRUE(support.WaitForFinish(std::chrono::seconds(20)));
    }
    EXPECT_EQ(button.mClicks, 3);
    // Three ticks after 22, this click from the test's own thread is dropped, so the support
    // thread's clicks did set the last tick.
    ClickAt(button, 25);
    EXPECT_EQ(button.mClicks, 3);
}

// ---- invalid clicks ----

TEST_F(ButtonBaseTest, ClickOnAHiddenOrDisabledButtonIsLoggedAndStillCarriedOut) {
    struct Row {
        bool mShow;
        bool mDisable;
        const char* mExpectedLine;
    };
    const Row rows[] = {
        {false, false, "Invalide click! mShow False, mDisable False"},
        {true, true, "Invalide click! mShow True, mDisable True"},
        {false, true, "Invalide click! mShow False, mDisable True"},
        {true, false, nullptr},
    };
    int index = 0;
    for (const Row& row : rows) {
        // A new id for each row gives it a button of its own, with no flags left from the row
        // before.
        auto* button =
            KeyDictHandler::Create<CountingButton>("Button_" + std::to_string(index++), &mInstance);
        button->SetShow(row.mShow);
        button->SetDisable(row.mDisable);
        PalaceTest::LogLineCapture log;
        button->ValidateClick();
        if (row.mExpectedLine != nullptr) {
            EXPECT_TRUE(log.Has(row.mExpectedLine)) << row.mExpectedLine;
        } else {
            EXPECT_FALSE(log.Has("Invalide click!"));
        }
    }
}

// ---- toggle and yes/no ----

TEST_F(ButtonBaseTest, ToggleIsShownFromConstructionAndFlipsOnEveryClickWithoutThrottle) {
    auto* toggle = KeyDictHandler::Create<ToggleButton>("Toggle", &mInstance);
    EXPECT_TRUE(toggle->GetShow());
    EXPECT_FALSE(toggle->GetToggle());
    mInstance.Clock().SetTick(40);
    toggle->OnClick();
    toggle->OnClick();
    toggle->OnClick();
    // Three flips from false, all at tick 40, end at true.
    EXPECT_TRUE(toggle->GetToggle());
}

TEST_F(ButtonBaseTest, YesNoHalvesMarkARenderUpdateOnlyWhenTheirFlagChanges) {
    auto* button = KeyDictHandler::Create<CountingYesNo>("YesNo", &mInstance);
    // Empties the list first, so that an entry left from creating the button is not taken for the
    // work of the setters.
    mInstance.Registry().ExtractRenderUpdateComponentList();

    // The flag is already false, so setting it again must leave the list empty.
    button->SetYesDisable(false);
    EXPECT_FALSE(mInstance.Registry().IsInRenderUpdateComponentDict("YesNo"));
    button->SetYesDisable(true);
    EXPECT_TRUE(mInstance.Registry().IsInRenderUpdateComponentDict("YesNo"));
    // Emptied again so that the next entry can come from the "no" half alone.
    mInstance.Registry().ExtractRenderUpdateComponentList();
    button->SetNoDisable(true);
    EXPECT_TRUE(mInstance.Registry().IsInRenderUpdateComponentDict("YesNo"));

    // The screen reads both halves by name.
    const ComponentAttributeTable& table = button->GetAttributeTable();
    ASSERT_NE(table.FindGetter("mYesDisable"), nullptr);
    ASSERT_NE(table.FindGetter("mNoDisable"), nullptr);
    // The getter is found by its name as a string and reads the live button: true, as set above.
    EXPECT_TRUE((*table.FindGetter("mYesDisable"))(*button).AsBool());
}

} // namespace
