/*
 * Checks the smaller VS views around the table: hit point and loyalty labels, a player's icon,
 * buttons and the tip strip. The tests write values into a fake table and then push them through,
 * with ApplyChangesById for the panels and Poll for the strip, and compare labels, tweens and
 * active flags. Several views remember what they showed before, so the order of updates inside a
 * test is part of what is checked. The icon test takes its data from the DataCtr singleton instead
 * of the fake table.
 */
#include "client/table/vs/VSPanelViews.h"

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "platform/crypto/Crypto.h"
#include "platform/gfx/PixelImage.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITweener.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/table/vs/VSFakeTable.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient::VS;

// Gives each test a fresh fake table as reader and command target, and clears both seams before
// the base fixture shuts down.
class VSPanelViewsTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        mTable = std::make_shared<FakeVSTable>();
        InstallTableReader(mTable);
        InstallTableCommands(mTable);
    }
    void TearDown() override {
        InstallTableReader(nullptr);
        InstallTableCommands(nullptr);
        ClientFixture::TearDown();
    }
    // Makes a view with its label on the same object. ValueLabel is set here because the tests
    // build the view without a template that would fill it in.
    template <class T>
    T* LabelView(const std::string& name) {
        Platform::SceneObject* object = mRuntime->CreateObject(name);
        auto* view = object->AddComponent<T>();
        view->ValueLabel = object->AddComponent<Platform::UI::UILabel>();
        return view;
    }
    std::shared_ptr<FakeVSTable> mTable;
};

TEST_F(VSPanelViewsTest, HitPointChangesPlayTheirDifferenceInTheirColour) {
    auto* hp = LabelView<VSSceneHPLabelComponent>("hp");
    // A value to show, the change text it should play, and whether that text is red.
    struct Step {
        int value;
        std::string played;
        bool red;
    };
    // The first redraw starts from 0.
    for (const Step& step : {Step{30, "+30", false}, Step{25, "-5", true}, Step{27, "+2", false}}) {
        // Each step is compared with the one before: 30 from 0 plays "+30", 25 from 30 plays "-5"
        // in red, and 27 from 25 plays "+2".
        mTable->mValues["100_HP"] = step.value;
        hp->ApplyChangesById("100_HP");
        EXPECT_EQ(hp->mBoomTestScript->mLastPlayed, step.played);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(hp->mBoomTestScript->Text->mColor == (Platform::Gfx::Color{1, 0, 0, 1}), step.red)
            << step.played;
        EXPECT_EQ(hp->ValueLabel->Text(), std::to_string(step.value));
    }
    // The same value again plays nothing new.
    hp->mBoomTestScript->mLastPlayed.clear();
    // The remembered text was cleared first, so a replay of any kind would fill it again. The
    // value is still 27, a difference of 0.
    hp->ApplyChangesById("100_HP");
    EXPECT_EQ(hp->mBoomTestScript->mLastPlayed, "");
}

TEST_F(VSPanelViewsTest, AHitPointChangeFloatsOffItsPanelTowardsTheBoard) {
    // A panel at the top of the screen (the opponent's) and one at the bottom (the player's).
    for (const float panelY : {430.0f, -430.0f}) {
        // A new view for each panel starts from 0 again, so the same value 12 plays a change both
        // times.
        auto* hp = LabelView<VSSceneHPLabelComponent>("hp" + std::to_string(static_cast<int>(panelY)));
        hp->Object().SetLocalPosition({-700, panelY, 0});
        mTable->mValues["100_HP"] = 12;
        hp->ApplyChangesById("100_HP");
        auto* rise = hp->mValueChangeEffect->GetComponent<Platform::UI::TweenPosition>();
        ASSERT_NE(rise, nullptr);
        const bool top = panelY > 0;
        // The plate reaches 55 below and 95 above the number; the change's 60-unit label stays clear.
        for (const float y : {rise->mFrom.y, rise->mTo.y}) {
            // The label is 60 high, so it reaches 30 to each side of y. At the top its upper edge
            // must stay under -55, which puts y below -85. At the bottom its lower edge must stay
            // over 90, which puts y above 120 and allows 5 units of overlap with the plate. Both
            // ends of the tween are held to this.
            if (top)
                EXPECT_LT(y + 30, -55) << "top panel";
            else
                EXPECT_GT(y - 30, 95 - 5) << "bottom panel";
        }
        // Y grows upwards, so the top panel's change must sink and the bottom one's must rise.
        EXPECT_EQ(rise->mTo.y < rise->mFrom.y, top) << "floats towards the board";
    }
}

