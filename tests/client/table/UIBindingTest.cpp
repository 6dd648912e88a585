#include "client/table/UIBinding.h"

#include <thread>
#include <type_traits>

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "client/table/ClassicTableScene.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/IntProperty.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/MatchFolder.h"
#include "engine/match/StreamUpdate.h"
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

namespace Engine = GameplayEngine;

// A view only reads the engine: what the binding hands it, and what it looks up, is read-only, so a view
// that tried to change a component would not compile.
static_assert(std::is_same_v<decltype(&PalaceClient::GameObjectComponentBase::ApplyChanges),
                             void (PalaceClient::GameObjectComponentBase::*)(const Engine::ComponentBase&)>);
static_assert(
    std::is_same_v<decltype(std::declval<PalaceClient::UIDictionary&>().UIGetComponentByPropertyId("")),
                   const Engine::ComponentBase*>);
static_assert(
    std::is_same_v<decltype(PalaceClient::GameObjectComponentBase::UISceneGetComponentByPropertyId("")),
                   const Engine::ComponentBase*>);

// A view that counts its redraws and notes what it was handed and whether another thread (the engine's)
// could have taken the engine-state lock while it read.
class CountingView : public PalaceClient::GameObjectComponentBase {
public:
    int mRedraws = 0;
    const Engine::ComponentBase* mReceived = nullptr;
    int mValueSeen = -1;
    bool mLockedWhileReading = false;
    Engine::IGameplayInstance* mInstance = nullptr;

    void ApplyChanges(const Engine::ComponentBase& component) override {
        GameObjectComponentBase::ApplyChanges(component);
        ++mRedraws;
        mReceived = &component;
        if (auto* value = dynamic_cast<const Engine::IntProperty*>(&component))
            mValueSeen = value->GetValue();
        if (mInstance != nullptr) {
            bool other = false;
            std::thread engine([&] {
                Engine::EngineStateGuard guard(mInstance, std::defer_lock);
                other = guard.TryLock();
            });
            engine.join();
            mLockedWhileReading = !other;
        }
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
    first->AddComponent<CountingView>();
    Platform::SceneObject* second = mRuntime->CreateObject("Second");
    second->AddComponent<CountingView>();

    binding->OnUIComponentRegisterManually(first, "100_HP");
    binding->OnUIComponentRegisterManually(first, "100_HP");
    EXPECT_EQ(binding->GetGameObjectByPropertyId("100_HP"), first);
    binding->OnUIComponentRegisterManually(second, "100_HP");
    EXPECT_EQ(binding->GetGameObjectByPropertyId("100_HP"), second);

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

// The render pass hands each changed component itself, read-only, to the view bound to its ID while the
// pass holds the engine-state lock; a redraw asked for by ID outside the pass takes the lock too.
TEST_F(BindingTest, ViewsReadTheirComponentInsideTheLockedPass) {
    Engine::MatchFolder::LoadDataFolder(PALACE_DATA_DIR);
    auto instance = Engine::InstanceManager::Create<Engine::HumanGameplayInstance>(
        Engine::InstanceManager::Registry::GAMEPLAY, "100", Engine::InstanceSettings());
    {
        auto* binding =
            dynamic_cast<PalaceClient::ClassicUIDictionary*>(PalaceClient::UIDictionary::Instance());
        ASSERT_NE(binding, nullptr);
        binding->SetMainGameplayInstance(instance);
        Engine::IntProperty hp("100_HP", instance.get(), 7);
        Engine::IntProperty unbound("200_HP", instance.get(), 3);
        // The view registered last under an ID is the one drawn.
        Platform::SceneObject* replaced = mRuntime->CreateObject("Replaced");
        auto* replacedView = replaced->AddComponent<CountingView>();
        binding->OnUIComponentRegisterManually(replaced, "100_HP");
        Platform::SceneObject* object = mRuntime->CreateObject("HP");
        auto* view = object->AddComponent<CountingView>();
        view->mInstance = instance.get();
        binding->OnUIComponentRegisterManually(object, "100_HP");

        Engine::StreamUpdateNimboUI pass(*binding);
        // Before the views are registered the pass draws nothing, and the change is not kept for later.
        pass.RenderUpdate(instance.get());
        EXPECT_EQ(view->mRedraws, 0);
        binding->isInit = true;
        pass.RenderUpdate(instance.get());
        EXPECT_EQ(view->mRedraws, 0);

        hp.StoreValue(9);
        unbound.StoreValue(4);
        pass.RenderUpdate(instance.get());
        EXPECT_EQ(view->mRedraws, 1);
        EXPECT_EQ(replacedView->mRedraws, 0);
        EXPECT_EQ(view->mReceived, &hp);
        EXPECT_EQ(view->propertyID, "100_HP");
        EXPECT_EQ(view->mValueSeen, 9);
        EXPECT_TRUE(view->mLockedWhileReading);

        view->mLockedWhileReading = false;
        binding->ApplyChangesToUIComponent("100_HP");
        EXPECT_EQ(view->mRedraws, 2);
        EXPECT_TRUE(view->mLockedWhileReading);
        // A key whose component is gone draws nothing.
        binding->OnUIComponentRegisterManually(object, "300_HP");
        binding->ApplyChangesToUIComponent("300_HP");
        EXPECT_EQ(view->mRedraws, 2);
        binding->SetMainGameplayInstance(nullptr);
    }
    Engine::InstanceManager::DeleteGPInstance("100");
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
