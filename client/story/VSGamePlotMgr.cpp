/*
 * Runs a story player as an overlay on the VS table. Attach adds the player and finds or makes two
 * layers beside it: one with the tap button, one with the highlight groups. PlayCustomizedPlot
 * takes a lesson step, widens the tap area to the full screen and then acts on the step's kind;
 * highlights follow one frame later in a routine, which may narrow the tap area again. While
 * enabled, the player also listens for three table events, and any of them finishes the current
 * text and plays on.
 */
#include "client/story/VSGamePlotMgr.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "client/lobby/LobbyUi.h"
#include "client/story/StoryViews.h"
#include "client/table/UIBinding.h"
#include "client/table/vs/VSTutorialTargets.h"
#include "engine/foundation/QVLogger.h"
#include "engine/match/UICommands.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;

namespace {

constexpr const char* TABLE_CAMERA = "UI Root (2D)/Camera";
// Listen uses this one list both to add and to remove, so an event put here is also released when
// the player is disabled.
const QVEventType LISTENED[] = {QVEventType::OnCardDetailedInfoOpen, QVEventType::OnCardDetailedInfoClosed,
                                QVEventType::OnRemainCardsOpen};

// Reads a list of whole numbers and drops what is not one: [1, "a", 2.5, 3] gives {1, 3}. A
// missing key or a value that is no array gives an empty list. The key is tested first because the
// step is const, and the JSON library's const operator[] must not be used with a missing key.
std::vector<int> Indices(const Json& step, const char* key) {
    std::vector<int> indices;
    if (step.contains(key) && step[key].is_array()) {
        for (const Json& index : step[key]) {
            if (index.is_number_integer())
                indices.push_back(index.get<int>());
        }
    }
    return indices;
}

// Depth 0 means "leave as it is", which is also what a step gives when it names no depth, so 0
// itself cannot be set this way. On an object with both a panel and a widget, the panel takes the
// value.
void SetDepth(SceneObject* object, int depth) {
    if (!object || depth == 0)
        return;
    if (auto* panel = object->GetComponent<Platform::UI::UIPanel>())
        panel->mDepth = depth;
    else if (auto* widget = object->GetComponent<Platform::UI::UIWidget>())
        widget->mDepth = depth;
}

} // namespace

// Views are looked up by name on the parent before they are made, so a parent that already holds
// them keeps them as they are. Without a parent, the plot object itself holds the layers.
VSGamePlotMgr* VSGamePlotMgr::Attach(SceneObject& plotUI) {
    auto* player = plotUI.AddComponent<VSGamePlotMgr>();
    StoryViews::BuildPlayer(&plotUI, StoryViews::PlayerKind::Overlay, player);
    // The instructor view's own panels: the interactive layer with its button, and the highlights.
    SceneObject* view = plotUI.Parent() ? plotUI.Parent() : &plotUI;
    SceneObject* interactive = view->FindChild("Interactive");
    if (!interactive) {
        interactive = view->CreateChild("Interactive");
        // One above the highlights' 44, so the tap layer lies over the frames.
        interactive->AddComponent<Platform::UI::UIPanel>()->mDepth = 45;
        SceneObject* button = interactive->CreateChild("TriggerButton");
        auto* widget = button->AddComponent<Platform::UI::UIWidget>();
        widget->SetSize(FULL_WIDTH, FULL_HEIGHT);
        auto* collider = button->AddComponent<Platform::UI::UICollider>();
        collider->mWidth = FULL_WIDTH;
        collider->mHeight = FULL_HEIGHT;
        auto* click = button->AddComponent<Platform::UI::UIButton>();
        click->mOnClick.Add([player] { player->PlayNext(); });
    }
    player->Interactive = interactive;
    // The layer's button is the tap area: it lies over the table and over the player's own full-screen
    // tap area, which is put away, so once moved onto a control it is the one place a tap moves on.
    if (SceneObject* tap = interactive->FindChild("TriggerButton")) {
        if (player->TriggerButton && player->TriggerButton != tap)
            player->TriggerButton->SetActive(false);
        player->TriggerButton = tap;
    }
    // Both names now mean the same object. SetTapArea works on PlayNextButton, so it moves and
    // sizes the very button that takes the taps.
    player->PlayNextButton = player->TriggerButton;
    SceneObject* highlights = view->FindChild("VsPlotHightlight");
    if (!highlights) {
        highlights = view->CreateChild("VsPlotHightlight");
        highlights->AddComponent<Platform::UI::UIPanel>()->mDepth = 44;
        for (const char* group : GROUPS)
            highlights->CreateChild(group);
    }
    player->VsPlotHightlight = highlights;
    player->SetTapArea(0, 0, FULL_WIDTH, FULL_HEIGHT);
    return player;
}

