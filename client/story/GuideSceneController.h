#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/foundation/CardRecords.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LobbyDialogs.h"
#include "platform/scene/Routine.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform
namespace Platform::Net {
class HttpRequest;
}

namespace PalaceClient {

class GalUICtr;

// The story scene ("storyScene", build index 11): fetches the player's story record and offers the
// chapters, plays a chapter on the story player, hands its battles to the tables and resumes after
// them, plays the relax-mode tutorial, saves the record at each chapter's end, and asks before leaving.
class GuideSceneController : public LobbySceneController {
public:
    static constexpr const char* SCENE_NAME = "storyScene";
    static constexpr const char* INITPART = "ch1/part_1";
    static constexpr const char* RELAX_GUIDE_PATH = "relax/guide1/part_1";
    static constexpr const char* INITIAL_JSON =
        R"({"currentCheckPoint": 1, "checkPointList":[ {"checkPointNumber":1,"score":0,"savingTime":"", "crisisDegree":0}]})";
    // The vertical step between chapter rows, in the grid's units (rows are laid out by the grid's
    // scale, so the list reads the same on any screen).
    static constexpr float ROW_STEP = 0.3f;

    Platform::SceneObject* Prepare = nullptr;
    Platform::SceneObject* WelcomeText = nullptr;
    Platform::SceneObject* GalUI = nullptr;
    Platform::SceneObject* ChoicePart = nullptr;
    Platform::SceneObject* ExitButton = nullptr;
    Platform::SceneObject* ExitChoice = nullptr;
    Platform::SceneObject* ChooseGameLevel = nullptr;
    std::vector<Platform::SceneObject*> selectorLevelArr;

    static void Register(Platform::Runtime& runtime);
    static void BuildScene(Platform::Runtime& runtime);

    void Initialize() override;
    void InitGame() { Initialize(); }
    void prepareLevelPick(bool isNewStoryMode);
    void startStoryModeGames(int level);
    static std::string getPath(int chapter);
    static std::string GetScoreStars(int n);
    void StartGame(const std::string& path, int index);
    void StartGameInternal(const std::string& path, int index);
    void OnEnsureStartNewGame() { StartGame(INITPART, 0); }
    // Whether the player's default card group meets the chapter's requirement (the chapter is the first
    // run of digits in the path); the requirement is written to `cardGroupType`.
    static bool HasProperCardGroup(const std::string& levelPath, CardSetType& cardGroupType);
    // The chapter number of a path: its first run of digits, 0 when it has none.
    static int ChapterOf(const std::string& path);
    // The last chapter there is (setting LAST_STORY_LEVEL).
    static int LastStoryLevel();

    void OnBattelStart(int index, const std::string& battlePath);
    void OnBattleEnd(const std::string& path, int index);
    void upDateRecords(const StoryModeRecordStore& record);
    void OnDisplayThanksScene();
    void OnEnsureExit();
    void ExitGuideScene(bool isExit);

    Platform::Routine getStoryModeRecordRequest(bool initLevelPick);
    Platform::Routine updateStoryModeRecordRequest();

    GalUICtr* Player() const;
    // The chapter numbers of the rows of the current list, top first.
    std::vector<int> ListedChapters() const;
    // Whether the last record load failed (no list is offered then).
    bool RecordLoadFailed() const { return mRecordLoadFailed; }

protected:
    void StartInternal() override;
    void OnUpdateInternal() override {}
    void OnDestroyInternal() override {}
    std::string ControllerName() const override { return "GuideSceneController"; }

private:
    Platform::SceneObject* AddChapterRow(int number, const std::string& stars, const std::string& time,
                                         int k);
    void ClearChapterRows();

    std::vector<int> mListedChapters;
    std::shared_ptr<Platform::Net::HttpRequest> mRecordRequest;
    bool mRecordLoadFailed = false;
};

} // namespace PalaceClient
