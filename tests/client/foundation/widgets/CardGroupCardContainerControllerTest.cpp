/*
 * Checks what the card widget shows for an owned card, set through Initialize, and for a card in
 * play, set through InitializeInGameplay: pictures, value labels, state marks, drawing depths and
 * where clicks go. A fresh widget is built for each test, which then sets it up several times, so
 * a later call must also undo what an earlier one showed. Clicks leave the widget through static
 * hooks shared by all widgets, which the fixture clears around each test.
 */
#include "client/foundation/widgets/CardGroupCardContainerController.h"

#include <gtest/gtest.h>

#include "client/foundation/SharedPopups.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "platform/assets/AssetStore.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using GameplayEngine::ClassicCardBaseInfo;
using GameplayEngine::ClassicCardInfoReader;
using PalaceClient::CardDataContent;
using PalaceClient::CardGroupCardContainerController;
using PalaceClient::ColorConstants;
using PalaceClient::GameplayCardFacts;
using Mode = CardGroupCardContainerController::Mode;

class CardGroupCardContainerControllerTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        PalaceClient::WordParser::Instance().LoadGamePlayStringResources();
        Platform::SceneObject* root = mRuntime->CreateObject("card");
        mWidget = CardGroupCardContainerController::BuildDefault(*root);
        // The hooks are static and outlive the widget, so a test starts from an empty set whatever
        // ran before it.
        CardGroupCardContainerController::ScreenHooks() = {};
    }
    void TearDown() override {
        // Hooks set by a test may capture its local variables by reference. These are gone once
        // the test body ends, so the hooks are dropped before the rest is torn down.
        CardGroupCardContainerController::ScreenHooks() = {};
        ClientFixture::TearDown();
    }
    void AddPicture(const std::string& path) {
        // The bytes are no real image. The tests compare picture paths, so it is enough that an
        // asset exists under this path, given without a file extension.
        mAssets->AddMemoryAsset(path, Platform::AssetKind::Picture, Platform::Bytes{1, 2, 3});
    }
    // The first real record whose VSActivateSkill membership is as asked.
    static const ClassicCardBaseInfo* RecordWithActivateSkill(bool wanted) {
        for (const ClassicCardBaseInfo* record : ClassicCardInfoReader::GetAllCardInfo()) {
            if (ClassicCardBaseInfo::IsRealTypeCard(record) &&
                record->HasSkill("GameplayEngine.Cards.VSActivateSkill") == wanted)
                return record;
        }
        // No matching record gives null, so callers assert on the result before using it.
        return nullptr;
    }
    static const Platform::UI::UILabel* ValueOf(Platform::SceneObject* labelObject) {
        // The value is read from the first UILabel found at or below the object. There has to be
        // at least one, as front() on an empty list is undefined.
        return labelObject->GetComponentsInChildren<Platform::UI::UILabel>(true).front();
    }

    CardGroupCardContainerController* mWidget = nullptr;
};

TEST_F(CardGroupCardContainerControllerTest, HiddenCardAndMissingNameFallBackToTheMissingPictures) {
    const ClassicCardBaseInfo* king = ClassicCardInfoReader::GetCardInfo(100);
    // The picture paths below contain "RoyalCat-King", so the test makes sense only while record
    // 100 is this card.
    ASSERT_EQ(king->GetCardClassName(), "KingCard");
    AddPicture("Texture/CardDisplay/CardContents/card-content-RoyalCat-King");
    AddPicture("Texture/CardDisplay/CardContents/card-content-missing");
    AddPicture("Texture/CardDisplay/CardAttributes/card_name_missing");

    // An owned card whose content picture exists shows it; its name picture is missing, so the
    // missing-name picture stands in.
    mWidget->Initialize(nullptr, CardDataContent(100, "u-1", false, false), Mode::All_Cards_View, 0);
    EXPECT_EQ(mWidget->BaseImage->mPicture, "Texture/CardDisplay/CardContents/card-content-RoyalCat-King");
    EXPECT_EQ(mWidget->NameImage->mPicture, "Texture/CardDisplay/CardAttributes/card_name_missing");

    // The hidden card's UUID shows the missing content even though the class has a picture.
    mWidget->Initialize(nullptr, CardDataContent(100, "hid", false, false), Mode::All_Cards_View, 0);
    EXPECT_EQ(mWidget->BaseImage->mPicture, "Texture/CardDisplay/CardContents/card-content-missing");

    // A category picture that exists nowhere, with no fallback picture either, leaves the slot empty
    // instead of a solid block.
    EXPECT_EQ(mWidget->CategoryImage->mPicture, "");
    EXPECT_FALSE(mWidget->CategoryImage->mFillWhenMissing);
}

