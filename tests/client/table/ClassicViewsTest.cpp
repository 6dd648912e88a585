/*
 * Checks the table views at three depths. Hand slots, seat names, hit point text and the countdown
 * bar are tested as plain code with no scene, and the button commands against engine buttons built
 * on a gameplay instance. The card flight runs on the built table scene, where a test plays a card
 * and then steps frames of 1/60 s to move the clock. The category icons need a match: the fixture
 * makes small views, registers them with the binding under engine ids, changes engine state and
 * then applies it to the view before reading labels and flags.
 */
#include "client/table/ClassicViews.h"

#include <cmath>

#include <gtest/gtest.h>

#include "client/table/ClassicTableScene.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/MatchFolder.h"
#include "engine/turns/controls/CardInfoIcon.h"
#include "engine/turns/controls/ChooseDrawOrTradeButton.h"
#include "engine/turns/controls/ChoosePresentOrTradeButton.h"
#include "engine/turns/controls/DialogBase.h"
#include "engine/turns/controls/GameSpeedButton.h"
#include "engine/turns/controls/PresentCardButton.h"
#include "engine/turns/controls/ReturnCardButton.h"
#include "engine/turns/controls/SeizePowerButton.h"
#include "engine/turns/controls/TradeButton.h"
#include "engine/turns/controls/TurnEndButton.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UISystem.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/table/TableMatchFixture.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::HandSlot;
using PalaceClient::HandSlotFor;

// One row of the layout table: a seat position, a card index and the slot expected for them. The
// slot's values stand in the order x, y, z, rotation, scale.
struct HandCase {
    int mPosition;
    int mIndex;
    HandSlot mSlot;
};

// The rows pin the first card and the step of each side. The own hand steps 210 to the right, so
// index 3 is at -200 + 3 * 210 = 430. The hand across steps 130, so index 2 is at -300 + 260 =
// -40. The sides step 130 down from 120, so index 1 is at -10 and index 2 at -140.
TEST(HandLayoutTest, PlacesEachSeatsCardsAlongItsSide) {
    const std::vector<HandCase> cases = {
        // A four-card own hand at x = -200, 10, 220, 430, upright and full size.
        {0, 0, {-200, -300, 0, 0, 1}},
        {0, 1, {10, -300, 0, 0, 1}},
        {0, 3, {430, -300, 0, 0, 1}},
        // Across: three cards at x = -300, -170, -40, turned over and smaller.
        {1, 0, {-300, 340, 1, 180, 0.6f}},
        {1, 2, {-40, 340, 1, 180, 0.6f}},
        // The sides run downwards from y = 120.
        {2, 1, {-750, -10, 1, -90, 0.6f}},
        {3, 2, {750, -140, 1, 90, 0.6f}},
    };
    for (const HandCase& c : cases) {
        const HandSlot slot = HandSlotFor(c.mPosition, c.mIndex);
        // The checks below are shared by all rows, so a failure needs the position and index to
        // tell which row it came from.
        SCOPED_TRACE("position " + std::to_string(c.mPosition) + " card " + std::to_string(c.mIndex));
        EXPECT_FLOAT_EQ(slot.x, c.mSlot.x);
        EXPECT_FLOAT_EQ(slot.y, c.mSlot.y);
        EXPECT_FLOAT_EQ(slot.z, c.mSlot.z);
        EXPECT_FLOAT_EQ(slot.rotation, c.mSlot.rotation);
        EXPECT_FLOAT_EQ(slot.scale, c.mSlot.scale);
    }
    // Positions run from 0 to 3. A fifth seat has no side to lay cards on, so it is refused with
    // an exception and gets no made-up slot.
    EXPECT_THROW(HandSlotFor(4, 0), GameplayEngine::QVException);
}

// View names count from 1 and positions from 0. An unknown name gives -1 and not an exception, so
// a caller has to test the result before using it as a position.
TEST(HandLayoutTest, FindsTheSeatByItsViewName) {
    EXPECT_EQ(PalaceClient::SeatPositionOfName("player_1"), 0);
    EXPECT_EQ(PalaceClient::SeatPositionOfName("player_2"), 1);
    EXPECT_EQ(PalaceClient::SeatPositionOfName("player_3"), 2);
    EXPECT_EQ(PalaceClient::SeatPositionOfName("player_4"), 3);
    EXPECT_EQ(PalaceClient::SeatPositionOfName("player_5"), -1);
}

