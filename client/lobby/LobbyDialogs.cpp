/*
 * Builds a loading veil and a notice dialog once, hidden, and afterwards only toggles and refills
 * them. Build keeps weak references, so once the canvas objects are gone the show and hide calls
 * do nothing and the queries report false or empty text. A notice's handlers wait in mLeft and
 * mRight until a button press runs one. LobbySceneController routes the scene's loading and notice
 * callbacks here, translating text keys on the way.
 */
#include "client/lobby/LobbyDialogs.h"

#include "client/lobby/LobbyUi.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

namespace PalaceClient {

using Platform::SceneObject;
using namespace LobbyUi;

// The notice's depths stay above the veil's: with depth 100 the veil uses 100 and 101, the notice
// 110 to 113. The button lambdas capture this, so the object must stay at its address while the
// buttons can be pressed.
void LobbyDialogs::Build(SceneObject* canvas, int depth) {
    SceneObject* loading = Blocker(canvas, "Loading", depth);
    Text(loading, "Label", 0, 0, "Loading...", 44, depth + 1, Palette::Gold);
    loading->SetActive(false);
    mLoading = loading->Weak();

    SceneObject* notice = Blocker(canvas, "Notice", depth + 10);
    SceneObject* window = Window(notice, "Window", 0, 0, 1000, 520, "", depth + 11);
    Text(window, "Message", 0, 60, "", 36, depth + 13, Palette::Ivory, 880);
    Button(
        window, "Left", -220, -170, 360, 96, "",
        [this] {
            // Copied because the handler may call ShowNotice, which overwrites mLeft while the
            // handler is running. Hiding comes first so that a notice opened by the handler stays
            // visible.
            auto handler = mLeft;
            HideNotice();
            if (handler)
                handler();
        },
        depth + 13, Palette::Jade);
    Button(
        window, "Right", 220, -170, 360, 96, "",
        [this] {
            auto handler = mRight;
            HideNotice();
            if (handler)
                handler();
        },
        depth + 13, Palette::Plum);
    notice->SetActive(false);
    mNotice = notice->Weak();
}

void LobbyDialogs::ShowLoading(bool shown) {
    if (auto loading = mLoading.lock())
        loading->SetActive(shown);
}

bool LobbyDialogs::LoadingShown() const {
    auto loading = mLoading.lock();
    return loading && loading->ActiveSelf();
}

// There is no queue: a second call replaces the text and handlers of a notice still showing. The
// child names looked up here must match those given in Build.
void LobbyDialogs::ShowNotice(const std::string& message, const std::string& leftText,
                              std::function<void()> leftHandler, const std::string& rightText,
                              std::function<void()> rightHandler) {
    auto notice = mNotice.lock();
    if (!notice)
        return;
    mLeft = std::move(leftHandler);
    mRight = std::move(rightHandler);
    SceneObject* window = notice->FindChild("Window");
    if (auto* label = window->FindChild("Message")->GetComponent<Platform::UI::UILabel>())
        label->SetText(message);
    SceneObject* left = window->FindChild("Left");
    SceneObject* right = window->FindChild("Right");
    SetButtonLabel(left, leftText);
    SetButtonLabel(right, rightText);
    // An empty right text selects the one-button form: Right is hidden and Left moves from x -220
    // to 0.
    const bool two = !rightText.empty();
    left->SetLocalPosition({two ? -220.0f : 0.0f, -170, 0});
    right->SetActive(two);
    notice->SetActive(true);
}

// The handlers stay stored, with whatever they captured, until the next ShowNotice replaces them.
void LobbyDialogs::HideNotice() {
    if (auto notice = mNotice.lock())
        notice->SetActive(false);
}

bool LobbyDialogs::NoticeShown() const {
    auto notice = mNotice.lock();
    return notice && notice->ActiveSelf();
}

// Also returns the last text after the notice has been hidden.
std::string LobbyDialogs::NoticeText() const {
    auto notice = mNotice.lock();
    if (!notice)
        return {};
    auto* label = notice->FindChild("Window/Message")->GetComponent<Platform::UI::UILabel>();
    return label ? label->Text() : std::string();
}

} // namespace PalaceClient

#include "client/foundation/WordParser.h"

namespace PalaceClient {

void LobbySceneController::OnLoadingStart(bool, bool) {
    mDialogs.ShowLoading(true);
}

// Starts are not counted, so one finish hides the veil however many starts came before.
void LobbySceneController::OnLoadingFinish() {
    mDialogs.ShowLoading(false);
}

void LobbySceneController::OnDisplayingNotice(const std::string& message, const std::string& leftText,
                                              std::function<void()> leftHandler, const std::string& rightText,
                                              std::function<void()> rightHandler) {
    mNoticeKeys.push_back(message);
    WordParser& words = WordParser::Instance();
    // An empty right text skips translation, since ShowNotice relies on its emptiness to choose
    // the one-button form.
    mDialogs.ShowNotice(words.getText(message), words.getText(leftText), std::move(leftHandler),
                        rightText.empty() ? std::string() : words.getText(rightText),
                        std::move(rightHandler));
}

} // namespace PalaceClient
