/*
 * Plays short scripts through the story player and checks the lines and pictures shown, the step
 * reached and what is stored. A test writes its steps as JSON under a path, makes a player and
 * starts it with initialize or ContinuePlay; Run then lets time pass and Tap acts as the player's
 * touch. Steps that need no answer are played in a row until one that waits, so mPlayedCount and
 * the shown line tell how far the script went. Progress, favour and chapter records live in the
 * shared DataCtr and are set before the start.
 */
#include "client/story/GalUICtr.h"

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "client/story/GlobalBasicSetting.h"
#include "client/story/StoryViews.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"
#include "tests/client/story/StoryTestSupport.h"

namespace GalUICtrTests {

using namespace PalaceClient;
using Json = nlohmann::ordered_json;
using Type = GalUIConstants::GalUITypes;

// Returns a JSON object by value, so a test can add further fields to the step, such as
// "CheckPoint".
Json Talk(const std::string& character, const std::string& line) {
    return {{"type", "talk"}, {"character", character}, {"line", line}};
}

// Whether the view's sprite shows the built-in picture of that path (with or without its extension).
bool Shows(Platform::SceneObject* view, const std::string& path) {
    // The view must carry a sprite; its component is used unchecked.
    const std::string& picture = view->GetComponent<Platform::UI::UISprite>()->mPicture;
    return picture == path || picture == path + ".png";
}

// A line long enough to be still typing a few frames after it starts.
const std::string LONG_LINE(120, 'x');

class StoryPlayer : public PalaceClientTests::StoryPlayerFixture {
protected:
    // -1 means that no check point was ever stored, which keeps it apart from a stored index of 0.
    int Stored() const { return mStored->GetInt("7GuidePlayCount", -1); }
};

// The mark is given once as true and once as the number 1; both must count.
TEST_F(StoryPlayer, CheckPointsStoreTheIndexOfTheStepThatCarriesThem) {
    Json steps = Json::array();
    steps.push_back(Talk("empress", "first"));
    steps[0]["CheckPoint"] = true;
    // The text carries the step's own index, so the shown line tells which step is playing.
    for (int i = 1; i < 9; ++i)
        steps.push_back(Talk("empress", "line" + std::to_string(i)));
    steps[7]["CheckPoint"] = 1;
    WriteScript("fixture/check", steps);
    MakePlayer(false)->initialize("fixture/check", 0);
    EXPECT_EQ(Stored(), 0);
    // Half a second is enough for these short lines to finish typing, so each tap moves on by one
    // step instead of completing the line. Six rounds lead from "first" to "line6".
    for (int i = 1; i <= 6; ++i) {
        Run(0.5);
        Tap();
    }
    EXPECT_EQ(mPlayer->ShownLine(), "line6");
    // Steps 1 to 6 carry no mark, so the index stored by step 0 stays. Step 7 stores its own as
    // soon as it is shown, without a further tap.
    EXPECT_EQ(Stored(), 0);
    Run(0.5);
    Tap();
    EXPECT_EQ(mPlayer->ShownLine(), "line7");
    EXPECT_EQ(Stored(), 7);
}

TEST_F(StoryPlayer, TheFirstTapCompletesALineTheSecondPlaysOnAndAutoWaitsTwoSeconds) {
    WriteScript("fixture/taps", Json::array({Talk("empress", LONG_LINE), Talk("steward", "second"),
                                             Talk("empress", "third"), Talk("steward", "fourth")}));
    MakePlayer(false)->initialize("fixture/taps", 0);
    auto* typewriter = mPlayer->RecentShownText->GetComponent<Platform::UI::UITypewriter>();
    // After 0.1 s the 120 letters are still being typed, which the first tap needs in order to
    // have something to complete.
    Run(0.1);
    ASSERT_TRUE(typewriter->IsActive());
    Tap();
    EXPECT_FALSE(typewriter->IsActive());
    EXPECT_EQ(mPlayer->ShownLine(), LONG_LINE);
    // The count includes the line on screen, so it is already 1 here and a tap that only completes
    // the typing leaves it alone.
    EXPECT_EQ(mPlayer->mPlayedCount, 1);
    Tap();
    EXPECT_EQ(mPlayer->ShownLine(), "second");
    EXPECT_EQ(mPlayer->ShownName(), "Steward");

    // Auto: the third line comes by itself 2 s after the second finished typing, not before.
    Run(0.5);
    // The second line has finished typing, so switching auto on moves to the third at once.
    mPlayer->EnableAuto();
    EXPECT_EQ(mPlayer->ShownLine(), "third");
    Run(0.5);
    ASSERT_FALSE(typewriter->IsActive());
    // This ends 1.8 s after the third line began, which is less than 2 s after its typing ended.
    // The next run reaches 2.2 s, enough for a short line typed within about 0.2 s.
    Run(1.3);
    EXPECT_EQ(mPlayer->ShownLine(), "third");
    Run(0.4);
    EXPECT_EQ(mPlayer->ShownLine(), "fourth");
}

// One tap must carry the player from the first line through five steps to the "shadow" step, which
// waits for a tap of its own.
TEST_F(StoryPlayer, StepsThatNeedNoAnswerPlayInOneTapUpToTheNextWaitingStep) {
    Json steps = Json::array({Talk("empress", "start"),
                              {{"type", "bg"}, {"background", "pic/hall"}},
                              {{"type", "cg"}, {"cg", "pic/scene"}},
                              {{"type", "trigger"}, {"enable_trigger", true}},
                              {{"type", "cg"}, {"cg", "none"}},
                              {{"type", "shadow"}},
                              Talk("steward", "after")});
    WriteScript("fixture/run", steps);
    MakePlayer(false)->initialize("fixture/run", 0);
    Run(0.5);
    Tap();
    // The first line plus the five steps at index 1 to 5. The illustration set on the way is down
    // again, because the "none" step was played too.
    EXPECT_EQ(mPlayer->mPlayedCount, 6);
    EXPECT_TRUE(mPlayer->ShadowDisplay->ActiveSelf());
    EXPECT_FALSE(mPlayer->StoryModeCg->ActiveSelf());
    EXPECT_TRUE(Shows(mPlayer->Background, "pic/hall"));
    // This tap both takes the shadow away and plays the next line.
    Tap();
    EXPECT_FALSE(mPlayer->ShadowDisplay->ActiveSelf());
    EXPECT_EQ(mPlayer->ShownLine(), "after");
}

// All 50000 steps are played inside initialize. A player that called itself for each of them would
// need as many nested calls, so the steps have to be played in a loop.
TEST_F(StoryPlayer, ALongRunOfAtOnceStepsDoesNotDeepenTheStack) {
    Json steps = Json::array();
    for (int i = 0; i < 50000; ++i)
        steps.push_back({{"type", "trigger"}, {"enable_trigger", true}});
    steps.push_back(Talk("empress", "end"));
    WriteScript("fixture/long", steps);
    MakePlayer(false)->initialize("fixture/long", 0);
    EXPECT_EQ(mPlayer->ShownLine(), "end");
}

TEST_F(StoryPlayer, TheSpeakerIsShownInItsSlotAndTheOtherStepsBackANarratorHidesBoth) {
    WriteScript("fixture/slots",
                Json::array({Talk("steward", "a"),
                             {{"type", "talk"}, {"character", "empress"}, {"line", "b"}, {"emoji", "smile"}},
                             Talk("narrator", "c")}));
    MakePlayer(false)->initialize("fixture/slots", 0);
    // Slot 0 is the left one, where the empress stands, and slot 1 the right one, where the
    // steward's picture is mirrored.
    Platform::SceneObject* left = mPlayer->Characters[0];
    Platform::SceneObject* right = mPlayer->Characters[1];
    EXPECT_FALSE(left->ActiveSelf());
    EXPECT_TRUE(right->ActiveSelf());
    auto* rightSprite = right->GetComponent<Platform::UI::UISprite>();
    EXPECT_TRUE(Shows(right, "pic/steward"));
    EXPECT_EQ(rightSprite->mFlip, Platform::UI::UIFlip::Horizontally);
    Run(0.2);
    Tap();
    EXPECT_TRUE(left->ActiveSelf());
    // The step's "emoji" is joined to the character's picture name with an underscore: empress and
    // smile give pic/empress_smile.
    EXPECT_TRUE(Shows(left, "pic/empress_smile"));
    EXPECT_EQ(left->GetComponent<Platform::UI::UISprite>()->mFlip, Platform::UI::UIFlip::Nothing);
    // The steward stays visible while the empress speaks; a tween running forwards moves the
    // silent slot back.
    auto* pushedBack = right->GetComponent<Platform::UI::UITweener>();
    EXPECT_TRUE(pushedBack->Enabled());
    EXPECT_TRUE(pushedBack->Forwards());
    Run(0.2);
    Tap();
    EXPECT_FALSE(left->ActiveSelf());
    EXPECT_FALSE(right->ActiveSelf());
    EXPECT_EQ(mPlayer->ShownName(), "Narrator");
}

// Values up to 188 are kept, but one beyond that becomes 178 and not 188: 188 stays, 189 turns
// into 178, and -5000 into -178. The y value passes through without a limit.
TEST_F(StoryPlayer, TheTextBoxXIsClampedToTheScreenAndYIsNot) {
    struct Row {
        Json mPosition;
        float mX;
        float mY;
    };
    const Row rows[] = {
        {{{"x", 5000}, {"y", -5000}}, 178, -5000},
        {{{"x", -5000}}, -178, 7},
        {{{"x", 188}}, 188, 7},
        {{{"x", 189}}, 178, 7},
        {{{"y", 12}}, 3, 12},
        {{{"x", "far"}}, 3, 7},
    };
    for (const Row& row : rows) {
        // The function changes these in place. A coordinate that is absent or not a number keeps
        // its starting value, here 3 or 7.
        float x = 3;
        float y = 7;
        GlobalBasicSetting::SetTextBoxPosition(row.mPosition, x, y);
        EXPECT_EQ(x, row.mX) << row.mPosition.dump();
        EXPECT_EQ(y, row.mY) << row.mPosition.dump();
    }
    // The settings file's own position, then a line's position for that line only.
    WriteScript(
        "fixture/box",
        Json::array(
            {{{"type", "talk"}, {"character", "empress"}, {"line", "a"}, {"textBoxSettings", {{"x", -9000}}}},
             Talk("empress", "b")}));
    MakePlayer(false)->initialize("fixture/box", 0);
    // The line's own x of -9000 is clamped to -178. It gives no y, so the -300 of the settings
    // file remains.
    EXPECT_EQ(mPlayer->TextBox->LocalPosition().x, -178);
    EXPECT_EQ(mPlayer->TextBox->LocalPosition().y, -300);
    Run(0.2);
    Tap();
    // The second line has no position of its own and returns to the x of 40 from the settings
    // file.
    EXPECT_EQ(mPlayer->TextBox->LocalPosition().x, 40);
}

TEST_F(StoryPlayer, AChoicePlayedTwiceShowsOnceAndStaysUntilAnAnswer) {
    WriteScript("fixture/choice", Json::array({{{"type", "choice"},
                                                {"character", "empress"},
                                                {"line", "question"},
                                                {"choice",
                                                 {{{"line", "yes"}, {"nextPath", "fixture/a"}},
                                                  {{"line", "no"}, {"nextPath", "fixture/b"}}}}}}));
    WriteScript("fixture/a", Json::array({Talk("empress", "chose a")}));
    WriteScript("fixture/b", Json::array({Talk("empress", "chose b")}));
    // A value other than 0, so that the reset by the answer can be seen.
    mStored->SetInt("7GuidePlayCount", 5);
    // The tests whose steps reach into the story scene, as the choice buttons do here, make the
    // player with true.
    MakePlayer(true)->initialize("fixture/choice", 0);
    EXPECT_TRUE(mScene->ChoicePart->ActiveSelf());
    auto* typewriter = mPlayer->RecentShownText->GetComponent<Platform::UI::UITypewriter>();
    Run(0.5);
    ASSERT_FALSE(typewriter->IsActive());
    // With the typing done, this tap plays the same step again. Showing the question anew would
    // restart the typewriter, which is what the next check looks for.
    Tap();
    EXPECT_FALSE(typewriter->IsActive()) << "the question is not shown again";
    // A choice is not counted as played while it waits, so the player stays on it.
    EXPECT_EQ(mPlayer->mPlayedCount, 0);
    EXPECT_EQ(mPlayer->ChoicePathB, "fixture/b");
    // The answer starts the script named by its "nextPath", and that path becomes the current one.
    mScene->ChoicePart->FindChild("PartB")->GetComponent<Platform::UI::UIButton>()->Click();
    EXPECT_FALSE(mScene->ChoicePart->ActiveSelf());
    EXPECT_EQ(mPlayer->ShownLine(), "chose b");
    EXPECT_EQ(mPlayer->currentPath, "fixture/b");
    EXPECT_EQ(Stored(), 0) << "an answer resets the rewind point";
}

// The empress goes from 3 to -2. The steward has no entry yet and counts from 0 to 2. The crisis
// goes from 0 by way of -2 to 3; stopping at zero on the way would give 5.
TEST_F(StoryPlayer, FavourAndCrisisAddWhatTheStepsGiveNegativeIncluded) {
    StoryModeRecord& story = DataCtr::Instance().storyModeRecord;
    story.mFavorabilityDegree["empress"] = 3;
    WriteScript("fixture/favour",
                Json::array({{{"type", "favor"}, {"character", "empress"}, {"favorLevel", -5}},
                             {{"type", "favor"}, {"character", "steward"}, {"favorLevel", 2}},
                             {{"type", "crisis"}, {"crisisLevel", -2}},
                             {{"type", "crisis"}, {"crisisLevel", 5}},
                             Talk("empress", "done")}));
    // None of the four steps waits, so the sums are complete when initialize returns.
    MakePlayer(true)->initialize("fixture/favour", 0);
    EXPECT_EQ(story.mFavorabilityDegree["empress"], -2);
    EXPECT_EQ(story.mFavorabilityDegree["steward"], 2);
    EXPECT_EQ(story.mCrisisLevel, 3);
}

// The record starts with chapters 1 and 2, so the first end of chapter 3 appends an entry, and the
// second one finds that entry and merges into it.
TEST_F(StoryPlayer, AChapterEndAppendsOrUpdatesTheChaptersOwnEntry) {
    StoryModeRecord& story = DataCtr::Instance().storyModeRecord;
    story.mStoreRecords = StoryModeRecordStore::CreateFromJSON(
        R"({"currentCheckPoint":2,"checkPointList":[{"checkPointNumber":1,"score":4,"savingTime":"t1","crisisDegree":1},
            {"checkPointNumber":2,"score":4,"savingTime":"t2","crisisDegree":0}]})");
    story.mCrisisLevel = 2;
    story.mFavorabilityDegree = {{"empress", 1}};
    WriteScript("fixture/end3",
                Json::array({{{"type", "chapterEnd"}, {"currentLevel", 3}}, Talk("empress", "x")}));
    MakePlayer(true)->initialize("fixture/end3", 0);
    // A reference, so that the checks after the second play see the updated record.
    const StoryModeRecordStore& record = story.mStoreRecords;
    ASSERT_EQ(record.checkPointList.size(), 3u);
    EXPECT_EQ(record.checkPointList[2].checkPointNumber, 3);
    EXPECT_EQ(record.checkPointList[2].score, 4);
    EXPECT_EQ(record.checkPointList[2].crisisDegree, 2);
    EXPECT_FALSE(record.checkPointList[2].savingTime.empty());
    EXPECT_EQ(record.currentCheckPoint, 3);

    // Played again: the same entry, the lower crisis kept, each character's higher favour kept.
    story.mCrisisLevel = 4;
    story.mFavorabilityDegree = {{"empress", 0}, {"steward", 6}};
    mPlayer->initialize("fixture/end3", 0);
    ASSERT_EQ(record.checkPointList.size(), 3u);
    EXPECT_EQ(record.checkPointList[2].crisisDegree, 2);
    // Gathered into a map, so the checks do not depend on the order of the list.
    std::map<std::string, int> favour;
    for (const auto& entry : *record.checkPointList[2].characterFavorabilityList)
        favour[entry.character] = entry.favorLevel;
    EXPECT_EQ(favour["empress"], 1);
    EXPECT_EQ(favour["steward"], 6);
    EXPECT_EQ(record.currentCheckPoint, 3);
}