// The arguments are the old value and the new one. An old value of -1 means nothing was shown
// before: the first draw of 20 reads "+20", not "+21". A loss carries a leading space (7 - 10
// gives " -3"), a gain does not, and an unchanged value gives an empty text.
TEST(HitPointLabelTest, ShowsTheChangeOfEachRedraw) {
    EXPECT_EQ(PalaceClient::HitPointChangeText(-1, 20), "+20");
    EXPECT_EQ(PalaceClient::HitPointChangeText(10, 7), " -3");
    EXPECT_EQ(PalaceClient::HitPointChangeText(7, 9), "+2");
    EXPECT_EQ(PalaceClient::HitPointChangeText(9, 9), "");
}

TEST(CountdownBarTest, CountsRealSecondsWhateverTheFrameRate) {
    PalaceClient::TimeoutBarComponent bar;
    bar.TimeoutStart(15);
    // At 120 frames a second, 900 frames are 7.5 s: the bar is half full, not empty.
    for (int i = 0; i < 900; ++i)
        bar.Advance(1.0 / 120);
    EXPECT_TRUE(bar.isStarting);
    // 900 additions of 1/120 do not sum to exactly 7.5, hence the tolerance around 7.5 / 15.
    EXPECT_NEAR(bar.progress, 0.5f, 1e-3);
    // One frame more than the second half needs: 1801 / 120 is just over 15 s, so rounding in the
    // sum cannot leave the bar a hair short of its end.
    for (int i = 0; i < 901; ++i)
        bar.Advance(1.0 / 120);
    EXPECT_FALSE(bar.isStarting);
    // The overshoot of that extra frame must not show: progress stops at zero and does not turn
    // negative.
    EXPECT_FLOAT_EQ(bar.progress, 0.0f);
}

// The bar is stopped 5 s into a run of 30 s. Stopping hides it, ends the run and puts the amount
// back to 15, so the 30 of this run does not carry over to the next user of the bar.
TEST(CountdownBarTest, AHiddenTimerResetsTheBarEvenWhileRunning) {
    PalaceClient::TimeoutBarComponent bar;
    bar.TimeoutStart(30);
    bar.Advance(5);
    bar.TimeoutStop();
    EXPECT_FALSE(bar.isShow);
    EXPECT_FALSE(bar.isStarting);
    EXPECT_EQ(bar.timeoutAmount, 15);
}

// What a tap sends, by the engine button's class: the first match in a fixed order, so a present-card
// button sends its own command, not the OK button's; a pair's halves send only for the two choices.
class ButtonCommandTest : public ClientFixture {};

