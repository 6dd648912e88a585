/*
 * Builds the story player's widgets in code and connects them to a GalUICtr, and also builds and
 * fills the chapter rows. BuildPlayer creates named views under one parent; BindPlayer then finds
 * them by path and attaches the click handlers, so the names used in both must agree. Overlapping
 * views are ordered by the depth constants. The other functions serve the card draw and the lesson
 * overlay by shifting a view's depths, resizing the tap collider and fitting highlight frames. No
 * state is kept here: everything lives in the scene objects and the player.
 */
#include "client/story/StoryViews.h"

#include <algorithm>

#include "client/lobby/LobbyUi.h"
#include "client/story/GalUICtr.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient::StoryViews {

using Platform::SceneObject;
using namespace LobbyUi;

namespace {

// Depths inside the story view: pictures, portraits, the tap area, the text box, then the buttons.
constexpr int DEPTH_BACKGROUND = 1;
constexpr int DEPTH_CG = 5;
constexpr int DEPTH_PORTRAIT = 20;
constexpr int DEPTH_TRIGGER = 30;
// The text box takes four depths from here: 32 for its edge, 33 for the face, 34 for the name
// plate and the line, 35 for the name. A band placed after it must start above those.
constexpr int DEPTH_TEXT_BOX = 32;
constexpr int DEPTH_OVERLAY = 40;
constexpr int DEPTH_BUTTONS = 60;
constexpr int DEPTH_DIALOG = 80;
// The first card draw: its hall over the story's pictures, the draw view over the hall and under the tap
// area and the text box while the steward speaks, and over the veil while the player draws.
constexpr int DEPTH_DRAW_PANEL = 6;
// The hall uses 6 for its backing and 7 for its picture, so 8 is the first depth above it.
constexpr int DEPTH_DRAW_VIEW = 8;
// Higher than the bands of the buttons (60) and the dialog (80), so the veil lies over them too.
constexpr int DEPTH_DRAW_MASK = 100;

constexpr Platform::Gfx::Color Shade{0, 0, 0, 0.55f};
constexpr Platform::Gfx::Color Faded{0.55f, 0.55f, 0.6f, 1};

SceneObject* Portrait(SceneObject* parent, const std::string& name, float x) {
    SceneObject* slot = Node(parent, name, x, -40);
    auto* sprite = Rect(slot, 560, 840, Platform::Gfx::Color::White(), DEPTH_PORTRAIT);
    // With no picture set the slot draws nothing, rather than a white block of 560 by 840.
    sprite->mFillWhenMissing = false;
    // The portrait of the one not speaking steps back: it fades a little.
    auto* tween = slot->AddComponent<Platform::UI::TweenColor>();
    tween->mFrom = Platform::Gfx::Color::White();
    tween->mTo = Faded;
    tween->mDuration = 0.25f;
    // Switched off so that the fade does not start by itself as soon as the slot is shown.
    tween->SetEnabled(false);
    slot->SetActive(false);
    return slot;
}

} // namespace

