#include "client/story/GuideSceneController.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/lobby/LobbyScenes.h"
#include "client/story/GalUICtr.h"
#include "client/story/StoryScenes.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "tests/client/lobby/LobbySceneFixture.h"

namespace GuideSceneControllerTests {

using namespace PalaceClient;
using Palace::DevServer::RestFault;
using Json = nlohmann::ordered_json;

// The chapter comes from the number after "ch" in the folder, not from the part: "ch12/part_3"
// gives 12. A path without a chapter gives 0, an empty one included, while the relax tutorial
// counts as chapter 1. A negative score gives no stars, just as zero does.
TEST(StoryChapters, PathsChaptersAndStars) {
    EXPECT_EQ(GuideSceneController::getPath(12), "ch12/part_12");
    const std::pair<const char*, int> chapters[] = {
        {"ch12/part_3", 12}, {"relax/guide1/part_1", 1}, {"ch1/part_1", 1}, {"intro", 0}, {"", 0}};
    for (const auto& [path, chapter] : chapters)
        EXPECT_EQ(GuideSceneController::ChapterOf(path), chapter) << path;
    EXPECT_EQ(GuideSceneController::GetScoreStars(4), "****");
    EXPECT_EQ(GuideSceneController::GetScoreStars(0), "");
    EXPECT_EQ(GuideSceneController::GetScoreStars(-2), "");
}

// The story scene against the stand-ins, signed in as alice.
class StorySceneTest : public PalaceClientTests::LobbySceneFixture {
protected:
    void SetUp() override {
        LobbySceneFixture::SetUp();
        StoryScenes::Register(*mRuntime);
    }
    // As before the shared helper: two frames in the menu, before its card groups arrive.
    void SignIn() { SignInToMenu("alice@palace.test", "alice-pass", 2); }
    // Sets the record the stand-in answers with, as the server's text.
    void AnswerRecord(const std::string& recordText) {
        // The record travels as a JSON string inside the JSON answer, so it is parsed separately.
        // That lets a test send broken record text while the envelope around it stays well formed.
        const Json answer = {
            {"result", "success"}, {"message", ""}, {"data", Json::array({"7", recordText})}};
        Fault("getStoryModeRecord", RestFault::Kind::BODY, answer.dump());
    }
    // Loads the story scene afresh (a new controller, also when the story is already open).
    void EnterStory() {
        // Tracks the controller that is open now. If there is none, the empty weak pointer already
        // counts as expired and the wait below depends on the scene and the new controller alone.
        std::weak_ptr<Platform::Component> before;
        if (GuideSceneController* open = Story())
            before = open->weak_from_this();
        mRuntime->Scenes().LoadScene(SceneControllerBase::STORY);
        // Without the expired check, re-entering would succeed at once on the old controller, and
        // the test would read the previous record's list. A failed assertion here leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(
            StepUntil([this, &before] { return Scene() == "storyScene" && Story() && before.expired(); }));
    }
    GuideSceneController* Story() const { return Controller<GuideSceneController>(); }
    // Waits up to 600 steps, because the list appears only once the record has been handled. The
    // controller is tested for null on each step, and the result is returned so that the caller
    // can assert on it and stop.
    bool ListShown() {
        return StepUntil([this] { return Story() && Story()->ChooseGameLevel->ActiveSelf(); }, 600);
    }
    // Builds the record text. Chapter 1 scores 4 and every other chapter 2, so the star checks can
    // tell them apart. The current check point is independent of the list, which allows records
    // where the two disagree, and an empty list is still written as an array.
    static std::string Record(std::initializer_list<int> chapters, int current) {
        Json list = Json::array();
        for (int chapter : chapters)
            list.push_back({{"checkPointNumber", chapter},
                            {"score", chapter == 1 ? 4 : 2},
                            {"savingTime", "t"},
                            {"crisisDegree", 0},
                            {"characterFavorabilityList", Json::array()}});
        return Json{{"currentCheckPoint", current}, {"checkPointList", list}}.dump();
    }
};

