#include "client/table/vs/VSTablePointerPlayer.h"

#include "client/table/vs/VSBoardViews.h"
#include "client/table/vs/VSSceneManager.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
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
        if (!mDriver->Click(path))
            continue;
        mLastPress[path] = mFrame;
        mLastActionFrame = mFrame;
        ++mPresses;
        mLog.push_back("press " + path);
        QVLogger::Info("Pointer player presses " + path);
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
            // A tap that does not land (an effect playing over the window) is tried again later. The
            // window is pictured once before its first pick.
            if (!picked && first != nullptr) {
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
    if (mDragHeld) {
        mDriver->Release();
        mDragHeld = false;
        ++mDrops;
        mLastActionFrame = mFrame;
        mLog.push_back("drop");
        return true;
    }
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
            if (mDriver->Drag(card->Path(), {to->x - from->x, to->y - from->y, 0}, 10, false)) {
                mDragHeld = true;
                mLog.push_back("drag " + card->Path() + " to " + location->Name());
                Milestone_(Milestone::DragOverLocation);
                return true;
            }
        }
    }
    return false;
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
    if (mDragHeld) {
        TryDragCard();
        return;
    }
    // A refusal answers the opponent's audit; a robbed card goes back when asked.
    if (TryDialog() || TryTargetLocation() || TryTargetPlayer() || TryButton("VSSceneSettlementConfirmBtn") ||
        TryButton("VSAuditOkButton") || TryButton("VSAuditSkipButton") ||
        TryButton("VSRobReturnCardButton") || TryDragCard() || TryPickBoardCard())
        return;
    if (mFrame % (mFramesPerAction * 4) == 0)
        TryButton("TurnEndButton");
}

PALACE_REGISTER_COMPONENT(VSTablePointerPlayer, "VSTablePointerPlayer")

} // namespace PalaceClient::VS
