/*
 * Shows one card in a dialog over the current scene and runs its actions: levelling up, retiring
 * and chatting. A held press on a card leads to Open, which builds the dialog, sets its closing
 * callback and calls Initialize, and UpdateDialogInfo then fills the view. Level-up, retirement
 * and chat recharge ask for confirmation through a scene notice, start a routine that awaits the
 * back end, and on success change the shared data in DataCtr; the first two also send an event.
 * Closing goes through OnClickReturn, which lets the press controller open a dialog again.
 */
#include "client/collection/CardDetailedInfoController.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "client/collection/CollectionUi.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/QVEventDispatcher.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/WordParser.h"
#include "client/foundation/widgets/CardGroupCardContainerController.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "engine/foundation/SettingsReader.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using GameplayEngine::QVString;
using Platform::SceneObject;
using namespace CollectionUi;

namespace {

// The card facts in the info text are looked up here, in MessageReader, while button captions and
// notices come from WordParser.
std::string InMatch(const std::string& key) {
    return GameplayEngine::MessageReader::GetMessageEntity(key).mText;
}

// The skill table names its texts by key or, where no key exists, in plain words.
std::string InMatchOrSelf(const std::string& keyOrText) {
    return GameplayEngine::MessageReader::HasKey(keyOrText) ? InMatch(keyOrText) : keyOrText;
}

// A null object, or one without a UIButton, is passed over, so callers need not check which
// buttons were built.
void Enable(SceneObject* button, bool enabled) {
    if (button != nullptr)
        if (auto* press = button->GetComponent<Platform::UI::UIButton>())
            press->SetIsEnabled(enabled);
}

// These events carry no payload: a listener learns that something changed, but not which card it
// was.
void Dispatch(QVEventType type) {
    QVEventDispatcher::Instance().DispatchEvent(QVEvent(type, std::nullopt));
}

} // namespace

// A card counts as real only if its UUID is set, not empty and neither "hid" nor "non". ButtonsFor
// offers no actions for the rest, so the requests further down start from a card that has an id.
bool CardDetailedInfoController::IsRealCard(const CardDataContent& card) {
    return card.UUID && !card.UUID->empty() && *card.UUID != "hid" && *card.UUID != "non";
}

// Works out which actions a card offers, and with what captions, without touching the dialog.
// During a match, for a card that is not real, or for one without a record, the default
// CardDetailButtons comes back and UpdateDialogInfo applies it as it stands.
CardDetailButtons CardDetailedInfoController::ButtonsFor(const CardDataContent& card, bool inMatch,
                                                         int groupsUsing, int chatsRemaining,
                                                         const std::string& levelUpText,
                                                         const std::string& fireText,
                                                         const std::string& chatText) {
    CardDetailButtons buttons;
    const GameplayEngine::ClassicCardBaseInfo* record = card.GetCardBaseInfo();
    if (inMatch || !IsRealCard(card) || record == nullptr)
        return buttons;
    buttons.mActions = true;
    // Starting from the card's own level makes the comparison below false when the lookup throws,
    // which leaves the level-up button disabled.
    int maxLevel = record->mLevel;
    try {
        maxLevel = GameplayEngine::ClassicCardInfoReader::GetCardMaxLevel(*record);
    } catch (const std::exception&) {
        // A class missing from the table cannot be levelled.
    }
    // At level 3 of 5 with a cost of 200, the button is enabled and its caption is the level-up
    // text followed by 200. At level 5 of 5 it is disabled and the caption has no cost.
    buttons.mLevelUpEnabled = record->mLevel < maxLevel;
    buttons.mLevelUpLabel =
        buttons.mLevelUpEnabled ? levelUpText + std::to_string(record->GetLevelUpSilverCost()) : levelUpText;
    // Keeps what follows the last dot, so "a.b.PellamyCard" becomes "PellamyCard". Without a dot
    // rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    const std::string cardClass = record->mCardType.substr(record->mCardType.rfind('.') + 1);
    // A PellamyCard can't be retired at all, and other cards only while no card group uses them,
    // so groupsUsing must be the count for this very card.
    buttons.mRetireEnabled = cardClass != "PellamyCard" && groupsUsing == 0;
    buttons.mRetireLabel = fireText + std::to_string(record->GetRetireSilverReward());
    buttons.mChatLabel = chatText + std::to_string(chatsRemaining);
    return buttons;
}

