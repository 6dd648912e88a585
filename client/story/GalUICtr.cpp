/*
 * Plays a story script one step at a time. ContinuePlay loads the JSON and sets the index,
 * PlayNext loops over PlayOnce, and PlayStep acts on the step's type. Some steps move on by
 * themselves through AdvanceAndPlay, while others, such as a line of talk, stay until PlayNext is
 * called again by the player's side or by the auto play timer. mPlayedCount, isWaiting and
 * mPrevType decide together what the next call does. Battles, choices and jumps go to the story
 * scene, so sceneMgr has to be looked up before the first step plays.
 */
#include "client/story/GalUICtr.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/story/GlobalBasicSetting.h"
#include "client/story/GuideSceneController.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/JsonLimits.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;

namespace {

// A missing key, a text such as "3" and a fraction such as 2.5 all give the fallback, so a badly
// typed value does not throw.
int IntOf(const Json& step, const char* key, int fallback = 0) {
    if (step.contains(key) && step[key].is_number_integer())
        return step[key].get<int>();
    return fallback;
}

// Callers cannot tell a missing key from an empty text, as both come back empty.
std::string TextOf(const Json& step, const char* key) {
    if (step.contains(key) && step[key].is_string())
        return step[key].get<std::string>();
    return {};
}

// The local date and time the record shows as a chapter's saving time.
std::string LocalDateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The format yields 19 characters and a terminator for a four-digit year, so 32 bytes leave
    // room to spare.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Accepts null, so callers test once for both a missing object and an object without a label.
Platform::UI::UILabel* LabelOf(SceneObject* object) {
    return object ? object->GetComponent<Platform::UI::UILabel>() : nullptr;
}

} // namespace

// One hook is shared by all players. It is returned by reference so that it can be assigned from
// outside, and it is empty until then, which PrepareTheDraw checks.
GalUICtr::CardDrawPreparer& GalUICtr::CardDrawPreparerHook() {
    static CardDrawPreparer hook;
    return hook;
}

// The data starts as an empty object so that PlayData can dereference it before a script is loaded
// and StepCount gives 0.
GalUICtr::GalUICtr() : mPlayData(std::make_unique<Json>(Json::object())) {}
GalUICtr::~GalUICtr() = default;

void GalUICtr::AttachLineEnd() {
    if (!RecentShownText)
        return;
    if (auto* typewriter = RecentShownText->GetComponent<Platform::UI::UITypewriter>()) {
        // Clearing first keeps a repeated call from adding a second handler, which would run the
        // end of a line twice. It also drops handlers added elsewhere.
        typewriter->mOnFinished.Clear();
        typewriter->mOnFinished.Add([this] { OnTextDisplayFinished(); });
    }
}

const Json& GalUICtr::PlayData() const {
    return *mPlayData;
}

int GalUICtr::StepCount() const {
    // Data without a "play" list counts as zero steps, which makes PlayOnce return before it
    // indexes the list.
    if (!mPlayData->is_object() || !mPlayData->contains("play") || !(*mPlayData)["play"].is_array())
        return 0;
    return static_cast<int>((*mPlayData)["play"].size());
}

void GalUICtr::Show(SceneObject* object, bool shown) {
    if (object)
        object->SetActive(shown);
}

GuideSceneController* GalUICtr::StoryScene() const {
    // Null means either that no scene was found or that it is another kind of scene. Steps test
    // this to leave out the parts that need the story scene.
    return dynamic_cast<GuideSceneController*>(sceneMgr);
}

std::string GalUICtr::GuidePlayCountKey() {
    // The key begins with the user's id, so each account on a device keeps its own resume point.
    // It is built anew on each call and follows a change of account.
    return DataCtr::Instance().UserData.RealUID + GUIDE_PLAY_COUNT_SUFFIX;
}

int GalUICtr::StoredGuidePlayCount(int fallback) {
    Platform::SettingsStore* stored = ClientEnvironment::Current().mStoredSettings;
    return stored ? stored->GetInt(GuidePlayCountKey(), fallback) : fallback;
}

void GalUICtr::StoreGuidePlayCount(int index) {
    // Without a settings store the index is dropped silently, and StoredGuidePlayCount then gives
    // its fallback.
    if (Platform::SettingsStore* stored = ClientEnvironment::Current().mStoredSettings)
        stored->SetInt(GuidePlayCountKey(), index);
}

std::string GalUICtr::ShownLine() const {
    const auto* label = LabelOf(RecentShownText);
    return label ? label->Text() : std::string();
}

std::string GalUICtr::ShownName() const {
    const auto* label = LabelOf(RecentSpeakingCharacter);
    return label ? label->Text() : std::string();
}

// ---- Starting a script ----------------------------------------------------------------------------