TEST_F(VSPanelViewsTest, AnIconAddressShowsTheFetchedPictureInTheIconsPlace) {
    // A room seat whose icon is an address, with its picture already stored as image text.
    Platform::Gfx::PixelImage picture(12, 12, Platform::Gfx::Color::Bytes(30, 160, 60));
    const std::vector<uint8_t> png = picture.EncodePng();
    PalaceClient::UserDataContent seat("300");
    seat.UserName = "Sam";
    seat.UserIcon = "https://icons.test/u/300/132";
    // The length is passed along because PNG data holds zero bytes, which would end a plain C
    // string early.
    seat.ImageString = Platform::Crypto::Base64Encode(
        std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    PalaceClient::DataCtr::Instance().isGuideMode = false;
    // The seat is stored under user ID 300, the same ID the view is updated with below.
    PalaceClient::DataCtr::Instance().RoomData.RefreshUserData(1, seat);

    Platform::SceneObject* panel = mRuntime->CreateObject("player_2");
    auto* view = panel->AddComponent<VSScenePlayerController>();
    view->UserIcon = panel->CreateChild("UserIcon")->AddComponent<Platform::UI::UISprite>();
    // Larger than the 12 by 12 picture on purpose: the width check below shows that the texture
    // takes the icon's size, not the picture's.
    view->UserIcon->SetSize(110, 110);
    // The built-in icon starts hidden, so the last check fails if the view switches it on.
    view->UserIcon->Object().SetActive(false);
    view->UserIconLoading = panel->CreateChild("UserIconLoading");
    view->UserIconPicture = panel->CreateChild("UserIconPicture");
    auto* texture = view->UserIconPicture->AddComponent<Platform::UI::UITexture>();
    view->UserIconPicture->SetActive(false);
    view->ApplyChangesById("300");
    // The result is read after a few frames, not directly after the update.
    StepFrames(3);

    EXPECT_TRUE(texture->HasImage());
    EXPECT_EQ(texture->mWidth, 110);
    EXPECT_TRUE(view->UserIconPicture->ActiveSelf());
    EXPECT_FALSE(view->UserIconLoading->ActiveSelf());
    EXPECT_FALSE(view->UserIcon->Object().ActiveSelf()) << "the built-in icon does not show under it";
}

TEST_F(VSPanelViewsTest, NegativeLoyaltyIsOutlined) {
    auto* lp = LabelView<VSSceneLPLabelComponent>("lp");
    mTable->mValues["100_DiffLP"] = -3;
    lp->ApplyChangesById("100_DiffLP");
    EXPECT_EQ(lp->ValueLabel->Effect(), Platform::Gfx::TextEffect::Outline);
    EXPECT_EQ(lp->ValueLabel->Text(), "-3");
    // Going back to 0 shows that the outline is also taken away, and that zero does not count as
    // negative.
    mTable->mValues["100_DiffLP"] = 0;
    lp->ApplyChangesById("100_DiffLP");
    EXPECT_EQ(lp->ValueLabel->Effect(), Platform::Gfx::TextEffect::None);
}

TEST_F(VSPanelViewsTest, ButtonsFollowTheEngineButton) {
    Platform::SceneObject* holder = mRuntime->CreateObject("holder");
    auto* view = holder->AddComponent<VSSceneButtonComponent>();
    Platform::SceneObject* object = holder->CreateChild("button");
    auto* button = object->AddComponent<Platform::UI::UIButton>();
    view->Buttons = {object};
    struct Case {
        bool shown, disabled;
    };
    // The last case hides the button without disabling it, so the enabled state is checked apart
    // from the visible one.
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, false}}) {
        mTable->mButtons["TurnEnd"] = {c.shown, c.disabled};
        view->ApplyChangesById("TurnEnd");
        EXPECT_EQ(object->ActiveSelf(), c.shown);
        EXPECT_EQ(button->IsEnabled(), !c.disabled);
    }
}

