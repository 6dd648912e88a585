/*
 * Types, pastes and presses editing keys into a text field and compares its value with the text
 * its label shows. The two can differ: the label also shows the default text, text still being
 * composed, and stars for a password. A field must be selected by a click before keys reach it,
 * and a click elsewhere ends that. The clipboard is the recorded one of the desktop services,
 * which is shared between tests, so each test that uses it sets it first.
 */
#include "platform/ui/UIInput.h"

#include <gtest/gtest.h>

#include "platform/ui/DesktopServices.h"
#include "platform/ui/UILabel.h"
#include "tests/platform/ui/UITestFixture.h"

using namespace Platform;
using namespace Platform::UI;

class UIInputTest : public UITest {
protected:
    // The label is a child object that the field finds without being told. One frame runs before
    // the return, so the default text is already showing. A limit of 0 means no limit.
    UIInput* Field(const std::string& name, int limit = 0, UIInput::InputType type = UIInput::InputType::Standard) {
        SceneObject* o = Box(name, 0, 0, 400, 60);
        SceneObject* text = o->CreateChild("Text");
        auto* label = text->AddComponent<UILabel>();
        label->mPivotX = 0;
        auto* input = o->AddComponent<UIInput>();
        input->mCharacterLimit = limit;
        input->mInputType = type;
        input->mDefaultText = "Type here";
        Frames(1);
        return input;
    }
    UILabel* LabelOf(const std::string& name) { return mRuntime.Find(name + "/Text")->GetComponent<UILabel>(); }
};

TEST_F(UIInputTest, ChineseTypedThroughTheInputMethodGoesInAtTheCaret) {
    UIInput* input = Field("Name", 8);
    int changes = 0;
    input->mOnChange.Add([&] { ++changes; });
    EXPECT_EQ(LabelOf("Name")->Text(), "Type here");

    ASSERT_TRUE(mDriver.Click("Name"));
    EXPECT_TRUE(input->IsSelected());
    mDriver.Compose("ni"); // still composing: shown, not yet the value
    EXPECT_EQ(input->Value(), "");
    EXPECT_EQ(LabelOf("Name")->Text(), "ni");
    mDriver.TypeText("你好");
    EXPECT_EQ(input->Value(), "你好");
    // The caret counts characters: two here, although they take six bytes in UTF-8.
    EXPECT_EQ(input->CaretPosition(), 2);
    mDriver.Key(Gfx::Key::Home);
    // The caret stands at the start after Home, so the text goes in front and the caret ends up
    // behind it.
    mDriver.TypeText("Hi ");
    EXPECT_EQ(input->Value(), "Hi 你好");
    mDriver.Key(Gfx::Key::End);
    mDriver.Key(Gfx::Key::Backspace);
    EXPECT_EQ(input->Value(), "Hi 你");
    mDriver.Key(Gfx::Key::Left);
    // Left puts the caret before the last character, so Delete removes the one after the caret.
    mDriver.Key(Gfx::Key::Delete);
    EXPECT_EQ(input->Value(), "Hi ");
    // Two typed texts, one Backspace and one Delete. Composing and caret moves are not changes.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(LabelOf("Name")->Text(), "Hi ");
}

TEST_F(UIInputTest, LimitCountsCharactersNotBytesAndDropsControlCharacters) {
    UIInput* input = Field("Name", 4);
    ASSERT_TRUE(mDriver.Type("Name", "宫廷\tAB"));
    // The tab is dropped before counting, which leaves exactly four characters.
    EXPECT_EQ(input->Value(), "宫廷AB");
    mDriver.TypeText("C");
    EXPECT_EQ(input->Value(), "宫廷AB");
    // Setting the value from code is cut to the limit as well, from six characters to four.
    input->SetValue("皇后皇后皇后");
    EXPECT_EQ(input->Value(), "皇后皇后");
}

TEST_F(UIInputTest, PasswordShowsStarsAndIsNeverCopied) {
    UIInput* input = Field("Secret", 0, UIInput::InputType::Password);
    DesktopServices::ClearRecords();
    DesktopServices::SetClipboardText("clip");
    ASSERT_TRUE(mDriver.Type("Secret", "pässwörd"));
    EXPECT_EQ(input->Value(), "pässwörd");
    // Eight stars for eight characters, although the two accented ones take two bytes each.
    EXPECT_EQ(LabelOf("Secret")->Text(), "********");
    mDriver.Key(static_cast<Gfx::Key>('c'), true);
    // The text placed beforehand must survive the copy key.
    EXPECT_EQ(DesktopServices::ClipboardText(), "clip");
}

TEST_F(UIInputTest, PasteInsertsOneLineAndEnterRunsTheSubmitList) {
    UIInput* input = Field("Chat", 20);
    int submitted = 0;
    input->mOnSubmit.Add([&] { ++submitted; });
    DesktopServices::SetClipboardText("two\nlines");
    ASSERT_TRUE(mDriver.Type("Chat", "> "));
    mDriver.Key(static_cast<Gfx::Key>('v'), true);
    // The line break in the pasted text has become a space.
    EXPECT_EQ(input->Value(), "> two lines");
    mDriver.Key(Gfx::Key::Enter);
    EXPECT_EQ(submitted, 1);
    // Text typed while another object has the focus does not reach the field.
    mDriver.ClickAt(Vec3{700, 400, 0});
    // The tapped point lies outside the 400 by 60 field at the centre, so the field lost its
    // selection.
    EXPECT_FALSE(input->IsSelected());
    mDriver.TypeText("lost");
    EXPECT_EQ(input->Value(), "> two lines");
}