GalUICtr* BuildPlayer(SceneObject* parent, PlayerKind kind, GalUICtr* player) {
    const bool story = kind == PlayerKind::Story;
    SceneObject* background = Node(parent, "Background", 0, 0);
    // The picture is drawn as it is (a tint would darken every background the script names); a plain
    // night backing under it fills the screen while no picture is set.
    Rect(Node(background, "Backing", 0, 0), 1920, 1080, Palette::Night, DEPTH_BACKGROUND - 1);
    Rect(background, 1920, 1080, Platform::Gfx::Color::White(), DEPTH_BACKGROUND)->mFillWhenMissing = false;
    // An overlay player keeps the full-screen background hidden, because it would cover the table
    // the lesson is about.
    background->SetActive(story);
    SceneObject* cg = Node(parent, "StoryModeCg", 0, 0);
    Rect(cg, 1920, 1080, Platform::Gfx::Color::White(), DEPTH_CG)->mFillWhenMissing = false;
    cg->SetActive(false);

    SceneObject* characters = Node(parent, "Characters", 0, 0);
    // Slot0 stands left of the centre and Slot1 right of it; BindPlayer stores them in that order.
    Portrait(characters, "Slot0", -520);
    Portrait(characters, "Slot1", 520);

    // The tap area covers the screen below the text box and the buttons.
    SceneObject* trigger = Node(parent, "TriggerButton", 0, 0);
    auto* triggerWidget = trigger->AddComponent<Platform::UI::UIWidget>();
    triggerWidget->SetSize(1920, 1080);
    triggerWidget->mDepth = DEPTH_TRIGGER;
    auto* triggerCollider = trigger->AddComponent<Platform::UI::UICollider>();
    // The collider reaches well past the 1920 by 1080 view, so taps outside that area, as on a
    // wider screen, still count. A lesson overlay later replaces this size through SetTapArea.
    triggerCollider->mWidth = 4000;
    triggerCollider->mHeight = 2400;
    trigger->AddComponent<Platform::UI::UIButton>();

    SceneObject* textBox = Node(parent, "TextBox", 0, -360);
    Rect(textBox, 1568, 308, Palette::PanelEdge, DEPTH_TEXT_BOX);
    Rect(Node(textBox, "Face", 0, 0), 1560, 300, Palette::Panel, DEPTH_TEXT_BOX + 1);
    SceneObject* plate = Node(textBox, "NamePlate", -540, 150);
    Rect(plate, 440, 64, Palette::Crimson, DEPTH_TEXT_BOX + 2);
    Text(plate, "Name", 0, 0, "", 34, DEPTH_TEXT_BOX + 3, Palette::Gold);
    Platform::UI::UILabel* line =
        Text(textBox, "Line", 0, -10, "", 36, DEPTH_TEXT_BOX + 2, Palette::Ivory, 1440);
    line->mPivotX = 0.5f;
    // At 60 characters a second, a line of 120 characters takes two seconds to appear.
    auto* typewriter = line->Object().AddComponent<Platform::UI::UITypewriter>();
    typewriter->mCharsPerSecond = 60;
    textBox->SetActive(false);

    SceneObject* autoSwitch = Node(parent, "AutoSwitch", -840, 480);
    // Both switch buttons share one spot, and only this one is visible at first. The handlers here
    // and in the dialog are null because BindPlayer attaches them.
    Button(autoSwitch, "EnableAutoButton", 0, 0, 180, 76, "Auto", nullptr, DEPTH_BUTTONS);
    Button(autoSwitch, "DisableAutoButton", 0, 0, 180, 76, "Auto: on", nullptr, DEPTH_BUTTONS, Palette::Jade)
        ->Object()
        .SetActive(false);
    autoSwitch->SetActive(story);

    SceneObject* shadow = Node(parent, "ShadowDisplay", 0, 0);
    Rect(shadow, 4000, 2400, Shade, DEPTH_OVERLAY);
    shadow->SetActive(false);
    SceneObject* shrink = Node(parent, "ShrinkDisplay", 0, 0);
    Rect(shrink, 1200, 700, Shade, DEPTH_OVERLAY);
    shrink->SetActive(false);

    SceneObject* nextChapter =
        Window(parent, "NextChapterDialog", 0, 60, 820, 360, "Next chapter?", DEPTH_DIALOG);
    Button(nextChapter, "Yes", -170, -90, 260, 90, "Play on", nullptr, DEPTH_DIALOG + 3, Palette::Jade);
    Button(nextChapter, "No", 170, -90, 260, 90, "Chapters", nullptr, DEPTH_DIALOG + 3);
    nextChapter->SetActive(false);

    SceneObject* drawing = Node(parent, "CardDrawing", 0, 0);
    Rect(Node(drawing, "Backing", 0, 0), 1920, 1080, Palette::Night, DEPTH_DRAW_PANEL);
    Rect(Node(drawing, "Background", 0, 0), 1920, 1080, Platform::Gfx::Color::White(), DEPTH_DRAW_PANEL + 1)
        ->mFillWhenMissing = false;
    // The veil is hidden separately from its panel, so showing the panel brings up the hall
    // without the veil.
    SceneObject* mask = Node(drawing, "DrawCardMask", 0, 0);
    Rect(mask, 1920, 1080, Shade, DEPTH_DRAW_MASK)->mFillWhenMissing = false;
    mask->SetActive(false);
    drawing->SetActive(false);

    // A player passed in is used as it is, so it must already be a component of its object.
    // Binding comes last because it looks up the views made above.
    if (!player)
        player = parent->AddComponent<GalUICtr>();
    BindPlayer(*player, parent);
    return player;
}