// Turns the back end's refusal code into the key of a text for the player. Any other message, an
// empty one included, falls to the general key, and LevelUp then appends the raw message to that
// text.
std::string CardDetailedInfoController::LevelUpErrorKey(const std::string& message) {
    if (message == "ERROR_CARD_LEVEL_MAX")
        return "CARD_LEVELUP_ERROR_CARD_LEVEL_MAX";
    if (message == "ERROR_NOT_ENOUGH_SILVER")
        return "CARD_LEVELUP_ERROR_NOT_ENOUGH_SILVER";
    if (message == "ERROR_MARKET_CONSUME_FAILED")
        return "CARD_LEVELUP_ERROR_CONSUME_SILVER";
    return "CARD_LEVELUP_ERROR_GENERAL";
}

// Works like LevelUpErrorKey, but the codes must not be shared between the two:
// ERROR_MARKET_CONSUME_FAILED means a failed silver payment there and a failed silver credit here.
std::string CardDetailedInfoController::RetireErrorKey(const std::string& message) {
    if (message == "ERROR_CARD_NOT_EXIST")
        return "CARD_RETIRE_ERROR_CARD_NOT_EXIST";
    if (message == "ERROR_CARD_IN_GROUP")
        return "CARD_RETIRE_ERROR_CARD_IN_GROUP";
    if (message == "ERROR_MARKET_CONSUME_FAILED")
        return "CARD_RETIRE_ERROR_ADD_SILVER";
    return "CARD_RETIRE_ERROR_GENERAL";
}

// Creates the widgets beneath root and returns a controller that has no scene or card yet.
// Initialize has to follow, since the click handlers rely on both.
CardDetailedInfoController* CardDetailedInfoController::Build(SceneObject& root) {
    root.AddComponent<Platform::UI::UIPanel>()->mDepth = 60;
    auto* self = root.AddComponent<CardDetailedInfoController>();
    SceneObject* dim = Place(&root, "Dim", 0, 0);
    Fill(dim, 4000, 2400, Platform::Gfx::Color{0, 0, 0, 0.72f}, 1);
    // The touch box is as large as the dim layer, so touches beside the 1500 by 900 panel land on
    // the dialog.
    auto* box = dim->AddComponent<Platform::UI::UICollider>();
    box->mWidth = 4000;
    box->mHeight = 2400;
    SceneObject* panel = Place(&root, "DialogBasePanel", 0, 0);
    Fill(panel, 1500, 900, Colours::Trim, 2);
    // Ten units smaller than the panel in both directions and one layer above it, so the trim
    // colour stays visible as a thin border.
    Fill(Place(panel, "Face", 0, 0), 1490, 890, Colours::Board, 3);
    self->DialogBasePanel = panel;
    SceneObject* card = CardView(panel, "CardContainer", -480, 40, 1.3f);
    self->CardContainerController = card ? card->GetComponent<CardGroupCardContainerController>() : nullptr;
    self->CardInfo = Label(panel, "CardInfo", 250, 120, "", 30, 10, Colours::Text, 840);
    WordParser& words = WordParser::Instance();
    // The bare texts are kept because each refresh appends a cost, reward or count to them.
    // Building a caption from the previous caption would pile up numbers.
    self->mLevelUpExpDefaultText = words.getMessage("CARD_DETAIL_LEVELUP");
    self->mFireExpDefaultText = words.getMessage("CARD_DETAIL_RETIRE");
    self->mAIChatDefaultText = words.getMessage("CARD_DETAIL_CHAT");
    self->LevelUpButton = &Press(
                               panel, "LevelUpButton", -60, -360, 300, 80, self->mLevelUpExpDefaultText,
                               [self] { self->OnClickLevelUp(); }, 10, Colours::Accept)
                               ->Object();
    self->FireButton = &Press(
                            panel, "FireButton", 260, -360, 300, 80, self->mFireExpDefaultText,
                            [self] { self->OnClickFire(); }, 10, Colours::Danger)
                            ->Object();
    self->AIChatButton = &Press(
                              panel, "AIChatButton", 580, -360, 260, 80, self->mAIChatDefaultText,
                              [self] { self->OnClickAIChat(); }, 10)
                              ->Object();
    self->ReturnButton = &Press(
                              panel, "ReturnButton", 600, 380, 220, 76, words.getMessage("CARD_GROUP_BACK"),
                              [self] { self->OnClickReturn(); }, 10)
                              ->Object();
    return self;
}

