/*
 * Runs the story scene: it builds the widgets, loads the player's record, lists the chapters and
 * hands the chosen script to the GalUICtr player. On start, Initialize reads flags in DataCtr to
 * choose between the relax guide, the chapter list and resuming after a battle. In the ordinary
 * case the record request stores its result in DataCtr, prepareLevelPick turns it into rows, and a
 * tapped row goes through startStoryModeGames and StartGame to the player. The chapter path and
 * step index also live in DataCtr, because a battle is played outside this scene and the story has
 * to find its place again on return.
 */
#include "client/story/GuideSceneController.h"

#include <cctype>
#include <exception>

#include <nlohmann/json.hpp>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/lobby/LobbyUi.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/story/GalUICtr.h"
#include "client/story/StoryViews.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;
using namespace LobbyUi;

namespace {

constexpr float ROW_SPACING = 130;

Platform::UI::UILabel* LabelOf(SceneObject* object) {
    return object ? object->GetComponent<Platform::UI::UILabel>() : nullptr;
}

// Clearing first makes a repeated binding replace the old handler. OnEnsureExit binds the same two
// buttons at each opening, and without the clear one tap would run the handler several times. A
// null object, or one without a UIButton, is left alone.
void Bind(SceneObject* button, std::function<void()> handler) {
    if (!button)
        return;
    if (auto* click = button->GetComponent<Platform::UI::UIButton>()) {
        click->mOnClick.Clear();
        click->mOnClick.Add(std::move(handler));
    }
}

} // namespace

// ---- Scene ----------------------------------------------------------------------------------------

void GuideSceneController::Register(Platform::Runtime& runtime) {
    runtime.Scenes().RegisterScene(SceneControllerBase::STORY, SCENE_NAME,
                                   [](Platform::Runtime& rt) { BuildScene(rt); });
}

void GuideSceneController::BuildScene(Platform::Runtime& runtime) {
    SceneObject* canvas = runtime.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->AddComponent<Platform::UI::UIPanel>();
    SceneObject* communication = runtime.CreateObject("Communication");
    communication->AddTag("GuideSceneController");
    auto* self = communication->AddComponent<GuideSceneController>();
    self->BGMName = "StoryTheme";
    // Views the scene's guests put up over it (the first draw's result) hang under its canvas.
    self->UI2DCamera = canvas;

    Rect(Node(canvas, "Backdrop", 0, 0), 4000, 2400, Palette::Night, -20);

    // The story view: the player with its widgets, the answers and the exit.
    SceneObject* galUI = Node(canvas, "GalUI", 0, 0);
    // The player component has to sit on this very object, since Player() looks it up there with
    // GetComponent.
    StoryViews::BuildPlayer(galUI, StoryViews::PlayerKind::Story);
    self->GalUI = galUI;
    // Hidden until a script is played: StartGameInternal and OnBattleEnd show it.
    galUI->SetActive(false);

    SceneObject* choice = Node(galUI, "ChoicePart", 0, 120);
    Button(choice, "PartA", 0, 90, 900, 110, "", nullptr, 60, Palette::Plum);
    Button(choice, "PartB", 0, -60, 900, 110, "", nullptr, 60, Palette::Plum);
    choice->SetActive(false);
    self->ChoicePart = choice;
    self->ExitButton =
        &Button(
             galUI, "ExitButton", 840, 480, 180, 76, "Exit", [self] { self->OnEnsureExit(); }, 60)
             ->Object();

    SceneObject* exitChoice = Window(canvas, "ExitChoice", 0, 0, 760, 380, "Leave the story?", 200);
    Text(exitChoice, "Message", 0, 40, "Your progress is kept at the last chapter you finished.", 32, 203,
         Palette::Ivory, 680);
    // The answers get no handler here; OnEnsureExit binds them by the paths "button_yes/button"
    // and "button_no/button", so these node names must stay in step with it.
    Button(Node(exitChoice, "button_yes", -170, -110), "button", 0, 0, 260, 90, "Leave", nullptr, 203,
           Palette::Crimson);
    Button(Node(exitChoice, "button_no", 170, -110), "button", 0, 0, 260, 90, "Stay", nullptr, 203);
    exitChoice->SetActive(false);
    self->ExitChoice = exitChoice;

    // The welcome panel shown while the record loads; leaving is always possible from it.
    SceneObject* prepare = Window(canvas, "Prepare", 0, 0, 980, 420, "Story", 100);
    self->WelcomeText = &Text(prepare, "WelcomeText", 0, 30, "", 38, 103, Palette::Ivory, 860)->Object();
    Button(
        prepare, "Leave", 0, -130, 280, 90, "Back", [self] { self->SwitchToMainScene(); }, 103);
    self->Prepare = prepare;

    // The chapter list.
    SceneObject* levels = Window(canvas, "ChooseGameLevel", 0, -20, 1200, 900, "Chapters", 100);
    Button(
        levels, "Back", -480, 390, 180, 76, "Back", [self] { self->SwitchToMainScene(); }, 103);
    // The rows scroll inside the window: nine chapters are taller than it.
    SceneObject* scroll = Node(levels, "ScrollView", 0, -40);
    auto* panel = scroll->AddComponent<Platform::UI::UIPanel>();
    panel->mDepth = 105;
    panel->SetClipRegion(0, 0, 1120, 760);
    scroll->AddComponent<Platform::UI::UIScrollView>()->mMovement =
        Platform::UI::UIScrollView::Movement::Vertical;
    SceneObject* grid = Node(scroll, "Grid", 0, 310);
    // A hidden template for place and rotation only: AddChapterRow copies its position and
    // rotation but builds the contents of each row anew. Without this node no chapter can be
    // listed.
    SceneObject* first = Node(grid, "First", 0, 0);
    StoryViews::BuildChapterRow(first);
    first->SetActive(false);
    levels->SetActive(false);
    self->ChooseGameLevel = levels;

    self->mDialogs.Build(canvas, 400);
}

