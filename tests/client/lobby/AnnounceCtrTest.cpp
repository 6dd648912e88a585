/*
 * Checks announcement files from text to screen. The plain tests feed JSON to Announce::Parse and
 * examine style inheritance, paragraph kinds, label markup and refusals. AnnounceBoardTest hands
 * the text to a board, steps the runtime and inspects the index buttons and bodies it built,
 * collecting reported errors in mErrors. The text and error callback must be in place before the
 * first step, because the board builds itself during the steps.
 */
#include "client/lobby/AnnounceCtr.h"

#include <gtest/gtest.h>

#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "tests/client/ClientTestSupport.h"

namespace {

using namespace PalaceClient;
using PalaceClientTests::ClientFixture;

// Styles resolve one level at a time, from body to paragraph to text. A null field or a size below
// 1 takes the enclosing value, while an absent field falls back to the default even when the
// enclosing style sets it.
TEST(AnnounceFile, AbsentFieldsReadAsDefaultsAndOnlyNullOrSizeBelowOneInherit) {
    const Announce::Set set = Announce::Parse(R"({"data":[{"title":"A","body":{
        "style":{"font":"kai","color":"0x112233","size":40,"type":"bold","align":"center"},
        "p":[{"style":{"color":null,"size":0},"texts":[{"text":"x","style":{"type":null}}]},
             {"texts":[{"text":"y"}]}]}}]})");
    ASSERT_EQ(set.data.size(), 1u);
    const Announce::Body& body = set.data[0].body;
    const Announce::Resolved base = Announce::FromStyle(body.style);
    EXPECT_EQ(base.font, "kai");
    EXPECT_EQ(base.size, 40);

    // Unset fields (null, size 0) come from the enclosing style; the absent ones are the defaults.
    const Announce::Resolved first = Announce::CreateStyle(base, body.p[0].style);
    EXPECT_EQ(first.color, "0x112233");
    EXPECT_EQ(first.size, 40);
    EXPECT_EQ(first.font, "syht");
    EXPECT_EQ(first.type, "normal");
    // The null type inherits from the paragraph, not from the body. The paragraph left its type
    // out and so became "normal", which hides the body's "bold" from the text.
    const Announce::Resolved line = Announce::CreateStyle(first, body.p[0].texts[0].style);
    EXPECT_EQ(line.type, "normal");
    EXPECT_EQ(line.size, 50); // the line's own style is absent: all its fields are defaults

    // This paragraph has no style at all, so the body's "kai" and "center" do not reach it.
    const Announce::Resolved plain = Announce::CreateStyle(base, body.p[1].style);
    EXPECT_EQ(plain.font, "syht");
    EXPECT_EQ(plain.align, "left");
}

// An img entry wins even with an empty url and with texts beside it. An empty texts list does not
// count, so the second paragraph falls through to its button, and a button without text counts as
// nothing.
TEST(AnnounceFile, ParagraphKindIsPictureThenTextsThenButton) {
    const Announce::Set set = Announce::Parse(R"({"data":[{"body":{"p":[
        {"img":{"url":"","height":10},"texts":[{"text":"t"}]},
        {"texts":[],"btn":{"text":"go"}},
        {"texts":[{"text":"only"}]},
        {"btn":{}},
        {}]}}]})");
    const auto& p = set.data[0].body.p;
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].KindOf(), Announce::Paragraph::Kind::Picture);
    EXPECT_EQ(p[1].KindOf(), Announce::Paragraph::Kind::Button);
    EXPECT_EQ(p[2].KindOf(), Announce::Paragraph::Kind::Texts);
    EXPECT_EQ(p[3].KindOf(), Announce::Paragraph::Kind::Nothing);
    EXPECT_EQ(p[4].KindOf(), Announce::Paragraph::Kind::Nothing);
}

// The colour loses its 0x prefix and its tag is not closed, while bold and italic are closed. An
// unknown type such as "wavy" adds no tag and leaves the text readable.
TEST(AnnounceFile, LabelTextOpensTheColourTagAndWrapsTheType) {
    Announce::Resolved style;
    style.color = "0xff0000";
    style.type = "bold";
    EXPECT_EQ(Announce::LabelText("Hail", style), "[ff0000][b]Hail[/b]");
    style.type = "italic";
    EXPECT_EQ(Announce::LabelText("Hail", style), "[ff0000][i]Hail[/i]");
    style.type = "wavy";
    EXPECT_EQ(Announce::LabelText("Hail", style), "[ff0000]Hail");
}

TEST(AnnounceFile, BrokenFilesAreRefusedWithAnError) {
    // The cases fail at different depths: no text, invalid JSON, a root that is not an object, an
    // entry that is not an object, and a title of the wrong type.
    for (const char* text : {"", "not json", "[1,2]", R"({"data":[1]})", R"({"data":[{"title":5}]})"})
        EXPECT_THROW(Announce::Parse(text), std::runtime_error) << text;
}

class AnnounceBoardTest : public ClientFixture {
protected:
    // Returns the board after two frames, with the file's content built or its failure already in
    // mErrors. The board is returned in both cases, so callers check mErrors themselves.
    AnnounceCtr* Build(const std::string& file) {
        Platform::SceneObject* root = mRuntime->CreateObject("Canvas");
        AnnounceCtr* board = AnnounceCtr::Create(root);
        board->mFileText = file;
        board->mOnError = [this](const std::string& text) { mErrors.push_back(text); };
        mRuntime->Step(1.0 / 60);
        mRuntime->Step(1.0 / 60);
        return board;
    }
    std::vector<std::string> mErrors;
};