void GalUICtr::ContinuePlay(const std::string& path, int start) {
    // A negative index (an old rewind point taken six steps before the first one) plays from the top.
    mPlayedCount = start < 0 ? 0 : start;
    // Lifts the stop left by a battle, a jump or a failed load. With it still set, the PlayNext at
    // the end would do nothing.
    isWaiting = false;
    mIsOnChoice = false;
    // A new script starts with its first step, not by completing a line the old one was still typing.
    mPrevType = GalUITypes::invalid;
    Show(NextChapterDialog, false);
    Show(DisableAutoButton, false);
    Show(ShadowDisplay, false);
    Show(ShrinkDisplay, false);
    Show(TextBox, false);
    for (SceneObject* slot : Characters)
        Show(slot, false);

    // The path has no folder or extension: "a/b" is read from "play/a/b.json". It is kept for the
    // log messages of later steps.
    currentPath = path;
    mLoadFailed = false;
    const std::string file = "play/" + path + ".json";
    std::optional<std::string> text = LoadCtr::Instance()->LoadTextFile(file, true);
    // A missing file, broken JSON and a script without a step list all end in the one handler
    // below, so the rest of this method can rely on a list being there.
    try {
        if (!text)
            throw std::runtime_error(file + " is missing");
        // The script is parsed into a local and moved into mPlayData after the checks, so a
        // rejected script does not get into the player.
        Json script = GameplayEngine::JsonLimits::Parse(*text, file);
        if (!script.is_object() || !script.contains("play") || !script["play"].is_array())
            throw std::runtime_error(file + " has no \"play\" list of steps");
        *mPlayData = std::move(script);
    } catch (const std::exception& failure) {
        QVLogger::Error(std::string("GalUICtr: the script cannot be played: ") + failure.what());
        *mPlayData = Json::object();
        // The empty data and isWaiting both keep PlayOnce from playing. The flag records that the
        // cause was a failed load and not a step that waits.
        mLoadFailed = true;
        isWaiting = true;
        return;
    }

    // The general position is taken first and the script's own settings may then change it. The
    // result is the place ResetTextBox goes back to for lines without settings of their own.
    originalX = GlobalBasicSetting::textBoxPositionX;
    originalY = GlobalBasicSetting::textBoxPositionY;
    if (mPlayData->contains("initTextBoxSettings"))
        GlobalBasicSetting::SetTextBoxPosition((*mPlayData)["initTextBoxSettings"], originalX, originalY);
    ResetTextBox();
    RestoreTheSceneBefore(mPlayedCount);

    // The lookup comes before PlayNext because the first step may already need StoryScene.
    // Clearing the pointer first means that a scene without "Communication" leaves null and not
    // the previous scene.
    sceneMgr = nullptr;
    if (SceneObject* communication = GetRuntime().Find("Communication"))
        sceneMgr = communication->GetComponent<SceneControllerBase>();
    PlayNext();
}

void GalUICtr::RestoreTheSceneBefore(int index) {
    // A script resumed in the middle (back from a battle, at its check point) comes into a freshly
    // loaded scene: the background and illustration its earlier steps set are not there any more, and
    // its lines would play over an empty screen. The last of those steps before the resume point are
    // applied again.
    const int end = std::min(index, StepCount());
    // Both pointers refer into mPlayData, which is not changed while they are in use. With an
    // index of 5, backgrounds at steps 0 and 3 and an illustration at step 2, steps 3 and 2 are
    // the ones applied.
    const Json* background = nullptr;
    const Json* illustration = nullptr;
    for (int i = 0; i < end; ++i) {
        const Json& step = (*mPlayData)["play"][static_cast<std::size_t>(i)];
        if (!step.is_object())
            continue;
        // Just the two picture types are looked at. Favor and crisis steps are passed by, so
        // resuming does not add their amounts a second time.
        const std::string type = TextOf(step, "type");
        if (type == GalUIConstants::Name(GalUITypes::bg))
            background = &step;
        else if (type == GalUIConstants::Name(GalUITypes::cg))
            illustration = &step;
    }
    if (background)
        SetSprite(Background, TextOf(*background, "background"));
    // A last illustration of "none" means that it had been taken away before the resume point, so
    // nothing is shown.
    if (illustration && TextOf(*illustration, "cg") != "none") {
        SetSprite(StoryModeCg, TextOf(*illustration, "cg"));
        Show(StoryModeCg, true);
    }
}

void GalUICtr::ResetTextBox() {
    if (!TextBox)
        return;
    // x and y are replaced, while z is read back and kept so that the box stays in its layer.
    const Platform::Vec3 at = TextBox->LocalPosition();
    TextBox->SetLocalPosition({originalX, originalY, at.z});
}

// ---- Playing --------------------------------------------------------------------------------------

void GalUICtr::PlayNext() {
    // Steps that play at once ask for the next one from inside this call; they are played one after
    // the other here rather than nested, so a long run of them never deepens the stack.
    if (mInPlayNext) {
        // The running loop below sees this flag once the current step has returned, and plays the
        // next one.
        mPlayAgain = true;
        return;
    }
    mInPlayNext = true;
    // The flag is cleared in a destructor so that a step that throws does not leave it set. If it
    // stayed set, each later PlayNext would return at once and the story would stand still.
    struct Reset {
        bool& mFlag;
        ~Reset() { mFlag = false; }
    } reset{mInPlayNext};
    do {
        // Cleared before the step plays, not after, since the step itself may set it to ask for
        // another round.
        mPlayAgain = false;
        PlayOnce();
    } while (mPlayAgain);
}