// Scene and match flag are stored first because UpdateDialogInfo reads both: the scene goes to the
// card view, the flag to ButtonsFor.
void CardDetailedInfoController::Initialize(SceneControllerBase* scene, const CardDataContent& card,
                                            bool inGameplay) {
    mScene = scene;
    mIsInGameplayScene = inGameplay;
    UpdateDialogInfo(card);
}

// Redraws the whole dialog for the given card, both on opening and again after a level-up. The
// card is copied into mCard, which the click handlers and requests work from later.
void CardDetailedInfoController::UpdateDialogInfo(const CardDataContent& card) {
    mCard = card;
    const GameplayEngine::ClassicCardBaseInfo* record = card.GetCardBaseInfo();
    // Card_Detailed_Info_View is also the mode that ShouldOpen refuses, so a card shown in that
    // mode does not open a further dialog when held.
    if (CardContainerController)
        CardContainerController->Initialize(
            mScene, card, CardGroupCardContainerController::Mode::Card_Detailed_Info_View, 100);
    DataCtr& data = DataCtr::Instance();
    // A card without a UUID cannot be looked up and counts as used by no group. The same list
    // decides whether retiring is allowed and supplies the group names at the end of the text.
    const std::vector<int> groups = card.UUID ? data.GetCardUsedGroups(*card.UUID) : std::vector<int>{};
    mButtons = ButtonsFor(card, mIsInGameplayScene, static_cast<int>(groups.size()),
                          data.UserData.AIChatRemainingCount, mLevelUpExpDefaultText, mFireExpDefaultText,
                          mAIChatDefaultText);
    // Without actions the three buttons are hidden rather than greyed out. The return button is
    // switched on regardless, so the dialog can still be closed.
    for (SceneObject* button : {LevelUpButton, FireButton, AIChatButton})
        if (button)
            button->SetActive(mButtons.mActions);
    if (ReturnButton)
        ReturnButton->SetActive(true);
    Enable(LevelUpButton, mButtons.mLevelUpEnabled);
    Enable(FireButton, mButtons.mRetireEnabled);
    Caption(LevelUpButton, mButtons.mLevelUpLabel);
    Caption(FireButton, mButtons.mRetireLabel);
    Caption(AIChatButton, mButtons.mChatLabel);

    // The text grows section by section: names and rarity, values, follower needs for a leader,
    // skills, then the class description. With no record it stays empty, and the label is cleared
    // instead of keeping the previous card's text.
    std::string text;
    if (record != nullptr) {
        const std::string cardClass = record->mCardType.substr(record->mCardType.rfind('.') + 1);
        text += QVString::Format(
                    InMatch("UI_CARD_INFO_DETAILED_1"),
                    {GameplayEngine::ClassicCardInfoReader::GetDisplayCardName(record->mTypeID),
                     GameplayEngine::ClassicCardInfoReader::GetDisplayCardName(record->mCategoryName),
                     std::string(GameplayEngine::ToString(record->mRarity))}) +
                "\n";
        text += QVString::Format(InMatch("UI_CARD_INFO_DETAILED_2"),
                                 {record->mLevel, record->mHP, record->mLoyalty}) +
                "\n";
        if (record->IsLeaderCard()) {
            // The static_cast has no check of its own and relies on IsLeaderCard having just
            // returned true.
            const auto* leader = static_cast<const GameplayEngine::LeaderCardBaseInfo*>(record);
            std::string needs;
            // Two categories A and B with counts 2 and 1 give "A:2  B:1  ". An empty set leaves
            // needs empty, and the line then shows the UI_CARD_INFO_NONE text.
            for (const auto& [category, count] : leader->mFollowerSet)
                needs += QVString::Format(
                    "{0}:{1}  ",
                    {GameplayEngine::ClassicCardInfoReader::GetDisplayCardName(category), count});
            text += QVString::Format(InMatch("UI_CARD_INFO_DETAILED_3"),
                                     {needs.empty() ? InMatch("UI_CARD_INFO_NONE") : needs}) +
                    "\n";
        }
        for (const GameplayEngine::ClassicSkillInfo* skill : record->mSkillList)
            if (skill != nullptr)
                text += QVString::Format(InMatch("UI_CARD_INFO_SKILL"),
                                         {InMatchOrSelf(skill->mName), InMatchOrSelf(skill->mDescription)}) +
                        "\n";
        // The class name forms the message key, so a new card class needs its own entry:
        // "a.b.LeaderCard" looks up "UI_CARD_INFO_LeaderCard".
        text += "\n" + InMatch("UI_CARD_INFO_" + cardClass);
    }
    // Groups are listed only along with the action buttons, so a dialog opened during a match does
    // not name them even when the lookup found some.
    if (mButtons.mActions && !groups.empty()) {
        text += "\n" + WordParser::Instance().getMessage("UI_CARD_INFO_USED_IN_GROUP");
        for (int index : groups)
            text += data.GetCardGroupName(index) + "; ";
    }
    if (CardInfo)
        CardInfo->SetText(text);
    // Sent on each refresh, so listeners receive it again after a level-up while the same dialog
    // stays open.
    Dispatch(QVEventType::OnCardDetailedInfoOpen);
}