void VSGamePlotMgr::initialize(const std::string& partID, int step) {
    // The interactive layer comes with each lesson and goes at its end: left on the table, its
    // full-screen button would take every touch meant for the board.
    Show(Interactive, true);
    GalUICtr::initialize(partID, step);
}

// ---- The tap area ---------------------------------------------------------------------------------

void VSGamePlotMgr::SetTapArea(float x, float y, float width, float height) {
    StoryViews::SetTapArea(PlayNextButton, x, y, width, height);
}

Platform::Vec3 VSGamePlotMgr::TapCentre() const {
    return StoryViews::TapAreaCentre(PlayNextButton);
}

Platform::Vec3 VSGamePlotMgr::TapSize() const {
    return StoryViews::TapAreaSize(PlayNextButton);
}

// ---- Highlights -----------------------------------------------------------------------------------

SceneObject* VSGamePlotMgr::TableRoot() const {
    // Looked up by path on each call, not kept, so the result can be null and HighlightView checks
    // for it. The cast is there because this method is const while the runtime is reached through
    // a non-const object.
    return const_cast<VSGamePlotMgr*>(this)->GetRuntime().Find(TABLE_CAMERA);
}

void VSGamePlotMgr::HideAllHighlights() {
    QVLogger::Info("Disable all highlights");
    if (!VsPlotHightlight)
        return;
    // The views are switched off one by one and the groups are left alone. ShowHighlightsLater
    // counts on this: it turns on the groups, then just the wanted views, and earlier ones stay
    // dark.
    for (const char* name : GROUPS) {
        if (SceneObject* group = VsPlotHightlight->FindChild(name)) {
            for (SceneObject* child : group->Children())
                child->SetActive(false);
        }
    }
}

SceneObject* VSGamePlotMgr::HighlightView(const std::string& area) {
    if (!VsPlotHightlight)
        return nullptr;
    // A frame made on an earlier call is found here again by its area name, so asking twice does
    // not stack two frames. This relies on the frame being named after the area.
    for (const char* name : GROUPS) {
        if (SceneObject* view = VsPlotHightlight->FindChild(std::string(name) + "/" + area))
            return view;
    }
    // A frame around the board's control of that name, with a tap area of its size.
    SceneObject* root = TableRoot();
    SceneObject* control = root ? root->FindDescendant(area) : nullptr;
    SceneObject* centre = VsPlotHightlight->FindChild(GROUPS[2]);
    if (!control || !centre)
        return nullptr;
    // These sizes stand when the control has no widget or collider of its own and no widget below
    // it.
    float width = 200;
    float height = 120;
    Platform::Vec3 at = control->WorldPosition();
    if (const auto* widget = control->GetComponent<Platform::UI::UIWidget>()) {
        width = widget->mWidth;
        height = widget->mHeight;
    } else if (const auto* collider = control->GetComponent<Platform::UI::UICollider>()) {
        width = collider->mWidth;
        height = collider->mHeight;
    } else if (const auto shown = control->GetComponentsInChildren<Platform::UI::UIWidget>();
               !shown.empty()) {
        // A holder of other views (the hand holds its cards): the frame goes round what it shows.
        Platform::UI::UIRect box = shown.front()->WorldRect();
        // Grows a box around the shown widgets, with y pointing up, so the top takes the larger
        // value and the bottom the smaller. Two cards spanning -100 to 80 and 60 to 240 give left
        // -100 and right 240: width 340, centre 70.
        for (const auto* widget : shown) {
            const Platform::UI::UIRect r = widget->WorldRect();
            box.mLeft = std::min(box.mLeft, r.mLeft);
            box.mRight = std::max(box.mRight, r.mRight);
            box.mTop = std::max(box.mTop, r.mTop);
            box.mBottom = std::min(box.mBottom, r.mBottom);
        }
        width = box.mRight - box.mLeft;
        height = box.mTop - box.mBottom;
        // The holder's own position need not be the middle of what it shows, so the centre comes
        // from the box; only z is kept.
        at = {(box.mLeft + box.mRight) / 2, (box.mTop + box.mBottom) / 2, at.z};
    }
    SceneObject* frame = StoryViews::MakeHighlightFrame(centre, area);
    // The control sits elsewhere in the tree, so its world position is turned into the centre
    // group's own space before the frame takes it.
    frame->SetLocalPosition(centre->WorldToLocal(at));
    StoryViews::FitHighlightFrame(frame, width, height);
    auto* collider = frame->AddComponent<Platform::UI::UICollider>();
    collider->mWidth = width;
    collider->mHeight = height;
    // Switched off so the frame takes no taps. It stays on the object to carry the size, which the
    // adjustBox part of ShowHighlightsLater reads.
    collider->SetEnabled(false);
    return frame;
}