TEST_F(ButtonCommandTest, ATapSendsTheCommandOfTheButtonsClassInItsOrder) {
    namespace Engine = GameplayEngine;
    using PalaceClient::ButtonPress;
    Engine::MatchFolder::LoadDataFolder(PALACE_DATA_DIR);
    // The instance is entered in the registry under the id "100", which is why the test deletes it
    // by that id at the end.
    auto instance = Engine::InstanceManager::Create<Engine::HumanGameplayInstance>(
        Engine::InstanceManager::Registry::GAMEPLAY, "100", Engine::InstanceSettings());
    {
        // The buttons live in this inner block because they are built on the game pointer: they
        // are destroyed before the instance is deleted below.
        Engine::IGameplayInstance* game = instance.get();
        Engine::TurnEndButton turnEnd("B_TurnEnd", game, nullptr);
        Engine::TradeButton trade("B_Trade", game);
        Engine::ReturnCardButton returnCard("B_Return", game);
        Engine::PresentCardButton present("B_Present", game);
        Engine::DialogOKButton ok("B_OK", game, nullptr);
        Engine::DialogDismissButton dismiss("B_Dismiss", game, nullptr);
        Engine::GameSpeedButton speed("B_Speed", game);
        Engine::SeizePowerButton seize("B_Seize", game);
        Engine::ChooseDrawOrTradeButton drawOrTrade("B_DrawOrTrade", game);
        Engine::ChoosePresentOrTradeButton presentOrTrade("B_PresentOrTrade", game);
        // The button is held by plain pointer to the locals above, so the cases must not outlive
        // this block. A null pointer stands for a press with no engine button behind it.
        struct Case {
            const Engine::ComponentBase* mButton;
            ButtonPress mPress;
            std::string mCommand;
        };
        // A single press on either choice button falls through to the general "OnBtnClicked", the
        // same answer as for no button. Yes and No mean something only on those two; on another
        // class, such as the trade button, they give an empty command.
        const std::vector<Case> cases = {
            {&turnEnd, ButtonPress::Single, "OnTurnEndClicked"},
            {&trade, ButtonPress::Single, "OnTradeButtonClicked"},
            {&returnCard, ButtonPress::Single, "OnReturnCardClicked"},
            {&present, ButtonPress::Single, "OnPresentCardClicked"},
            {&ok, ButtonPress::Single, "OnOKBtnClicked"},
            {&dismiss, ButtonPress::Single, "OnDismissBtnClicked"},
            {&speed, ButtonPress::Single, "OnGameSpeedClicked"},
            {&seize, ButtonPress::Single, "OnSeizePowerPressed"},
            {nullptr, ButtonPress::Single, "OnBtnClicked"},
            {&drawOrTrade, ButtonPress::Single, "OnBtnClicked"},
            {&drawOrTrade, ButtonPress::Yes, "OnChooseTradeClicked"},
            {&drawOrTrade, ButtonPress::No, "OnChooseDrawCardClicked"},
            {&presentOrTrade, ButtonPress::Yes, "OnChoosePresentOrTrade_TradeClicked"},
            {&presentOrTrade, ButtonPress::No, "OnChoosePresentOrTrade_PresentClicked"},
            {&trade, ButtonPress::Yes, ""},
            {&ok, ButtonPress::No, ""},
        };
        for (const Case& c : cases) {
            // The row without a button has no property id to print, so it is named by hand. The
            // press is printed as its enum number.
            SCOPED_TRACE((c.mButton != nullptr ? c.mButton->GetPropertyID() : std::string("no button")) +
                         " " + std::to_string(static_cast<int>(c.mPress)));
            EXPECT_EQ(PalaceClient::ButtonCommandFor(c.mButton, c.mPress), c.mCommand);
        }
    }
    Engine::InstanceManager::DeleteGPInstance("100");
}

// The played-card flight on the real table scene, on a stepped clock.
class PlayedCardFlightTest : public ClientFixture {
protected:
    // The templates are registered before the scene is built, and one frame is stepped before the
    // flight component and the pile are looked up. A failed ASSERT here makes GoogleTest skip the
    // test body, so the tests use both pointers without checking them again.
    void SetUp() override {
        ClientFixture::SetUp();
        mUI = std::make_unique<Platform::UI::UISystem>(*mRuntime);
        PalaceClient::ClassicTableScene::RegisterTemplates(*mRuntime);
        PalaceClient::ClassicTableScene::Build(*mRuntime, true);
        mRuntime->Step(1.0 / 60);
        mFlight = PalaceClient::CardDiscardCtr::Find(*mRuntime);
        ASSERT_NE(mFlight, nullptr);
        mPile = mRuntime->Find("UI Root (2D)/Camera/PlayedCards/CardDiscardShow");
        ASSERT_NE(mPile, nullptr);
    }
    void TearDown() override {
        // The UI system was constructed on the runtime, so it goes before the base fixture takes
        // down its own part.
        mUI.reset();
        ClientFixture::TearDown();
    }
    // A card of a side seat's hand, turned and smaller as that seat shows it.
    PalaceClient::CardComponent* SideCard(const std::string& id, const std::string& type, float y) {
        // The name player_4 is seat position 3. The rotation of 90 and the scale of 0.6 set below
        // are what HandSlotFor gives for that seat.
        Platform::SceneObject* hand = mRuntime->Find("UI Root (2D)/Camera/player_4");
        Platform::SceneObject* container =
            mRuntime->Templates().Instantiate("Prefab/AwesomeUIPrefab/card_container", hand);
        container->SetLocalPosition({30, y, 0});
        container->SetLocalRotation(90);
        container->SetLocalScale({0.6f, 0.6f, 1});
        auto* view = container->FindChild("CardPanel")->GetComponent<PalaceClient::CardComponent>();
        // With no match running, the view is filled by hand. An empty id leaves it unbound; the
        // type picks the picture, so "King" shows as card_m_King.
        view->propertyID = id;
        view->_cardType = type;
        return view;
    }
    // Only x and y are compared; z is left out, so a difference in depth does not count as
    // distance.
    static float Distance(Platform::Vec3 a, Platform::Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }
    std::string PilePicture() const { return mPile->GetComponent<Platform::UI::UISprite>()->mPicture; }