// Only asks. The cost, name and level in the question come from the current record, and nothing is
// sent until the player confirms.
void CardDetailedInfoController::OnClickLevelUp() {
    if (mScene == nullptr) {
        QVLogger::Error("OnClickLevelUp, currentSceneController is null");
        return;
    }
    const auto* record = mCard.GetCardBaseInfo();
    if (record == nullptr)
        return;
    mScene->OnDisplayingNotice(
        QVString::Format(WordParser::Instance().getMessage("CARD_GROUP_CONFIRM_LEVELUP"),
                         {record->GetLevelUpSilverCost(),
                          GameplayEngine::ClassicCardInfoReader::GetDisplayCardName(record->mTypeID),
                          record->mLevel}),
        "COMMON_WORD_YES", [this] { OnClickLevelUpConfirmed(); }, "COMMON_WORD_NO", {});
}

// The loading display started here is ended by LevelUp, which reaches OnLoadingFinish after
// success and refusal alike. A new exit from that routine must end it too.
void CardDetailedInfoController::OnClickLevelUpConfirmed() {
    if (mScene)
        mScene->OnLoadingStart(true, false);
    StartRoutine(LevelUp());
}

// Sends the level-up, waits for the answer, and changes local data only once the validator has
// accepted it, so a refused request leaves the card as it was.
Platform::Routine CardDetailedInfoController::LevelUp() {
    auto request = HTTPRequestGenerator::CardLevelUpRequest(mCard.UUID.value_or(""));
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    QVLogger::InfoFormat("CardLevelUpRequest {0}", verdict.IsValid());
    DataCtr& data = DataCtr::Instance();
    if (verdict.IsValid()) {
        // The next level of a class is the next type id; the owned card in the data model changes with it.
        mCard.typeId += 1;
        // The owned-card list may not be loaded yet, in which case only the dialog's own copy
        // changes.
        if (data.CurrentCardListInformation)
            for (CardDataContent& owned : data.CurrentCardListInformation->data)
                if (owned.UUID == mCard.UUID)
                    owned.typeId = mCard.typeId;
        UpdateDialogInfo(mCard);
        // Fetched after typeId has moved on, so the notice names the card and level just reached,
        // not the one the player confirmed.
        const auto* record = mCard.GetCardBaseInfo();
        if (mScene && record)
            mScene->OnDisplayingNotice(
                QVString::Format(WordParser::Instance().getMessage("CARD_GROUP_COMPLETE_LEVELUP"),
                                 {GameplayEngine::ClassicCardInfoReader::GetDisplayCardName(record->mTypeID),
                                  record->mLevel}),
                SceneControllerBase::STR_OKAY_I_KNOW, {}, "", {});
        // The flag is cleared before the event goes out, so a view that reloads on the event does
        // not find the standard group still marked as cached.
        data.IsCurrentStandardGroupCached = false;
        Dispatch(QVEventType::OnCardLevelUp);
    } else {
        // A refusal carries its answer; a request that never got one says why only in its error text.
        QVLogger::Error("OnCardLevelUpRequest, " + verdict.ResponseAsString() + " " + request->ErrorText());
        std::string text = WordParser::Instance().getMessage(LevelUpErrorKey(verdict.HTTPMessage()));
        // The general text does not say what went wrong, so the back end's own message is added.
        // The specific texts are shown alone.
        if (LevelUpErrorKey(verdict.HTTPMessage()) == "CARD_LEVELUP_ERROR_GENERAL")
            text += verdict.HTTPMessage();
        if (mScene)
            mScene->OnDisplayingNotice(text, "COMMON_WORD_YES", {}, "", {});
    }
    if (mScene)
        mScene->OnLoadingFinish();
}