// The record holds chapters 1 and 3, so chapter 2's place by position, index 1, belongs to chapter
// 3. The entry has to be found by its number, and a new one goes to the end even when the numbers
// are then out of order.
TEST_F(StoryPlayer, AChapterEndNeverOverwritesAnotherChaptersEntry) {
    StoryModeRecord& story = DataCtr::Instance().storyModeRecord;
    story.mStoreRecords = StoryModeRecordStore::CreateFromJSON(
        R"({"currentCheckPoint":3,"checkPointList":[{"checkPointNumber":1,"score":4,"savingTime":"t1","crisisDegree":0},
            {"checkPointNumber":3,"score":4,"savingTime":"t3","crisisDegree":0}]})");
    WriteScript("fixture/end2",
                Json::array({{{"type", "chapterEnd"}, {"currentLevel", 2}}, Talk("empress", "x")}));
    MakePlayer(true)->initialize("fixture/end2", 0);
    const StoryModeRecordStore& record = story.mStoreRecords;
    ASSERT_EQ(record.checkPointList.size(), 3u);
    EXPECT_EQ(record.checkPointList[1].checkPointNumber, 3);
    EXPECT_EQ(record.checkPointList[1].savingTime, "t3");
    EXPECT_EQ(record.checkPointList[2].checkPointNumber, 2);
}

