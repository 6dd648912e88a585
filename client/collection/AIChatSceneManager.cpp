/*
 * Builds the chat scene in code and runs the talk between the player and one character card. The
 * stored log is fetched and shown first; after that a typed line or an offered preset question
 * adds the player's bubble and a waiting one, sends a request and puts the reply into the waiting
 * bubble. The three request routines share mBusy, which shuts out new input while a request runs,
 * so the waiting bubble is still the last one when its reply comes. Bubbles and recorded sentences
 * are appended together, and mEndYPos marks where the column of bubbles ends.
 */
#include "client/collection/AIChatSceneManager.h"

#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "client/collection/CollectionUi.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/UiBuilders.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;
using namespace CollectionUi;

namespace {

constexpr float LABEL_INSET_X = 30;
constexpr float LABEL_INSET_Y = 15;
constexpr float SCROLL_WIDTH = 1140;
constexpr float SCROLL_HEIGHT = 640;

constexpr Platform::Gfx::Color PLAYER_BUBBLE{0.86f, 0.78f, 0.60f, 1};
constexpr Platform::Gfx::Color PLAYER_TEXT{0.16f, 0.11f, 0.09f, 1};
constexpr Platform::Gfx::Color CHARACTER_BUBBLE{0.30f, 0.22f, 0.30f, 1};

// Cuts at the last dot: "A.B.KingCard" gives "KingCard", and a name without a dot stays whole.
std::string ShortClass(const std::string& cardClass) {
    const auto dot = cardClass.rfind('.');
    return dot == std::string::npos ? cardClass : cardClass.substr(dot + 1);
}

// The integer of a top-level member, whatever JSON kind the back end used for it.
std::optional<int> IntMember(const Json& answer, const char* key) {
    // A failed parse leaves a discarded value, which is no object, so it ends here too. The
    // contains check must come first: operator[] on a const object needs the key to be there.
    if (!answer.is_object() || !answer.contains(key))
        return std::nullopt;
    const Json& value = answer[key];
    if (value.is_number_integer())
        return value.get<int>();
    // Text is read up to the first character that doesn't belong to the number, so "12" and "12
    // left" both give 12. Text that doesn't start with a number, or is too large for an int,
    // throws and ends as nullopt.
    if (value.is_string()) {
        try {
            return std::stoi(value.get<std::string>());
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

std::string TextMember(const Json& answer, const char* key) {
    return answer.is_object() && answer.contains(key) && answer[key].is_string()
               ? answer[key].get<std::string>()
               : std::string();
}

// The preset ids of a record such as "101,102"; words that are not numbers are left out.
std::vector<int> PresetIds(const std::string& record) {
    std::vector<int> ids;
    std::istringstream words(record);
    std::string word;
    while (std::getline(words, word, ',')) {
        try {
            std::size_t used = 0;
            const int id = std::stoi(word, &used);
            // stoi stops at the first foreign character: "102x" uses 3 of 4 characters and is
            // dropped without a log line, while an empty word throws and is logged. Leading blanks
            // count as used, so " 102" is kept.
            if (used == word.size())
                ids.push_back(id);
        } catch (const std::exception&) {
            QVLogger::Error("A preset chat record entry is not a number: " + word);
        }
    }
    return ids;
}

PresetChatController::RandomSource FreshRandom() {
    // The generator is shared, so copies of the returned function draw from one sequence and don't
    // repeat each other. The bound is exclusive and must be at least 1: bound 3 gives 0, 1 or 2.
    auto generator = std::make_shared<std::mt19937>(std::random_device{}());
    return [generator](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(*generator); };
}

} // namespace

// ---- the log --------------------------------------------------------------------------------------

std::optional<ConversationInfo> ConversationInfo::CreateFromJSON(const std::string& text) {
    // With exceptions off, broken text gives a discarded value and so nullopt. An object without a
    // sentences array is a readable log that is just empty.
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    ConversationInfo conversation;
    if (!json.contains("sentences") || !json["sentences"].is_array())
        return conversation;
    for (const Json& entry : json["sentences"]) {
        if (!entry.is_object() || !entry.contains("typeID") || !entry["typeID"].is_number_integer()) {
            QVLogger::Error("A chat log sentence cannot be read: " + entry.dump());
            continue;
        }
        SentenceInfo sentence;
        sentence.typeID = entry["typeID"].get<int>();
        sentence.message = TextMember(entry, "message");
        conversation.sentences.push_back(sentence);
    }
    return conversation;
}

std::string ConversationInfo::SaveToString() const {
    // Starts as an array, so a talk without sentences is written as [] and not as null. The
    // messages must be valid UTF-8, or dump throws.
    Json list = Json::array();
    for (const SentenceInfo& sentence : sentences)
        list.push_back({{"typeID", sentence.typeID}, {"message", sentence.message}});
    return Json{{"sentences", list}}.dump();
}

// ---- a bubble -------------------------------------------------------------------------------------

ChatSentenceViewController* ChatSentenceViewController::Build(SceneObject& root, bool player) {
    auto* bubble = root.AddComponent<ChatSentenceViewController>();
    const Platform::Gfx::Color face = player ? PLAYER_BUBBLE : CHARACTER_BUBBLE;
    // The bubble hangs from its top left corner: the cap above, the middle growing down, the bottom below.
    const auto part = [&](const char* name, float y, float height) {
        SceneObject* object = UiBuilders::Node(&root, name, 0, y);
        Platform::UI::UISprite* sprite = UiBuilders::Rect(object, BUBBLE_WIDTH, height, face, 30);
        sprite->mPivotX = 0;
        sprite->mPivotY = 1;
        return sprite;
    };
    // One backing piece behind the three parts, so no seam shows between them at any window size.
    bubble->mBacking = part("BGFill", BOTTOM_HEIGHT, 2 * BOTTOM_HEIGHT);
    bubble->mBacking->mDepth = 29;
    // With y pointing up, the cap reaches from BOTTOM_HEIGHT down to 0, the middle starts at 0
    // with no height, and the bottom starts where the middle ends. DisplaySentence later fits the
    // middle, the bottom and the backing to the text.
    part("BGTop", BOTTOM_HEIGHT, BOTTOM_HEIGHT);
    bubble->BGMiddle = part("BGMiddle", 0, 0);
    bubble->BGBottom = part("BGBottom", 0, BOTTOM_HEIGHT);
    Platform::UI::UILabel* label = UiBuilders::Text(
        &root, "Sentence", LABEL_INSET_X, BOTTOM_HEIGHT - LABEL_INSET_Y, "", 32, 31,
        player ? PLAYER_TEXT : Colours::Text, static_cast<int>(BUBBLE_WIDTH - 2 * LABEL_INSET_X));
    label->mPivotX = 0;
    label->mPivotY = 1;
    label->SetAlignment(Platform::Gfx::TextAlign::Left);
    bubble->Sentence = label;
    auto* typewriter = label->Object().AddComponent<Platform::UI::UITypewriter>();
    typewriter->mCharsPerSecond = 40;
    bubble->Typewriter = typewriter;
    // Weak, so the callback neither keeps the bubble alive nor reaches one that is gone.
    std::weak_ptr<Platform::Component> weak = bubble->weak_from_this();
    typewriter->mOnFinished.Add([weak] {
        // A waiting bubble types its dots again and again until the answer replaces them.
        if (auto alive = std::static_pointer_cast<ChatSentenceViewController>(weak.lock()))
            if (alive->mLoop && alive->Typewriter)
                alive->Typewriter->Restart();
    });
    bubble->ScrollBox = root.AddComponent<Platform::UI::UICollider>();
    return bubble;
}

// The top cap is as tall as the bottom one, hence twice one height. The result fits the text once
// DisplaySentence has set mMiddleHeight.
float ChatSentenceViewController::Height() const {
    return mMiddleHeight + 2 * (BGBottom ? BGBottom->mHeight : BOTTOM_HEIGHT);
}

void ChatSentenceViewController::DisplaySentence(const std::string& text, bool showAtOnce, bool loop) {
    // Settled before the typewriter runs, since its finished callback reads mLoop. Text shown at
    // once never loops.
    mLoop = loop && !showAtOnce;
    if (Sentence == nullptr)
        return;
    Sentence->SetText(text);
    // The caps already hold one line, so the middle takes just what goes beyond it: text three
    // times ONE_LINE_FONT_HEIGHT tall gives a middle of twice that height, a single line gives 0.
    // The label must have its text before it is measured.
    mMiddleHeight = std::max(0.0f, Sentence->MeasuredHeight() - ONE_LINE_FONT_HEIGHT);
    float middleWidth = ChatSentenceViewController::BUBBLE_WIDTH;
    if (BGMiddle) {
        BGMiddle->SetSize(BGMiddle->mWidth, mMiddleHeight);
        middleWidth = BGMiddle->mWidth;
    }
    if (mBacking)
        mBacking->SetSize(mBacking->mWidth, Height());
    if (BGBottom)
        BGBottom->Object().SetLocalPosition(
            {BGMiddle ? BGMiddle->Object().LocalPosition().x : 0, -mMiddleHeight, 1});
    if (ScrollBox) {
        ScrollBox->mWidth = middleWidth;
        ScrollBox->mHeight = mMiddleHeight + 90;
        ScrollBox->mCenterX = middleWidth / 2;
        // The bubble reaches from BOTTOM_HEIGHT down to -mMiddleHeight - BOTTOM_HEIGHT, so its
        // centre lies at -mMiddleHeight / 2 whatever the height of the caps: a middle of 80 puts
        // it at -40.
        ScrollBox->mCenterY = -mMiddleHeight / 2;
    }
    if (Typewriter) {
        Typewriter->Restart();
        if (showAtOnce)
            Typewriter->Finish();
    }
}

// ---- the scene ------------------------------------------------------------------------------------

void AIChatSceneManager::Register(Platform::Runtime& runtime) {
    runtime.Scenes().RegisterScene(SceneControllerBase::CHARACTER_CHAT, SCENE_NAME,
                                   [](Platform::Runtime& rt) { BuildScene(rt); });
    for (const bool player : {false, true}) {
        const std::string path = std::string("Prefab/UIPrefab/") + (player ? CHAT_UI_RIGHT : CHAT_UI_LEFT);
        // A template that already exists at the path is kept and not replaced by the one built
        // here.
        if (runtime.Templates().Exists(path))
            continue;
        // Captures player by value, as the builder can run after the loop is over.
        runtime.Templates().RegisterBuilder(path, [player](Platform::Runtime& rt, SceneObject* parent) {
            const char* name = player ? CHAT_UI_RIGHT : CHAT_UI_LEFT;
            SceneObject* root = parent != nullptr ? parent->CreateChild(name) : rt.CreateObject(name);
            ChatSentenceViewController::Build(*root, player);
            return root;
        });
    }
}

void AIChatSceneManager::BuildScene(Platform::Runtime& runtime) {
    SceneObject* canvas = runtime.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->AddComponent<Platform::UI::UIPanel>();
    SceneObject* controllerObject = runtime.CreateObject("Communication");
    // Made before the widgets, because the button callbacks below capture this pointer.
    auto* self = controllerObject->AddComponent<AIChatSceneManager>();
    self->UI2DCamera = canvas;
    WordParser& words = WordParser::Instance();

    Fill(Place(canvas, "Background", 0, 0), 4000, 2400, Colours::Backdrop, -20);
    Press(
        canvas, "Back", -800, 470, 240, 76, words.getMessage("CARD_GROUP_BACK"),
        [self] { self->OnClickReturn(); }, 5);
    Label(canvas, "Title", 0, 470, words.getMessage("CHAT_SCREEN_TITLE"), 52, 5, Colours::Gold);

    // The character: its big picture in a frame, its name below.
    SceneObject* frame = Place(canvas, "CharacterFrame", -640, -30);
    Fill(frame, 520, 800, Colours::Trim, 1);
    Fill(Place(frame, "Face", 0, 0), 510, 790, Colours::Slot, 2);
    self->CardImage = Place(frame, "CardImage", 0, 40);
    Fill(self->CardImage, 480, 660, Platform::Gfx::Color{1, 1, 1, 1}, 3);
    self->CharacterNameText = Label(frame, "CharacterNameText", 0, -350, "", 40, 5, Colours::Gold);

    // The conversation: a clipped board that scrolls, its bubbles hanging from the grid's top left.
    SceneObject* board = Place(canvas, "ChatBoard", 250, 55);
    Fill(board, SCROLL_WIDTH + 40, SCROLL_HEIGHT + 40, Colours::Trim, 1);
    Fill(Place(board, "Face", 0, 0), SCROLL_WIDTH + 30, SCROLL_HEIGHT + 30, Colours::Board, 2);
    SceneObject* scroll = Place(canvas, "ChatScrollView", 250, 55);
    auto* panel = scroll->AddComponent<Platform::UI::UIPanel>();
    panel->mDepth = 20;
    panel->SetClipRegion(0, 0, SCROLL_WIDTH, SCROLL_HEIGHT);
    auto* view = scroll->AddComponent<Platform::UI::UIScrollView>();
    view->mMovement = Platform::UI::UIScrollView::Movement::Vertical;
    scroll->AddComponent<Platform::UI::UIWidget>()->mDepth = 0;
    auto* box = scroll->AddComponent<Platform::UI::UICollider>();
    box->mWidth = SCROLL_WIDTH;
    box->mHeight = SCROLL_HEIGHT;
    self->ChatScrollView = scroll;
    // The origin is at x -1140 / 2 + 40 = -530 and y 640 / 2 - 10 = 310, less BOTTOM_HEIGHT,
    // because a bubble's cap rises that far above its own origin.
    self->ScrollViewGrid = Place(scroll, "ScrollViewGrid", -SCROLL_WIDTH / 2 + 40,
                                 SCROLL_HEIGHT / 2 - 10 - ChatSentenceViewController::BOTTOM_HEIGHT);

    // The offered preset question, the field to type in, and the count of chats left.
    auto* preset = Press(
        canvas, "PresetChatButton", 250, -330, SCROLL_WIDTH, 70, "", [self] { self->OnPressPresetChat(); },
        10, Colours::Tab);
    self->PresetChatButton = &preset->Object();
    // Relies on Press giving the button a child named Label. Its text is empty until
    // OfferNextPreset sets a question.
    self->PresetChatText = self->PresetChatButton->FindChild("Label")->GetComponent<Platform::UI::UILabel>();
    self->PresetChatText->mColor = Colours::Gold;
    self->UserInputText =
        UiBuilders::Field(canvas, "UserInputText", 120, -430, 880, words.getMessage("CHAT_INPUT_HINT"), false,
                          10, Colours::Slot, Colours::Text);
    Press(
        canvas, "SendButton", 720, -430, 240, 76, words.getMessage("CHAT_SEND"),
        [self] { self->AddUserSentence(); }, 10, Colours::Accept);
    self->ChatRemainingNum = Label(canvas, "ChatRemainingNum", 640, 470, "", 32, 5, Colours::Gold);
}

int AIChatSceneManager::CharacterTypeId() const {
    // Drops the last two digits of the type: 1203 becomes 12. Without a card the result is 0.
    return mTargetChatCard ? mTargetChatCard->mTypeID / 100 : 0;
}

void AIChatSceneManager::StartInternal() {
    CheckForDevOnlyFeatures();
    StartBackgroundMusic();
    // A random source that is already set is kept.
    if (!mRandom)
        mRandom = FreshRandom();
    mTargetChatCard =
        GameplayEngine::ClassicCardInfoReader::GetCardInfo(DataCtr::Instance().TargetChatCardTypeId);
    const std::string cardClass = mTargetChatCard ? ShortClass(mTargetChatCard->mCardType) : std::string();
    if (CardImage) {
        const ClientSprite sprite = LoadCtr::Instance()->CreateSpriteFromExternalResources(
            GameplayEngine::QVString::Format("Texture/common/BigCharacters/{0}.png", {cardClass}),
            DEFAULT_CHAT_IMG_PATH, false);
        LoadCtr::ApplySprite(*CardImage, sprite);
    }
    if (PresetChatButton)
        PresetChatButton->SetActive(false);
    // Must come before LoadConversation, which applies the player's record to this controller. A
    // table that can't be loaded counts as empty text.
    mPresetChatController.InitPresetChat(
        LoadCtr::Instance()->LoadTextFile(PresetChatController::PRESET_TABLE_PATH, false).value_or(""));
    // Both ways out of here end the loading again: the null branch below, and LoadConversation
    // after its request.
    OnLoadingStart(true, false);
    if (CharacterNameText && mTargetChatCard)
        CharacterNameText->SetText(
            GameplayEngine::ClassicCardInfoReader::GetDisplayCardName(mTargetChatCard->mTypeID));
    if (mTargetChatCard == nullptr) {
        // Nothing to chat with: the scene shows its empty board and waits for the way back.
        QVLogger::Error("The chat scene has no card to chat with");
        OnLoadingFinish();
        ShowRemaining();
        return;
    }
    StartRoutine(LoadConversation());
}

Platform::Routine AIChatSceneManager::LoadConversation() {
    // Keeps the player from sending anything until the old log is in place, or new bubbles would
    // stand above it.
    mBusy = true;
    auto request = HTTPRequestGenerator::AIChatGetLog(*mTargetChatCard);
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    QVLogger::InfoFormat("AIChatGetLog {0}", verdict.IsValid());
    // Comes before the verdict is looked at, so a failed request ends the loading as well.
    OnLoadingFinish();
    if (verdict.IsValid()) {
        const Json answer = Json::parse(verdict.ResponseAsString(), nullptr, false);
        // The log is JSON held as text inside the JSON answer, so it is parsed a second time.
        const std::optional<ConversationInfo> log =
            ConversationInfo::CreateFromJSON(TextMember(answer, "log"));
        if (!log)
            QVLogger::Error("The chat log cannot be read: " + TextMember(answer, "log"));
        if (const std::optional<int> remaining = IntMember(answer, "aiChatRemaining"))
            DataCtr::Instance().UserData.AIChatRemainingCount = *remaining;
        const std::string record = TextMember(answer, "presetChatRecord");
        if (!record.empty())
            mPresetChatController.UpdateWithUserRecord(PresetIds(record));
        // Emptied first, because AddSentence appends each loaded sentence to it.
        mConversationInfo = ConversationInfo{};
        // An unreadable log counts as an empty one. The loop runs over a copy, apart from the list
        // that AddSentence fills.
        for (const SentenceInfo& sentence : log ? log->sentences : std::vector<SentenceInfo>{})
            AddSentence(sentence, true);
    }
    // Done after a failed request too, so a preset question can still be offered.
    OfferNextPreset(std::nullopt);
    ShowRemaining();
    mBusy = false;
}

ChatSentenceViewController* AIChatSceneManager::AddAndDisplaySentence(const SentenceInfo& sentence,
                                                                      bool showAtOnce) {
    if (ScrollViewGrid == nullptr)
        return nullptr;
    const bool player = sentence.typeID == USER_OWNER_TYPE_ID;
    SceneObject* object = LoadCtr::Instance()->LoadPrefabAsset(
        std::string("Prefab/UIPrefab/") + (player ? CHAT_UI_RIGHT : CHAT_UI_LEFT), ScrollViewGrid);
    auto* bubble = object ? object->GetComponent<ChatSentenceViewController>() : nullptr;
    if (bubble == nullptr)
        return nullptr;
    object->SetName("Sentence" + std::to_string(mSentenceObjects.size()));
    // A bubble loops when it is typed out and holds the default message, which marks it as waiting
    // for a reply.
    bubble->DisplaySentence(sentence.message, showAtOnce,
                            !showAtOnce && sentence.message == SentenceInfo{}.message);
    // mEndYPos runs downwards: from 0, with a gap of 10 and a bubble 120 high, the bubble goes to
    // -10 and the end to -130. The text must be displayed before Height() is read.
    mEndYPos -= CHAT_UI_GAP_Y;
    object->SetLocalPosition({player ? CHAT_UI_RIGHT_X : 0, mEndYPos, 0});
    object->SetLocalScale({1, 1, 1});
    mSentenceObjects.push_back(bubble);
    mEndYPos -= bubble->Height();
    ScrollToNewest();
    return bubble;
}

void AIChatSceneManager::AddSentence(const SentenceInfo& sentence, bool showAtOnce) {
    AddAndDisplaySentence(sentence, showAtOnce);
    // Recorded even when no bubble could be made.
    mConversationInfo.sentences.push_back(sentence);
}

void AIChatSceneManager::UpdateLastSentence(const std::string& text) {
    if (mSentenceObjects.empty())
        return;
    ChatSentenceViewController* bubble = mSentenceObjects.back();
    const float before = bubble->Height();
    bubble->DisplaySentence(text, false, false);
    const float after = bubble->Height();
    QVLogger::InfoFormat("UpdateLastSentence originalHeight {0}, newHeight {1}", before, after);
    // The top of the bubble stays put and its end moves: growing from 120 to 200 lowers mEndYPos
    // by 80. Without this the next bubble would overlap the longer text.
    mEndYPos += before - after;
    if (!mConversationInfo.sentences.empty())
        mConversationInfo.sentences.back().message = text;
    ScrollToNewest();
}

void AIChatSceneManager::ScrollToNewest() {
    // The content is anchored at its bottom: once it is taller than the board, the newest bubble shows.
    if (auto* view = ChatScrollView ? ChatScrollView->GetComponent<Platform::UI::UIScrollView>() : nullptr) {
        view->ResetPosition();
        view->SetDragAmount(0, 1);
    }
}

// Shows the count kept in DataCtr, so a new count must be stored there before the call.
void AIChatSceneManager::ShowRemaining() {
    if (ChatRemainingNum)
        ChatRemainingNum->SetText(
            GameplayEngine::QVString::Format(WordParser::Instance().getMessage("CHAT_REMAINING"),
                                             {DataCtr::Instance().UserData.AIChatRemainingCount}));
}

void AIChatSceneManager::OfferNextPreset(const std::optional<PresetChatInfo>& asked) {
    const std::string cardClass = mTargetChatCard ? mTargetChatCard->mCardType : std::string();
    // The member holds the question now on offer, which OnPressPresetChat will send. The argument
    // asked is the preset just answered, or nullopt when the last step was not a preset.
    mPreviousPresetChat = mPresetChatController.GetNextPresetChat(asked, cardClass, mRandom);
    if (PresetChatButton)
        PresetChatButton->SetActive(mPreviousPresetChat.has_value());
    if (PresetChatText && mPreviousPresetChat)
        PresetChatText->SetText(mPreviousPresetChat->mQuestion);
}

void AIChatSceneManager::AddUserSentence() {
    if (mBusy || mTargetChatCard == nullptr || UserInputText == nullptr)
        return;
    const std::string message = UserInputText->Value();
    // Blank input is not sent and stays in the field; other text goes out untrimmed.
    if (message.find_first_not_of(" \t\r\n") == std::string::npos)
        return;
    UserInputText->SetValue("");
    AddSentence({USER_OWNER_TYPE_ID, message}, false);
    // The waiting bubble must come last, as UpdateLastSentence writes the reply into it.
    AddSentence({CharacterTypeId(), SentenceInfo{}.message}, false);
    QVLogger::InfoFormat("SendAIChat {0}, sentence count {1}", message,
                         static_cast<int>(mConversationInfo.sentences.size()));
    StartRoutine(SendChat(message));
}

// Takes the message by value, because the caller's string can be gone by the time the routine
// resumes.
Platform::Routine AIChatSceneManager::SendChat(std::string message) {
    mBusy = true;
    auto request = HTTPRequestGenerator::AIChatChat(*mTargetChatCard, message);
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    QVLogger::InfoFormat("AIChatChat {0}", verdict.IsValid());
    std::string reply;
    if (verdict.IsValid()) {
        const Json answer = Json::parse(verdict.ResponseAsString(), nullptr, false);
        reply = TextMember(answer, "reply");
        // This answer names the count "remaining", while the log and preset answers use
        // "aiChatRemaining".
        if (const std::optional<int> remaining = IntMember(answer, "remaining"))
            DataCtr::Instance().UserData.AIChatRemainingCount = *remaining;
        ShowRemaining();
    } else {
        // A failure is told in the character's own bubble, so the waiting dots end either way; the
        // count stays untouched.
        reply = PresetChatController::InvalidReply(mRandom);
    }
    UpdateLastSentence(reply);
    OfferNextPreset(std::nullopt);
    mBusy = false;
}

void AIChatSceneManager::OnPressPresetChat() {
    if (mBusy || !mPreviousPresetChat || mTargetChatCard == nullptr)
        return;
    // A copy, because OfferNextPreset later replaces the member.
    const PresetChatInfo preset = *mPreviousPresetChat;
    if (PresetChatButton)
        PresetChatButton->SetActive(false);
    AddSentence({USER_OWNER_TYPE_ID, preset.mQuestion}, true);
    // Shown at once, so the dots stand still here; the loading display started below marks the
    // wait.
    AddSentence({CharacterTypeId(), SentenceInfo{}.message}, true);
    OnLoadingStart(true, false);
    StartRoutine(SendPreset(preset));
}

Platform::Routine AIChatSceneManager::SendPreset(PresetChatInfo preset) {
    mBusy = true;
    // The request goes out even when the preset brings its own answer, which is passed along with
    // the question.
    auto request = HTTPRequestGenerator::AIChatPreset(*mTargetChatCard, preset.mQuestion, preset.mID,
                                                      preset.HasAnswer(), preset.mAnswer);
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    QVLogger::InfoFormat("SendPresetChat {0}", verdict.IsValid());
    OnLoadingFinish();
    std::string reply;
    // This path reads nothing from the response, so the remaining count is not updated.
    if (preset.HasAnswer()) {
        // The preset's own answer is the character's, whatever the back end said.
        reply = preset.mAnswer;
    } else if (verdict.IsValid()) {
        const Json answer = Json::parse(verdict.ResponseAsString(), nullptr, false);
        reply = TextMember(answer, "reply");
        if (const std::optional<int> remaining = IntMember(answer, "aiChatRemaining"))
            DataCtr::Instance().UserData.AIChatRemainingCount = *remaining;
        ShowRemaining();
    } else {
        reply = INVALID_PRESET_REPLY;
    }
    UpdateLastSentence(reply);
    // Names the preset just asked, so that the controller can take it into account for the next
    // one.
    OfferNextPreset(preset);
    mBusy = false;
}

void AIChatSceneManager::OnClickReturn() {
    // Yes leads to the card group scene; the empty callback for no leaves the player in the chat.
    OnDisplayingNotice(WordParser::Instance().getMessage("CHAT_SCREEN_EXIT"), "COMMON_WORD_YES",
                       [] { SwitchToCardGroupScene(); }, "COMMON_WORD_NO", {});
}

} // namespace PalaceClient