// Asks before retiring and states the silver reward, taken from the same GetRetireSilverReward as
// the button caption.
void CardDetailedInfoController::OnClickFire() {
    if (mScene == nullptr) {
        QVLogger::Error("OnClickFire, currentSceneController is null");
        return;
    }
    const auto* record = mCard.GetCardBaseInfo();
    if (record == nullptr)
        return;
    mScene->OnDisplayingNotice(
        QVString::Format(WordParser::Instance().getMessage("CARD_GROUP_CONFIRM_RETIRE"),
                         {GameplayEngine::ClassicCardInfoReader::GetDisplayCardName(record->mTypeID),
                          record->mLevel, record->GetRetireSilverReward()}),
        "COMMON_WORD_YES", [this] { OnClickRetireConfirmed(); }, "COMMON_WORD_NO", {});
}

void CardDetailedInfoController::OnClickRetireConfirmed() {
    if (mScene)
        mScene->OnLoadingStart(true, false);
    StartRoutine(Retire());
}

// Follows the same course as LevelUp, except that success ends with the dialog closing, as the
// card it shows is gone.
Platform::Routine CardDetailedInfoController::Retire() {
    auto request = HTTPRequestGenerator::CardRetireRequest(mCard.UUID.value_or(""));
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    QVLogger::InfoFormat("CardRetireRequest {0}", verdict.IsValid());
    SceneControllerBase* scene = mScene;
    if (verdict.IsValid()) {
        // The record is still needed for the name, level and reward in the notice, so the notice
        // is put up before OnClickReturn removes the dialog.
        const auto* record = mCard.GetCardBaseInfo();
        if (scene && record)
            scene->OnDisplayingNotice(
                QVString::Format(WordParser::Instance().getMessage("CARD_GROUP_COMPLETE_RETIRE"),
                                 {GameplayEngine::ClassicCardInfoReader::GetDisplayCardName(record->mTypeID),
                                  record->mLevel, record->GetRetireSilverReward()}),
                SceneControllerBase::STR_OKAY_I_KNOW, {}, "", {});
        DataCtr::Instance().IsCurrentStandardGroupCached = false;
        Dispatch(QVEventType::OnCardRetired);
        if (scene)
            scene->OnLoadingFinish();
        // Must come last: it removes the object this controller belongs to, so nothing after it
        // may use the members. The loading display has already been ended above.
        OnClickReturn();
        co_return;
    }
    QVLogger::Error("OnCardRetireRequest, " + verdict.ResponseAsString());
    std::string text = WordParser::Instance().getMessage(RetireErrorKey(verdict.HTTPMessage()));
    if (RetireErrorKey(verdict.HTTPMessage()) == "CARD_RETIRE_ERROR_GENERAL")
        text += verdict.HTTPMessage();
    if (scene) {
        scene->OnDisplayingNotice(text, "COMMON_WORD_YES", {}, "", {});
        scene->OnLoadingFinish();
    }
}