TEST_F(StoryPlayer, AfterTheFirstDrawSucceededEveryLaterDrawSequenceIsSkipped) {
    const Json steps =
        Json::array({{{"type", "draw_card"}, {"status", "start"}, {"bg", "pic/draw"}},
                     Talk("steward", "draw now"),
                     {{"type", "draw_card"}, {"status", "drawing_starts"}, {"drawcard_mask", "pic/mask"}},
                     {{"type", "draw_card"}, {"status", "drawing_ends"}},
                     {{"type", "draw_card"}, {"status", "end"}},
                     Talk("empress", "after the draw")});
    WriteScript("fixture/draw", steps);
    // Progress 0 stands for a player who has not drawn yet. The success call raises it to 1, and
    // that is what makes the second play skip the sequence.
    DataCtr::Instance().SetUserProgress(0);
    MakePlayer(true)->initialize("fixture/draw", 0);
    EXPECT_TRUE(mPlayer->CardDrawing->ActiveSelf()) << "a first draw opens the panel";
    mPlayer->OnCardsDrawingSuccess();
    EXPECT_EQ(DataCtr::Instance().GetUserProgress(), 1);

    mPlayer->initialize("fixture/draw", 0);
    // The steward's "draw now" lies between the start and end steps and is skipped with them. All
    // six steps count as passed, with no tap needed.
    EXPECT_EQ(mPlayer->ShownLine(), "after the draw");
    EXPECT_EQ(mPlayer->mPlayedCount, 6);
}

