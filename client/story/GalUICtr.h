#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "client/story/GalUIConstants.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Platform {
class SceneObject;
}

namespace PalaceClient {

class SceneControllerBase;
class GuideSceneController;

// The story player: reads a script (play/<path>.json, a list of typed steps) and plays it step by step:
// lines typed into the text box with portraits and a name plate, backgrounds and illustrations,
// two-way choices, scripted battles, the first card draw, record updates, ads and the credits. It
// goes on at a tap, by itself for steps that need no answer, or 2 s after a line in auto mode. The
// story scene hosts it and supplies what only makes sense there; the table scenes host subclasses as
// tutorial overlays, which add step types of their own. Main thread only.
class GalUICtr : public Platform::Component {
public:
    using GalUITypes = GalUIConstants::GalUITypes;

    // The statuses of a card-draw step and the draw's constants.
    struct DrawCardsInfo {
        static constexpr const char* start = "start";
        static constexpr const char* drawingStarts = "drawing_starts";
        static constexpr const char* drawingEnds = "drawing_ends";
        static constexpr const char* end = "end";
        static constexpr int CARD_MASK_DEPTH_DOWN = 900;
        static constexpr int NOT_DRAW_CARD = 0;
        static constexpr int DRAW_CARD_SUCCESS = 1;
        static constexpr const char* DRAW_CARD_LEADER_NAME = "DRAW_CARD_LEADER_NAME";
    };
    static constexpr double AUTO_PLAY_DELAY_SECONDS = 2.0;
    static constexpr const char* GUIDE_PLAY_COUNT_SUFFIX = "GuidePlayCount";
    static constexpr const char* CARD_DRAW_TEMPLATE = "Prefab/UIPrefab/CardDrawingSetInfo";
    static constexpr const char* FIRST_DRAW_POOL_LIST = "csv/CardDrawingFirstSet.txt";

    // What prepares the first card draw's view: the card-drawing screen builds its draw view for the
    // player (under `parent`), initialised with the first pool of the first-draw list, and calls the
    // player back on success and when the result closes. The collection installs it; without one the
    // draw cannot be prepared and the sequence is passed over (logged).
    using CardDrawPreparer =
        std::function<Platform::SceneObject*(GalUICtr& player, Platform::SceneObject* parent)>;
    static CardDrawPreparer& CardDrawPreparerHook();

    GalUICtr();
    ~GalUICtr() override;

    // Widgets (set up by the host scene).
    Platform::SceneObject* Background = nullptr;
    Platform::SceneObject* TextBox = nullptr;
    Platform::SceneObject* RecentSpeakingCharacter = nullptr;
    Platform::SceneObject* RecentShownText = nullptr;
    std::vector<Platform::SceneObject*> Characters;
    Platform::SceneObject* StoryModeCg = nullptr;
    Platform::SceneObject* EnableAutoButton = nullptr;
    Platform::SceneObject* DisableAutoButton = nullptr;
    Platform::SceneObject* ShadowDisplay = nullptr;
    Platform::SceneObject* ShrinkDisplay = nullptr;
    Platform::SceneObject* NextChapterDialog = nullptr;
    Platform::SceneObject* CardDrawing = nullptr;
    Platform::SceneObject* TriggerButton = nullptr;

    // State.
    std::string currentPath;
    int mPlayedCount = 0;
    GalUITypes mPrevType = GalUITypes::invalid;
    bool isWaiting = false;
    bool isAutoEnabled = false;
    bool mIsOnChoice = false;
    std::string ChoicePathA;
    std::string ChoicePathB;
    std::string nextPath;
    std::map<std::string, std::string> GalKeyDictionary;
    Platform::SceneObject* CardDrawObj = nullptr;
    float originalX = 0;
    float originalY = 0;
    SceneControllerBase* sceneMgr = nullptr;

    // The overridable operations.
    virtual void PlayNext();
    virtual bool PlayCustomizedPlot(GalUITypes type, const nlohmann::ordered_json& step);
    virtual void GoToPathA();
    virtual void GoToPathB();
    virtual void OnCharacterTalks(const nlohmann::ordered_json& step);

    // Plays the script at path from the step index start (a negative start plays from 0). A script
    // that cannot be read is logged and leaves the player waiting with no steps; `LoadFailed()` says so.
    void initialize(const std::string& path, int start) { ContinuePlay(path, start); }
    void ContinuePlay(const std::string& path, int start);
    bool LoadFailed() const { return mLoadFailed; }
    // The number of steps of the loaded script.
    int StepCount() const;
    const nlohmann::ordered_json& PlayData() const;

    bool FinishCurrentText();
    void EnableAuto();
    void DisableAuto();
    void OnTextDisplayFinished();
    void ChooseWhetherToPlayNextChapter();
    void OnChooseToPlayNext();
    void OnChooseNotToPlayNext();
    void DrawCardPlayNext(bool played);
    void OnCardsDrawingSuccess();
    // The card-drawing result closed with these cards (type ids, in the order drawn).
    void OnDismissDrawCard(const std::vector<int>& drawnTypeIds);
    void ResetTextBox();
    void Shadow() {}
    void Shrink() {}
    void Transparent(const std::string&) {}
    void ShowHistory() {}
    void Skip() {}
    void Hide() {}
    std::string ConvertAgrsString(const std::string& text) { return text; }

    // The stored rewind point: the signed-in user's RealUID + "GuidePlayCount".
    static std::string GuidePlayCountKey();
    static int StoredGuidePlayCount(int fallback);
    static void StoreGuidePlayCount(int index);

    // The text the line label shows (its typewriter may still be revealing it).
    std::string ShownLine() const;
    std::string ShownName() const;

    // Binds the end of the line label's typewriter to OnTextDisplayFinished (once the widgets are set).
    void AttachLineEnd();

protected:
    // The story scene's controller when this player is hosted there; null elsewhere.
    GuideSceneController* StoryScene() const;
    // Moves past the current step and plays the next (the "at once" steps).
    void AdvanceAndPlay();
    // Shows or hides a widget (null is left alone).
    static void Show(Platform::SceneObject* object, bool shown);

private:
    void PlayOnce();
    void PlayStep(GalUITypes type, const nlohmann::ordered_json& step);
    void PlayChoice(const nlohmann::ordered_json& step);
    void PlayChapterEnd(const nlohmann::ordered_json& step);
    void PlayDisplayAds(const nlohmann::ordered_json& step);
    void PlayDrawCard(const nlohmann::ordered_json& step);
    void PrepareTheDraw();
    void LowerTheDrawView(bool lower);
    void SetSprite(Platform::SceneObject* target, const std::string& pathWithoutExtension);
    void RestoreTheSceneBefore(int index);
    Platform::Routine AutoPlayAfterLine();
    Platform::Routine StoryRewardRequest(int rewardId);

    std::unique_ptr<nlohmann::ordered_json> mPlayData;
    std::unique_ptr<nlohmann::ordered_json> mTextFinishedActionList;
    bool mLoadFailed = false;
    bool mInPlayNext = false;
    bool mPlayAgain = false;
    Platform::RoutineHandle mAutoRoutine;
};

} // namespace PalaceClient
