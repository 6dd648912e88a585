#include "client/table/vs/VSTablePointerPlayer.h"

#include "client/table/vs/VSBoardViews.h"
#include "client/table/vs/VSSceneManager.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Vec3.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"

using GameplayEngine::QVLogger;
using Platform::SceneObject;

namespace PalaceClient::VS {

namespace {

SceneObject* WindowOf(SceneObject* dialog) {
    return dialog != nullptr ? dialog->FindChild("Window") : nullptr;
}

bool Open(SceneObject* dialog) {
    SceneObject* window = WindowOf(dialog);
    return window != nullptr && window->ActiveInHierarchy();
}

} // namespace

VSTablePointerPlayer::VSTablePointerPlayer() = default;
VSTablePointerPlayer::~VSTablePointerPlayer() = default;

bool VSTablePointerPlayer::Usable(SceneObject* object) const {
    if (object == nullptr || !object->ActiveInHierarchy() || object->DestroyPending())
        return false;
    if (auto* button = object->GetComponent<Platform::UI::UIButton>();
        button != nullptr && !button->IsEnabled())
        return false;
    auto last = mLastPress.find(object->Path());
    return last == mLastPress.end() || mFrame - last->second >= mCooldownFrames;
}

bool VSTablePointerPlayer::PressFirstUsable(const std::vector<SceneObject*>& candidates) {
    for (SceneObject* object : candidates) {
        if (!Usable(object))
            continue;
        const std::string path = object->Path();
        const auto centre = mDriver->CenterOf(path);
        if (!centre)
            continue;
        mLastPress[path] = mFrame;
        QueueTap(path, centre->x, centre->y);
        return true;
    }
    return false;
}

void VSTablePointerPlayer::QueueTap(const std::string& path, float x, float y) {
    for (const Step::Kind kind : {Step::Kind::Press, Step::Kind::Release}) {
        Step step;
        step.mKind = kind;
        step.mX = x;
        step.mY = y;
        step.mPath = path;
        mSteps.push_back(step);
    }
}

void VSTablePointerPlayer::Send(Platform::Gfx::InputEvent::Type type, float x, float y) {
    auto* ui = Platform::UI::UISystem::Of(GetRuntime());
    if (ui == nullptr)
        return;
    Platform::Gfx::InputEvent event;
    event.mType = type;
    event.mX = x;
    event.mY = y;
    ui->HandleEvent(event);
}

void VSTablePointerPlayer::RunStep() {
    using Type = Platform::Gfx::InputEvent::Type;
    const Step step = mSteps.front();
    mSteps.pop_front();
    switch (step.mKind) {
    case Step::Kind::Press: {
        Send(Type::PointerMove, step.mX, step.mY);
        Send(Type::PointerDown, step.mX, step.mY);
        // The hit test found what lies under the pointer: a covered, hidden or disabled target is missed,
        // and the rest of the gesture is dropped (the pointer lets go where it is).
        auto* ui = Platform::UI::UISystem::Of(GetRuntime());
        SceneObject* target = GetRuntime().Find(step.mPath);
        SceneObject* hit = ui != nullptr ? ui->PressedObject() : nullptr;
        if (target == nullptr || hit == nullptr || (hit != target && !hit->IsChildOf(target))) {
            Send(Type::PointerUp, step.mX, step.mY);
            mSteps.clear();
            mLog.push_back("missed " + step.mPath);
            QVLogger::Info("Pointer player misses " + step.mPath + " (the press lands on " +
                           (hit != nullptr ? hit->Path() : std::string("nothing")) + ")");
        }
        break;
    }
    case Step::Kind::Move:
        Send(Type::PointerMove, step.mX, step.mY);
        break;
    case Step::Kind::Hold:
        break;
    case Step::Kind::HeldOverLocation:
        Milestone_(Milestone::DragOverLocation);
        break;
    case Step::Kind::Release:
        Send(Type::PointerUp, step.mX, step.mY);
        mLastActionFrame = mFrame;
        if (step.mDrop) {
            ++mDrops;
            mLog.push_back("drop");
        } else {
            ++mPresses;
            mLog.push_back("press " + step.mPath);
            QVLogger::Info("Pointer player presses " + step.mPath);
            if (step.mPath.find("TurnEndButton") != std::string::npos ||
                step.mPath.find("VSRobReturnCardButton") != std::string::npos)
                mRobReturnPending = false;
            // The rob's card is taken with the OK of its hand card window; a card goes back next, once
            // the taken card has come into the own hand.
            if (step.mPath.find("vs_hand_card_select_dialog/Window/OK") != std::string::npos) {
                mRobReturnPending = true;
                mHandBeforeRob.clear();
                if (SceneObject* hand = GetRuntime().FindByName("MyCardPanel", true)) {
                    for (SceneObject* card : hand->Children())
                        mHandBeforeRob.insert(card->Name());
                }
            }
        }
        break;
    }
}

bool VSTablePointerPlayer::EffectPlaying() const {
    SceneObject* effects = GetRuntime().FindByName("EffectCamera", true);
    if (effects == nullptr)
        return false;
    for (SceneObject* effect : effects->Children()) {
        if (effect->ActiveSelf() && !effect->DestroyPending())
            return true;
    }
    return false;
}

bool VSTablePointerPlayer::TryDialog() {
    std::vector<SceneObject*> dialogs;
    if (auto* binding = dynamic_cast<VSSceneUIDictionary*>(UIDictionary::Instance()))
        dialogs = binding->CreatedViews();
    if (SceneObject* seize = GetRuntime().FindByName("VSSeizePowerDialog", true))
        dialogs.push_back(seize);
    for (SceneObject* dialog : dialogs) {
        if (!Open(dialog) || dialog->Name() == "game_result_dialog")
            continue;
        SceneObject* window = WindowOf(dialog);
        std::vector<SceneObject*> candidates;
        // A card or a category of the window first, then the answer.
        for (SceneObject* child : window->Children()) {
            const std::string& name = child->Name();
            if (name.rfind("vs_card_", 0) == 0 || name == "PeopleCat_Icon" || name.rfind("Slot", 0) == 0) {
                auto* card = child->GetComponent<VSSceneCardComponent>();
                if (card == nullptr || !card->IsCardClicked())
                    candidates.push_back(child);
                break;
            }
        }
        // A hand card window (the rob's) holds its cards in slots: pick the first shown one unless a
        // card is already picked, since a second tap on a picked card would drop it again.
        if (SceneObject* slots = window->FindChild("SelectCardWindow")) {
            SceneObject* first = nullptr;
            bool picked = false;
            for (SceneObject* slot : slots->Children()) {
                if (!slot->ActiveSelf() || slot->Name().rfind("Slot", 0) != 0)
                    continue;
                SceneObject* mark = slot->FindChild("Highlight");
                if (mark != nullptr && mark->ActiveSelf())
                    picked = true;
                else if (first == nullptr)
                    first = slot;
            }
            // Until a card is picked the answer buttons wait: skipping would only start the rob over.
            // The person sees the window once a skill effect playing over it has gone: the window is
            // pictured then, before its first pick, and a tap that still does not land is tried again.
            if (!picked && first != nullptr) {
                if (EffectPlaying())
                    return true;
                if (!mReached[Milestone::Rob]) {
                    Milestone_(Milestone::Rob);
                    return true;
                }
                PressFirstUsable({first});
                return true;
            }
        }
        for (const char* button :
             {"OK/Button", "Confirm/Button", "Yes/Button", "Skip/Button", "Dismiss/Button"})
            candidates.push_back(window->FindChild(button));
        if (PressFirstUsable(candidates))
            return true;
    }
    return false;
}

bool VSTablePointerPlayer::TryTargetLocation() {
    SceneObject* parent = GetRuntime().FindByName("VSLocationParentObject", true);
    if (parent == nullptr)
        return false;
    std::vector<SceneObject*> buttons;
    for (SceneObject* location : parent->Children())
        buttons.push_back(location->FindChild("vs_location_display/LocationTargetedButton"));
    return PressFirstUsable(buttons);
}

bool VSTablePointerPlayer::TryDragCard() {
    SceneObject* hand = GetRuntime().FindByName("MyCardPanel", true);
    SceneObject* parent = GetRuntime().FindByName("VSLocationParentObject", true);
    if (hand == nullptr || parent == nullptr || parent->ChildCount() == 0)
        return false;
    for (SceneObject* card : hand->Children()) {
        auto* drag = card->GetComponent<VSSceneDragDropCard>();
        if (drag == nullptr || !drag->mInteractable || !Usable(card))
            continue;
        // The first location whose picture is on the screen takes it.
        for (SceneObject* location : parent->Children()) {
            SceneObject* picture = location->FindChild("vs_location_display/LocationBackground");
            const auto from = mDriver->CenterOf(card->Path());
            const auto to = picture != nullptr ? mDriver->CenterOf(picture->Path()) : std::nullopt;
            if (!from || !to)
                continue;
            mLastPress[card->Path()] = mFrame;
            Step press;
            press.mKind = Step::Kind::Press;
            press.mX = from->x;
            press.mY = from->y;
            press.mPath = card->Path();
            mSteps.push_back(press);
            constexpr int MOVES = 10;
            for (int i = 1; i <= MOVES; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(MOVES);
                Step move;
                move.mKind = Step::Kind::Move;
                move.mX = from->x + (to->x - from->x) * t;
                move.mY = from->y + (to->y - from->y) * t;
                mSteps.push_back(move);
            }
            // The card is held over the location for a moment (the frame lights), then let go.
            Step held;
            held.mKind = Step::Kind::HeldOverLocation;
            mSteps.push_back(held);
            for (int i = 0; i < mFramesPerAction; ++i)
                mSteps.push_back(Step{Step::Kind::Hold, to->x, to->y, {}, false});
            Step release;
            release.mKind = Step::Kind::Release;
            release.mX = to->x;
            release.mY = to->y;
            release.mDrop = true;
            mSteps.push_back(release);
            mLog.push_back("drag " + card->Path() + " to " + location->Name());
            QVLogger::Info("Pointer player drags " + card->Path() + " to " + location->Name());
            return true;
        }
    }
    return false;
}

// After a rob the human gives one of the own hand cards back: a tap selects it (the "Return card"
// button then shows) and the button sends it.
bool VSTablePointerPlayer::TryRobReturn() {
    if (!mRobReturnPending)
        return false;
    if (TryButton("VSRobReturnCardButton"))
        return true;
    SceneObject* hand = GetRuntime().FindByName("MyCardPanel", true);
    if (hand == nullptr)
        return false;
    // A person gives a card back once the taken one is there to see.
    bool arrived = false;
    for (SceneObject* object : hand->Children())
        arrived = arrived || (!object->DestroyPending() && !mHandBeforeRob.count(object->Name()));
    if (!arrived)
        return true;
    std::vector<SceneObject*> candidates;
    for (SceneObject* object : hand->Children()) {
        auto* card = object->GetComponent<VSSceneCardComponent>();
        if (card == nullptr)
            continue;
        // A card is picked already: the button comes once the match has taken the pick.
        if (card->IsCardClicked())
            return false;
        candidates.push_back(object);
    }
    return PressFirstUsable(candidates);
}

bool VSTablePointerPlayer::TryTargetPlayer() {
    for (const char* name : {"player_2", "player_1"}) {
        SceneObject* panel = GetRuntime().FindByName(name, true);
        SceneObject* targetable = panel != nullptr ? panel->FindChild("Highlight/Targetable") : nullptr;
        if (targetable != nullptr && targetable->ActiveInHierarchy() &&
            PressFirstUsable({panel->FindChild("Plate")})) {
            QVLogger::Info(std::string("Pointer player targets ") + name);
            return true;
        }
    }
    return false;
}

// An audit asks for a card of the named category from hand or board: the board's candidates carry the
// highlight, and a tap picks one (the audit's OK then shows).
bool VSTablePointerPlayer::TryPickBoardCard() {
    SceneObject* parent = GetRuntime().FindByName("VSLocationParentObject", true);
    if (parent == nullptr)
        return false;
    std::vector<SceneObject*> candidates;
    // The audit may also ask for a card of the own hand: the engine highlights the candidates there
    // (unlike the hand's playable cards, which only carry the playable frame).
    if (SceneObject* hand = GetRuntime().FindByName("MyCardPanel", true)) {
        for (SceneObject* object : hand->Children()) {
            auto* card = object->GetComponent<VSSceneCardComponent>();
            if (card != nullptr && card->mVSCard.mHighlighted && !card->IsCardClicked())
                candidates.push_back(object);
        }
    }
    std::vector<SceneObject*> pending{parent};
    while (!pending.empty()) {
        SceneObject* object = pending.back();
        pending.pop_back();
        if (auto* card = object->GetComponent<VSSceneCardComponent>()) {
            if (card->CardHighlightShow != nullptr && card->CardHighlightShow->ActiveInHierarchy() &&
                !card->IsCardClicked())
                candidates.push_back(object);
            continue;
        }
        for (SceneObject* child : object->Children())
            pending.push_back(child);
    }
    return PressFirstUsable(candidates);
}

bool VSTablePointerPlayer::TryButton(const std::string& name) {
    SceneObject* holder = GetRuntime().FindByName(name, true);
    return holder != nullptr && PressFirstUsable({holder->FindChild("Button")});
}

bool VSTablePointerPlayer::Reached(Milestone milestone) const {
    auto found = mReached.find(milestone);
    return found != mReached.end() && found->second;
}

void VSTablePointerPlayer::NoteProgress() {
    // A change of the match that reached the views counts as progress: the other seat is playing.
    if (auto* binding = dynamic_cast<VSSceneUIDictionary*>(UIDictionary::Instance())) {
        if (binding->ViewUpdates() != mSeenViewUpdates) {
            mSeenViewUpdates = binding->ViewUpdates();
            mLastActionFrame = mFrame;
        }
    }
}

void VSTablePointerPlayer::Milestone_(Milestone milestone) {
    if (mReached[milestone])
        return;
    mReached[milestone] = true;
    QVLogger::Info("Pointer player milestone " + std::to_string(static_cast<int>(milestone)));
    if (mOnMilestone)
        mOnMilestone(milestone);
}

void VSTablePointerPlayer::Update() {
    ++mFrame;
    auto* ui = Platform::UI::UISystem::Of(GetRuntime());
    auto* binding = UIDictionary::Instance();
    if (ui == nullptr || binding == nullptr)
        return;
    if (!mDriver)
        mDriver = std::make_unique<Platform::UI::UITestDriver>(*ui);
    if (!mRegistered && binding->IsGameplayUIInitFinish()) {
        mRegistered = true;
        mLastActionFrame = mFrame;
        Milestone_(Milestone::Registered);
    }
    if (!mRegistered)
        return;
    NoteProgress();
    // A gesture under way goes on, one event a frame.
    if (!mSteps.empty()) {
        RunStep();
        return;
    }
    // A story lesson over the table is followed by the person (or a walk) tapping its tap areas; the
    // pointer waits until the lesson hides its overlay.
    if (SceneObject* instructor = GetRuntime().FindByName("vs_plot_ui", true)) {
        if (SceneObject* lesson = instructor->FindChild("PlotUI");
            lesson != nullptr && lesson->ActiveInHierarchy())
            return;
    }
    if (SceneObject* effects = GetRuntime().FindByName("EffectCamera", true)) {
        for (SceneObject* effect : effects->Children()) {
            if (effect->ActiveSelf() && !mEffectSeen) {
                mEffectSeen = true;
                Milestone_(Milestone::Effect);
            }
        }
    }
    if (SceneObject* result = GetRuntime().FindByName("game_result_dialog", true);
        result != nullptr && Open(result)) {
        if (!mResult) {
            mResult = true;
            Milestone_(Milestone::Result);
        }
        return;
    }
    if (mFrame - mLastActionFrame > mStallFrames)
        Milestone_(Milestone::Stalled);
    if (mFrame % mFramesPerAction != 0)
        return;
    // A refusal answers the opponent's audit; a robbed card goes back when asked.
    if (TryDialog() || TryTargetLocation() || TryTargetPlayer() || TryButton("VSSceneSettlementConfirmBtn") ||
        TryButton("VSAuditOkButton") || TryButton("VSAuditSkipButton") || TryRobReturn() ||
        TryButton("VSRobReturnCardButton") || TryDragCard() || TryPickBoardCard())
        return;
    if (mFrame % (mFramesPerAction * 4) == 0)
        TryButton("TurnEndButton");
}

PALACE_REGISTER_COMPONENT(VSTablePointerPlayer, "VSTablePointerPlayer")

} // namespace PalaceClient::VS