void GalUICtr::PlayOnce() {
    // Past the last step a call does nothing, so extra taps at the end of a script have no effect.
    if (isWaiting || mPlayedCount >= StepCount())
        return;
    // The first call during a line completes its text, and the second moves on. With a talk at
    // step 4 the count is already 5 while it types: one call shows the whole line, the next plays
    // step 5.
    if (mPrevType == GalUITypes::talk && FinishCurrentText())
        return;
    // A shadow or shrink display lasts until the next step begins, so there is no step type to
    // remove it.
    Show(ShadowDisplay, false);
    Show(ShrinkDisplay, false);

    // The step is copied because playing it can lead to another script. ContinuePlay replaces
    // *mPlayData, and a reference into the old list would then dangle.
    const Json step = (*mPlayData)["play"][static_cast<std::size_t>(mPlayedCount)];
    // A step that is not an object gets an empty type name and is skipped like an unknown one.
    const std::string typeName = step.is_object() ? TextOf(step, "type") : std::string();
    const std::optional<GalUITypes> type = GalUIConstants::Parse(typeName);
    if (!type) {
        // An unknown step used to stop the story on it for good; it is passed over instead.
        QVLogger::Error("GalUICtr: step " + std::to_string(mPlayedCount) + " of " + currentPath +
                        " has the unknown type \"" + typeName + "\"; it is skipped");
        AdvanceAndPlay();
        return;
    }
    QVLogger::Info("Play Next: " + std::to_string(mPlayedCount) + " " + GalUIConstants::Name(*type));
    // The presence of the key is enough, whatever its value. The index is stored before the step
    // plays, so resuming from it plays this same step again.
    if (step.contains("CheckPoint")) {
        QVLogger::Info("Saved new GuidePlayCount: " + std::to_string(mPlayedCount));
        StoreGuidePlayCount(mPlayedCount);
    }
    // Set before the step plays so that the next call knows whether a line may still be typing.
    mPrevType = *type;
    PlayStep(*type, step);
}

void GalUICtr::AdvanceAndPlay() {
    // When this is reached from inside a step, PlayNext merely asks the loop for another round.
    // The next step therefore starts after the current one has returned.
    ++mPlayedCount;
    PlayNext();
}

void GalUICtr::PlayStep(GalUITypes type, const Json& step) {
    DataCtr& data = DataCtr::Instance();
    switch (type) {
    case GalUITypes::talk:
        OnCharacterTalks(step);
        // The count moves on but PlayNext is not called: the line stays until a tap or the auto
        // play asks for more.
        ++mPlayedCount;
        return;
    case GalUITypes::bg:
        SetSprite(Background, TextOf(step, "background"));
        AdvanceAndPlay();
        return;
    case GalUITypes::shadow:
    case GalUITypes::shrink:
        // Like a line, this stays on screen until the next PlayNext, which hides it before it
        // plays the following step.
        ++mPlayedCount;
        Show(type == GalUITypes::shadow ? ShadowDisplay : ShrinkDisplay, true);
        return;
    case GalUITypes::cg:
        if (TextOf(step, "cg") == "none") {
            Show(StoryModeCg, false);
            if (StoryModeCg) {
                // The picture is emptied as well as hidden, so the old illustration is not there
                // if the object is shown again.
                if (auto* sprite = StoryModeCg->GetComponent<Platform::UI::UISprite>())
                    sprite->SetPicture("");
            }
        } else {
            SetSprite(StoryModeCg, TextOf(step, "cg"));
            Show(StoryModeCg, true);
        }
        AdvanceAndPlay();
        return;
    case GalUITypes::trigger:
        // A trigger step without "enable_trigger" hides the button.
        Show(TriggerButton, step.value("enable_trigger", false));
        AdvanceAndPlay();
        return;
    case GalUITypes::favor:
        // A character met for the first time starts at 0. Amounts add up and may be negative: 3
        // followed by a favorLevel of -1 gives 2.
        if (StoryScene())
            data.storyModeRecord.mFavorabilityDegree[TextOf(step, "character")] += IntOf(step, "favorLevel");
        AdvanceAndPlay();
        return;
    case GalUITypes::crisis:
        if (StoryScene())
            data.storyModeRecord.mCrisisLevel += IntOf(step, "crisisLevel");
        AdvanceAndPlay();
        return;
    case GalUITypes::story_reward:
        // The request runs as a routine of its own, so the story goes on without waiting for the
        // server's answer.
        StartRoutine(StoryRewardRequest(IntOf(step, "RewardId")));
        AdvanceAndPlay();
        return;
    case GalUITypes::battle:
        // Blocks PlayNext until ContinuePlay starts a script again, so a tap cannot play on behind
        // the battle.
        isWaiting = true;
        DisableAuto();
        data.nimboAdsInfo.mDisplayAdsAfterBattle = step.value("display_ads_after_battle", false);
        // Raised before the scene is told, so that it receives the step to resume at: a battle at
        // step 7 passes 8.
        ++mPlayedCount;
        if (GuideSceneController* scene = StoryScene())
            scene->OnBattelStart(mPlayedCount, TextOf(step, "battlePath"));
        return;
    case GalUITypes::choice:
        PlayChoice(step);
        return;
    case GalUITypes::jump:
        isWaiting = true;
        if (step.contains("nextPath") && step["nextPath"].is_string()) {
            nextPath = step["nextPath"].get<std::string>();
            // The stored index belongs to the script being left. The next one begins at its first
            // step, so 0 is stored before the change.
            StoreGuidePlayCount(0);
            OnChooseToPlayNext();
        }
        return;
    case GalUITypes::chapterEnd:
        // Outside the story scene no record is written, but the script still goes on.
        if (StoryScene())
            PlayChapterEnd(step);
        AdvanceAndPlay();
        return;
    case GalUITypes::display_ads:
        PlayDisplayAds(step);
        return;
    case GalUITypes::staff:
        if (GuideSceneController* scene = StoryScene())
            scene->OnDisplayThanksScene();
        return;
    case GalUITypes::draw_card:
        // PlayDrawCard moves the count itself, by an amount that depends on the step's status.
        if (StoryScene())
            PlayDrawCard(step);
        return;
    default:
        // Types without a case above come here, among them action, highlight and "invalid" itself.
        // One that is not handled is logged and passed over, so it cannot hold up the story.
        if (!PlayCustomizedPlot(type, step))
            QVLogger::Error(std::string("Invalid UI Key: ") + GalUIConstants::Name(type));
        AdvanceAndPlay();
        return;
    }
}