TEST_F(CardGroupCardContainerControllerTest, ValueLabelsTakeTheCurrentValueAndTheColourOfTheAddedPoints) {
    const ClassicCardBaseInfo* king = ClassicCardInfoReader::GetCardInfo(100);
    // The number shown is the current value, while the colour follows the sign of the added
    // points: gold above zero, red below and grey at zero. With 2 points added the label shows mHP
    // + 2 in gold.
    struct Case {
        int added;
        Platform::Gfx::Color colour;
    };
    for (const Case& c : {Case{2, ColorConstants::sGoldColor}, Case{-1, ColorConstants::sRedColor},
                          Case{0, ColorConstants::sGreyColor}}) {
        GameplayCardFacts facts;
        facts.mPropertyID = "Card_3";
        facts.mInfo = king;
        facts.mHPAdded = c.added;
        facts.mHP = king->mHP + c.added;
        facts.mLP = king->mLoyalty;
        mWidget->InitializeInGameplay(nullptr, facts, Mode::VS_Scene_Display, 0);
        const auto* hp = ValueOf(mWidget->HPLabel);
        EXPECT_EQ(hp->Text(), std::to_string(king->mHP + c.added)) << c.added;
        EXPECT_EQ(hp->Style().mGradientBottom, c.colour) << c.added;
        // The facts add no loyalty points, so this label stays grey even when the health label
        // turns gold or red: the two are coloured independently.
        EXPECT_EQ(ValueOf(mWidget->LPLabel)->Style().mGradientBottom, ColorConstants::sGreyColor);
    }
    // An owned card shows the record's values in grey.
    mWidget->Initialize(nullptr, CardDataContent(100, "u-1", false, false), Mode::All_Cards_View, 0);
    EXPECT_EQ(ValueOf(mWidget->HPLabel)->Text(), std::to_string(king->mHP));
    EXPECT_EQ(ValueOf(mWidget->HPLabel)->Style().mGradientBottom, ColorConstants::sGreyColor);
}

TEST_F(CardGroupCardContainerControllerTest, StateMarksAndTheActivateIcon) {
    const ClassicCardBaseInfo* activating = RecordWithActivateSkill(true);
    const ClassicCardBaseInfo* plain = RecordWithActivateSkill(false);
    ASSERT_NE(activating, nullptr);
    ASSERT_NE(plain, nullptr);

    // The same facts are changed step by step below, so each new expectation comes from the one or
    // two fields just altered.
    GameplayCardFacts facts;
    facts.mPropertyID = "Card_1";
    facts.mInfo = plain;
    facts.mFrozen = true;
    facts.mFreshPresented = true;
    mWidget->InitializeInGameplay(nullptr, facts, Mode::VS_Scene_Display, 100);
    EXPECT_TRUE(mWidget->CardStatusFZ->ActiveSelf());
    EXPECT_TRUE(mWidget->CardStatusFP->ActiveSelf());
    EXPECT_FALSE(mWidget->CardStatusHD->ActiveSelf());
    // The cover goes with the state marks: it shows while the card is frozen and fresh, and is
    // hidden again below once both flags are cleared.
    EXPECT_TRUE(mWidget->CardStatusCover->ActiveSelf());
    EXPECT_FALSE(mWidget->CardStatusFPActivateIcon->ActiveSelf());
    // Marks are placed at a fixed offset above the base passed in, here 100 + 1052 = 1152.
    EXPECT_EQ(mWidget->CardStatusFZ->GetComponent<Platform::UI::UISprite>()->mDepth, 100 + 1052);

    facts.mInfo = activating;
    mWidget->InitializeInGameplay(nullptr, facts, Mode::VS_Scene_Display, 100);
    EXPECT_TRUE(mWidget->CardStatusFPActivateIcon->ActiveSelf());

    // The activate icon needs the card to be fresh, whatever its record.
    facts.mFreshPresented = false;
    facts.mFrozen = false;
    mWidget->InitializeInGameplay(nullptr, facts, Mode::VS_Scene_Display, 100);
    EXPECT_FALSE(mWidget->CardStatusFPActivateIcon->ActiveSelf());
    EXPECT_FALSE(mWidget->CardStatusCover->ActiveSelf());

    // An owned card shows no state marks, only the locked overlay when locked.
    mWidget->Initialize(nullptr, CardDataContent(100, "u-1", true, false), Mode::All_Cards_View, 0);
    EXPECT_TRUE(mWidget->LockedDisplay->ActiveSelf());
    EXPECT_FALSE(mWidget->CardStatusCover->ActiveSelf());
}

