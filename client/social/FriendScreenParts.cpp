/*
 * Builds the layout pieces that a list screen is made of: the framed scroll area, left-aligned
 * labels, captioned fields and the spinner switch. BuildFrame returns pointers into the object
 * tree it has just made, and the caller hangs its tabs, rows and popups on them. ResetParentScroll
 * relies on that tree, where the grid sits directly under the object with the scroll view.
 */
#include "client/social/FriendScreenParts.h"

#include "client/foundation/SharedDialogs.h"
#include "client/lobby/LobbyUi.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient::FriendScreenParts {

using Platform::SceneObject;
using namespace LobbyUi;

Frame BuildFrame(Platform::Runtime& runtime, const std::string& title, const std::string& panelName,
                 std::function<void()> onBack) {
    Frame frame;
    frame.mCanvas = runtime.CreateObject("Canvas");
    frame.mCanvas->AddTag("UI");
    frame.mCanvas->AddComponent<Platform::UI::UIPanel>();
    Rect(Node(frame.mCanvas, "Background", 0, 0), 4000, 2400, Palette::Night, -20);
    LobbyUi::Text(frame.mCanvas, "Title", 0, 470, title, 60, 2, Palette::Gold);
    SceneObject* corner = Node(frame.mCanvas, "TopLeft", -780, 470);
    Button(corner, "Back", 0, 0, 200, 76, "Back", std::move(onBack), 5, Palette::Plum);
    frame.mTabs = Node(frame.mCanvas, "Tabs", -770, 150);

    frame.mPanel = Node(frame.mCanvas, panelName, 160, -40);
    // The edge is 10 units larger than the face and one depth below it, which leaves a 5-unit
    // border on each side.
    Rect(Node(frame.mPanel, "Edge", 0, 0), 1290, 830, Palette::PanelEdge, 1);
    Rect(Node(frame.mPanel, "Face", 0, 0), 1280, 820, Palette::Panel, 2);
    frame.mScroll = Node(frame.mPanel, "ScrollView", 0, 0);
    auto* clip = frame.mScroll->AddComponent<Platform::UI::UIPanel>();
    clip->mDepth = 10;
    // The clip region stays 10 units inside the face on each side, so scrolled rows are cut off
    // before they reach the border.
    clip->SetClipRegion(0, 0, 1260, 800);
    auto* view = frame.mScroll->AddComponent<Platform::UI::UIScrollView>();
    view->mMovement = Platform::UI::UIScrollView::Movement::Vertical;
    frame.mGrid = Node(frame.mScroll, "Grid", 0, 320);
    return frame;
}

Platform::UI::UILabel* LeftText(SceneObject* parent, const std::string& name, float x, float y,
                                const std::string& text, int size, int depth, Platform::Gfx::Color colour) {
    auto* label = LobbyUi::Text(parent, name, x, y, text, size, depth, colour);
    // A pivot of 0 makes x the left end of the text, so labels of different lengths start in one
    // column.
    label->mPivotX = 0.0f;
    label->SetAlignment(Platform::Gfx::TextAlign::Left);
    return label;
}

SceneObject* DetailField(SceneObject* parent, const std::string& caption, const std::string& name, float y) {
    LeftText(parent, name + "Caption", -300, y, caption, 30, 45, Palette::Muted);
    // The value starts empty and is filled through the returned object once the data is there.
    return &LeftText(parent, name, -60, y, "", 32, 45)->Object();
}

void Spinner(bool shown) {
    // Without a dialog instance the call does nothing.
    if (LoadWaiting* waiting = LoadWaiting::Instance()) {
        if (shown)
            waiting->showWaitLoading();
        else
            waiting->hideWaitLoading();
    }
}

void ResetParentScroll(SceneObject& grid) {
    SceneObject* parent = grid.Parent();
    if (auto* view = parent ? parent->GetComponent<Platform::UI::UIScrollView>() : nullptr)
        view->ResetPosition();
}

} // namespace PalaceClient::FriendScreenParts