// False means that the type was not handled. PlayStep logs that, while the action lists of a line
// ignore the result.
bool GalUICtr::PlayCustomizedPlot(GalUITypes, const Json&) {
    return false;
}

void GalUICtr::SetSprite(SceneObject* target, const std::string& pathWithoutExtension) {
    if (!target)
        return;
    const ClientSprite sprite =
        LoadCtr::Instance()->CreateSpriteFromExternalResources(pathWithoutExtension + ".png", "", true);
    LoadCtr::ApplySprite(*target, sprite);
}

void GalUICtr::OnCharacterTalks(const Json& step) {
    if (step.contains("textBoxSettings")) {
        // The local copies start from the script's own position and leave originalX and originalY
        // untouched, so the next line without settings goes back there.
        float x = originalX;
        float y = originalY;
        GlobalBasicSetting::SetTextBoxPosition(step["textBoxSettings"], x, y);
        if (TextBox) {
            const Platform::Vec3 at = TextBox->LocalPosition();
            TextBox->SetLocalPosition({x, y, at.z});
        }
    } else {
        ResetTextBox();
    }
    // These actions run before the line appears. The delayed ones below wait until its text has
    // finished typing.
    if (step.contains("extra_actions") && step["extra_actions"].is_array()) {
        for (const Json& action : step["extra_actions"]) {
            const std::optional<GalUITypes> type =
                action.is_object() ? GalUIConstants::Parse(TextOf(action, "type")) : std::nullopt;
            if (type)
                PlayCustomizedPlot(*type, action);
            else
                QVLogger::Error("GalUICtr: an extra action of " + currentPath + " has no known type");
        }
    }
    if (step.contains("delayed_actions") && step["delayed_actions"].is_array())
        mTextFinishedActionList = std::make_unique<Json>(step["delayed_actions"]);

    const std::string speaker = TextOf(step, "character");
    // The name is emptied first, so a line whose speaker is not in the character data shows no
    // name instead of the previous speaker's.
    if (auto* plate = LabelOf(RecentSpeakingCharacter))
        plate->SetText("");
    for (const GalCharacter& character : GlobalBasicSetting::dataOfCharacters) {
        if (character.ID != speaker)
            continue;
        if (auto* plate = LabelOf(RecentSpeakingCharacter))
            plate->SetText(character.name);
        // A negative position marks a speaker without a portrait: the name stays on the plate and
        // the portraits are hidden.
        if (character.initPosition < 0) {
            for (SceneObject* slot : Characters)
                Show(slot, false);
            continue;
        }
        const int p = character.initPosition;
        // The position comes from data, so it is checked against the slots before it is used as an
        // index. A bad one loses the portrait but keeps the name and the line.
        if (p >= static_cast<int>(Characters.size()) || !Characters[static_cast<std::size_t>(p)]) {
            QVLogger::Error("GalUICtr: the character " + character.ID + " names the portrait slot " +
                            std::to_string(p) + ", which the player does not have");
            continue;
        }
        // Gives the opposite slot of a pair: 0 leads to 1, and 1 leads to 0. If a portrait is
        // showing there, its tweens play forward while the new speaker talks.
        const int other = std::abs(p - 1);
        if (other < static_cast<int>(Characters.size()) && Characters[static_cast<std::size_t>(other)] &&
            Characters[static_cast<std::size_t>(other)]->ActiveSelf()) {
            for (auto* tween :
                 Characters[static_cast<std::size_t>(other)]->GetComponents<Platform::UI::UITweener>())
                tween->PlayForward();
        }
        SceneObject* slot = Characters[static_cast<std::size_t>(p)];
        std::string portrait = character.textureName;
        // An emoji replaces the character's usual portrait for this line alone, because the choice
        // is made afresh from the step each time.
        if (step.contains("emoji") && step["emoji"].is_string())
            portrait = character.EmojiTexture(step["emoji"].get<std::string>());
        SetSprite(slot, portrait);
        if (auto* sprite = slot->GetComponent<Platform::UI::UISprite>()) {
            // The portrait in slot 1 is mirrored and the others are not. The flip is set either
            // way, since the sprite keeps it from line to line.
            sprite->mFlip = p == 1 ? Platform::UI::UIFlip::Horizontally : Platform::UI::UIFlip::Nothing;
            if (sprite->HasPicture())
                sprite->MakePixelPerfect();
        }
        Show(slot, true);
        // Undoes the forward play that this slot's tweens got when the opposite character was
        // speaking.
        for (auto* tween : slot->GetComponents<Platform::UI::UITweener>())
            tween->ResetToBeginning();
    }

    Show(TextBox, true);
    std::string line = WordParser::Instance().getStoryLine(TextOf(step, "line"));
    // Each argument adds exactly one value, and one without an entry adds an empty text, so the
    // later values keep their places. With "a" unknown and "b" known, the list is empty text, then
    // b's value.
    if (step.contains("args") && step["args"].is_array()) {
        GameplayEngine::QVArgList values;
        for (const Json& key : step["args"]) {
            // A key that is not a text is looked up by its JSON form, so the number 5 finds the
            // entry "5".
            const std::string name = key.is_string() ? key.get<std::string>() : key.dump();
            auto found = GalKeyDictionary.find(name);
            if (found == GalKeyDictionary.end()) {
                QVLogger::Error("GalUICtr: the line argument " + name + " has no value");
                values.emplace_back(std::string());
            } else {
                values.emplace_back(found->second);
            }
        }
        line = GameplayEngine::QVString::Format(line, values);
    }
    if (auto* label = LabelOf(RecentShownText)) {
        // The full text is set before the typewriter restarts, so that it types the new line and
        // not the old one.
        label->SetText(line);
        if (auto* typewriter = RecentShownText->GetComponent<Platform::UI::UITypewriter>())
            typewriter->Restart();
    }
}