    std::unique_ptr<Platform::UI::UISystem> mUI;
    PalaceClient::CardDiscardCtr* mFlight = nullptr;
    Platform::SceneObject* mPile = nullptr;
};

TEST_F(PlayedCardFlightTest, APlayedCardFliesFromItsSeatToThePileWhichThenShowsIt) {
    PalaceClient::CardComponent* card = SideCard("Card_7", "King", 0);
    // Both points are taken before the card is played, as the later checks need the place it
    // started from.
    const Platform::Vec3 start = card->Lift->WorldPosition();
    const Platform::Vec3 pile = mPile->WorldPosition();
    EXPECT_FALSE(mPile->ActiveSelf());

    card->OnPlayed(false);
    Platform::SceneObject* flying = mFlight->Flying();
    ASSERT_NE(flying, nullptr);
    // It sets off from the card itself, turned as its seat shows it, with the card's picture.
    EXPECT_LT(Distance(flying->WorldPosition(), start), 1.0f);
    EXPECT_NEAR(flying->WorldRotation(), 90, 0.5);
    EXPECT_EQ(flying->GetComponent<Platform::UI::UISprite>()->mPicture, "Texture/card/card_m_King");
    EXPECT_FALSE(card->ifDiscarding) << "the view is done once the flight starts";

    // Half-way it is between the two, closer to the pile than where it started; the pile still waits.
    for (int frame = 0; frame < 12; ++frame)
        mRuntime->Step(1.0 / 60);
    // 12 frames are 0.2 s, and the same copy must still be in the air. With the 30 frames further
    // down the total is 0.7 s, by which time the flight must be over, so a new flight time has to
    // lie between the two.
    ASSERT_EQ(mFlight->Flying(), flying);
    const float left = Distance(flying->WorldPosition(), pile);
    EXPECT_GT(left, 1.0f);
    EXPECT_LT(left, Distance(start, pile));
    EXPECT_FALSE(mPile->ActiveSelf());

    // At the end the copy is gone and the pile shows the card, upright.
    for (int frame = 0; frame < 30; ++frame)
        mRuntime->Step(1.0 / 60);
    EXPECT_EQ(mFlight->Flying(), nullptr);
    EXPECT_TRUE(mPile->ActiveSelf());
    EXPECT_EQ(PilePicture(), "Texture/card/card_m_King");
}

// The second card is played one frame after the first, well before that flight could end by
// itself. There is only one flight at a time: starting the next one completes the current one at
// once.
TEST_F(PlayedCardFlightTest, ACardPlayedDuringAFlightLandsTheEarlierOneFirst) {
    SideCard("Card_1", "Maid", 0)->OnPlayed(false);
    mRuntime->Step(1.0 / 60);
    Platform::SceneObject* first = mFlight->Flying();
    ASSERT_NE(first, nullptr);
    SideCard("Card_2", "Duke", -130)->OnPlayed(false);
    // The earlier card is on the pile at once; the newer one flies and ends up on top.
    EXPECT_TRUE(mPile->ActiveSelf());
    EXPECT_EQ(PilePicture(), "Texture/card/card_m_Maid");
    ASSERT_NE(mFlight->Flying(), nullptr);
    // The first copy may already be destroyed here, so its pointer is only compared and not
    // followed.
    EXPECT_NE(mFlight->Flying(), first);
    for (int frame = 0; frame < 40; ++frame)
        mRuntime->Step(1.0 / 60);
    EXPECT_EQ(PilePicture(), "Texture/card/card_m_Duke");
    EXPECT_EQ(mFlight->Flying(), nullptr);
}

// An empty property id means no engine card stands behind the view. Playing it must neither start
// a copy nor wake the pile.
TEST_F(PlayedCardFlightTest, AnUnboundCardViewPlaysNothing) {
    PalaceClient::CardComponent* card = SideCard("", "King", 0);
    card->OnPlayed(false);
    EXPECT_EQ(mFlight->Flying(), nullptr);
    EXPECT_FALSE(mPile->ActiveSelf());
}

