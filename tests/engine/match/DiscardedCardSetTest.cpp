#include "engine/match/DiscardedCardSet.h"

#include <gtest/gtest.h>

#include "engine/foundation/KeyDictHandler.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/InstanceManager.h"
#include "tests/support/HeadlessInstance.h"

using namespace GameplayEngine;

// The graveyard is the manager's, registered under the manager's ID, and never joins the update loop.
TEST(DiscardedCardSetTest, EachManagerHasAnEmptyGraveyardOfItsOwn) {
    PalaceTest::HeadlessOptions options;
    options.mStartThread = false;
    auto instance = PalaceTest::CreateHeadlessInstance(options);
    DiscardedCardSet* graveyard = instance->Manager().GetDiscardedCardSet();
    ASSERT_NE(graveyard, nullptr);
    EXPECT_EQ(instance->GetKeyDictHandler()->GetRegisteredComponent(
                  "GameplayManagerBase_ID_TestGameplayManager_DiscardedCardSet"),
              graveyard);
    EXPECT_TRUE(graveyard->GetDiscardedCardSet().empty());
    EXPECT_FALSE(graveyard->HasCard("KingCard"));
    EXPECT_FALSE(graveyard->HasCard("GameplayEngine.Cards.KingCard"));
    EXPECT_FALSE(graveyard->HasCard(CategoryName::RoyalCat));
    EXPECT_FALSE(graveyard->Update());
    InstanceManager::DeleteGPInstance();
}