// True means that a line was still typing and has now been completed, which uses up the call.
bool GalUICtr::FinishCurrentText() {
    if (!RecentShownText)
        return false;
    auto* typewriter = RecentShownText->GetComponent<Platform::UI::UITypewriter>();
    if (!typewriter || !typewriter->IsActive())
        return false;
    typewriter->Finish();
    // Makes the next PlayNext move on instead of trying to complete this line again.
    mPrevType = GalUITypes::invalid;
    return true;
}

void GalUICtr::OnTextDisplayFinished() {
    if (mTextFinishedActionList) {
        // The list is taken out and cleared before its actions run, so a new list stored by one of
        // them is not wiped afterwards.
        const Json actions = std::move(*mTextFinishedActionList);
        mTextFinishedActionList.reset();
        for (const Json& action : actions) {
            const std::optional<GalUITypes> type =
                action.is_object() ? GalUIConstants::Parse(TextOf(action, "type")) : std::nullopt;
            if (type)
                PlayCustomizedPlot(*type, action);
        }
    }
    // The delayed actions above run even when the player is inactive, but no timer is started for
    // it.
    if (!ActiveAndEnabled())
        return;
    try {
        // The earlier timer is stopped first, as two running together would each call PlayNext and
        // skip past a line.
        mAutoRoutine.Stop();
        mAutoRoutine = StartRoutine(AutoPlayAfterLine());
    } catch (const std::exception& failure) {
        QVLogger::Error(std::string("GalUICtr: the auto play could not start: ") + failure.what());
    }
}

Platform::Routine GalUICtr::AutoPlayAfterLine() {
    co_await Platform::WaitSeconds{AUTO_PLAY_DELAY_SECONDS};
    // Tested after the wait and not before: turning auto off during the delay stops the move, and
    // turning it on during the delay lets it happen.
    if (isAutoEnabled)
        PlayNext();
}

void GalUICtr::EnableAuto() {
    Show(DisableAutoButton, true);
    Show(EnableAutoButton, false);
    isAutoEnabled = true;
    // Plays at once, because the timer of a line that has already ended may have run out while
    // auto was off.
    PlayNext();
}

void GalUICtr::DisableAuto() {
    Show(DisableAutoButton, false);
    Show(EnableAutoButton, true);
    isAutoEnabled = false;
}

// ---- Choices, jumps and chapters -------------------------------------------------------------------