void PlaceDrawView(SceneObject* view) {
    if (!view)
        return;
    const auto widgets = view->GetComponentsInChildren<Platform::UI::UIWidget>(true);
    // The search for the lowest depth starts from the first widget, so an empty view has to leave
    // here.
    if (widgets.empty())
        return;
    int lowest = widgets.front()->mDepth;
    for (const auto* widget : widgets)
        lowest = std::min(lowest, widget->mDepth);
    // The player lowers the view by CARD_MASK_DEPTH_DOWN when it prepares the draw; it lands on the band.
    const int shift = GalUICtr::DrawCardsInfo::CARD_MASK_DEPTH_DOWN + DEPTH_DRAW_VIEW - lowest;
    // One shift for every widget keeps their order within the view. Depths 3 to 7 move up by
    // CARD_MASK_DEPTH_DOWN + 5, and after the player's lowering they lie at 8 to 12. A second call
    // before that lowering finds a shift of 0 and changes nothing.
    for (auto* widget : widgets)
        widget->mDepth += shift;
}

void BindPlayer(GalUICtr& player, SceneObject* parent) {
    // These paths repeat the names given in BuildPlayer. Renaming a view in one place only would
    // leave the field without its widget, and a button without its handler.
    player.Background = parent->FindChild("Background");
    player.StoryModeCg = parent->FindChild("StoryModeCg");
    player.Characters = {parent->FindChild("Characters/Slot0"), parent->FindChild("Characters/Slot1")};
    player.TriggerButton = parent->FindChild("TriggerButton");
    player.TextBox = parent->FindChild("TextBox");
    player.RecentSpeakingCharacter = parent->FindChild("TextBox/NamePlate/Name");
    player.RecentShownText = parent->FindChild("TextBox/Line");
    player.EnableAutoButton = parent->FindChild("AutoSwitch/EnableAutoButton");
    player.DisableAutoButton = parent->FindChild("AutoSwitch/DisableAutoButton");
    player.ShadowDisplay = parent->FindChild("ShadowDisplay");
    player.ShrinkDisplay = parent->FindChild("ShrinkDisplay");
    player.NextChapterDialog = parent->FindChild("NextChapterDialog");
    player.CardDrawing = parent->FindChild("CardDrawing");

    auto bind = [](SceneObject* object, std::function<void()> handler) {
        if (!object)
            return;
        if (auto* button = object->GetComponent<Platform::UI::UIButton>()) {
            // Clearing first makes it possible to bind again: a second handler on the tap area
            // would call PlayNext twice for one tap.
            button->mOnClick.Clear();
            button->mOnClick.Add(std::move(handler));
        }
    };
    player.AttachLineEnd();
    // The handlers hold a plain pointer, so the player must live as long as these buttons can be
    // clicked.
    GalUICtr* self = &player;
    bind(player.TriggerButton, [self] { self->PlayNext(); });
    bind(player.EnableAutoButton, [self] { self->EnableAuto(); });
    bind(player.DisableAutoButton, [self] { self->DisableAuto(); });
    if (player.NextChapterDialog) {
        bind(player.NextChapterDialog->FindChild("Yes"), [self] { self->OnChooseToPlayNext(); });
        bind(player.NextChapterDialog->FindChild("No"), [self] { self->OnChooseNotToPlayNext(); });
    }
}

void BuildChapterRow(SceneObject* row) {
    SceneObject* background = Node(row, "background", 0, 0);
    Rect(background, 1080, 116, Palette::Field, 110);
    auto* collider = background->AddComponent<Platform::UI::UICollider>();
    collider->mWidth = 1080;
    collider->mHeight = 116;
    background->AddComponent<Platform::UI::UIButton>();
    // The rows fill the list's whole width, so a drag to scroll the list lands on one of them.
    background->AddComponent<Platform::UI::UIDragScrollView>();
    // A pivot of 0 makes x the label's left edge, so texts of different lengths line up from row
    // to row. The title at -500 starts 40 units inside the row, whose left edge is at -540.
    auto left = [row](const std::string& name, float x, int size, Platform::Gfx::Color colour) {
        Platform::UI::UILabel* label = Text(row, name, x, 0, "", size, 112, colour);
        label->mPivotX = 0.0f;
        label->SetAlignment(Platform::Gfx::TextAlign::Left);
    };
    left("Title", -500, 40, Palette::Ivory);
    left("Stars", 40, 40, Palette::Gold);
    left("Time", 190, 26, Palette::Muted);
}

