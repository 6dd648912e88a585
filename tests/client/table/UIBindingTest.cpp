#include "client/table/UIBinding.h"

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "client/table/ClassicTableScene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISystem.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::SeatInfo;

// Seats 0..n-1 in a ring; the owner sits at ownerSeat.
std::vector<SeatInfo> Ring(int count, int ownerSeat) {
    std::vector<SeatInfo> seats;
    for (int i = 0; i < count; ++i) {
        seats.push_back(
            {std::to_string(100 * (i + 1)), i == ownerSeat, i, (i + count - 1) % count, (i + 1) % count});
    }
    return seats;
}

TEST(SeatViewsTest, MapsTwoThreeAndFourPlayersToTheSeatViews) {
    using Map = std::map<std::string, std::string>;
    EXPECT_EQ(PalaceClient::ClassicSeatViews(Ring(2, 0)), (Map{{"100", "Player_1"}, {"200", "Player_2"}}));
    // Three players: the next seat on the one side, the previous on the other, nobody across.
    EXPECT_EQ(PalaceClient::ClassicSeatViews(Ring(3, 1)),
              (Map{{"200", "Player_1"}, {"300", "Player_3"}, {"100", "Player_4"}}));
    EXPECT_EQ(PalaceClient::ClassicSeatViews(Ring(4, 0)),
              (Map{{"100", "Player_1"}, {"200", "Player_3"}, {"300", "Player_2"}, {"400", "Player_4"}}));
}

// A view that counts its redraws.
class CountingView : public PalaceClient::GameObjectComponentBase {
public:
    int mRedraws = 0;
    void ApplyChanges(const std::string& id) override {
        propertyID = id;
        ++mRedraws;
    }
};

class BindingTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        mUI = std::make_unique<Platform::UI::UISystem>(*mRuntime);
    }
    void TearDown() override {
        mUI.reset();
        ClientFixture::TearDown();
    }
    std::unique_ptr<Platform::UI::UISystem> mUI;
};

TEST_F(BindingTest, ManualRegistrationAddsReplacesAndIgnoresTheSameView) {
    PalaceClient::UIDictionary* binding = PalaceClient::UIDictionary::Instance();
    ASSERT_NE(binding, nullptr);
    Platform::SceneObject* first = mRuntime->CreateObject("First");
    auto* firstView = first->AddComponent<CountingView>();
    Platform::SceneObject* second = mRuntime->CreateObject("Second");
    auto* secondView = second->AddComponent<CountingView>();

    binding->OnUIComponentRegisterManually(first, "100_HP");
    binding->OnUIComponentRegisterManually(first, "100_HP");
    EXPECT_EQ(binding->GetGameObjectByPropertyId("100_HP"), first);
    binding->OnUIComponentRegisterManually(second, "100_HP");
    EXPECT_EQ(binding->GetGameObjectByPropertyId("100_HP"), second);

    binding->ApplyChangesToUIComponent("100_HP");
    binding->ApplyChangesToUIComponent("NoView");
    EXPECT_EQ(firstView->mRedraws, 0);
    EXPECT_EQ(secondView->mRedraws, 1);

    binding->RemoveGameObjectByPropertyId("100_HP");
    EXPECT_EQ(binding->GetGameObjectByPropertyId("100_HP"), nullptr);
}

TEST_F(BindingTest, ADestroyedViewIsNotRedrawn) {
    PalaceClient::UIDictionary* binding = PalaceClient::UIDictionary::Instance();
    Platform::SceneObject* object = mRuntime->CreateObject("Gone");
    object->AddComponent<CountingView>();
    binding->OnUIComponentRegisterManually(object, "Card_1");
    object->Destroy();
    mRuntime->Step(1.0 / 60);
    binding->ApplyChangesToUIComponent("Card_1"); // must not touch the freed view
    EXPECT_EQ(binding->GetGameObjectByPropertyId("Card_1"), nullptr);
}

TEST_F(BindingTest, GuideModeBindsTheOwnersControlsUnderTheHumanID) {
    mSettings["HUMAN_ID"] = "777";
    Reinstall();
    PalaceClient::DataCtr::Instance().isGuideMode = true;
    PalaceClient::DataCtr::Instance().UserData.SetUID("4242");
    PalaceClient::ClassicTableScene::RegisterTemplates(*mRuntime);
    PalaceClient::ClassicTableScene::Build(*mRuntime, true);
    auto* binding = dynamic_cast<PalaceClient::ClassicUIDictionary*>(PalaceClient::UIDictionary::Instance());
    ASSERT_NE(binding, nullptr);
    EXPECT_FALSE(binding->IsGameplayUIInitFinish());
    binding->OnUIComponentRegister();
    EXPECT_TRUE(binding->IsGameplayUIInitFinish());
    for (const char* key :
         {"777_PresentCardButton", "777_TurnEndButton", "777_ChooseDrawOrTradeButton",
          "Player777_RevealSkillDialog", "GameSpeedButton", "CardDeck", "ClassicGameResultDialog"}) {
        EXPECT_NE(binding->GetGameObjectByPropertyId(key), nullptr) << key;
    }
    EXPECT_EQ(binding->GetGameObjectByPropertyId("4242_PresentCardButton"), nullptr);
    // Leaving the scene empties the registry.
    binding->OnUIComponentUnregister();
    EXPECT_TRUE(binding->Registry().empty());
}

} // namespace
} // namespace PalaceClientTests
