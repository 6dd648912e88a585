/*
 * Checks the pile of discarded cards that a gameplay manager holds, on a headless instance set not
 * to start its thread. The fixture borrows the pile from the manager and makes cards through the
 * card registry for that same instance. The tests then query the pile while it is empty, and again
 * after each discard by class name, by category and by order.
 */
#include "engine/match/DiscardedCardSet.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/cards/CardBase.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/InstanceManager.h"
#include "tests/support/HeadlessInstance.h"

using namespace GameplayEngine;

namespace {

class DiscardedCardSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        PalaceTest::HeadlessOptions options;
        options.mStartThread = false;
        mInstance = PalaceTest::CreateHeadlessInstance(options);
        mGraveyard = mInstance->Manager().GetDiscardedCardSet();
        // A fatal failure in SetUp makes gtest skip the test body, so no test dereferences a null
        // pile; TearDown still runs.
        ASSERT_NE(mGraveyard, nullptr);
    }
    void TearDown() override { InstanceManager::DeleteGPInstance(); }

    // A card of the shipped card table, made as the card layer makes it.
    Cards::CardBase* MakeCard(const std::string& cardClass, int index) {
        ClassicCardInfoReader::InitStaticClassicCardInfo(
            ClientServices::LoadRequiredTextFile(std::string(ClassicCardInfoReader::CARD_TABLE_PATH)));
        // MakeCard("KingCard", 3) gives Type KingCard, Level 1 and Index 3, the class name
        // GameplayEngine.Cards.KingCard and the card name Card_3.
        nlohmann::ordered_json json = {{"Type", cardClass}, {"Level", 1}, {"Index", index}};
        return Cards::CardRegistry::Create("GameplayEngine.Cards." + cardClass,
                                           "Card_" + std::to_string(index), mInstance.get(), json, nullptr);
    }

    std::shared_ptr<PalaceTest::HeadlessInstance> mInstance;
    // Borrowed from the manager, so it must not be used once TearDown has deleted the instance.
    DiscardedCardSet* mGraveyard = nullptr;
};

} // namespace

// The graveyard is the manager's, registered under the manager's ID, and never joins the update loop.
TEST_F(DiscardedCardSetTest, EachManagerHasAnEmptyGraveyardOfItsOwn) {
    EXPECT_EQ(mInstance->GetKeyDictHandler()->GetRegisteredComponent(
                  "GameplayManagerBase_ID_TestGameplayManager_DiscardedCardSet"),
              mGraveyard);
    EXPECT_TRUE(mGraveyard->GetDiscardedCardSet().empty());
    EXPECT_FALSE(mGraveyard->HasCard("KingCard"));
    EXPECT_FALSE(mGraveyard->HasCard(CategoryName::RoyalCat));
    EXPECT_FALSE(mGraveyard->Update());
}

TEST_F(DiscardedCardSetTest, FindsDiscardedCardsByClassAndByCategory) {
    Cards::CardBase* king = MakeCard("KingCard", 3);
    Cards::CardBase* maid = MakeCard("MaidCard", 4);
    ASSERT_NE(king, nullptr);
    ASSERT_NE(maid, nullptr);
    mGraveyard->AddCardtoGraveyard(maid);
    EXPECT_FALSE(mGraveyard->HasCard("KingCard"));
    EXPECT_FALSE(mGraveyard->HasCard(CategoryName::RoyalCat));
    EXPECT_TRUE(mGraveyard->HasCard(CategoryName::SlaveCat));

    mGraveyard->AddCardtoGraveyard(king);
    EXPECT_TRUE(mGraveyard->HasCard("KingCard"));
    // The short and the namespace-qualified class name must both find the same card.
    EXPECT_TRUE(mGraveyard->HasCard("GameplayEngine.Cards.KingCard"));
    EXPECT_TRUE(mGraveyard->HasCard(CategoryName::RoyalCat));
    EXPECT_FALSE(mGraveyard->HasCard("QueenCard"));

    // A card discarded again is listed again, in discard order.
    mGraveyard->AddCardtoGraveyard(maid);
    // Compares pointers in order, so the one maid object has to appear twice: three discards give
    // three entries.
    EXPECT_EQ(mGraveyard->GetDiscardedCardSet(), (std::vector<Cards::CardBase*>{maid, king, maid}));
}