// ---- Start ----------------------------------------------------------------------------------------

void GuideSceneController::StartInternal() {
    Initialize();
    StartBackgroundMusic();
    InitializeAdsManagerDialog();
}

GalUICtr* GuideSceneController::Player() const {
    return GalUI ? GalUI->GetComponent<GalUICtr>() : nullptr;
}

// The flags are tested in a fixed order and the first that is set decides. The relax guide takes
// two starts of the scene: the first plays the script and sets TriggerEndRelaxModeGuide, the next
// finds that flag and goes on to the relax quick match. Without either flag, isGuideMode tells a
// return from a battle from an ordinary entry.
void GuideSceneController::Initialize() {
    DataCtr& data = DataCtr::Instance();
    if (data.TriggerStartRelaxModeGuide) {
        // Cleared at once, so that the next start of the scene reaches the branch below instead of
        // playing the guide again.
        data.TriggerStartRelaxModeGuide = false;
        StartGameInternal(RELAX_GUIDE_PATH, 0);
        data.TriggerEndRelaxModeGuide = true;
        return;
    }
    if (data.TriggerEndRelaxModeGuide) {
        data.TriggerEndRelaxModeGuide = false;
        data.isGuideMode = false;
        QVLogger::InfoFormat("Player {0} has done RelaxModeGuide", data.UserData.RealUID);
        OnLoadingStart(false, false);
        SwitchToRelaxQuickMatchScene();
        return;
    }
    if (!data.isGuideMode) {
        QVLogger::Info("GuideSceneController: enter story mode");
        // Passing true makes the routine show the chapter list when the record has arrived; until
        // then the welcome panel is up.
        StartRoutine(getStoryModeRecordRequest(true));
        if (Prepare)
            Prepare->SetActive(true);
        if (GalUI)
            GalUI->SetActive(false);
        Platform::SettingsStore* stored = ClientEnvironment::Current().mStoredSettings;
        // A one-time mark: "YES" is turned back to "NO" as soon as it is seen, so the first-time
        // greeting appears once and later entries get the continue text. Without a settings store
        // the player counts as returning.
        const bool registered = stored && stored->GetString("ifRegister", "NO") == "YES";
        if (registered)
            stored->SetString("ifRegister", "NO");
        if (auto* label = LabelOf(WelcomeText))
            label->SetText(
                WordParser::Instance().getText(registered ? "GUIDE_FIRST_TIME_GAME" : "GUIDE_CONTINUE_GAME"));
        return;
    }
    QVLogger::Info("GuideSceneController: return from a battle");
    if (Prepare)
        Prepare->SetActive(false);
    // The path was stored by StartGame and the index by OnBattelStart, so the same script goes on
    // at the step noted when the battle began.
    OnBattleEnd(data.GuideModeChapterPath, data.GuideModePlayCount);
    data.isGuideMode = false;
}

