/*
 * Checks which object a touch reaches, what a button does with it, and that drawing follows the
 * same order. A hit test compares panel depth first, then widget depth, then tree order, and skips
 * places outside a panel's clip. Button tests go through the driver, whose clicks reach whatever
 * is on top and report whether the named object got them. Pause and quit events are fed to the UI
 * system directly. The drawing test builds its own runtime and UI system on a render device and
 * reads pixels back.
 */
#include "platform/ui/UISystem.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/RenderDevice.h"
#include "platform/ui/UIButton.h"
#include "tests/platform/ui/UITestFixture.h"

using namespace Platform;
using namespace Platform::UI;

namespace {

// Counts the clicks an object receives.
struct ClickCounter : public Component, public UIEventHandler {
    int mClicks = 0;
    void OnClick() override { ++mClicks; }
};

} // namespace

class UISystemHitTest : public UITest {};

TEST_F(UISystemHitTest, DeeperWidgetInOnePanelIsHitFirstWhateverTheTreeOrder) {
    SceneObject* root = mRuntime.CreateObject("Root");
    root->AddComponent<UIPanel>();
    SceneObject* top = Box("Top", 0, 0, 100, 100, 5, root);
    SceneObject* below = Box("Below", 0, 0, 100, 100, 2, root); // later in the tree, but shallower
    top->AddComponent<UICollider>();
    below->AddComponent<UICollider>();
    EXPECT_EQ(mUI.HitTest(0, 0), top);
    // Equal depths: the one drawn later (later in the tree) is on top.
    below->GetComponent<UISprite>()->mDepth = 5;
    // The new depth counts at once; no frame has to run between the change and the hit test.
    EXPECT_EQ(mUI.HitTest(0, 0), below);
}

TEST_F(UISystemHitTest, PanelDepthComesBeforeWidgetDepth) {
    SceneObject* low = mRuntime.CreateObject("Low");
    low->AddComponent<UIPanel>()->mDepth = 1;
    SceneObject* high = mRuntime.CreateObject("High");
    high->AddComponent<UIPanel>()->mDepth = 2;
    // A widget depth of 50 in the lower panel must still lose to 0 in the higher one.
    SceneObject* deepWidget = Box("Deep", 0, 0, 100, 100, 50, low);
    SceneObject* shallowWidget = Box("Shallow", 0, 0, 100, 100, 0, high);
    deepWidget->AddComponent<UICollider>();
    shallowWidget->AddComponent<UICollider>();
    EXPECT_EQ(mUI.HitTest(10, 10), shallowWidget);
    // With the panel now at 0, below the other's 1, the result turns round.
    high->GetComponent<UIPanel>()->mDepth = 0;
    EXPECT_EQ(mUI.HitTest(10, 10), deepWidget);
}

TEST_F(UISystemHitTest, ClippingHidesTapAreasOutsideThePanelsRegion) {
    SceneObject* back = Box("Back", 0, 0, 1000, 1000, 0);
    back->AddComponent<UICollider>();
    SceneObject* clipped = mRuntime.CreateObject("Clipped");
    auto* panel = clipped->AddComponent<UIPanel>();
    panel->mDepth = 1;
    // Covers -100 to 100 on both axes, while the wide box reaches from -400 to 400.
    panel->SetClipRegion(0, 0, 200, 200);
    SceneObject* wide = Box("Wide", 0, 0, 800, 100, 0, clipped);
    wide->AddComponent<UICollider>();
    EXPECT_EQ(mUI.HitTest(50, 0), wide);     // inside the clip
    EXPECT_EQ(mUI.HitTest(300, 0), back);    // on the wide widget, but outside the clip
    EXPECT_EQ(mUI.HitTest(50, 300), back);   // off the widget
    // The back box ends at 500, so nothing lies here and the result is null.
    EXPECT_EQ(mUI.HitTest(2000, 0), nullptr);
    // The clip moves with its offset (what a scroll view changes).
    panel->mClipOffsetX = 300;
    // The clip now covers 200 to 400 in x. The widget itself has not moved, so the two results
    // swap.
    EXPECT_EQ(mUI.HitTest(300, 0), wide);
    EXPECT_EQ(mUI.HitTest(50, 0), back);
}