void GalUICtr::PlayChoice(const Json& step) {
    // A choice does not raise the count, so each PlayNext before the player answers comes back to
    // this step. The flag keeps the question from being typed again, while the buttons are set up
    // anew.
    if (!mIsOnChoice) {
        OnCharacterTalks(step);
        mIsOnChoice = true;
    }
    std::string answerA;
    std::string answerB;
    if (step.contains("choice") && step["choice"].is_array()) {
        const Json& answers = step["choice"];
        WordParser& words = WordParser::Instance();
        if (answers.size() > 0 && answers[0].is_object()) {
            answerA = words.getStoryLine(TextOf(answers[0], "line"));
            // The path is kept in a member because the player answers after this call has ended.
            ChoicePathA = TextOf(answers[0], "nextPath");
        }
        if (answers.size() > 1 && answers[1].is_object()) {
            answerB = words.getStoryLine(TextOf(answers[1], "line"));
            ChoicePathB = TextOf(answers[1], "nextPath");
        }
    }
    GuideSceneController* scene = StoryScene();
    if (!scene || !scene->ChoicePart)
        return;
    scene->ChoicePart->SetActive(true);
    const std::pair<const char*, std::string> buttons[] = {{"PartA", answerA}, {"PartB", answerB}};
    for (const auto& [name, answer] : buttons) {
        SceneObject* button = scene->ChoicePart->FindChild(name);
        if (!button)
            continue;
        if (auto* click = button->GetComponent<Platform::UI::UIButton>()) {
            // The step can be set up several times, so old handlers are cleared. Otherwise one
            // click would start the next script once for each setup.
            click->mOnClick.Clear();
            const bool first = std::string(name) == "PartA";
            click->mOnClick.Add([this, first] { first ? GoToPathA() : GoToPathB(); });
        }
        if (auto* label = button->GetComponentInChildren<Platform::UI::UILabel>(true))
            label->SetText(answer);
    }
}

void GalUICtr::GoToPathA() {
    // Stops the current script before the change, so nothing more of it plays while the next one
    // is coming.
    isWaiting = true;
    mIsOnChoice = false;
    // Has to be set before OnChooseToPlayNext, which passes nextPath to the scene.
    nextPath = ChoicePathA;
    StoreGuidePlayCount(0);
    if (GuideSceneController* scene = StoryScene())
        Show(scene->ChoicePart, false);
    OnChooseToPlayNext();
}

void GalUICtr::GoToPathB() {
    isWaiting = true;
    mIsOnChoice = false;
    nextPath = ChoicePathB;
    // As for the first answer, the new script begins at its top, so the old resume point must not
    // be kept.
    StoreGuidePlayCount(0);
    if (GuideSceneController* scene = StoryScene())
        Show(scene->ChoicePart, false);
    OnChooseToPlayNext();
}

void GalUICtr::ChooseWhetherToPlayNextChapter() {
    Show(NextChapterDialog, true);
}

void GalUICtr::OnChooseToPlayNext() {
    if (GuideSceneController* scene = StoryScene()) {
        // Auto is turned off first, so a timer still running from the last line does not call
        // PlayNext once it ends.
        DisableAuto();
        scene->StartGame(nextPath, 0);
    }
}

void GalUICtr::OnChooseNotToPlayNext() {
    if (GuideSceneController* scene = StoryScene()) {
        DisableAuto();
        scene->InitGame();
    }
}

void GalUICtr::PlayChapterEnd(const Json& step) {
    QVLogger::Info("开始上传！！" + currentPath);
    DataCtr& data = DataCtr::Instance();
    StoryModeRecord& story = data.storyModeRecord;
    // The changes are made on a copy, which is handed to the scene complete at the end.
    StoryModeRecordStore rec = story.mStoreRecords;
    const int level = IntOf(step, "currentLevel");

    auto favourList = [](const std::map<std::string, int32_t>& favour) {
        std::vector<StoryModeRecord_characterFavorabilityDegree> list;
        for (const auto& [character, levelOf] : favour)
            list.push_back({character, levelOf});
        return list;
    };
    // The chapter's entry is found by its number: a record whose entries are not in order (or miss one)
    // must not have another chapter's entry overwritten.
    StoryModeRecord_checkPointScore* entry = nullptr;
    // The pointer stays valid while it is used, because the list grows only when no entry was
    // found. If two entries share a number, the later one is taken.
    for (StoryModeRecord_checkPointScore& candidate : rec.checkPointList) {
        if (candidate.checkPointNumber == level)
            entry = &candidate;
    }
    const std::string now = LocalDateTimeText();
    if (!entry) {
        StoryModeRecord_checkPointScore added;
        added.checkPointNumber = level;
        added.score = 4;
        added.savingTime = now;
        added.crisisDegree = story.mCrisisLevel;
        added.characterFavorabilityList = favourList(story.mFavorabilityDegree);
        rec.checkPointList.push_back(std::move(added));
        // The current chapter changes when a new entry is added, while playing a recorded chapter
        // again leaves it as it was.
        rec.currentCheckPoint = level;
    } else {
        entry->checkPointNumber = level;
        entry->score = 4;
        entry->savingTime = now;
        // The lowest crisis level is kept: with 5 recorded, a run that ends at 3 stores 3, and one
        // that ends at 7 leaves 5.
        if (story.mCrisisLevel < entry->crisisDegree)
            entry->crisisDegree = story.mCrisisLevel;
        // An entry may have no list yet, and the loop below dereferences it.
        if (!entry->characterFavorabilityList)
            entry->characterFavorabilityList.emplace();
        // The order matters: the recorded degrees are put in place, GenerateNewFavorability is
        // called, and mFavorabilityDegree is then read into the entry.
        story.mSavedfavorabilityDegree.clear();
        for (const auto& saved : *entry->characterFavorabilityList)
            story.mSavedfavorabilityDegree[saved.character] = saved.favorLevel;
        story.GenerateNewFavorability();
        entry->characterFavorabilityList = favourList(story.mFavorabilityDegree);
    }
    if (GuideSceneController* scene = StoryScene())
        scene->upDateRecords(rec);
    QVLogger::Info("结束上传！！");
}