void FillChapterRow(SceneObject* row, const std::string& title, const std::string& stars,
                    const std::string& time) {
    const std::pair<const char*, const std::string*> labels[] = {
        {"Title", &title}, {"Stars", &stars}, {"Time", &time}};
    // Labels are matched by name, and one that is absent is skipped without affecting the others.
    // The table holds pointers, so the texts are not copied into it.
    for (const auto& [name, text] : labels) {
        if (SceneObject* object = row->FindChild(name)) {
            if (auto* label = object->GetComponent<Platform::UI::UILabel>())
                label->SetText(*text);
        }
    }
    // The row is shown only once its texts are set, so a reused row does not appear with its old
    // ones.
    row->SetActive(true);
}

// Only the collider changes; the view's own position and widget size stay as built. The centre is
// therefore relative to the view, and a view without a collider is left alone.
void SetTapArea(SceneObject* tapArea, float x, float y, float width, float height) {
    auto* collider = tapArea ? tapArea->GetComponent<Platform::UI::UICollider>() : nullptr;
    if (!collider)
        return;
    collider->mCenterX = x;
    collider->mCenterY = y;
    collider->mWidth = width;
    collider->mHeight = height;
}

// Without a collider this gives the default vector, which a caller cannot tell from a tap area
// centred on the origin.
Platform::Vec3 TapAreaCentre(const SceneObject* tapArea) {
    const auto* collider = tapArea ? tapArea->GetComponent<Platform::UI::UICollider>() : nullptr;
    return collider ? Platform::Vec3{collider->mCenterX, collider->mCenterY, 0} : Platform::Vec3{};
}

Platform::Vec3 TapAreaSize(const SceneObject* tapArea) {
    const auto* collider = tapArea ? tapArea->GetComponent<Platform::UI::UICollider>() : nullptr;
    return collider ? Platform::Vec3{collider->mWidth, collider->mHeight, 0} : Platform::Vec3{};
}

namespace {
constexpr Platform::Gfx::Color FrameColour{0.98f, 0.82f, 0.30f, 0.9f};
constexpr int FRAME_DEPTH = 30;
constexpr float FRAME_EDGE = 8;
} // namespace

// The edges start at a nominal 10 by 10, all in one place, so FitHighlightFrame has to run before
// the frame is shown. The number in each edge's name is its index in that function's table.
SceneObject* MakeHighlightFrame(SceneObject* parent, const std::string& name) {
    SceneObject* frame = parent->CreateChild(name);
    for (int side = 0; side < 4; ++side)
        Rect(frame->CreateChild("Edge" + std::to_string(side)), 10, 10, FrameColour, FRAME_DEPTH);
    frame->SetActive(false);
    return frame;
}

// The outline is the box grown by FRAME_EDGE on every side. A box of 200 by 100 gives w = 216 and
// h = 116: the top and bottom edges are 216 by 8 at y = 58 and -58, the side edges 8 by 116 at x =
// 108 and -108. Each edge is centred on the outline, so its inner side stays 4 units clear of the
// box.
void FitHighlightFrame(SceneObject* frame, float width, float height) {
    const float w = width + FRAME_EDGE * 2;
    const float h = height + FRAME_EDGE * 2;
    const std::pair<Platform::Vec3, Platform::Vec3> edges[] = {{{0, h / 2, 0}, {w, FRAME_EDGE, 0}},
                                                               {{0, -h / 2, 0}, {w, FRAME_EDGE, 0}},
                                                               {{-w / 2, 0, 0}, {FRAME_EDGE, h, 0}},
                                                               {{w / 2, 0, 0}, {FRAME_EDGE, h, 0}}};
    // The order must match the table above: top, bottom, left, right. Sizes are set afresh on each
    // call, so a frame can be refitted to another box.
    for (int side = 0; side < 4; ++side) {
        SceneObject* edge = frame->FindChild("Edge" + std::to_string(side));
        if (!edge)
            continue;
        edge->SetLocalPosition(edges[side].first);
        if (auto* sprite = edge->GetComponent<Platform::UI::UISprite>())
            sprite->SetSize(edges[side].second.x, edges[side].second.y);
    }
}

} // namespace PalaceClient::StoryViews