// ---- The record -----------------------------------------------------------------------------------

Platform::Routine GuideSceneController::getStoryModeRecordRequest(bool initLevelPick) {
    // The request is sent, awaited and checked in turn, and each failure sets mRecordLoadFailed
    // and ends the routine before DataCtr is touched, so a record loaded earlier stays in place.
    auto request = Platform::Net::HttpRequest::Post(WordParser::Instance().getUrl("getStoryModeRecord"));
    request->AddField("clientKey", DataCtr::Instance().ClientKey);
    mRecordRequest = request;
    // A request that was not sent is given up here, before the wait on IsDone.
    if (!HTTPRequestDoll::Instance().Client().Send(request)) {
        QVLogger::Error("getStoryModeRecord could not be sent");
        mRecordLoadFailed = true;
        co_return;
    }
    // The wait reads the request through the controller: a condition that captured more than `this`
    // would be a coroutine temporary, which this compiler frees twice.
    co_await Platform::WaitUntil{[this] { return mRecordRequest->IsDone(); }};
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    QVLogger::Info(std::string("getStoryModeRecord valid: ") + (verdict.IsValid() ? "true" : "false") + ", " +
                   verdict.ResponseAsString());
    const Json* answer = verdict.ResponseJson();
    // A valid HTTP reply is not enough: the body must also be a JSON object whose "result" is
    // "success".
    if (!verdict.IsValid() || !answer || !answer->is_object() || answer->value("result", "") != "success") {
        mRecordLoadFailed = true;
        co_return;
    }
    std::string text;
    // The record is itself JSON text, carried as a string in the second element of "data". The
    // size is checked before index 1 is read, and text stays empty when there is no such string.
    if (answer->contains("data") && (*answer)["data"].is_array() && (*answer)["data"].size() > 1 &&
        (*answer)["data"][1].is_string())
        text = (*answer)["data"][1].get<std::string>();

    bool isNewStoryMode = false;
    StoryModeRecordStore record;
    if (text.empty()) {
        // A player without a record starts one.
        record = StoryModeRecordStore::CreateFromJSON(INITIAL_JSON);
        isNewStoryMode = true;
    } else {
        try {
            record = StoryModeRecordStore::CreateFromJSON(text);
        } catch (const std::exception& failure) {
            // A record that cannot be read is not replaced by a new one: the first chapter end would
            // overwrite what the server holds. The load fails and says so.
            QVLogger::Error(std::string("The story record cannot be read: ") + failure.what());
            mRecordLoadFailed = true;
            OnDisplayingNotice("ERROR_STORY_RECORD_UNREADABLE", STR_OKAY_I_KNOW, {}, "", {});
            co_return;
        }
    }
    mRecordLoadFailed = false;
    // Must come before prepareLevelPick, which takes no record as an argument and reads this one
    // from DataCtr.
    DataCtr::Instance().storyModeRecord.mStoreRecords = record;
    if (initLevelPick)
        prepareLevelPick(isNewStoryMode);
}

// The record in memory is replaced first, because the routine serialises what DataCtr holds rather
// than its own argument. The new record thus counts for this session whatever becomes of the
// upload.
void GuideSceneController::upDateRecords(const StoryModeRecordStore& record) {
    DataCtr::Instance().storyModeRecord.mStoreRecords = record;
    StartRoutine(updateStoryModeRecordRequest());
}