void GalUICtr::PlayDisplayAds(const Json& step) {
    GuideSceneController* scene = StoryScene();
    if (scene) {
        Show(TriggerButton, false);
        // The scene is put into the shared ad data before the ads are started.
        DataCtr::Instance().nimboAdsInfo.mSceneMgr = scene;
        scene->PlayNimboAds(IntOf(step, "ads_type"));
    }
    // The count moves on but nothing is played here, so the story continues with the next call of
    // PlayNext.
    ++mPlayedCount;
}

Platform::Routine GalUICtr::StoryRewardRequest(int rewardId) {
    QVLogger::Info("MakeUpdateStoryProgressRequest Starts");
    auto request = HTTPRequestGenerator::GenerateUpdateStoryProgressRequest(rewardId);
    // The id and the request live in the coroutine's frame, so both outlast the step that started
    // them and the request can be checked after the wait.
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request, HTTPRequestDoll::Waiter::Nobody);
    // A failure is just logged, as the story has already moved past the reward step.
    if (!HTTPRequestValidator::IsHTTPRequestValidate(*request).IsValid())
        QVLogger::Error("MakeUpdateStoryProgressRequest Fails");
}

// ---- The first card draw ---------------------------------------------------------------------------

void GalUICtr::PlayDrawCard(const Json& step) {
    // The draw comes as several steps told apart by "status": start sets up the hall,
    // drawingStarts opens the draw, drawingEnds veils it again and end clears it away. Auto is
    // turned off at each of them so that it does not run ahead of the player.
    DisableAuto();
    const std::string status = TextOf(step, "status");
    const int steps = StepCount();
    GuideSceneController* scene = StoryScene();
    // A user whose progress is no longer 0 does not get the first draw again, so the whole block
    // up to its end step is jumped over.
    if (status == DrawCardsInfo::start && DataCtr::Instance().GetUserProgress() != 0) {
        // With the start at step 10 and the end at step 14, play goes on at 15. If there is no end
        // step, this value ends the script.
        int after = steps;
        for (int i = mPlayedCount; i < steps; ++i) {
            const Json& later = (*mPlayData)["play"][static_cast<std::size_t>(i)];
            if (later.is_object() && TextOf(later, "status") == DrawCardsInfo::end) {
                after = i + 1;
                break;
            }
        }
        mPlayedCount = after;
        PlayNext();
    } else if (status == DrawCardsInfo::start) {
        if (auto* label = LabelOf(RecentShownText))
            label->SetText("");
        // The hall and its roll come up on their own; the box comes back with the next line.
        Show(TextBox, false);
        for (SceneObject* slot : Characters)
            Show(slot, false);
        Show(scene ? scene->ExitButton : nullptr, false);
        Show(EnableAutoButton ? EnableAutoButton->Parent() : nullptr, false);
        if (CardDrawing) {
            SetSprite(CardDrawing->FindChild("Background"), TextOf(step, "bg"));
            CardDrawing->SetActive(true);
        }
        PrepareTheDraw();
        // Nothing more is played here, so the prepared hall stays until PlayNext is called from
        // elsewhere.
        ++mPlayedCount;
    } else if (status == DrawCardsInfo::drawingStarts) {
        QVLogger::Info("Start Drawing the Cards");
        if (!CardDrawObj) {
            // Without a draw view nothing could ever end the draw: go on at its end instead of waiting.
            QVLogger::Error("GalUICtr: the first card draw has no draw view; the draw is passed over");
            for (int i = mPlayedCount; i < steps; ++i) {
                const Json& later = (*mPlayData)["play"][static_cast<std::size_t>(i)];
                if (later.is_object() && TextOf(later, "status") == DrawCardsInfo::drawingEnds) {
                    // Lands on the drawingEnds step itself and not behind it, because that step
                    // brings back the text box and the trigger button.
                    mPlayedCount = i;
                    PlayNext();
                    return;
                }
            }
            ++mPlayedCount;
            return;
        }
        if (CardDrawing) {
            if (SceneObject* mask = CardDrawing->FindChild("DrawCardMask")) {
                SetSprite(mask, TextOf(step, "drawcard_mask"));
                mask->SetActive(true);
            }
        }
        // The button for ten cards is looked for under both names it may have. The one for a
        // single card stays disabled, as PrepareTheDraw left it.
        for (const char* name : {"draw_card_buttons/draw_ten", "DrawTenButton"}) {
            if (SceneObject* drawTen = CardDrawObj->FindChild(name)) {
                if (auto* button = drawTen->GetComponent<Platform::UI::UIButton>())
                    button->SetIsEnabled(true);
            }
        }
        // The view comes up over the veil for the draw (left under it, its enabled button would look
        // as dead as the rest of the hall).
        LowerTheDrawView(false);
        Show(TextBox, false);
        Show(TriggerButton, false);
        // Raised before the draw, so that the PlayNext in OnDismissDrawCard goes on with the step
        // after this one.
        ++mPlayedCount;
    } else if (status == DrawCardsInfo::drawingEnds) {
        QVLogger::Info("Finish Drawing the Cards");
        // Takes back the raise made when the drawing started. The two must stay paired, since each
        // call shifts the depths from where they are.
        LowerTheDrawView(true);
        Show(TextBox, true);
        Show(TriggerButton, true);
        Show(CardDrawing ? CardDrawing->FindChild("DrawCardMask") : nullptr, false);
        AdvanceAndPlay();
    } else if (status == DrawCardsInfo::end) {
        Show(CardDrawing, false);
        for (SceneObject* slot : Characters)
            Show(slot, true);
        Show(scene ? scene->ExitButton : nullptr, true);
        Show(EnableAutoButton ? EnableAutoButton->Parent() : nullptr, true);
        if (CardDrawObj) {
            CardDrawObj->Destroy();
            // Cleared along with the destroyed view, because LowerTheDrawView and the
            // drawingStarts step test this pointer.
            CardDrawObj = nullptr;
        }
        if (CardDrawing) {
            if (SceneObject* background = CardDrawing->FindChild("Background")) {
                if (auto* sprite = background->GetComponent<Platform::UI::UISprite>())
                    sprite->SetPicture("");
            }
        }
        AdvanceAndPlay();
    }
}