// Decides in three steps: a feature switched off in the settings gives a notice, one or more chats
// left go straight to the chat scene, and a count of 0 leads to the offer to recharge.
void CardDetailedInfoController::OnClickAIChat() {
    if (mScene == nullptr)
        return;
    // The default of 0 means that a missing setting counts as switched off.
    if (GameplayEngine::SettingsReader::GetInt("IS_AI_CHAT_ENABLED", 0) == 0) {
        mScene->FeatureNotAvailableNow();
        return;
    }
    if (DataCtr::Instance().UserData.AIChatRemainingCount > 0) {
        OnStartAIChat();
        return;
    }
    mScene->OnDisplayingNotice(WordParser::Instance().getMessage("CARD_GROUP_CONFIRM_RECHARGE_CHAT"),
                               "COMMON_WORD_YES", [this] { OnClickRechargeChatConfirmed(); },
                               "COMMON_WORD_NO", {});
}

void CardDetailedInfoController::OnStartAIChat() {
    SceneControllerBase::SwitchToChatScene(mCard.typeId);
}

void CardDetailedInfoController::OnClickRechargeChatConfirmed() {
    if (mScene)
        mScene->OnLoadingStart(true, false);
    StartRoutine(RechargeChat());
}

// Asks the back end for more chats and takes the new count from its answer instead of calculating
// it here.
Platform::Routine CardDetailedInfoController::RechargeChat() {
    auto request = HTTPRequestGenerator::ChatRechargeRequest(mCard.UUID.value_or(""));
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    QVLogger::InfoFormat("RechargeChatRequest {0}", verdict.IsValid());
    // Ended before the answer is examined, so none of the exits below has to do it.
    if (mScene)
        mScene->OnLoadingFinish();
    DataCtr& data = DataCtr::Instance();
    if (verdict.IsValid()) {
        // The false argument turns off exceptions: malformed text gives a discarded value, for
        // which is_object() is false, and the code ends up in the logging branch.
        const nlohmann::ordered_json answer =
            nlohmann::ordered_json::parse(verdict.ResponseAsString(), nullptr, false);
        // Each level is checked before it is indexed, because operator[] on a const object must
        // not be given a missing key. {"data": {"aiChatRemainingCount": 20}} sets the count to 20;
        // an answer of another shape is logged and the old count stays.
        if (answer.is_object() && answer.contains("data") && answer["data"].is_object() &&
            answer["data"].contains("aiChatRemainingCount") &&
            answer["data"]["aiChatRemainingCount"].is_number_integer())
            data.UserData.AIChatRemainingCount = answer["data"]["aiChatRemainingCount"].get<int>();
        else
            QVLogger::Error("RechargeChatRequest, the answer has no chat count: " +
                            verdict.ResponseAsString());
        data.IsCurrentStandardGroupCached = false;
        Caption(AIChatButton, mAIChatDefaultText + std::to_string(data.UserData.AIChatRemainingCount));
        const auto* record = mCard.GetCardBaseInfo();
        if (mScene)
            mScene->OnDisplayingNotice(
                QVString::Format(
                    WordParser::Instance().getMessage("CARD_GROUP_COMPLETE_CHAT_RECHARGE"),
                    {record ? GameplayEngine::ClassicCardInfoReader::GetDisplayCardName(record->mTypeID)
                            : std::string()}),
                mAIChatDefaultText + std::to_string(data.UserData.AIChatRemainingCount),
                [typeId = mCard.typeId] { SceneControllerBase::SwitchToChatScene(typeId); }, "", {});
        co_return;
    }
    QVLogger::Error("RechargeChatRequest, " + verdict.HTTPMessage());
    // Only a shortage of points brings up a notice; other refusals just go to the log.
    if (verdict.HTTPMessage() == "ERROR_NOT_ENOUGH_POINT" && mScene)
        mScene->OnDisplayingNotice(
            WordParser::Instance().getMessage("COMMON_NOT_ENOUGH_POINT_RECHARGE"), "COMMON_WORD_YES",
            [weak = weak_from_this()] {
                // The notice may outlive the detail; a closed detail stays closed.
                if (auto alive = std::static_pointer_cast<CardDetailedInfoController>(weak.lock()))
                    alive->OnClickReturn();
            },
            "COMMON_WORD_NO", {});
}

// The callback is moved to a local first, because removing the object can take this controller and
// its members with it. It runs last, when the dialog has already been removed, and clearing the
// member keeps it from running twice.
void CardDetailedInfoController::OnClickReturn() {
    Dispatch(QVEventType::OnCardDetailedInfoClosed);
    std::function<void()> closed = std::move(mOnClosed);
    mOnClosed = nullptr;
    Remove(&Object());
    if (closed)
        closed();
}