std::vector<std::string> VSGamePlotMgr::ShownHighlights() const {
    std::vector<std::string> shown;
    if (!VsPlotHightlight)
        return shown;
    for (const char* name : GROUPS) {
        if (SceneObject* group = VsPlotHightlight->FindChild(name)) {
            for (SceneObject* child : group->Children()) {
                // Tests the view's own switch, so a view counts as shown even while its group or
                // the whole layer is hidden.
                if (child->ActiveSelf())
                    shown.push_back(std::string(name) + "/" + child->Name());
            }
        }
    }
    return shown;
}

// Both arguments are taken by value because the routine goes on after its caller has returned;
// references to the caller's strings would dangle by then.
Platform::Routine VSGamePlotMgr::ShowHighlightsLater(std::vector<std::string> areas, std::string adjustBox) {
    co_await Platform::NextFrame{};
    if (!VsPlotHightlight)
        co_return;
    for (const char* name : GROUPS) {
        if (SceneObject* group = VsPlotHightlight->FindChild(name))
            group->SetActive(true);
    }
    for (const std::string& area : areas) {
        VsPlotHightlight->SetActive(true);
        if (SceneObject* view = HighlightView(area))
            view->SetActive(true);
        else
            QVLogger::Error("VSGamePlotMgr: the table has nothing named " + area + " to highlight");
    }
    if (adjustBox.empty())
        co_return;
    // The tap area becomes the box of that view, in the first group that has one.
    HighlightView(adjustBox);
    for (const char* name : GROUPS) {
        SceneObject* group = VsPlotHightlight->FindChild(name);
        SceneObject* child = group ? group->FindChild(adjustBox) : nullptr;
        if (!child)
            continue;
        // Adding the two local positions gives the place relative to the highlight layer, which
        // shares its parent with the tap layer. A group at (-200, 0) with a view at (50, 30) puts
        // the tap area at (-150, 30). This holds while neither the layers nor the groups are
        // moved, scaled or turned.
        const Platform::Vec3 at = group->LocalPosition() + child->LocalPosition();
        const auto* collider = child->GetComponent<Platform::UI::UICollider>();
        SetTapArea(at.x, at.y, collider ? collider->mWidth : 0, collider ? collider->mHeight : 0);
        QVLogger::Info("[Adjust position for]AdjustBoxCollider:  x position: " +
                       std::to_string(group->LocalPosition().x));
        break;
    }
}

// ---- Steps ----------------------------------------------------------------------------------------