Platform::Routine GuideSceneController::updateStoryModeRecordRequest() {
    // The text is fixed before the wait, so changes made to the record while the request is under
    // way are not part of this upload.
    const std::string text = DataCtr::Instance().storyModeRecord.mStoreRecords.JsonToString();
    QVLogger::Debug("updateStoryModeRecord: [" + text + "]");
    auto request = Platform::Net::HttpRequest::Post(WordParser::Instance().getUrl("updateStoryModeRecord"));
    request->AddField("clientKey", DataCtr::Instance().ClientKey);
    request->AddField("StoryModeRecord", text);
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request, HTTPRequestDoll::Waiter::Nobody);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    // The outcome is only logged: a failed upload is not repeated here and the record in memory is
    // not rolled back.
    if (verdict.IsValid())
        QVLogger::Info("updateStoryModeRecordRequest succeeds");
    else
        QVLogger::Error("updateStoryModeRecordRequest Fails: " + verdict.HTTPMessage() + " - " +
                        verdict.ResponseAsString());
}

// ---- The chapter list -----------------------------------------------------------------------------

int GuideSceneController::LastStoryLevel() {
    return ClientEnvironment::Current().SettingInt("LAST_STORY_LEVEL",
                                                   StoryModeRecord::DEFAULT_LAST_STORY_LEVEL);
}

// Chapter 3 gives "ch3/part_3". ChapterOf reads the number back out of such a path, so the chapter
// must remain the first number in it.
std::string GuideSceneController::getPath(int chapter) {
    return "ch" + std::to_string(chapter) + "/part_" + std::to_string(chapter);
}

// A score of 3 gives "***". Zero and negative scores give an empty string; the test also keeps a
// negative number from turning into a huge size in the cast.
std::string GuideSceneController::GetScoreStars(int n) {
    return n > 0 ? std::string(static_cast<std::size_t>(n), '*') : std::string();
}

std::vector<int> GuideSceneController::ListedChapters() const {
    return mListedChapters;
}

// Both lists are emptied along with the rows, so no pointer to a destroyed row is left and the two
// stay parallel.
void GuideSceneController::ClearChapterRows() {
    for (SceneObject* row : selectorLevelArr)
        row->Destroy();
    selectorLevelArr.clear();
    mListedChapters.clear();
}

// k is the row's place counted from 1: with a spacing of 130, k = 1 sits on the template, k = 2
// lies 130 below it and k = 3 lies 260 below. A k of 0 is treated like 1. If the grid or its
// template is not found, the result is null and neither list changes.
SceneObject* GuideSceneController::AddChapterRow(int number, const std::string& stars,
                                                 const std::string& time, int k) {
    SceneObject* grid = ChooseGameLevel ? ChooseGameLevel->FindChild("ScrollView/Grid") : nullptr;
    SceneObject* first = grid ? grid->FindChild("First") : nullptr;
    if (!grid || !first)
        return nullptr;
    const Platform::Vec3 at = first->LocalPosition();
    SceneObject* row = grid->CreateChild("Chapter" + std::to_string(number));
    // Rows step down from the template's place (the first one sits on it).
    row->SetLocalPosition({at.x, at.y - ROW_SPACING * static_cast<float>(k > 0 ? k - 1 : 0), at.z});
    row->SetLocalRotation(first->LocalRotation());
    StoryViews::BuildChapterRow(row);
    const std::string title = std::to_string(number) + "." + WordParser::Instance().getStoryLevelName(number);
    StoryViews::FillChapterRow(row, title, stars, time);
    // The number is captured by value, so each row keeps starting its own chapter after this call
    // has returned.
    Bind(row->FindChild("background"), [this, number] { startStoryModeGames(number); });
    selectorLevelArr.push_back(row);
    mListedChapters.push_back(number);
    return row;
}