// The category icons of the informer's window, bound to the match's icon components: the label counts
// the category in the deck the window counts from, the mask and the button follow the availability.
class CategoryIconTest : public TableMatchFixture {
protected:
    struct IconView {
        PalaceClient::CharacterIconComponent* mView;
        Platform::UI::UIButton* mButton;
    };
    // Builds just the parts an icon view writes to. The id is both the object's name and the key
    // of the binding, and registration comes last so that the binding gets a view whose fields are
    // all filled.
    IconView MakeIcon(const std::string& id) {
        Platform::SceneObject* object = mRuntime->CreateObject(id);
        auto* view = object->AddComponent<PalaceClient::CharacterIconComponent>();
        view->CharacterIconShow = object->CreateChild("Show");
        auto* button = view->CharacterIconShow->AddComponent<Platform::UI::UIButton>();
        view->CharacterIconSelected = object->CreateChild("Selected");
        view->CharacterIconMask = object->CreateChild("Mask");
        view->CardDisplayNameLabel = object->CreateChild("Name")->AddComponent<Platform::UI::UILabel>();
        Binding()->OnUIComponentRegisterManually(object, id);
        return {view, button};
    }
    // Gives null when the component has another class as well as when it is missing, so the tests
    // assert the result before use.
    GameplayEngine::CardInfoIcon* Icon(const std::string& id) {
        return dynamic_cast<GameplayEngine::CardInfoIcon*>(Component(id));
    }
};

// The decks are chosen so that counting another one would show. Seat 1004 has 3 eunuchs and 2
// maids, hence "Slave: 5", and one king. The owner's deck would give "Royal: 4", that of 1002
// "Official: 7" and that of 1003 "Military: 7".
TEST_F(CategoryIconTest, TheLabelCountsTheCategoryInTheOpponentsDeck) {
    // The owner's own deck holds four kings; the deck counted is the last opponent's.
    SetUpMatch({{"1001", true, {{"KingCard_1", 4}}},
                {"1002", false, {{"DukeCard_1", 7}}},
                {"1003", false, {{"GeneralCard_1", 7}}},
                {"1004", false, {{"EunuchCard_1", 3}, {"MaidCard_1", 2}, {"KingCard_1", 1}}}});
    struct Case {
        const char* mIcon;
        const char* mLabel;
    };
    const Case cases[] = {{"SlaveCat_Icon", "Slave: 5"},
                          {"RoyalCat_Icon", "Royal: 1"},
                          {"OfficialCat_Icon", "Official: 0"},
                          {"MilitaryCat_Icon", "Military: 0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mIcon);
        ASSERT_NE(Icon(c.mIcon), nullptr);
        IconView icon = MakeIcon(c.mIcon);
        Binding()->ApplyChangesToUIComponent(c.mIcon);
        EXPECT_EQ(icon.mView->CardDisplayNameLabel->Text(), c.mLabel);
    }
}

TEST_F(CategoryIconTest, WithoutADeckTheCountIsUnknownAndTheMaskFollowsTheAvailability) {
    SetUpMatch({{"1001", true}, {"1002"}});
    IconView icon = MakeIcon("SlaveCat_Icon");
    GameplayEngine::CardInfoIcon* engineIcon = Icon("SlaveCat_Icon");
    ASSERT_NE(engineIcon, nullptr);
    struct Case {
        bool mAvailable;
        bool mToggled;
    };
    // The order of the rows matters, as they act on the same icon. The third row leaves it
    // toggled; the last one only makes it unavailable, and the selection must vanish with that.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(std::string(c.mAvailable ? "available" : "unavailable") +
                     (c.mToggled ? ", toggled" : ""));
        {
            // The engine state is changed under its lock, and the block releases the lock before
            // the change is applied to the view.
            GameplayEngine::EngineStateGuard lock(Instance());
            engineIcon->SetAvailibility(c.mAvailable);
            if (c.mToggled)
                engineIcon->OnToggleIcon();
        }
        Binding()->ApplyChangesToUIComponent("SlaveCat_Icon");
        EXPECT_EQ(icon.mView->CardDisplayNameLabel->Text(), "Slave: ??");
        EXPECT_EQ(icon.mView->CharacterIconMask->ActiveSelf(), !c.mAvailable);
        EXPECT_EQ(icon.mButton->IsEnabled(), c.mAvailable);
        EXPECT_EQ(icon.mView->CharacterIconSelected->ActiveSelf(), c.mToggled);
    }
}

} // namespace
} // namespace PalaceClientTests