TEST_F(StoryPlayer, WithoutADrawViewTheDrawIsPassedOverInsteadOfWaitingForEver) {
    WriteScript(
        "fixture/nodraw",
        Json::array({{{"type", "draw_card"}, {"status", "start"}, {"bg", "pic/draw"}},
                     Talk("steward", "draw now"),
                     {{"type", "draw_card"}, {"status", "drawing_starts"}, {"drawcard_mask", "pic/mask"}},
                     {{"type", "draw_card"}, {"status", "drawing_ends"}},
                     Talk("steward", "{0} leads"),
                     {{"type", "draw_card"}, {"status", "end"}}}));
    DataCtr::Instance().SetUserProgress(0);
    // With no hook there is nobody to build a draw view, and so nothing that could later report
    // the draw as finished.
    GalUICtr::CardDrawPreparerHook() = nullptr;
    MakePlayer(true)->initialize("fixture/nodraw", 0);
    Run(0.2);
    Tap();
    EXPECT_EQ(mPlayer->ShownLine(), "draw now");
    Run(0.3);
    Tap();
    // The step that starts the drawing hides the text box when a draw view exists. Here both it
    // and the tap button must be usable, or the story could not go on.
    EXPECT_TRUE(mPlayer->TriggerButton->ActiveSelf());
    EXPECT_TRUE(mPlayer->TextBox->ActiveSelf());
    // This step has no "args", so the placeholder stays in the text as written.
    EXPECT_EQ(mPlayer->ShownLine(), "{0} leads");
}

