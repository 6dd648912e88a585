#include "client/table/DialogViews.h"

#include <numeric>

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

TEST(SelectCardRowTest, SpreadsTheTargetsHand) {
    using PalaceClient::SelectCardPositions;
    EXPECT_TRUE(SelectCardPositions(0).empty());
    EXPECT_EQ(SelectCardPositions(1), (std::vector<int>{0}));
    EXPECT_EQ(SelectCardPositions(2), (std::vector<int>{-200, 200}));
    EXPECT_EQ(SelectCardPositions(3), (std::vector<int>{-400, 0, 400}));
    EXPECT_EQ(SelectCardPositions(4), (std::vector<int>{-600, -200, 200, 600}));
    EXPECT_EQ(SelectCardPositions(6), (std::vector<int>{-600, -360, -120, 120, 360, 600}));
}

TEST(RemainingCardsTest, PlacesFiveItemsToARow) {
    using PalaceClient::RemainCardDialog;
    EXPECT_EQ(RemainCardDialog::ItemPosition(0), std::make_pair(-660.0f, 150.0f));
    EXPECT_EQ(RemainCardDialog::ItemPosition(4), std::make_pair(740.0f, 150.0f));
    EXPECT_EQ(RemainCardDialog::ItemPosition(5), std::make_pair(-660.0f, -200.0f));
}

TEST(DeckSummaryTest, TakesOnlyCardClassAndLevelKeys) {
    const auto entries = PalaceClient::ParseCardDeckInfo(
        R"([{"KingCard_1": 2, "../../etc/passwd": 1}, {"K_1": 3, "Card_1": 1, "QueenCard_x": 1, "MaidCard_12": 4},)"
        R"( {"DukeCard_1": "many"}, 7])");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mCardClass, "KingCard");
    EXPECT_EQ(entries[0].mLevel, 1);
    EXPECT_EQ(entries[0].mCount, 2);
    EXPECT_EQ(entries[1].mCardClass, "MaidCard");
    EXPECT_EQ(entries[1].mLevel, 12);
    EXPECT_EQ(entries[1].mCount, 4);
    EXPECT_TRUE(PalaceClient::ParseCardDeckInfo("not json").empty());
    EXPECT_TRUE(PalaceClient::ParseCardDeckInfo(R"({"KingCard_1": 1})").empty());
}

TEST(DeckSummaryTest, TheStandardDeckNamesThirtyRealCards) {
    const auto entries =
        PalaceClient::ParseCardDeckInfo(PalaceClient::RemainCardDialog::StandardCardInfoJson);
    EXPECT_EQ(entries.size(), 10u);
    const int total =
        std::accumulate(entries.begin(), entries.end(), 0,
                        [](int sum, const PalaceClient::DeckEntry& e) { return sum + e.mCount; });
    EXPECT_EQ(total, 30);
    for (const auto& entry : entries)
        EXPECT_EQ(entry.mCardClass.substr(entry.mCardClass.size() - 4), "Card");
}

class RectifyResultTest : public ClientFixture {};

TEST_F(RectifyResultTest, ShowsOneRowPerPlayerAndDropsRowsBeyondTheWindow) {
    Platform::SceneObject* root = mRuntime->CreateObject("Rectify");
    auto* view = root->AddComponent<PalaceClient::RectifySkillResultDialogComponent>();
    auto label = [root](const std::string& name) {
        return root->CreateChild(name)->AddComponent<Platform::UI::UILabel>();
    };
    for (int i = 0; i < 2; ++i) {
        view->RectifyNameItem.push_back(label("Name" + std::to_string(i)));
        view->RectufyDiscardItem.push_back(label("Discard" + std::to_string(i)));
        view->RectifyReusltItem.push_back(label("Result" + std::to_string(i)));
    }
    view->RectifyResultShow({{"Ann", "2", "+2"}, {"Bo", "0", "0"}, {"Cy", "1", "0"}});
    EXPECT_EQ(view->RectifyNameItem[0]->Text(), "Ann");
    EXPECT_EQ(view->RectifyReusltItem[0]->Text(), "+2");
    EXPECT_EQ(view->RectufyDiscardItem[1]->Text(), "0");
    EXPECT_EQ(view->RectifyReusltItem[1]->Text(), "0");
    EXPECT_TRUE(view->RectifyNameItem[1]->Object().ActiveSelf());

    view->RectifyResultShow({{"Ann", "1", "+2"}});
    EXPECT_TRUE(view->RectifyNameItem[0]->Object().ActiveSelf());
    EXPECT_FALSE(view->RectifyNameItem[1]->Object().ActiveSelf());
}

} // namespace
} // namespace PalaceClientTests