// Adds a tip strip with no parent, built after the base setup because it needs the runtime. Tween
// returns the movement of the main label, not of its duplicate.
class VSTipStripTest : public VSPanelViewsTest {
protected:
    void SetUp() override {
        VSPanelViewsTest::SetUp();
        mStrip = VSSceneTipMessageCollection::Build(*mRuntime, nullptr);
    }
    Platform::UI::TweenPosition* Tween() {
        return mStrip->TopMessageLabelObj->Object().GetComponent<Platform::UI::TweenPosition>();
    }
    VSSceneTipMessageCollection* mStrip = nullptr;
};

TEST_F(VSTipStripTest, LongMessagesScrollAndShortOnesStopTheScroll) {
    mTable->mTips = {std::string(120, 'W')};
    mStrip->Poll();
    const float width = mStrip->TopMessageLabelObj->MeasuredWidth();
    // Guards the premise: if the text measured 510 or less, the scroll checks below would prove
    // nothing.
    ASSERT_GT(width, 510);
    EXPECT_TRUE(Tween()->Enabled());
    // The main label leaves to the left by its width plus 10, while the duplicate starts as far to
    // the right. For a width of 1200 that is -1210 and 1210.
    EXPECT_FLOAT_EQ(Tween()->mTo.x, -(width + 10));
    EXPECT_TRUE(mStrip->TopMessageLabelDupObj->Object().ActiveSelf());
    EXPECT_FLOAT_EQ(
        mStrip->TopMessageLabelDupObj->Object().GetComponent<Platform::UI::TweenPosition>()->mFrom.x,
        width + 10);

    // Lets the scroll run for ten steps of 0.1, so the label has moved away from 0 before the
    // short text has to bring it back.
    mRuntime->StepFrames(10, 0.1);
    mTable->mTips = {"Hi"};
    mStrip->Poll();
    EXPECT_FALSE(Tween()->Enabled());
    EXPECT_FLOAT_EQ(mStrip->TopMessageLabelObj->Object().LocalPosition().x, 0);
    EXPECT_FALSE(mStrip->TopMessageLabelDupObj->Object().ActiveSelf());

    // No tips keep the last text; the same text again changes nothing.
    mTable->mTips.clear();
    mStrip->Poll();
    EXPECT_EQ(mStrip->TopMessageLabelObj->Text(), "Hi");
}

TEST_F(VSTipStripTest, ARestartUsesTheOtherLabelInTheStripsOwnCoordinates) {
    // The strip is off the screen's origin: a world position would put the label far off.
    mStrip->Object().SetLocalPosition({300, 0, 0});
    mTable->mTips = {std::string(120, 'W')};
    mStrip->Poll();
    const float width = mStrip->TopMessageLabelObj->MeasuredWidth();
    // Places the duplicate by hand, as if it had scrolled to -40, and then reports the end of the
    // tween directly.
    mStrip->TopMessageLabelDupObj->Object().SetLocalPosition({-40, 0, 0});
    mStrip->OnTextPosTweenerFinished();
    // The restart begins one text width plus 20 after the duplicate: for a width of 1200, at 1180.
    // A world position would add the strip's own 300 to that.
    EXPECT_FLOAT_EQ(Tween()->mFrom.x, -40 + width + 20);
}

TEST_F(VSTipStripTest, TheHistoryPanelShowsTheNewest18) {
    // Counts down so that tip 30 is at the front, since the fake's list is newest first.
    for (int i = 30; i >= 1; --i)
        mTable->mTips.push_back("tip " + std::to_string(i));
    mStrip->OnShowingHistoryMessage();
    EXPECT_FALSE(mStrip->TopMessageObj->ActiveSelf());
    mStrip->Poll();
    const std::string text = mStrip->HistoryMessageLabelObj->Text();
    // A reverse search limited to position 0 tests whether the text starts with these lines.
    EXPECT_EQ(text.rfind("- tip 30\n- tip 29\n", 0), 0u) << text;
    // Eighteen lines need 17 breaks, with none after the last. Counting down from 30, the
    // eighteenth is tip 13.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 17);
    EXPECT_TRUE(text.ends_with("- tip 13"));
    mStrip->OnDisableHistoryMessage();
    EXPECT_TRUE(mStrip->TopMessageObj->ActiveSelf());
}

} // namespace
} // namespace PalaceClientTests