bool VSGamePlotMgr::PlayCustomizedPlot(GalUITypes type, const Json& step) {
    // A narrowed tap area lasts one step: every lesson step makes the whole screen the tap area again.
    SetTapArea(0, 0, FULL_WIDTH, FULL_HEIGHT);
    // True tells the caller that the step was handled here, even when it had nothing to act on;
    // false is kept for kinds this player does not know.
    switch (type) {
    case GalUITypes::highlight: {
        HideAllHighlights();
        std::vector<std::string> areas;
        if (step.contains("areas") && step["areas"].is_array()) {
            for (const Json& area : step["areas"]) {
                if (area.is_string())
                    areas.push_back(area.get<std::string>());
            }
        }
        // The old highlights are already off at this point, while the new ones come on in the next
        // frame. A step without "adjustBox" passes an empty name and keeps the full-screen tap
        // area set above.
        StartRoutine(ShowHighlightsLater(std::move(areas), step.value("adjustBox", std::string())));
        return true;
    }
    case GalUITypes::instructor_end: {
        if (GameplayEngine::UICommands* commands = GameObjectComponentBase::UISceneGetUICommands())
            commands->OnUIInstructorEnd(INSTRUCTOR_ID, true);
        SceneObject* view = Object().Parent();
        if (auto* instructor = view ? view->GetComponent<UIInstructorComponent>() : nullptr)
            instructor->OnUserInteractWithGameplay();
        Show(Interactive, false);
        return true;
    }
    case GalUITypes::disable_hightlight:
        HideAllHighlights();
        return true;
    case GalUITypes::change_panel:
        SetDepth(Interactive, step.value("interactive", 0));
        SetDepth(VsPlotHightlight, step.value("highlight", 0));
        // The text box follows the same rule as SetDepth, with 0 or a missing key changing
        // nothing, but here the depth goes to each widget on that object.
        if (step.value("textbox", 0) != 0 && TextBox) {
            for (auto* widget : TextBox->GetComponents<Platform::UI::UIWidget>())
                widget->mDepth = step.value("textbox", 0);
        }
        return true;
    case GalUITypes::invalid_cards:
        VS::VSTutorialTargets::SetInvalidCards(GetRuntime(), Indices(step, "cards"));
        return true;
    case GalUITypes::end_battle_guide:
        // Hides the parent and so the tap and highlight layers below it too, where the end of a
        // lesson hides just the tap layer.
        if (SceneObject* view = Object().Parent())
            view->SetActive(false);
        return true;
    case GalUITypes::cards_actions: {
        const std::string name = step.value("action", std::string());
        const bool state = step.value("state", true);
        QVLogger::InfoFormat("CardsActions(): {0} state: {1}", name, state);
        VS::VsPlotActions::ActionTypes action{};
        if (!VS::VsPlotActions::Parse(name, &action)) {
            QVLogger::Error("VSGamePlotMgr: unknown cards action " + name);
            // An unknown name is logged and still reported as handled, since the step's kind does
            // belong to this player.
            return true;
        }
        // The trigger button and the interactive panel are the overlay's own.
        if (action == VS::VsPlotActions::ActionTypes::triggerButtonState) {
            SceneObject* button = Interactive ? Interactive->FindChild("TriggerButton") : nullptr;
            // This switches the button component and leaves its object in place, while
            // interactiveState below hides the whole layer.
            if (auto* click = button ? button->GetComponent<Platform::UI::UIButton>() : nullptr)
                click->SetIsEnabled(state);
        } else if (action == VS::VsPlotActions::ActionTypes::interactiveState) {
            if (Interactive)
                Interactive->SetActive(state);
        } else {
            VS::VSTutorialTargets::CardsAction(GetRuntime(), action, state, Indices(step, "cardsIndex"));
        }
        return true;
    }
    default:
        return false;
    }
}

// ---- Events ---------------------------------------------------------------------------------------

void VSGamePlotMgr::Listen(bool on) {
    // The pointer shares ownership with this component but points at its listener base, which may
    // lie at another address inside the object. The one built for removal therefore equals the one
    // that was added, though they are separate pointers.
    std::shared_ptr<IQVEventListener> self(shared_from_this(), static_cast<IQVEventListener*>(this));
    for (QVEventType type : LISTENED) {
        if (on)
            QVEventDispatcher::Instance().AddListener(type, self);
        else
            QVEventDispatcher::Instance().RemoveListener(type, self);
    }
    QVLogger::Debug(on ? "VSGamePlotMgr listens to the card and remaining-card events"
                       : "VSGamePlotMgr stops listening to the card and remaining-card events");
}

void VSGamePlotMgr::OnEnable() {
    Listen(true);
}

void VSGamePlotMgr::OnDisable() {
    Listen(false);
}

void VSGamePlotMgr::HandleEvent(const QVEvent& event) {
    QVLogger::Info(std::string("VSGamePlotMgr HandleEvent ") + QVEventTypeName(event.mEventType));
    QVLogger::Info("Triggering PlayNext() Function");
    // The order matters: the running text is completed first, so that PlayNext has a finished step
    // to move on from.
    FinishCurrentText();
    PlayNext();
}

} // namespace PalaceClient