// The draw view the story puts on its panel is seen where the draw needs it: over the hall and under the
// text box while the steward speaks, over the veil while the player draws, and under the text box again.
TEST_F(StoryPlayer, TheDrawViewLiesOverTheHallUnderTheLineAndOverTheVeilForTheDraw) {
    WriteScript(
        "fixture/layers",
        Json::array({{{"type", "draw_card"}, {"status", "start"}, {"bg", "pic/draw"}},
                     Talk("steward", "draw now"),
                     {{"type", "draw_card"}, {"status", "drawing_starts"}, {"drawcard_mask", "pic/mask"}},
                     {{"type", "draw_card"}, {"status", "drawing_ends"}},
                     Talk("steward", "drawn"),
                     {{"type", "draw_card"}, {"status", "end"}}}));
    DataCtr::Instance().SetUserProgress(0);
    // The hook is shared by the whole program. The destructor clears it even when an ASSERT leaves
    // the test early, so later tests do not inherit it.
    struct Unhook {
        ~Unhook() { GalUICtr::CardDrawPreparerHook() = nullptr; }
    } unhook;
    // The two depths, 3 and 10, matter only by their order: the picture must stay below the button
    // wherever the view is moved.
    GalUICtr::CardDrawPreparerHook() = [](GalUICtr&, Platform::SceneObject* parent) {
        Platform::SceneObject* view = parent->CreateChild("CardDrawingSetInfo");
        view->CreateChild("Picture")->AddComponent<Platform::UI::UISprite>()->mDepth = 3;
        Platform::SceneObject* button = view->CreateChild("DrawTenButton");
        button->AddComponent<Platform::UI::UISprite>()->mDepth = 10;
        button->AddComponent<Platform::UI::UIButton>();
        StoryViews::PlaceDrawView(view);
        return view;
    };
    MakePlayer(true)->initialize("fixture/layers", 0);
    const auto depth = [](Platform::SceneObject* object) {
        return object->GetComponent<Platform::UI::UIWidget>()->mDepth;
    };
    Platform::SceneObject* view = mPlayer->CardDrawObj;
    ASSERT_NE(view, nullptr);
    Platform::SceneObject* picture = view->FindChild("Picture");
    Platform::SceneObject* button = view->FindChild("DrawTenButton");
    // These three are read once as fixed marks, while the depths of the picture and the button are
    // read anew at each check, since the story moves them.
    const int hall = depth(mPlayer->CardDrawing->FindChild("Background"));
    const int veil = depth(mPlayer->CardDrawing->FindChild("DrawCardMask"));
    const int textBox = depth(mPlayer->TextBox);
    // The order wanted while a line is shown is hall, picture, button, text box, with the tap
    // button above the draw button as well.
    const auto underTheLine = [&] {
        return depth(picture) > hall && depth(picture) < depth(button) && depth(button) < textBox &&
               depth(button) < depth(mPlayer->TriggerButton);
    };
    EXPECT_TRUE(underTheLine());
    // The draw button can be seen during the steward's line but must not react until the drawing
    // starts.
    EXPECT_FALSE(button->GetComponent<Platform::UI::UIButton>()->IsEnabled());
    Run(0.2);
    Tap();
    EXPECT_EQ(mPlayer->ShownLine(), "draw now");
    EXPECT_TRUE(underTheLine());
    Run(0.3);
    Tap();
    EXPECT_FALSE(mPlayer->TextBox->ActiveSelf());
    EXPECT_TRUE(mPlayer->CardDrawing->FindChild("DrawCardMask")->ActiveSelf());
    EXPECT_GT(depth(picture), veil);
    EXPECT_GT(depth(button), veil);
    EXPECT_TRUE(button->GetComponent<Platform::UI::UIButton>()->IsEnabled());
    // Dismissing the draw resumes the script without a tap: the "drawing_ends" step is passed, the
    // next line appears and the view goes back under it.
    mPlayer->OnDismissDrawCard({});
    EXPECT_EQ(mPlayer->ShownLine(), "drawn");
    EXPECT_TRUE(underTheLine());
}