// Lists the next chapter on top and the recorded ones below it, newest first. With chapters 1 to 3
// recorded and a last level of 9, row 4 gets k = 1 and rows 3, 2 and 1 get k = 2, 3 and 4. Earlier
// rows are removed first, so the list can be rebuilt at will.
void GuideSceneController::prepareLevelPick(bool isNewStoryMode) {
    if (ChooseGameLevel)
        ChooseGameLevel->SetActive(true);
    if (Prepare)
        Prepare->SetActive(false);
    ClearChapterRows();
    DataCtr& data = DataCtr::Instance();
    data.storyModeRecord.mCurrentLevel = 0;
    const StoryModeRecordStore& record = data.storyModeRecord.mStoreRecords;
    const int cp = record.currentCheckPoint;
    if (isNewStoryMode) {
        const std::string time =
            record.checkPointList.empty() ? std::string() : record.checkPointList[0].savingTime;
        // A new record offers chapter 1 alone, without stars, even though its check point list may
        // already hold an entry.
        AddChapterRow(1, "", time, 0);
        return;
    }
    // The last entry is taken as the furthest chapter, which relies on the list being in ascending
    // order. An empty list gives -1, and chapter 1 is then the next one.
    const int last = record.checkPointList.empty() ? -1 : record.checkPointList.back().checkPointNumber;
    QVLogger::InfoFormat("prepareLevelPick lastCheckPointLevel: {0}, currentCheckPoint: {1}", last, cp);
    const int lastLevel = LastStoryLevel();
    const bool finished = cp == lastLevel && cp == last;
    int k = 0;
    // The next chapter comes first, unless the story is finished; there is never a chapter beyond
    // the last one.
    const int next = last < 0 ? 1 : last + 1;
    // With a last level of 9 and chapter 9 recorded, next is 10 and is left out even when
    // currentCheckPoint differs from 9.
    if (!finished && next <= lastLevel)
        AddChapterRow(next, "", "", ++k);
    for (auto entry = record.checkPointList.rbegin(); entry != record.checkPointList.rend(); ++entry)
        AddChapterRow(entry->checkPointNumber, GetScoreStars(entry->score), entry->savingTime, ++k);
}

void GuideSceneController::startStoryModeGames(int level) {
    const std::string path = getPath(level);
    QVLogger::Info("Level Path： " + path);
    if (ChooseGameLevel)
        ChooseGameLevel->SetActive(false);
    // Reset before the script starts, so that a value left from earlier play does not carry over
    // into this chapter.
    DataCtr::Instance().nimboAdsInfo.mDisplayAdsAfterBattle = false;
    StartGame(path, 0);
}

// ---- Playing --------------------------------------------------------------------------------------

int GuideSceneController::ChapterOf(const std::string& path) {
    // Skips to the first digit and reads that run of digits only: "ch12/part_12" gives 12, and a
    // path without digits gives 0.
    std::size_t i = 0;
    // The cast matters because std::isdigit is undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
    while (i < path.size() && !std::isdigit(static_cast<unsigned char>(path[i])))
        ++i;
    long long chapter = 0;
    bool any = false;
    while (i < path.size() && std::isdigit(static_cast<unsigned char>(path[i]))) {
        any = true;
        if (chapter < 1000000000)
            chapter = chapter * 10 + (path[i] - '0');
        ++i;
    }
    return any ? static_cast<int>(chapter) : 0;
}

// Also hands the required type back through cardGroupType, which the caller uses to pick its
// notice. INVALID means the chapter asks for nothing, so it passes even without a default card
// group; otherwise a missing group or one of another type fails.
bool GuideSceneController::HasProperCardGroup(const std::string& levelPath, CardSetType& cardGroupType) {
    cardGroupType = WordParser::Instance().GetStoryChapterRequirement(ChapterOf(levelPath));
    QVLogger::Info("HasProperCardGroup for " + levelPath + ", " + CardSetTypeName(cardGroupType));
    if (cardGroupType == CardSetType::INVALID)
        return true;
    const StandardCardGroup* group = DataCtr::GetDefaultCardGroup();
    return group && group->GetCardSetType() == static_cast<int>(cardGroupType);
}

