/*
 * Plays one seat by clicking scene objects found by path under a single camera root. Update runs
 * once a frame: it advances the frame counter, waits for the table's UI to be bound, reports
 * milestones, and on every mFramesPerAction-th frame asks ChooseControl for a control and hands it
 * to Press. The frame counter is the shared clock, since cooldowns, dialog settling and milestones
 * are all differences or exact matches against it. Most early returns in Update therefore mean "no
 * press this frame", and their order decides what may hold the pointer back.
 */
#include "client/table/TablePointerPlayer.h"

#include <algorithm>

#include "client/table/ClassicViews.h"
#include "client/table/UIBinding.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"

namespace PalaceClient {

namespace {

const std::string CAMERA = "UI Root (2D)/Camera";
// These windows share one layout (OK, SelectCardWindow, Dismiss), which the first loop of
// ChooseControl relies on. The order is the order of priority.
const std::vector<std::string> SELECT_DIALOGS = {"BeheadDialog", "SlutDialog", "StrongSlutDialog",
                                                 "RobDialog", "InspectDialog"};
// The windows OpenDialogs looks for. A name added here alone is reported and pictured, but
// ChooseControl presses nothing in it until it gets a branch there.
const std::vector<std::string> ALL_DIALOGS = {
    "BeheadDialog",        "SlutDialog",     "StrongSlutDialog",         "RobDialog",        "InspectDialog",
    "InspectResultDialog", "InformerDialog", "RectifySkillResultDialog", "RevealSkillDialog"};

// The window repeats the dialog's name: "RobDialog" gives "UI Root
// (2D)/Camera/Dialogs/RobDialog/RobDialogWindow".
std::string DialogWindowPath(const std::string& name) {
    return CAMERA + "/Dialogs/" + name + "/" + name + "Window";
}

} // namespace

// Accepts null, so callers can pass the result of a lookup straight in. An object without a button
// component is refused too.
bool TablePointerPlayer::Usable(Platform::SceneObject* object) const {
    if (object == nullptr || !object->ActiveInHierarchy())
        return false;
    auto* button = object->GetComponent<Platform::UI::UIButton>();
    if (button == nullptr || !button->IsEnabled())
        return false;
    // The rest period is keyed by path, not by object, so an object rebuilt at the same path still
    // rests. With the default of 40 frames, a control pressed at frame 100 is usable again at
    // frame 140; until then, controls of lower priority get their chance.
    auto last = mLastPress.find(object->Path());
    return last == mLastPress.end() || mFrame - last->second >= mCooldownFrames;
}

// Names come back in a fixed order, dialog windows first and then the overlays, whatever order
// they opened in.
std::vector<std::string> TablePointerPlayer::OpenDialogs() const {
    std::vector<std::string> open;
    Platform::Runtime& runtime = GetRuntime();
    for (const std::string& name : ALL_DIALOGS) {
        Platform::SceneObject* window = runtime.Find(DialogWindowPath(name));
        if (window != nullptr && window->ActiveInHierarchy())
            open.push_back(name);
    }
    // The overlays sit directly under the camera and have no inner window, so DialogWindowPath
    // does not fit them.
    for (const char* overlay : {"EnsureDialogue", "QuitOnOtherErrorDialog", "ReconnectingShow"}) {
        Platform::SceneObject* object = runtime.Find(CAMERA + "/" + overlay);
        if (object != nullptr && object->ActiveInHierarchy())
            open.push_back(overlay);
    }
    return open;
}

// Returns the first usable control from top to bottom, so moving a block changes how the seat
// plays. An open window with nothing usable does not end the search. Picking a hand card also
// advances mHandTurn and mLastHandPress, so call this only when the result will be pressed.
Platform::SceneObject* TablePointerPlayer::ChooseControl() {
    Platform::Runtime& runtime = GetRuntime();
    auto find = [&runtime](const std::string& path) { return runtime.Find(path); };

    // Dialog windows come first: the table waits for them.
    for (const std::string& name : SELECT_DIALOGS) {
        const std::string window = DialogWindowPath(name);
        Platform::SceneObject* open = find(window);
        if (open == nullptr || !open->ActiveInHierarchy())
            continue;
        // OK is tried before the cards, so a selection that already enables it is confirmed rather
        // than extended.
        if (Platform::SceneObject* ok = find(window + "/OK/OK_btn"); Usable(ok))
            return ok;
        // Looks at Card0 to Card7; a window with fewer slots gives null for the others, which
        // Usable refuses.
        for (int i = 0; i < 8; ++i) {
            Platform::SceneObject* slot = find(window + "/SelectCardWindow/Card" + std::to_string(i));
            Platform::SceneObject* marker = slot != nullptr ? slot->FindChild("HighLightShow") : nullptr;
            // A slot whose marker is showing is passed over, so the next press goes to a different
            // card. A slot without a marker counts as not chosen.
            if (Usable(slot) && (marker == nullptr || !marker->ActiveSelf()))
                return slot;
        }
        if (Platform::SceneObject* dismiss = find(window + "/Dismiss/Dismiss_btn"); Usable(dismiss))
            return dismiss;
    }
    // One button each is enough here. Usable already demands that the button is active in the
    // hierarchy, so the window itself needs no check.
    const std::vector<std::string> singles = {
        DialogWindowPath("InspectResultDialog") + "/Confirm/Confirm_btn",
        DialogWindowPath("RectifySkillResultDialog") + "/Dismiss/Dismiss_btn",
        DialogWindowPath("RevealSkillDialog") + "/DismissBtn",
    };
    for (const std::string& path : singles) {
        if (Platform::SceneObject* button = find(path); Usable(button))
            return button;
    }
    {
        const std::string window = DialogWindowPath("InformerDialog");
        Platform::SceneObject* open = find(window);
        if (open != nullptr && open->ActiveInHierarchy()) {
            if (Platform::SceneObject* ok = find(window + "/OK/OK_btn"); Usable(ok))
                return ok;
            for (const char* icon :
                 {"SlaveCat_Icon", "OfficialCat_Icon", "MilitaryCat_Icon", "RoyalCat_Icon"}) {
                Platform::SceneObject* show = find(window + "/" + icon + "/Show");
                Platform::SceneObject* selected = find(window + "/" + icon + "/Selected");
                if (Usable(show) && (selected == nullptr || !selected->ActiveSelf()))
                    return show;
            }
            if (Platform::SceneObject* dismiss = find(window + "/Dismiss/Dismiss_btn"); Usable(dismiss))
                return dismiss;
        }
    }
    // Refusals come first: Dismiss before OK, and No for both questions. The Yes of
    // ChooseDrawOrTradeButton is the very last resort at the end of this method.
    const std::vector<std::string> turnControls = {
        // The informer's target keeps its cards: the quickest answer that always holds.
        CAMERA + "/Dialogs/InformerDiscardCardButtonSet/Dismiss/Dismiss_btn",
        CAMERA + "/Dialogs/InformerDiscardCardButtonSet/OK/OK_btn",
        CAMERA + "/Buttons/ChooseDrawOrTradeButton/No",
        CAMERA + "/Buttons/ChoosePresentOrTradeButton/No",
        CAMERA + "/Buttons/RobReturnButton/RobReturnButton_btn",
    };
    for (const std::string& path : turnControls) {
        if (Platform::SceneObject* button = find(path); Usable(button))
            return button;
    }
    // A seat that may be chosen as a target.
    for (const char* seat : {"player_2", "player_3", "player_4", "player_1"}) {
        const std::string markers = CAMERA + "/" + seat + "/PlayerPanel/Highlight";
        // Two objects matter: TargetableUI only shows that the seat may be chosen, while its
        // parent Highlight is the one that takes the press.
        Platform::SceneObject* targetable = find(markers + "/TargetableUI");
        if (targetable != nullptr && targetable->ActiveInHierarchy()) {
            if (Platform::SceneObject* tap = find(markers); Usable(tap))
                return tap;
        }
    }
    // Ranks above the hand, so a chosen card is presented before another one is picked.
    if (Platform::SceneObject* present = find(CAMERA + "/Buttons/PresentCardButton/PresentCardButton_btn");
        Usable(present))
        return present;
    // A card of the own hand: the next one in turn, so a card the rules refuse is not tried for ever.
    if (Platform::SceneObject* hand = find(CAMERA + "/player_1/CardDisplay")) {
        std::vector<Platform::SceneObject*> cards;
        for (Platform::SceneObject* container : hand->Children()) {
            Platform::SceneObject* panel = container->FindChild("CardPanel");
            if (panel != nullptr && panel->ActiveInHierarchy())
                cards.push_back(panel);
        }
        Platform::SceneObject* presentButton =
            find(CAMERA + "/Buttons/PresentCardButton/PresentCardButton_btn");
        Platform::SceneObject* ownTurn = find(CAMERA + "/player_1/PlayerPanel/Highlight/HighlightUI");
        // The present button counts when it is merely visible, even if disabled: that is the state
        // in which a card still has to be chosen.
        const bool mayPresent = (presentButton != nullptr && presentButton->ActiveInHierarchy()) ||
                                (ownTurn != nullptr && ownTurn->ActiveInHierarchy());
        // After a card is chosen the table needs a moment to enable the present; the hand waits for it.
        const bool handRested = mFrame - mLastHandPress >= mCooldownFrames;
        // This rest covers the whole hand, whereas Usable rests only the single card pressed.
        // mLastHandPress starts at -1000, so the first card is not delayed.
        if (mayPresent && handRested && !cards.empty()) {
            for (size_t k = 0; k < cards.size(); ++k) {
                // Starts at the turn counter and wraps round. With 5 cards and mHandTurn 7 the
                // search begins at index 2 and, if that card is not usable, goes on to 3, 4, 0 and
                // 1.
                Platform::SceneObject* card = cards[(mHandTurn + k) % cards.size()];
                auto* view = card->GetComponent<CardComponent>();
                if (view != nullptr && Usable(card)) {
                    ++mHandTurn;
                    mLastHandPress = mFrame;
                    return card;
                }
            }
        }
    }
    if (Platform::SceneObject* turnEnd = find(CAMERA + "/Buttons/TurnEndButton/TurnEndButton_btn");
        Usable(turnEnd))
        return turnEnd;
    if (Platform::SceneObject* trade = find(CAMERA + "/Buttons/ChooseDrawOrTradeButton/Yes"); Usable(trade))
        return trade;
    return nullptr;
}

void TablePointerPlayer::Press(Platform::SceneObject* object) {
    Platform::UI::UISystem* ui = Platform::UI::UISystem::Of(GetRuntime());
    if (ui == nullptr)
        return;
    // The path is copied before the click, because the click may change the scene; the object is
    // not touched afterwards.
    const std::string path = object->Path();
    Platform::UI::UITestDriver pointer(*ui);
    pointer.Click(path);
    // Recorded whatever the click achieved, so a control that did not react also rests before the
    // next try.
    mLastPress[path] = mFrame;
    mPressed.push_back(path);
    ++mPresses;
}

void TablePointerPlayer::Update() {
    ++mFrame;
    UIDictionary* binding = UIDictionary::Instance();
    // Happens once. Restarting the clock here makes the frame numbers below, such as 30 and 60,
    // count from the registration.
    if (!mRegistered && binding != nullptr && binding->IsGameplayUIInitFinish()) {
        mRegistered = true;
        // The first frames after the registration draw the seats; the milestone waits for them.
        mFrame = 0;
    }
    // The counter grows by one a frame, so an exact match fires once. This stands before the
    // result check, so a match that ends early still reports its registration.
    if (mRegistered && mFrame == 30 && mOnMilestone)
        mOnMilestone(Milestone::Registered, "registered");
    Platform::SceneObject* result = GetRuntime().Find(CAMERA + "/ClassicGameResultDialog/ResultWindow");
    if (!mResult && result != nullptr && result->ActiveInHierarchy()) {
        // Nothing clears this flag, so from here on the pointer makes no more presses.
        mResult = true;
        mResultFrame = mFrame;
        return;
    }
    // The result window is filled after the frame it opens in; its picture waits a few frames more.
    if (mResult) {
        if (mFrame == mResultFrame + 20 && mOnMilestone)
            mOnMilestone(Milestone::Result, "result");
        return;
    }
    if (!mRegistered)
        return;
    // A played card on its way to the pile is pictured once it has come a third of the way, twice in a
    // match (a slow frame may carry a flight past; the next one is taken then).
    if (mFlightsPictured < 2 && mOnMilestone) {
        CardDiscardCtr* played = CardDiscardCtr::Find(GetRuntime());
        Platform::SceneObject* flying = played != nullptr ? played->Flying() : nullptr;
        const float progress = played != nullptr ? played->FlightProgress() : -1.0f;
        // Comparing with the last pictured object keeps one flight from being pictured on two
        // successive frames. The pointer is only compared, never followed.
        if (flying != nullptr && flying != mFlightSeen && progress >= 0.3f && progress <= 0.8f) {
            mFlightSeen = flying;
            mOnMilestone(Milestone::Progress, "played-card-" + std::to_string(++mFlightsPictured));
        }
    }
    // A story lesson over the table is followed by the person (or a walk) tapping its tap areas; the
    // pointer waits until the lesson hides its overlay.
    if (Platform::SceneObject* lesson = GetRuntime().Find(CAMERA + "/UIInstructor/PlotUI");
        lesson != nullptr && lesson->ActiveInHierarchy())
        return;
    // Early in the match the pointer says hello once through the emoji panel, as players do.
    if (mSendEmoji && mFrame >= 60 && mFrame <= 90) {
        const std::string panel = CAMERA + "/EmojiPanel";
        if (mFrame == 60) {
            if (Platform::SceneObject* open = GetRuntime().Find(panel + "/EmojiButton"); Usable(open))
                Press(open);
        } else if (mFrame == 70 && mOnMilestone) {
            mOnMilestone(Milestone::Progress, "emoji-panel");
        } else if (mFrame == 76) {
            if (Platform::SceneObject* emoji = GetRuntime().Find(panel + "/Panel/Emoji3"); Usable(emoji))
                Press(emoji);
        } else if (mFrame == 84 && mOnMilestone) {
            mOnMilestone(Milestone::Progress, "emoji-shown");
        }
        return;
    }
    // Each kind of dialog window is pictured once, when it has been open long enough to be filled; the
    // pointer keeps its hands off it until then.
    const std::vector<std::string> open = OpenDialogs();
    // Forgetting closed windows makes one that closes before it was pictured start its wait afresh
    // when it reopens.
    for (auto it = mDialogOpenSince.begin(); it != mDialogOpenSince.end();) {
        if (std::find(open.begin(), open.end(), it->first) == open.end())
            it = mDialogOpenSince.erase(it);
        else
            ++it;
    }
    bool settling = false;
    for (const std::string& name : open) {
        // "EnsureDialogue" and "QuitOnOtherErrorDialog" also contain "Dialog", so they are
        // excluded by name; "ReconnectingShow" falls to the first test.
        if (name.find("Dialog") == std::string::npos || name == "EnsureDialogue" ||
            name == "QuitOnOtherErrorDialog" || mDialogsPictured.count(name))
            continue;
        // emplace keeps the frame already stored for a known window. First seen at frame 100 with
        // 12 settle frames, a window holds the pointer through 111 and is pictured at 112.
        const int since = mDialogOpenSince.emplace(name, mFrame).first->second;
        if (mFrame - since < mDialogSettleFrames) {
            settling = true;
            continue;
        }
        // Marked even without a milestone callback; otherwise the window would return here every
        // frame and block all presses.
        mDialogsPictured.insert(name);
        if (mOnMilestone)
            mOnMilestone(Milestone::DialogOpen, name);
        return;
    }
    // mFramesPerAction must not be 0, as it is the divisor.
    if (settling || mFrame % mFramesPerAction != 0)
        return;
    // The second condition stops repeats while the press count stands still. With mProgressEvery
    // 20, the 20th press gives 1 > 0 and one picture; on the next action frame 1 > 1 fails.
    if (mProgressEvery > 0 && mPresses > 0 && mPresses % mProgressEvery == 0 &&
        mPresses / mProgressEvery > mProgressShots) {
        ++mProgressShots;
        if (mOnMilestone)
            mOnMilestone(Milestone::Progress, "progress-" + std::to_string(mProgressShots));
    }
    if (Platform::SceneObject* control = ChooseControl())
        Press(control);
}

} // namespace PalaceClient