// Each part has a fixed offset from the depth base. With base 200 the content picture is at 200 +
// 1050 = 1250, the frame one above, name and values two above, and the card back ten above at
// 1260, so it covers them all when shown.
TEST_F(CardGroupCardContainerControllerTest, DepthsFollowTheDepthBaseAndTheCardBackSitsOnTop) {
    mWidget->Initialize(nullptr, CardDataContent(100, "u-1", false, false), Mode::All_Cards_View, 200);
    EXPECT_EQ(mWidget->BaseImage->mDepth, 1250);
    EXPECT_EQ(mWidget->FrameImage->mDepth, 1251);
    EXPECT_EQ(mWidget->NameImage->mDepth, 1252);
    EXPECT_EQ(ValueOf(mWidget->HPLabel)->mDepth, 1252);
    EXPECT_FALSE(mWidget->CardBack->ActiveSelf());
    EXPECT_EQ(mWidget->CardBack->GetComponent<Platform::UI::UISprite>()->mDepth, 1260);

    // The argument replaces the old base and is not added to it: 10 + 1050 = 1060, not 1250 + 10.
    mWidget->AdjustDepth(10);
    EXPECT_EQ(mWidget->GetBaseImageDepth(), 1060);
    EXPECT_EQ(mWidget->BaseImage->mDepth, 1060);

    // The back was built and given its depth while hidden; this call makes it visible.
    mWidget->ResetToCardBack();
    EXPECT_TRUE(mWidget->CardBack->ActiveSelf());
}

// The mode given at set-up decides which hook a click reaches: the group view opens the replace
// view, and the replace view shows the card as the replacement. The match display calls neither.
TEST_F(CardGroupCardContainerControllerTest, ClicksGoToTheHooksOfTheirMode) {
    std::vector<std::string> calls;
    CardGroupCardContainerController::ScreenHooks().mOpenReplaceView = [&](auto&) {
        calls.push_back("replace");
    };
    CardGroupCardContainerController::ScreenHooks().mShowAsReplacement = [&](auto&) {
        calls.push_back("show");
    };
    mWidget->Initialize(nullptr, CardDataContent(100, "u-1", false, false), Mode::Card_Group_View, 0);
    mWidget->OnCardClick();
    mWidget->Initialize(nullptr, CardDataContent(100, "u-1", false, false), Mode::Card_Group_Replace_View, 0);
    mWidget->OnCardClick();
    mWidget->Initialize(nullptr, CardDataContent(100, "u-1", false, false), Mode::VS_Scene_Display, 0);
    mWidget->OnCardClick();
    // Mode 9 reaches neither hook, so the four clicks leave just two entries, and their order
    // shows which click made which.
    mWidget->OnCardClickInMode(9);
    EXPECT_EQ(calls, (std::vector<std::string>{"replace", "show"}));
}

} // namespace
} // namespace PalaceClientTests