TEST_F(StoryPlayer, TheDrawnLeaderNamesALaterLine) {
    WriteScript("fixture/leader", Json::array({{{"type", "talk"},
                                                {"character", "steward"},
                                                {"line", "{0} leads"},
                                                {"args", {"DRAW_CARD_LEADER_NAME", "MISSING"}}}}));
    // The player is made first and started later, because the name must be in the dictionary
    // before the line is shown.
    MakePlayer(false);
    mPlayer->GalKeyDictionary[GalUICtr::DrawCardsInfo::DRAW_CARD_LEADER_NAME] = "The Empress";
    mPlayer->initialize("fixture/leader", 0);
    // "{0}" takes the first entry of "args", which is a key of the dictionary and not the text
    // itself. The unknown second key has no placeholder and does no harm.
    EXPECT_EQ(mPlayer->ShownLine(), "The Empress leads");
}

TEST_F(StoryPlayer, BadScriptsAndStepsNeverStopThePlayer) {
    WriteScript("fixture/unknown",
                Json::array({{{"type", "Talk"}}, {{"type", "highlight"}}, Talk("empress", "on")}));
    // A negative start index plays from the beginning. "Talk" with a capital letter is not a known
    // type, so it is passed over like the others.
    MakePlayer(false)->initialize("fixture/unknown", -6);
    EXPECT_EQ(mPlayer->ShownLine(), "on") << "unknown and unhandled types are passed over";

    mPlayer->initialize("fixture/none", 0);
    EXPECT_TRUE(mPlayer->LoadFailed());
    // A tap after a failed load must do nothing, as there are no steps to play.
    Tap();
    EXPECT_EQ(mPlayer->StepCount(), 0);

    // The brackets are balanced, so the depth of 5000 nested arrays alone has to make the load
    // fail.
    WriteData("play/fixture/deep.json", "{\"play\":" + std::string(5000, '[') + std::string(5000, ']') + "}");
    // The file was written directly to the data folder, so the assets are scanned again before the
    // player asks for it.
    mAssets->Rescan();
    mPlayer->initialize("fixture/deep", 0);
    EXPECT_TRUE(mPlayer->LoadFailed());
    WriteData("play/fixture/garbage.json", "not json at all");
    mAssets->Rescan();
    mPlayer->initialize("fixture/garbage", 0);
    EXPECT_TRUE(mPlayer->LoadFailed());
}