TEST_F(StorySceneTest, TheListOffersTheNextChapterFirstThenTheSavedOnesNewestFirst) {
    SignIn();
    struct Row {
        std::string mRecord;
        std::vector<int> mListed;
    };
    // With chapters 1 to 3 saved, 4 is offered on top. With all nine saved nothing is added, and
    // an empty record offers chapter 1 alone.
    const Row rows[] = {
        {Record({1, 2, 3}, 3), {4, 3, 2, 1}},
        {Record({1, 2, 3, 4, 5, 6, 7, 8, 9}, 9), {9, 8, 7, 6, 5, 4, 3, 2, 1}},
        // The last chapter is saved but the current check point is behind it: no chapter 10 is offered.
        {Record({1, 2, 3, 4, 5, 6, 7, 8, 9}, 8), {9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {Record({}, 0), {1}},
    };
    for (const Row& row : rows) {
        AnswerRecord(row.mRecord);
        EnterStory();
        ASSERT_TRUE(ListShown()) << row.mRecord;
        EXPECT_EQ(Story()->ListedChapters(), row.mListed) << row.mRecord;
    }
    // The last row above left an empty record, so a fuller one is loaded again for the star check.
    AnswerRecord(Record({1, 2, 3}, 3));
    EnterStory();
    ASSERT_TRUE(ListShown());
    // The list is 4, 3, 2, 1, so index 3 is chapter 1 with its score of 4. Index 0 is chapter 4,
    // which is offered but not saved and therefore has no stars.
    Platform::SceneObject* first = Story()->selectorLevelArr.at(3);
    EXPECT_EQ(first->FindChild("Stars")->GetComponent<Platform::UI::UILabel>()->Text(), "****");
    EXPECT_EQ(
        Story()->selectorLevelArr.at(0)->FindChild("Stars")->GetComponent<Platform::UI::UILabel>()->Text(),
        "");
}

// Nine chapters are taller than the list: the early ones lie below its clip, out of reach of a tap, until
// a drag on the rows scrolls them up.
TEST_F(StorySceneTest, AChapterBelowTheListIsReachedByDraggingTheRows) {
    Platform::UI::UISystem ui(*mRuntime);
    SignIn();
    AnswerRecord(Record({1, 2, 3, 4, 5, 6, 7, 8, 9}, 9));
    EnterStory();
    ASSERT_TRUE(ListShown());
    StepFrames(2);
    Platform::UI::UITestDriver driver(ui);
    const std::string rows = "Canvas/ChooseGameLevel/ScrollView/Grid/";
    // The row has a position even while it is clipped. The tap goes to that raw point, so the hit
    // test decides what receives it.
    const std::optional<Platform::Vec3> second = driver.CenterOf(rows + "Chapter2/background");
    ASSERT_TRUE(second.has_value());
    driver.ClickAt(*second);
    StepFrames(2);
    EXPECT_FALSE(Story()->GalUI->ActiveSelf()) << "a row outside the list's clip took the tap";

    // Chapter 5 is the fifth of the nine rows and serves as the handle. Moving it up by 700 brings
    // chapter 2, the eighth row, within reach of a tap.
    ASSERT_TRUE(driver.Drag(rows + "Chapter5/background", {0, 700, 0}));
    StepFrames(2);
    EXPECT_TRUE(driver.Click(rows + "Chapter2/background"));
    StepFrames(2);
    ASSERT_TRUE(Story()->GalUI->ActiveSelf());
    EXPECT_EQ(Story()->Player()->currentPath, "ch2/part_2");
}

TEST_F(StorySceneTest, ANewAccountStartsARecordAndItsFirstChapterEndIsUploaded) {
    SignIn();
    EnterStory();
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(Story()->ListedChapters(), std::vector<int>{1});
    EXPECT_EQ(DataCtr::Instance().storyModeRecord.mStoreRecords.currentCheckPoint, 1);

    // A chapter end hands the record to the scene, which uploads it; the stand-in keeps it.
    StoryModeRecordStore record = DataCtr::Instance().storyModeRecord.mStoreRecords;
    // A new record already holds an entry for the first chapter, so index 0 exists. Scoring it is
    // what turns the list from {1} into {2, 1} after the reload.
    record.checkPointList[0].score = 4;
    Story()->upDateRecords(record);
    // The upload has to reach the server before the scene is loaded again, or the reload could
    // still be given the old record.
    ASSERT_TRUE(
        StepUntil([this] { return !mServer.Control().RequestsNamed("updateStoryModeRecord").empty(); }));
    EnterStory();
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(Story()->ListedChapters(), (std::vector<int>{2, 1}));
}

TEST_F(StorySceneTest, AnUnreadableRecordFailsTheLoadAndIsNeverOverwritten) {
    SignIn();
    AnswerRecord("{\"currentCheckPoint\": [broken");
    EnterStory();
    ASSERT_TRUE(StepUntil([this] { return Story()->RecordLoadFailed(); }, 600));
    // A few more frames give a late list or upload the chance to show up before their absence is
    // checked.
    StepFrames(5);
    EXPECT_FALSE(Story()->ChooseGameLevel->ActiveSelf());
    EXPECT_TRUE(Story()->Prepare->ActiveSelf());
    // Stops the test on an empty list, since back() on an empty vector is undefined.
    ASSERT_FALSE(Story()->NoticeKeys().empty());
    EXPECT_EQ(Story()->NoticeKeys().back(), "ERROR_STORY_RECORD_UNREADABLE");
    // An upload at this point would replace a record that the client merely failed to read, and
    // the player's progress would be lost.
    EXPECT_TRUE(mServer.Control().RequestsNamed("updateStoryModeRecord").empty());
}

TEST_F(StorySceneTest, AChapterNeedsItsCardGroupUnlessItHasNoRequirement) {
    SignIn();
    // Guards the premise: with a default group, chapter 3 might start and the notice would never
    // appear.
    ASSERT_EQ(DataCtr::GetDefaultCardGroup(), nullptr) << "alice has no default group in the stand-ins";
    AnswerRecord(Record({1, 2}, 2));
    EnterStory();
    ASSERT_TRUE(ListShown());
    // Chapter 3 asks for a 7-card group: the notice offers the menu or the card groups.
    Story()->startStoryModeGames(3);
    ASSERT_FALSE(Story()->NoticeKeys().empty());
    EXPECT_EQ(Story()->NoticeKeys().back(), "NOTICE_CARD_GROUP_SMALL_NOT_AVAILABLE");
    EXPECT_FALSE(Story()->GalUI->ActiveSelf());
    // Chapter 1 has none.
    Story()->startStoryModeGames(1);
    EXPECT_TRUE(Story()->GalUI->ActiveSelf());
    EXPECT_EQ(Story()->Player()->currentPath, "ch1/part_1");
    EXPECT_EQ(DataCtr::Instance().GuideModeChapterPath, "ch1/part_1");
}

TEST_F(StorySceneTest, AScriptThatCannotBePlayedLeadsBackToTheChapters) {
    SignIn();
    AnswerRecord(Record({1}, 1));
    EnterStory();
    ASSERT_TRUE(ListShown());
    // Chapter 1 asks for no card group, and it has no part 9.
    Story()->StartGameInternal("ch1/part_9", 0);
    EXPECT_FALSE(Story()->GalUI->ActiveSelf());
    EXPECT_EQ(Story()->NoticeKeys().back(), "ERROR_STORY_SCRIPT_UNREADABLE");
    EXPECT_TRUE(ListShown());
}

// The two entries depend on each other. The first consumes the start flag and sets the end flag,
// and the second needs that end flag together with guide mode to go on to the room list. Both are
// cleared afterwards, so a later entry is not redirected again.
TEST_F(StorySceneTest, TheRelaxTutorialPlaysThenItsBattleReturnLeadsToTheQuickMatch) {
    SignIn();
    DataCtr& data = DataCtr::Instance();
    data.TriggerStartRelaxModeGuide = true;
    EnterStory();
    StepFrames(2);
    EXPECT_EQ(Story()->Player()->currentPath, "relax/guide1/part_1");
    EXPECT_TRUE(data.TriggerEndRelaxModeGuide);
    EXPECT_FALSE(data.TriggerStartRelaxModeGuide);
    // Back from the tutorial's battle: the quick match, not the story.
    data.isGuideMode = true;
    EnterStory();
    ASSERT_TRUE(StepUntil([this] { return Scene() == "roomListScene"; }, 300));
    EXPECT_FALSE(data.isGuideMode);
    EXPECT_FALSE(data.TriggerEndRelaxModeGuide);
}

// Guide mode without the relax end flag means a return to the story, so the script opens directly
// and the preparation view stays hidden. The count is the step to play next: starting from 4, that
// step is shown and the count becomes 5.
TEST_F(StorySceneTest, BackFromABattleTheScriptResumesAtTheGivenStep) {
    SignIn();
    DataCtr& data = DataCtr::Instance();
    data.isGuideMode = true;
    data.GuideModeChapterPath = "ch1/part_2";
    // The step after the battle of ch1/part_2.
    data.GuideModePlayCount = 4;
    EnterStory();
    StepFrames(2);
    ASSERT_NE(Story(), nullptr);
    EXPECT_FALSE(data.isGuideMode);
    EXPECT_TRUE(Story()->GalUI->ActiveSelf());
    EXPECT_FALSE(Story()->Prepare->ActiveSelf());
    EXPECT_EQ(Story()->Player()->currentPath, "ch1/part_2");
    // The expected text is looked up by its key, so rewording the line does not break the test.
    EXPECT_EQ(Story()->Player()->ShownLine(), WordParser::Instance().getStoryLine("C1_09"));
    EXPECT_EQ(Story()->Player()->mPlayedCount, 5);
}

TEST_F(StorySceneTest, TheExitAsksFirstAndLeavingForgetsTheChapter) {
    SignIn();
    AnswerRecord(Record({1}, 1));
    EnterStory();
    ASSERT_TRUE(ListShown());
    Story()->startStoryModeGames(1);
    Click("Canvas/GalUI/ExitButton");
    EXPECT_TRUE(Shown("Canvas/ExitChoice"));
    // Declining has to leave the player open with its exit button still usable, because the same
    // button is pressed again below.
    Click("Canvas/ExitChoice/button_no/button");
    EXPECT_FALSE(Shown("Canvas/ExitChoice"));
    EXPECT_TRUE(Shown("Canvas/GalUI/ExitButton"));
    Click("Canvas/GalUI/ExitButton");
    Click("Canvas/ExitChoice/button_yes/button");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "mainScene"; }, 300));
    // The forgotten path is the word "none", not an empty string, so code that tests for a chapter
    // must compare with that.
    EXPECT_EQ(DataCtr::Instance().GuideModeChapterPath, "none");
}

} // namespace GuideSceneControllerTests
