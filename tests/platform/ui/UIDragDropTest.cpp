/*
 * Drags a card from a hand towards a table and checks where it ends up, then checks holding a
 * button down. The fixture puts both areas side by side, and only the table has a drop container.
 * A drop moves the card under the container's reparent target and runs the container's drop list,
 * which stores the card in the fixture. A release elsewhere or a cancel returns the card to its
 * old parent and position. The hold test counts frames to follow the progress.
 */
#include "platform/ui/UIDragDrop.h"

#include <gtest/gtest.h>

#include "platform/ui/UITweener.h"
#include "tests/platform/ui/UITestFixture.h"

using namespace Platform;
using namespace Platform::UI;

class UIDragDropTest : public UITest {
protected:
    void SetUp() override {
        SceneObject* hand = Box("Hand", -300, 0, 300, 200, 0);
        hand->AddComponent<UICollider>();
        SceneObject* table = Box("Table", 300, 0, 300, 200, 0);
        table->AddComponent<UICollider>();
        mTableCards = table->CreateChild("Cards");
        auto* container = table->AddComponent<UIDragDropContainer>();
        container->mReparentTarget = mTableCards->Weak();
        // LastDropped is read inside the callback, so mDropped stays null until a drop has really
        // happened.
        container->mOnDrop.Add([this, container] { mDropped = container->LastDropped(); });
        // The position is relative to the hand, so the card's centre is at -300 - 20 = -320 in the
        // world.
        mCard = Box("Card", -20, 10, 80, 120, 5, hand);
        mItem = mCard->AddComponent<UIDragDropItem>();
    }
    SceneObject* mTableCards = nullptr;
    SceneObject* mCard = nullptr;
    UIDragDropItem* mItem = nullptr;
    SceneObject* mDropped = nullptr;
};

TEST_F(UIDragDropTest, ReleasedOverAContainerTheItemMovesIntoIt) {
    ASSERT_TRUE(mDriver.Press("Hand/Card"));
    mDriver.MoveTo(Vec3{-300, 10, 0}); // past the threshold: the drag starts
    EXPECT_TRUE(mItem->IsDragging());
    EXPECT_EQ(mCard->Parent(), nullptr); // lifted to the top while it moves
    mDriver.MoveTo(Vec3{290, 20, 0});
    // It follows the pointer, and the touch passes through it to the container below.
    EXPECT_NEAR(mCard->WorldPosition().x, 290.0f, 1e-3f);
    ASSERT_NE(mItem->HoveredContainer(), nullptr);
    EXPECT_EQ(&mItem->HoveredContainer()->Object(), mRuntime.Find("Table"));
    mDriver.Release();
    EXPECT_FALSE(mItem->IsDragging());
    EXPECT_EQ(mCard->Parent(), mTableCards);
    EXPECT_EQ(mDropped, mCard);
    // The new parent sits under a table at 300, so staying at 290 shows that the move keeps the
    // world position, not the local one.
    EXPECT_NEAR(mCard->WorldPosition().x, 290.0f, 1e-3f);
    EXPECT_NE(mRuntime.Find("Table/Cards/Card"), nullptr);
}

TEST_F(UIDragDropTest, ReleasedNowhereOrCancelledTheItemReturns) {
    const Vec3 start = mCard->LocalPosition();
    mDriver.Drag("Hand/Card", Vec3{0, 400, 0});
    // The drag ends at y = 410, far above both areas, whose tops are at 100.
    EXPECT_EQ(mCard->Parent(), mRuntime.Find("Hand"));
    EXPECT_EQ(mCard->LocalPosition(), start);
    EXPECT_EQ(mDropped, nullptr);

    // Escape while dragging over the table: the drag is cancelled, nothing is dropped.
    mDriver.Drag("Hand/Card", Vec3{580, 0, 0}, 4, false);
    // The pointer is now at -320 + 580 = 260, inside the table's 150 to 450, and still held. A
    // release here would drop the card.
    EXPECT_TRUE(mItem->IsDragging());
    mDriver.Key(Gfx::Key::Escape);
    EXPECT_FALSE(mItem->IsDragging());
    // Letting go after the cancel must not count as a drop, even over the table.
    mDriver.Release();
    EXPECT_EQ(mCard->Parent(), mRuntime.Find("Hand"));
    EXPECT_EQ(mCard->LocalPosition(), start);
    EXPECT_EQ(mDropped, nullptr);

    mItem->mInteractable = false;
    mDriver.Drag("Hand/Card", Vec3{580, 0, 0});
    EXPECT_EQ(mCard->Parent(), mRuntime.Find("Hand"));
}

TEST_F(UIDragDropTest, PressAndHoldProgressGrowsWhileHeldAndResetsOnRelease) {
    SceneObject* spot = Box("Spot", 0, -300, 100, 100, 1);
    auto* hold = spot->AddComponent<UIPressHold>();
    hold->mDuration = 1.0f;
    int held = 0;
    hold->mOnHeld.Add([&] { ++held; });
    ASSERT_TRUE(mDriver.Press("Spot"));
    mRuntime.StepFrames(30, 1.0 / 60.0);
    // The press itself accounts for one frame, so 30 steps give 31/60.
    EXPECT_NEAR(hold->Progress(), 31.0f / 60.0f, 1e-3f);
    EXPECT_EQ(held, 0);
    mRuntime.StepFrames(40, 1.0 / 60.0);
    // 71 frames exceed the 60 needed. Progress stops at 1 and the held list runs once, not on each
    // further frame.
    EXPECT_FLOAT_EQ(hold->Progress(), 1.0f);
    EXPECT_EQ(held, 1);
    mDriver.Release();
    EXPECT_FLOAT_EQ(hold->Progress(), 0.0f);

    // Driven by a tween, the tween's progress factor is the hold's.
    auto* tween = spot->AddComponent<TweenScale>();
    tween->mDuration = 2.0f;
    // Disabled so that it stands still until the press; after the release it must be disabled
    // again.
    tween->SetEnabled(false);
    hold->mTween = tween->weak_from_this();
    ASSERT_TRUE(mDriver.Press("Spot"));
    mRuntime.StepFrames(59, 1.0 / 60.0);
    // One frame from the press plus 59 make one second, half of the tween's two. The hold's own
    // duration of 1 would have given 1.0.
    EXPECT_NEAR(hold->Progress(), 0.5f, 1e-3f);
    mDriver.Release();
    EXPECT_FLOAT_EQ(hold->Progress(), 0.0f);
    EXPECT_FALSE(tween->Enabled());
}