void GalUICtr::PrepareTheDraw() {
    // Cleared first, so that a missing hook leaves null, which the drawingStarts step answers by
    // passing over the draw.
    CardDrawObj = nullptr;
    CardDrawPreparer& prepare = CardDrawPreparerHook();
    if (!prepare) {
        QVLogger::Error("GalUICtr: no card drawing is installed; the first card draw cannot be prepared");
        return;
    }
    // Without a hall object the view is prepared for the player's own object instead.
    CardDrawObj = prepare(*this, CardDrawing ? CardDrawing : &Object());
    if (!CardDrawObj)
        return;
    CardDrawObj->SetName("CardDrawingSetInfo");
    CardDrawObj->SetLocalPosition({0, 0, 0});
    CardDrawObj->SetLocalScale({1, 1, 1});
    // The draw view's buttons and parts, by the names of the story's own view or of the collection's.
    for (const char* name :
         {"draw_card_buttons/draw_once", "draw_card_buttons/draw_ten", "DrawOneButton", "DrawTenButton"}) {
        if (SceneObject* button = CardDrawObj->FindChild(name)) {
            // Both buttons stay dead until the drawingStarts step, so the player cannot draw
            // before the story asks for it.
            if (auto* click = button->GetComponent<Platform::UI::UIButton>())
                click->SetIsEnabled(false);
        }
    }
    // Every part of the draw view (picture, title, content, buttons) lies under the veil until the draw.
    LowerTheDrawView(true);
}

void GalUICtr::LowerTheDrawView(bool lower) {
    if (!CardDrawObj)
        return;
    // The shift is relative and the same for each widget, so their order among themselves is kept.
    // With a shift of d, a widget at depth 12 goes to 12 - d and comes back to 12; lowering twice
    // in a row would put it at 12 - 2d.
    const int change = lower ? -DrawCardsInfo::CARD_MASK_DEPTH_DOWN : DrawCardsInfo::CARD_MASK_DEPTH_DOWN;
    for (auto* widget : CardDrawObj->GetComponentsInChildren<Platform::UI::UIWidget>(true))
        widget->mDepth += change;
}

void GalUICtr::DrawCardPlayNext(bool played) {
    // The count is raised in both cases. With false the step is passed without playing, and the
    // next PlayNext starts behind it.
    ++mPlayedCount;
    if (played)
        PlayNext();
}

void GalUICtr::OnCardsDrawingSuccess() {
    // The start step of the draw reads this progress, and a value other than 0 makes it jump over
    // the draw.
    DataCtr::Instance().SetUserProgress(DrawCardsInfo::DRAW_CARD_SUCCESS);
}

void GalUICtr::OnDismissDrawCard(const std::vector<int>& drawnTypeIds) {
    std::string leader;
    for (int typeId : drawnTypeIds) {
        // Ids without a card record are passed over. If several leaders were drawn, the last one
        // in the list gives the name.
        const GameplayEngine::ClassicCardBaseInfo* record =
            GameplayEngine::ClassicCardInfoReader::GetCardInfo(typeId);
        if (record && record->IsLeaderCard())
            leader = GameplayEngine::ClassicCardInfoReader::GetDisplayCardName(typeId);
    }
    // Stored before PlayNext because the next line may use the name in its "args". Without a
    // leader an empty text is stored, which replaces an earlier name and keeps the lookup from
    // failing.
    GalKeyDictionary[DrawCardsInfo::DRAW_CARD_LEADER_NAME] = leader;
    PlayNext();
}

} // namespace PalaceClient
