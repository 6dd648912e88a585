/*
 * Checks label measuring, line wrapping and the gradual reveal of text. Sizes are recomputed from
 * the text, font size, line spacing and wrap width, and can be read straight after a setter
 * without running a frame. The typewriter works on the label of its own object by limiting how
 * many characters are visible, and it advances as the runtime steps.
 */
#include "platform/ui/UILabel.h"

#include <gtest/gtest.h>

#include "tests/platform/ui/UITestFixture.h"

using namespace Platform;
using namespace Platform::UI;

class UILabelTest : public UITest {
protected:
    UILabel* Make(const std::string& text, int size = 30) {
        SceneObject* o = mRuntime.CreateObject("Label");
        auto* label = o->AddComponent<UILabel>();
        label->SetFontSize(size);
        label->SetText(text);
        return label;
    }
};

TEST_F(UILabelTest, SizeFollowsTheTextAndTagsTakeNoRoom) {
    UILabel* plain = Make("Palace court");
    const float width = plain->MeasuredWidth();
    EXPECT_GT(width, 100.0f);
    EXPECT_FLOAT_EQ(plain->MeasuredHeight(), 30.0f);
    // Without a wrap width the widget takes the width of its text.
    EXPECT_FLOAT_EQ(plain->mWidth, width);
    UILabel* tagged = Make("[ff0000]Palace[-] [b][/b]court");
    EXPECT_FLOAT_EQ(tagged->MeasuredWidth(), width);
    // "Palace court" has 12 characters with its space; tags are not counted.
    EXPECT_EQ(tagged->CharacterCount(), 12);
    plain->SetText("Palace court\nsecond line");
    EXPECT_EQ(plain->LineCount(), 2);
    EXPECT_FLOAT_EQ(plain->MeasuredHeight(), 60.0f);
    plain->SetSpacingY(4);
    // Spacing is added between lines only: 2 * 30 + 4 = 64.
    EXPECT_FLOAT_EQ(plain->MeasuredHeight(), 64.0f);
}

TEST_F(UILabelTest, WrappingKeepsWordsAndBreaksChineseAnywhere) {
    UILabel* label = Make("one two three four five six seven", 30);
    label->SetWrapWidth(150);
    EXPECT_GT(label->LineCount(), 2);
    // With a wrap width the widget takes that width, while the measured width is that of the text
    // itself and may be smaller.
    EXPECT_FLOAT_EQ(label->mWidth, 150.0f);
    EXPECT_LE(label->MeasuredWidth(), 150.0f);
    EXPECT_FLOAT_EQ(label->MeasuredHeight(), 30.0f * label->LineCount());
    UILabel* chinese = Make("宫廷宫廷宫廷宫廷宫廷宫廷", 30);
    chinese->SetWrapWidth(100);
    // Twelve characters at three to a line make four lines.
    EXPECT_EQ(chinese->LineCount(), 4); // three 30-unit characters to a line
}

TEST_F(UILabelTest, TypewriterRevealsOverTimeAndFinishNowRunsTheListOnce) {
    UILabel* label = Make("Hello there");
    auto* writer = label->Object().AddComponent<UITypewriter>();
    writer->mCharsPerSecond = 10;
    int finished = 0;
    writer->mOnFinished.Add([&] { ++finished; });
    mRuntime.Step(0.35);
    // 0.35 s at 10 a second is 3.5 characters, and only whole ones show. After 0.55 s it is 5.
    EXPECT_EQ(label->VisibleCharacters(), 3);
    mRuntime.Step(0.2);
    EXPECT_EQ(label->VisibleCharacters(), 5);
    writer->Finish();
    // -1 stands for the whole text, with no limit.
    EXPECT_EQ(label->VisibleCharacters(), -1);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(writer->IsActive());
    // Finishing again must not run the list a second time.
    writer->Finish();
    mRuntime.Step(2.0);
    EXPECT_EQ(finished, 1);
    // Restarted, it runs to the end by itself; game time at scale 0 does not stop it.
    mRuntime.Clock().SetTimeScale(0);
    writer->Restart();
    EXPECT_EQ(label->VisibleCharacters(), 0);
    // 1.2 s is enough for 12 characters, one more than the text has.
    mRuntime.StepFrames(12, 0.1);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(label->VisibleCharacters(), -1);
    mRuntime.Clock().SetTimeScale(1);
}
