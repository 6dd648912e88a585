/*
 * Builds the lobby's views in code on top of UiBuilders. Plain shapes, texts, buttons and fields
 * are passed on with the lobby's palette and sizes, while windows, popups and blockers are put
 * together here from several objects. Windows and popups use the given depth for their backmost
 * layer and higher ones for what lies on it, so callers must place their own controls above those.
 */
#include "client/lobby/LobbyUi.h"

#include "client/foundation/UiBuilders.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPopupList.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient::LobbyUi {

using Platform::SceneObject;
using namespace Platform::UI;

SceneObject* Node(SceneObject* parent, const std::string& name, float x, float y) {
    return UiBuilders::Node(parent, name, x, y);
}

UISprite* Rect(SceneObject* object, float width, float height, Platform::Gfx::Color colour, int depth,
               const std::string& picture) {
    return UiBuilders::Rect(object, width, height, colour, depth, picture);
}

UILabel* Text(SceneObject* parent, const std::string& name, float x, float y, const std::string& text,
              int size, int depth, Platform::Gfx::Color colour, int wrapWidth) {
    return UiBuilders::Text(parent, name, x, y, text, size, depth, colour, wrapWidth);
}

SceneObject* Window(SceneObject* parent, const std::string& name, float x, float y, float width, float height,
                    const std::string& title, int depth) {
    SceneObject* window = Node(parent, name, x, y);
    // The edge is 8 units larger than the face both ways, so 4 show on each side: a 980 by 620
    // window gets a 988 by 628 edge. The collider covers the face's size without that rim.
    Rect(window, width + 8, height + 8, Palette::PanelEdge, depth);
    // The window swallows touches that miss its controls.
    auto* collider = window->AddComponent<UICollider>();
    collider->mWidth = width;
    collider->mHeight = height;
    SceneObject* face = Node(window, "Face", 0, 0);
    Rect(face, width, height, Palette::Panel, depth + 1);
    // The title sits 60 units below the top: at height 620 its y is 250. An empty title makes no
    // "Title" object at all.
    if (!title.empty())
        Text(window, "Title", 0, height / 2 - 60, title, 44, depth + 2, Palette::Gold);
    return window;
}

UIButton* Button(SceneObject* parent, const std::string& name, float x, float y, float width, float height,
                 const std::string& label, std::function<void()> onClick, int depth,
                 Platform::Gfx::Color face, int labelSize) {
    // A label size of 0 or less is chosen by height: a button 96 high gets 38, one 76 high gets
    // 32.
    return UiBuilders::Button(parent, name, x, y, width, height, label, std::move(onClick), depth, face,
                              labelSize > 0 ? labelSize : (height >= 90 ? 38 : 32), Palette::Ivory);
}

UIInput* Field(SceneObject* parent, const std::string& name, float x, float y, float width,
               const std::string& hint, bool password, int depth) {
    return UiBuilders::Field(parent, name, x, y, width, hint, password, depth, Palette::Field,
                             Palette::Ivory);
}

UIPopupList* Popup(SceneObject* parent, const std::string& name, float x, float y, float width, int depth) {
    SceneObject* object = Node(parent, name, x, y);
    Rect(object, width, 70, Palette::Plum, depth);
    auto* collider = object->AddComponent<UICollider>();
    collider->mWidth = width;
    collider->mHeight = 70;
    // The text is shifted 20 to the left to leave room for the arrow, which at width 300 sits at x
    // 122.
    UILabel* label = Text(object, "Label", -20, 0, "", 32, depth + 1, Palette::Ivory);
    Text(object, "Arrow", width / 2 - 28, 0, "\u25be", 32, depth + 1, Palette::Gold);
    auto* popup = object->AddComponent<UIPopupList>();
    popup->mLabelObject = label->Object().Weak();
    popup->mFontSize = 30;
    popup->mItemHeight = 56;
    popup->mBackground = Platform::Gfx::Color{0.16f, 0.12f, 0.18f, 1};
    popup->mHighlight = Palette::Plum;
    return popup;
}

SceneObject* Blocker(SceneObject* parent, const std::string& name, int depth) {
    // The dimmer is a child: a widget's alpha fades its children, and the dialog above must not fade.
    SceneObject* object = Node(parent, name, 0, 0);
    auto* panel = object->AddComponent<UIPanel>();
    // The caller must put the dialog's window above this depth, since the dimmer is drawn at it.
    panel->mDepth = depth;
    SceneObject* dim = Node(object, "Dim", 0, 0);
    Rect(dim, 4000, 2400, Palette::Dim, depth);
    auto* collider = dim->AddComponent<UICollider>();
    collider->mWidth = 4000;
    collider->mHeight = 2400;
    return object;
}

void SetButtonLabel(SceneObject* button, const std::string& text) {
    UiBuilders::SetButtonLabel(button, text);
}

} // namespace PalaceClient::LobbyUi