TEST_F(UISystemHitTest, TapAreaWithoutWidgetTakesTheDeepestWidgetBelowIt) {
    SceneObject* group = mRuntime.CreateObject("Group");
    auto* collider = group->AddComponent<UICollider>();
    // There is no widget on this object to give a size, so the tap area has its own.
    collider->mWidth = 100;
    collider->mHeight = 100;
    Box("Inside", 0, 0, 10, 10, 7, group);
    SceneObject* other = Box("Other", 0, 0, 100, 100, 6);
    other->AddComponent<UICollider>();
    // The point is outside the 10 by 10 inner box but within the tap area. The group takes the
    // inner box's depth of 7 and so beats the other's 6.
    EXPECT_EQ(mUI.HitTest(20, 20), group);
}

class UISystemButtonTest : public UITest {
protected:
    // All buttons made here share one place and size, so depth alone decides which gets the touch.
    SceneObject* Button(const std::string& name, int depth) {
        SceneObject* o = Box(name, 0, 0, 200, 80, depth);
        o->AddComponent<UIButton>();
        return o;
    }
};

TEST_F(UISystemButtonTest, HiddenOrDisabledButtonIgnoresClicksAndTheTouchReachesWhatIsBelow) {
    SceneObject* below = Button("Below", 1);
    SceneObject* top = Button("Top", 2);
    int belowClicks = 0;
    int topClicks = 0;
    below->GetComponent<UIButton>()->mOnClick.Add([&] { ++belowClicks; });
    top->GetComponent<UIButton>()->mOnClick.Add([&] { ++topClicks; });

    EXPECT_TRUE(mDriver.Click("Top"));
    EXPECT_EQ(topClicks, 1);
    EXPECT_EQ(belowClicks, 0);

    top->GetComponent<UIButton>()->SetIsEnabled(false);
    EXPECT_FALSE(mDriver.Click("Top")); // the touch lands on Below
    EXPECT_EQ(topClicks, 1);
    EXPECT_EQ(belowClicks, 1);
    EXPECT_EQ(top->GetComponent<UIButton>()->CurrentState(), UIButton::State::Disabled);

    // Enabled again first, so that being inactive is the only reason the next click passes it by.
    top->GetComponent<UIButton>()->SetIsEnabled(true);
    top->SetActive(false);
    EXPECT_FALSE(mDriver.Click("Top"));
    EXPECT_EQ(topClicks, 1);
    EXPECT_EQ(belowClicks, 2);

    below->SetActive(false);
    EXPECT_FALSE(mDriver.Click("Below"));
    // With both objects inactive nothing receives the touch, and the count stays at 2.
    EXPECT_EQ(belowClicks, 2);
}

TEST_F(UISystemButtonTest, PressThenMovingOffDoesNotClickAndPressedPictureShowsWhileHeld) {
    SceneObject* o = Box("Ok", 0, 0, 200, 80, 0);
    o->GetComponent<UISprite>()->mPicture = "Texture/UI/button_normal";
    auto* button = o->AddComponent<UIButton>();
    button->mPressedPicture = "Texture/UI/button_pressed";
    int clicks = 0;
    button->mOnClick.Add([&] { ++clicks; });
    ASSERT_TRUE(mDriver.Press("Ok"));
    EXPECT_EQ(o->GetComponent<UISprite>()->mPicture, "Texture/UI/button_pressed");
    mDriver.MoveTo(Vec3{5, 5, 0}); // under the drag threshold: still a tap
    mDriver.Release();
    EXPECT_EQ(clicks, 1);
    // No normal picture was given to the button; the one the sprite had before the press comes
    // back.
    EXPECT_EQ(o->GetComponent<UISprite>()->mPicture, "Texture/UI/button_normal");
    // The button reaches 100 to each side, so the pointer is well outside it on release.
    mDriver.Drag("Ok", Vec3{300, 0, 0});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UISystemButtonTest, DestroyingTheButtonFromItsOwnClickIsSafe) {
    SceneObject* o = Button("Once", 0);
    // Added after the button, so the object has a second click receiver at the time the button's
    // list destroys it.
    auto* counter = o->AddComponent<ClickCounter>();
    o->GetComponent<UIButton>()->mOnClick.Add([o] { o->Destroy(); });
    EXPECT_TRUE(mDriver.Click("Once"));
    (void)counter;
    // The object is gone, so the counter pointer must not be read from here on.
    EXPECT_EQ(mRuntime.Find("Once"), nullptr);
    // Taps the same spot again, in case the system still remembers the destroyed object. There is
    // no value to compare; the test only has to get through it.
    mDriver.ClickAt(Vec3{0, 0, 0});
}