TEST_F(StoryPlayer, AScriptResumedInANewSceneShowsTheBackgroundAndIllustrationItsEarlierStepsSet) {
    // As after a battle: the scene is new, the script resumes at its check point past its "bg" steps.
    Json steps = Json::array({{{"type", "bg"}, {"background", "pic/hall"}},
                              Talk("empress", "before"),
                              {{"type", "bg"}, {"background", "pic/draw"}},
                              {{"type", "cg"}, {"cg", "pic/scene"}},
                              Talk("empress", "at the check point"),
                              {{"type", "bg"}, {"background", "pic/mask"}},
                              {{"type", "cg"}, {"cg", "none"}},
                              Talk("empress", "later")});
    steps[4]["CheckPoint"] = true;
    WriteScript("fixture/resume", steps);
    // Resuming at index 4 must look back over the steps before it: the background of step 2
    // replaces that of step 0, and step 3 gives the illustration. Steps 5 and 6 lie ahead and must
    // not show yet.
    MakePlayer(false)->ContinuePlay("fixture/resume", 4);
    EXPECT_EQ(mPlayer->ShownLine(), "at the check point");
    EXPECT_TRUE(Shows(mPlayer->Background, "pic/draw")) << "the last background before the resume point";
    EXPECT_TRUE(mPlayer->StoryModeCg->ActiveSelf());
    EXPECT_TRUE(Shows(mPlayer->StoryModeCg, "pic/scene"));

    // An illustration taken down before the resume point stays down.
    MakePlayer(false)->ContinuePlay("fixture/resume", 7);
    EXPECT_EQ(mPlayer->ShownLine(), "later");
    EXPECT_TRUE(Shows(mPlayer->Background, "pic/mask"));
    EXPECT_FALSE(mPlayer->StoryModeCg->ActiveSelf());
}

