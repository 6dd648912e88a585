/*
 * Checks the helpers that build buttons, input fields and plain nodes under a parent object, and
 * those that relabel and remove them. The views hang under one shared Canvas object and are looked
 * up again by slash-separated path, so their names and nesting are checked along with their
 * values.
 */
#include "client/foundation/UiBuilders.h"

#include <gtest/gtest.h>

#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient;

class UiBuildersTest : public ClientFixture {
protected:
    // Creates the canvas on the first call and returns the same object afterwards, so that paths
    // starting with "Canvas/" resolve to a single parent within a test.
    Platform::SceneObject* Root() { return mRoot ? mRoot : (mRoot = mRuntime->CreateObject("Canvas")); }
    Platform::SceneObject* mRoot = nullptr;
};

TEST_F(UiBuildersTest, AButtonIsTappableOverItsFaceAndRelabelled) {
    int clicks = 0;
    Platform::UI::UIButton* button = UiBuilders::Button(
        Root(), "Ok", 40, -20, 300, 90, "Yes", [&] { ++clicks; }, 7,
        Platform::Gfx::Color{0.2f, 0.3f, 0.4f, 1}, 36, Platform::Gfx::Color{1, 1, 0, 1});
    ASSERT_EQ(mRuntime->Find("Canvas/Ok"), &button->Object());
    EXPECT_FLOAT_EQ(button->Object().LocalPosition().x, 40);
    auto* area = button->Object().GetComponent<Platform::UI::UICollider>();
    ASSERT_NE(area, nullptr);
    EXPECT_FLOAT_EQ(area->mWidth, 300);
    EXPECT_FLOAT_EQ(area->mHeight, 90);
    auto* face = button->Object().GetComponent<Platform::UI::UISprite>();
    EXPECT_EQ(face->mDepth, 7);
    auto* label = mRuntime->Find("Canvas/Ok/Label")->GetComponent<Platform::UI::UILabel>();
    EXPECT_EQ(label->Text(), "Yes");
    EXPECT_EQ(label->FontSize(), 36);
    // The builder was given depth 7 for the face, and the label gets 7 + 1 = 8.
    EXPECT_EQ(label->mDepth, 8) << "the label draws over its face";
    button->Click();
    EXPECT_EQ(clicks, 1);
    UiBuilders::SetButtonLabel(&button->Object(), "Sure");
    EXPECT_EQ(label->Text(), "Sure");
    // A null button must be accepted; the call has nothing to compare and merely has to return.
    UiBuilders::SetButtonLabel(nullptr, "nothing happens");
}

TEST_F(UiBuildersTest, AFieldShowsItsHintAndHidesAPassword) {
    Platform::UI::UIInput* name =
        UiBuilders::Field(Root(), "Name", 0, 0, 600, "Your name", false, 3, Platform::Gfx::Color{0, 0, 0, 1},
                          Platform::Gfx::Color{1, 1, 1, 1});
    Platform::UI::UIInput* secret =
        UiBuilders::Field(Root(), "Secret", 0, -100, 600, "Password", true, 3,
                          Platform::Gfx::Color{0, 0, 0, 1}, Platform::Gfx::Color{1, 1, 1, 1});
    EXPECT_EQ(name->mDefaultText, "Your name");
    EXPECT_EQ(name->mInputType, Platform::UI::UIInput::InputType::Standard);
    EXPECT_EQ(secret->mInputType, Platform::UI::UIInput::InputType::Password);
    // The input holds its text object weakly, so the reference is locked before it is compared
    // with the field's own child named "Text".
    EXPECT_EQ(name->mLabelObject.lock().get(), mRuntime->Find("Canvas/Name/Text"));
}

TEST_F(UiBuildersTest, ARemovedViewLeavesItsNameToTheNextOne) {
    Platform::SceneObject* old = UiBuilders::Node(Root(), "Panel", 0, 0);
    UiBuilders::Remove(old);
    // Removal hides the view at once but destroys it later, which is why the old pointer can still
    // be read here. It must not be used after the Step below.
    EXPECT_FALSE(old->ActiveSelf());
    Platform::SceneObject* fresh = UiBuilders::Node(Root(), "Panel", 0, 0);
    // Two children named "Panel" may exist until the frame ends, and the lookup has to give the
    // new one.
    EXPECT_EQ(mRuntime->Find("Canvas/Panel"), fresh);
    mRuntime->Step(1.0 / 60);
    EXPECT_EQ(Root()->Children().size(), 1u) << "the removed view is gone after the frame";
    UiBuilders::Remove(nullptr);
}

} // namespace
} // namespace PalaceClientTests