TEST_F(UISystemButtonTest, FocusLossAndMinimisingPauseAndResume) {
    std::vector<bool> seen;
    mUI.mOnPause.push_back([&](bool paused) { seen.push_back(paused); });
    Gfx::InputEvent e;
    e.mType = Gfx::InputEvent::Type::Pause;
    mUI.HandleEvent(e);
    mUI.HandleEvent(e); // a second loss (minimised after losing focus) changes nothing
    e.mType = Gfx::InputEvent::Type::Resume;
    mUI.HandleEvent(e);
    // Three events give two calls, as the list runs only when the paused state changes.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    e.mType = Gfx::InputEvent::Type::Quit;
    mUI.HandleEvent(e);
    // Quit is passed on as a request that the runtime keeps.
    EXPECT_TRUE(mRuntime.QuitRequested());
}

// Drawing follows the same order as touches: panel depth, then widget depth; clips cut, alphas multiply.
TEST(UISystemDrawing, PanelsByDepthThenWidgetsByDepthWithClipAndAlpha) {
    Gfx::RenderDevice device;
    Gfx::RenderDevice::Options options;
    options.mWidth = 1080; // one pixel per unit: UI (0, 0) is pixel (540, 540)
    options.mHeight = 1080;
    ASSERT_TRUE(device.Open(options));
    {
        // The inner scope ends the UI system, which was given a pointer to the device, before the
        // device is closed.
        Runtime runtime;
        UISystem ui(runtime, &device);
        // On black, a colour channel read back shows directly how much of the sprite was blended
        // in.
        ui.mClearColor = Gfx::Color::Black();
        // Boxes are 100 high and centred at y = 0, so pixel row 540 cuts through them.
        auto box = [&](SceneObject* parent, float x, float w, int depth, Gfx::Color c) {
            SceneObject* o = parent->CreateChild("Box");
            o->SetLocalPosition(Vec3{x, 0, 0});
            auto* s = o->AddComponent<UISprite>();
            s->SetSize(w, 100);
            s->mDepth = depth;
            s->mColor = c;
            return o;
        };
        SceneObject* front = runtime.CreateObject("Front");
        front->AddComponent<UIPanel>()->mDepth = 2;
        SceneObject* back = runtime.CreateObject("Back");
        back->AddComponent<UIPanel>()->mDepth = 1;
        box(front, 0, 100, 0, Gfx::Color{0, 1, 0, 1});  // green, shallow widget in the deeper panel
        box(back, 0, 300, 99, Gfx::Color{1, 0, 0, 1});  // red, deep widget in the shallower panel
        box(back, 0, 300, 100, Gfx::Color{0, 0, 1, 1}); // blue over red in the same panel
        SceneObject* faded = runtime.CreateObject("Faded");
        auto* panel = faded->AddComponent<UIPanel>();
        panel->mDepth = 3;
        panel->mAlpha = 0.5f;
        // Covers x from -350 to -250, which is pixels 190 to 290.
        panel->SetClipRegion(-300, 0, 100, 100);
        SceneObject* holder = faded->CreateChild("Holder");
        holder->AddComponent<UIWidget>()->mColor.a = 0.5f; // fades what lies below it
        // The sprite spans -500 to -100, pixels 40 to 440, so it reaches well beyond the clip on
        // both sides.
        box(holder, -300, 400, 0, Gfx::Color{1, 1, 1, 1});
        runtime.Step(0.016);
        const Gfx::PixelImage frame = ui.Capture();
        EXPECT_EQ(frame.At(540, 540)[1], 255);  // green on top
        // Pixel 660 is x = 120: past the green box, which ends at 50, but within the red and blue
        // ones, which end at 150.
        EXPECT_EQ(frame.At(660, 540)[2], 255);  // blue over red
        EXPECT_EQ(frame.At(660, 540)[0], 0);
        const uint8_t* grey = frame.At(240, 540); // white at 0.25 over black, inside the clip
        // 0.25 * 255 is about 64; the tolerance allows for rounding in the blend.
        EXPECT_NEAR(grey[0], 64, 2);
        EXPECT_EQ(frame.At(340, 540)[0], 0);    // the same sprite, outside the clip
        // The panel's 0.5 times the holder's 0.5; the sprite's own alpha is 1.
        EXPECT_FLOAT_EQ(holder->FindChild("Box")->GetComponent<UISprite>()->FinalAlpha(), 0.25f);
    }
    device.Close();
}