// ---- press and hold -------------------------------------------------------------------------------

bool CardPressHoldController::ShouldOpen(float startX, float startY, float nowX, float nowY, bool detailView,
                                         bool dragging, bool showing, double holdProgress) {
    return std::fabs(nowX - startX) < cPressholdMoveThreshold &&
           std::fabs(nowY - startY) < cPressholdMoveThreshold && !detailView && !dragging && !showing &&
           holdProgress > 0.5;
}

// A press notes where and when it began. A release only clears mPressed, which stops Update from
// counting, so letting go early cancels the hold.
void CardPressHoldController::OnPress(bool pressed) {
    mPressed = pressed;
    if (!pressed)
        return;
    const Platform::Vec3 position = Object().WorldPosition();
    const Platform::Vec3 scale = Object().WorldScale();
    // Dividing by the scale puts the position in the object's own units, the ones the movement
    // threshold is compared in: world x 0.5 at scale 0.0025 gives 200. A zero scale would divide
    // by zero, so the position is then used unchanged.
    mStartX = scale.x != 0 ? position.x / scale.x : position.x;
    mStartY = scale.y != 0 ? position.y / scale.y : position.y;
    mPressedAt = GetRuntime().Clock().RealTime();
    QVLogger::InfoFormat("OnPressHoldStart {0}, {1}, {2}, {3}", mStartX, mStartY, scale.x, scale.y);
}

void CardPressHoldController::Update() {
    if (!mPressed || CurrentCard == nullptr)
        return;
    const double progress = (GetRuntime().Clock().RealTime() - mPressedAt) / HOLD_SECONDS;
    const Platform::Vec3 position = Object().WorldPosition();
    const Platform::Vec3 scale = Object().WorldScale();
    // Must be worked out exactly as in OnPress, or a card at rest would appear to have moved.
    const float nowX = scale.x != 0 ? position.x / scale.x : position.x;
    const float nowY = scale.y != 0 ? position.y / scale.y : position.y;
    const bool detailView =
        CurrentCard->mCurrentMode == CardGroupCardContainerController::Mode::Card_Detailed_Info_View;
    if (ShouldOpen(mStartX, mStartY, nowX, nowY, detailView, mDragging, mShowingDetailedInfo, progress)) {
        // Cleared before opening, so one press makes one attempt. If Open finds no scene or no
        // card data, it is not tried again on the next frame.
        mPressed = false;
        Open();
    }
}

// Needs CurrentCard to be set, which Update has checked before calling.
void CardPressHoldController::Open() {
    // The weak pointer locks only while an earlier dialog still exists; that one is removed, so
    // this controller never leaves two open.
    if (auto old = mCardDetailedPrefab.lock())
        Remove(old.get());
    // A parent controller that is null or no SceneControllerBase gives a null scene here, and the
    // method returns without opening anything.
    auto* scene = dynamic_cast<SceneControllerBase*>(CurrentCard->mParentController);
    SceneObject* parent = scene ? scene->UI2DCamera : nullptr;
    if (parent == nullptr || !CurrentCard->GetCardDataContent())
        return;
    SceneObject* root = Place(parent, CardDetailedInfoController::TEMPLATE_NAME, 0, 0);
    CardDetailedInfoController* dialog = CardDetailedInfoController::Build(*root);
    // The dialog holds this controller weakly, since the card may disappear while the dialog is
    // open; closing it then skips the call.
    std::weak_ptr<Platform::Component> self = weak_from_this();
    dialog->mOnClosed = [self] {
        if (auto alive = std::static_pointer_cast<CardPressHoldController>(self.lock()))
            alive->OnDetailedInfoClosed();
    };
    dialog->Initialize(scene, *CurrentCard->GetCardDataContent(), CurrentCard->mIsGameplayCard);
    mCardDetailedPrefab = root->Weak();
    // Set only at the end, so an early return above does not leave the flag on and block later
    // holds. OnDetailedInfoClosed clears it again.
    mShowingDetailedInfo = true;
}

void CardPressHoldController::OnDetailedInfoClosed() {
    mShowingDetailedInfo = false;
    mCardDetailedPrefab.reset();
}

} // namespace PalaceClient
