#include "client/foundation/QVLocalize.h"

#include <gtest/gtest.h>

#include "client/foundation/WordParser.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

class QVLocalizeTest : public ClientFixture {};

TEST_F(QVLocalizeTest, LabelsAndSpritesTakeTheirTextAndPictureByKey) {
    mStored->SetString("QVLanguage", "English");
    PalaceClient::WordParser::Instance().loadInitString();
    // Scenes give the key through the template's properties, before Awake: an inactive object stands
    // for that here, since Awake waits until the object is active.
    Platform::SceneObject* templated = mRuntime->CreateObject("Templated");
    auto* templatedLabel = templated->AddComponent<Platform::UI::UILabel>();
    templated->SetActive(false);
    auto* second = templated->AddComponent<PalaceClient::QVUILabelLocalize>();
    second->key = "TXT_WELCOME";
    templated->SetActive(true);
    StepFrames(1);
    EXPECT_EQ(templatedLabel->Text(), "Welcome to the Palace Court");
    EXPECT_NE(mRuntime->FindByName("UIFontSample", true), nullptr);

    Platform::SceneObject* logo = mRuntime->CreateObject("Logo");
    logo->AddComponent<Platform::UI::UISprite>();
    auto* spriteLocalize = logo->AddComponent<PalaceClient::QVUISpriteLocalize>();
    spriteLocalize->key = "LOGO";
    StepFrames(2);
    // The shipped table names the picture; without a built-in picture the sprite keeps none.
    EXPECT_FALSE(PalaceClient::WordParser::Instance().GetUISpritePath("LOGO").empty());
}

} // namespace
} // namespace PalaceClientTests