TEST_F(AnnounceBoardTest, IndexButtonsAndTheFirstBodyLayout) {
    AnnounceCtr* board = Build(R"({"data":[
        {"title":"One","body":{"p":[{"img":{"url":"pic","height":300,"width":200}},
                                    {"texts":[{"text":"line"}]}]}},
        {"title":"Two"},{"title":"Three"}]})");
    ASSERT_TRUE(mErrors.empty()) << mErrors.front();
    // Index buttons stand 328 units apart: -565 + 328 = -237, and -237 + 328 = 91.
    const float xs[] = {-565, -237, 91};
    for (int i = 0; i < 3; ++i) {
        Platform::SceneObject* button = board->IndexSet->FindChild(std::to_string(i));
        ASSERT_NE(button, nullptr);
        EXPECT_FLOAT_EQ(button->LocalPosition().x, xs[i]);
        EXPECT_FLOAT_EQ(button->LocalPosition().y, 285);
    }
    Platform::SceneObject* grid = board->BodySet->FindChild("0/scroll_view/uigrid");
    ASSERT_NE(grid, nullptr);
    // Positions are centres and y runs downwards into the negative, so a picture 300 high sits at
    // -150.
    EXPECT_FLOAT_EQ(grid->FindChild("picture")->LocalPosition().y, -150);
    Platform::SceneObject* line = grid->FindChild("text0");
    const float height = line->GetComponent<Platform::UI::UILabel>()->MeasuredHeight();
    const int whole = static_cast<int>(height);
    // The text starts 20 units below the picture's 300, and half its height leads to its centre.
    // Both the cast and the division drop fractions: a measured height of 55.6 becomes 55, half of
    // that is 27, and y is -347.
    EXPECT_FLOAT_EQ(line->LocalPosition().y, static_cast<float>(-320 - whole / 2));
    EXPECT_EQ(board->ShownBody(), 0);
    EXPECT_TRUE(board->IndexIsOn(0));
}

TEST_F(AnnounceBoardTest, ClickingAnIndexShowsOnlyItsBody) {
    AnnounceCtr* board = Build(R"({"data":[{"title":"One"},{"title":"Two"}]})");
    // The first index is on after the build, so this click has to switch it off as well as turn
    // the second one on.
    board->IndexSet->FindChild("1")->GetComponent<Platform::UI::UIButton>()->Click();
    EXPECT_EQ(board->ShownBody(), 1);
    EXPECT_FALSE(board->IndexIsOn(0));
    EXPECT_TRUE(board->IndexIsOn(1));
}

TEST_F(AnnounceBoardTest, OnlyListedOperationsRun) {
    AnnounceCtr* board = Build(R"({"data":[{"title":"One","body":{"p":[
        {"btn":{"text":"close","function":{"gameObject":" ","className":"AnnounceCtr","methodName":"CloseBoard"}}},
        {"btn":{"text":"quit","function":{"className":"Runtime","methodName":"Quit"}}}]}}]})");
    // The unlisted operation raises no error during the build; it is refused when its button is
    // pressed.
    ASSERT_TRUE(mErrors.empty());
    Platform::SceneObject* grid = board->BodySet->FindChild("0/scroll_view/uigrid");
    std::vector<Platform::SceneObject*> buttons;
    for (Platform::SceneObject* child : grid->Children())
        buttons.push_back(child);
    ASSERT_EQ(buttons.size(), 2u);
    // The refused button is pressed first, while the board is still open, because the other one
    // closes it.
    buttons[1]->FindChild("sprite")->GetComponent<Platform::UI::UIButton>()->Click();
    ASSERT_EQ(mErrors.size(), 1u);
    EXPECT_NE(mErrors[0].find("not found"), std::string::npos);
    EXPECT_TRUE(board->AnnounceBoard->ActiveSelf());
    buttons[0]->FindChild("sprite")->GetComponent<Platform::UI::UIButton>()->Click();
    EXPECT_FALSE(board->AnnounceBoard->ActiveSelf());
}

// Unlike an unlisted operation, a named object that cannot be found fails during the build. The
// build ends there, so the valid second entry gets no index button either.
TEST_F(AnnounceBoardTest, AButtonNamingAMissingObjectStopsTheBuild) {
    AnnounceCtr* board = Build(R"({"data":[
        {"title":"One","body":{"p":[{"btn":{"text":"x","function":{"gameObject":"Nowhere","className":"AnnounceCtr","methodName":"TestFunction"}}}]}},
        {"title":"Two"}]})");
    ASSERT_EQ(mErrors.size(), 1u);
    EXPECT_NE(mErrors[0].find("Nowhere"), std::string::npos);
    EXPECT_EQ(board->IndexSet->FindChild("1"), nullptr);
}

TEST_F(AnnounceBoardTest, ABrokenFileBuildsNoIndexAndReportsIt) {
    AnnounceCtr* board = Build("{ not json");
    EXPECT_EQ(mErrors.size(), 1u);
    // The index container still exists after a failed parse; it just has no children.
    EXPECT_EQ(board->IndexSet->ChildCount(), 0u);
}

} // namespace