// Notes the path before playing, so that a battle inside the script can return to it. The relax
// guide calls StartGameInternal directly and so leaves both the saved level record and this path
// as they were.
void GuideSceneController::StartGame(const std::string& path, int index) {
    DataCtr& data = DataCtr::Instance();
    data.storyModeRecord.SetSavedPreviousLevelRecord(path);
    data.GuideModeChapterPath = path;
    StartGameInternal(path, index);
}

// The card group is checked before anything is shown. If it does not fit, the script is not loaded
// and the player chooses between the main scene and the card groups.
void GuideSceneController::StartGameInternal(const std::string& path, int index) {
    CardSetType type = CardSetType::INVALID;
    if (!HasProperCardGroup(path, type)) {
        // STANDARD has its own text; every other required type gets the one for small groups.
        const char* key = type == CardSetType::STANDARD ? "NOTICE_CARD_GROUP_STANDARD_NOT_AVAILABLE"
                                                        : "NOTICE_CARD_GROUP_SMALL_NOT_AVAILABLE";
        OnDisplayingNotice(
            key, "CONFIRM_EXIT", [] { SwitchToMainSceneS(); }, "GO_TO_CARD_GROUP",
            [] { SwitchToCardGroupScene(); });
        return;
    }
    if (GalUI)
        GalUI->SetActive(true);
    GalUICtr* player = Player();
    if (player)
        player->initialize(path, index);
    if (Prepare)
        Prepare->SetActive(false);
    // initialize returns nothing, so failure has to be asked for afterwards through LoadFailed.
    if (!player || player->LoadFailed()) {
        // A script that cannot be played leads back to the chapter list rather than a blank story.
        QVLogger::Error("GuideSceneController: the script " + path +
                        " cannot be played; back to the chapters");
        if (GalUI)
            GalUI->SetActive(false);
        OnDisplayingNotice("ERROR_STORY_SCRIPT_UNREADABLE", STR_OKAY_I_KNOW, {}, "", {});
        if (Prepare)
            Prepare->SetActive(true);
        // Loading the record again rebuilds the chapter list, which startStoryModeGames had
        // hidden, and prepareLevelPick then takes the welcome panel away.
        StartRoutine(getStoryModeRecordRequest(true));
    }
}

// The index is stored before the battle starts, since Initialize reads it when the story scene
// comes back.
void GuideSceneController::OnBattelStart(int index, const std::string& battlePath) {
    DataCtr::Instance().GuideModePlayCount = index;
    OnGuideBattleStart(battlePath);
}

// Resumes without the card group check of StartGameInternal, as the chapter was already admitted
// when it began.
void GuideSceneController::OnBattleEnd(const std::string& path, int index) {
    if (GalUI)
        GalUI->SetActive(true);
    if (GalUICtr* player = Player())
        player->ContinuePlay(path, index);
    if (Prepare)
        Prepare->SetActive(false);
}

void GuideSceneController::OnDisplayThanksScene() {
    SwitchToThanksScene();
}

// ---- Leaving --------------------------------------------------------------------------------------

void GuideSceneController::OnEnsureExit() {
    if (!ExitChoice)
        return;
    ExitChoice->SetActive(true);
    // Bound at each opening; both answers end in ExitGuideScene, which tells them apart by its
    // argument.
    Bind(ExitChoice->FindChild("button_yes/button"), [this] { ExitGuideScene(true); });
    Bind(ExitChoice->FindChild("button_no/button"), [this] { ExitGuideScene(false); });
}

// Leaving overwrites the stored chapter path with "none", so DataCtr no longer names the abandoned
// script. Staying only closes the question and makes sure the exit button is visible; the player's
// position in the script is not touched.
void GuideSceneController::ExitGuideScene(bool isExit) {
    if (isExit) {
        DataCtr::Instance().GuideModeChapterPath = "none";
        SwitchToMainScene();
        return;
    }
    if (ExitChoice)
        ExitChoice->SetActive(false);
    if (ExitButton)
        ExitButton->SetActive(true);
}

} // namespace PalaceClient