TEST_F(StoryPlayer, StepsThatNeedTheStorySceneLeaveAnotherHostWaiting) {
    WriteScript("fixture/elsewhere",
                Json::array({{{"type", "battle"}, {"battlePath", "play/x"}}, Talk("empress", "x")}));
    // Made without the story scene, so nobody takes up the battle. The step still counts as played
    // and the player waits; the tap does not get past it, and the shown line stays empty.
    MakePlayer(false)->initialize("fixture/elsewhere", 0);
    EXPECT_TRUE(mPlayer->isWaiting);
    EXPECT_EQ(mPlayer->mPlayedCount, 1);
    Tap();
    EXPECT_EQ(mPlayer->ShownLine(), "");
}

// Name and Parse must undo each other, since scripts give their step types as text.
TEST(StoryTypes, EveryMemberReadsByItsExactName) {
    for (Type type :
         {Type::jump, Type::talk, Type::battle, Type::draw_card, Type::staff, Type::cards_actions}) {
        EXPECT_EQ(GalUIConstants::Parse(GalUIConstants::Name(type)), type);
    }
    // The number itself is fixed here too, so renumbering this member would fail the test.
    EXPECT_EQ(static_cast<int>(*GalUIConstants::Parse("staff")), 418);
    // Reading is case-sensitive and has no fallback type: a near miss or an empty name gives no
    // value.
    EXPECT_FALSE(GalUIConstants::Parse("Talk").has_value());
    EXPECT_FALSE(GalUIConstants::Parse("").has_value());
}

} // namespace GalUICtrTests
