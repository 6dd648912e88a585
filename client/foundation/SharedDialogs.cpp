/*
 * Builds the shared dialogs and popups as object trees in code, and runs the behaviour of the
 * error popup, the wait spinner and the user-detail popup. Register hands one builder per template
 * path to a runtime; a builder creates its root, hangs widgets under it, points a manager
 * component's fields at them and returns the root. Button handlers hold weak pointers, so a press
 * after the target has gone does nothing. The three Instance methods go through KeptInstance,
 * which loads a popup on first use in the current runtime and reuses it afterwards. A user-detail
 * request runs from showUserInfoDetail through the installed requester to applyChangeToDia, with
 * the spinner shown in between.
 */
#include "client/foundation/SharedDialogs.h"

#include <string>

#include "client/foundation/AdManage.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/SharedPopups.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/gfx/Color.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreenFit.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Platform::SceneObject;
using Platform::Vec3;
using Platform::Gfx::Color;
namespace UI = Platform::UI;

namespace {

// ---- building blocks of the templates ----

SceneObject* Node(SceneObject* parent, const std::string& name, float x, float y) {
    // The position is local to the parent, so moving or hiding a parent carries the whole subtree
    // with it. The builders rely on this to show and hide a dialog through one object.
    SceneObject* object = parent->CreateChild(name);
    object->SetLocalPosition(Vec3{x, y, 0});
    return object;
}

// Adds the sprite to the object passed in, whereas Label makes a child of its own. Callers
// therefore create the object first when the sprite needs its own name or position.
UI::UISprite* Sprite(SceneObject* object, float width, float height, const std::string& picture, Color colour,
                     int depth) {
    auto* sprite = object->AddComponent<UI::UISprite>();
    sprite->SetSize(width, height);
    sprite->mPicture = picture;
    sprite->mColor = colour;
    sprite->mDepth = depth;
    return sprite;
}

// Creates a child object and puts the label on it. Callers that need the object, for example to
// store it in a manager, get it back through the label's Object().
UI::UILabel* Label(SceneObject* parent, const std::string& name, float x, float y, int size, int depth,
                   Color colour = Color::White(), int wrap = 0) {
    SceneObject* object = Node(parent, name, x, y);
    auto* label = object->AddComponent<UI::UILabel>();
    label->SetFontSize(size);
    label->mDepth = depth;
    label->mColor = colour;
    // With wrap left at 0 the widget keeps its own width and alignment. Only the wrapped texts,
    // such as tips and messages, are centred here.
    if (wrap > 0) {
        label->SetWrapWidth(wrap);
        label->SetAlignment(Platform::Gfx::TextAlign::Center);
    }
    return label;
}

// The depths passed in rank the dialogs against each other: shop 700, reward 800 to 802, loading
// 900, notice 950, user detail 1300, spinner 1400 and error popup 1500. A new dialog has to pick a
// value that fits this order.
UI::UIPanel* Panel(SceneObject* object, int depth) {
    auto* panel = object->AddComponent<UI::UIPanel>();
    panel->mDepth = depth;
    return panel;
}

// A screen-covering shade that also takes every touch, so nothing under a dialog can be pressed.
void Shade(SceneObject* parent, Color colour, int depth) {
    SceneObject* shade = Node(parent, "Shade", 0, 0);
    // The size goes well beyond the largest window built here, 1560 by 1040, so the shade reaches
    // past the dialog on every side.
    Sprite(shade, 4000, 3000, "", colour, depth);
    UI::EnsureCollider(*shade);
}

// A button of the shared look: the blank button picture, its pressed picture and a label on it.
UI::UIButton* Button(SceneObject* object, float width, float height, int depth, UI::UILabel** labelOut) {
    // The picture takes the given depth and the label the next one, so a caller must keep two
    // depths free. A button at depth 4 uses 4 and 5.
    Sprite(object, width, height, "Texture/UI/button_blank", Color::White(), depth);
    UI::EnsureCollider(*object);
    auto* button = object->AddComponent<UI::UIButton>();
    button->mNormalPicture = "Texture/UI/button_blank";
    button->mPressedPicture = "Texture/UI/button_pressed";
    UI::UILabel* label = Label(object, "Label", 0, 0, 36, depth + 1);
    // A caller that doesn't need the label may pass null. The pointer handed out is not an owning
    // one; the label belongs to the child object made above.
    if (labelOut != nullptr) {
        *labelOut = label;
    }
    return button;
}

// A dialog window: a light rim, a dark body and a title band across its top.
void Frame(SceneObject* parent, float width, float height, int depth) {
    // Uses three depths, from depth to depth + 2. A caller that passes 1 therefore starts its own
    // content at 4.
    SceneObject* rim = Node(parent, "Frame", 0, 0);
    Sprite(rim, width, height, "", Color::Bytes(150, 120, 70), depth);
    // The body is 16 units smaller in both directions and shares the rim's centre, which leaves 8
    // units of rim showing on each side.
    SceneObject* body = Node(rim, "Body", 0, 0);
    Sprite(body, width - 16, height - 16, "", Color::Bytes(36, 34, 48, 250), depth + 1);
    // The band is 100 high, so a centre 58 below the top puts its upper edge 8 below it, level
    // with the body's. A height of 1040 gives y = 462, 900 gives 392 and 640 gives 262. The
    // callers write these same numbers as the y of their titles, so a changed height needs a
    // changed title position.
    SceneObject* band = Node(rim, "Band", 0, height / 2 - 58);
    Sprite(band, width - 16, 100, "", Color::Bytes(96, 62, 40), depth + 2);
}

template <class T>
std::weak_ptr<T> WeakOf(T* component) {
    // shared_from_this yields a pointer to the base type, and the cast restores the type the
    // caller already holds. The component must already be owned by a shared pointer when this is
    // called. The temporary strong reference ends with the return, so only the weak one is left.
    return std::static_pointer_cast<T>(component->shared_from_this());
}

// ---- the templates ----

SceneObject* BuildLoadingDialog(Platform::Runtime& runtime, SceneObject* parent) {
    // Without a parent the root is created directly in the runtime. The other builders here make
    // the same choice.
    SceneObject* root = parent != nullptr ? parent->CreateChild("New_Loading_Dialog")
                                          : runtime.CreateObject("New_Loading_Dialog");
    Panel(root, 900);
    SceneObject* window = Node(root, "DialogWindow", 0, 0);
    SceneObject* background = Node(window, "DialogBackground", 0, 0);
    // OnLoadingStart recolours this sprite: white for a load with tips, translucent black for one
    // over the running scene.
    Sprite(background, 4000, 3000, "", Color::White(), 0);
    // The collider belongs to the window's subtree, so it takes touches while the window is shown
    // and goes away when the window is hidden.
    UI::EnsureCollider(*background);
    SceneObject* character = Node(window, "TipCharacter", -420, 60);
    Sprite(character, 420, 640, "", Color::White(), 2);
    UI::UILabel* tip = Label(window, "Tips", 180, 40, 38, 3, Color::Bytes(60, 50, 40), 760);
    UI::UILabel* notice = Label(window, "LoadingNotification", 0, -380, 44, 3, Color::Bytes(120, 70, 40));
    SceneObject* balls = Node(window, "LoadingBalls", 0, -450);
    auto* animation = balls->AddComponent<LoadingAnimationController>();
    SceneObject* ballObjects[3];
    for (int i = 0; i < 3; ++i) {
        // Gives x = -60, 0 and 60. The names count from 1, to match the fields set below.
        ballObjects[i] = Node(balls, "loadingBall_" + std::to_string(i + 1), -60.0f + 60.0f * i, 0);
        Sprite(ballObjects[i], 30, 30, "", Color::Bytes(200, 120, 60), 4);
    }
    animation->loadingBall_1 = ballObjects[0];
    animation->loadingBall_2 = ballObjects[1];
    animation->loadingBall_3 = ballObjects[2];
    // The abort button hangs on the root and not on the window, because the manager switches it
    // separately. It can then appear during a long network wait even when the loading window
    // itself is closed.
    SceneObject* abort = Node(root, "AbortRequestButton", 520, -440);
    UI::UILabel* abortLabel = nullptr;
    UI::UIButton* abortButton = Button(abort, 260, 84, 10, &abortLabel);
    abortLabel->SetText(WordParser::Instance().getMessage("TXT_ABORT"));
    // Stays hidden until the manager's Update has counted a long enough wait.
    abort->SetActive(false);

    // The manager sits on the root, which stays active while the window is switched on and off, so
    // its Update can go on watching for waits.
    auto* manager = root->AddComponent<NewLoadingDialogMgr>();
    manager->DialogWindow = window;
    manager->DialogBackground = background;
    manager->TipCharacter = character;
    // The manager keeps the objects, not the labels, and looks up the label component whenever it
    // sets a text.
    manager->Tips = &tip->Object();
    manager->LoadingNotification = &notice->Object();
    manager->AbortRequestButton = abort;
    // A strong pointer in the handler would tie the manager's lifetime to its own button, and a
    // raw one could dangle once the dialog is destroyed.
    std::weak_ptr<NewLoadingDialogMgr> weak = WeakOf(manager);
    abortButton->mOnClick.Add([weak] {
        if (auto alive = weak.lock()) {
            alive->ForceToAbortRequest();
        }
    });
    // OnLoadingStart opens the window once its contents are set.
    window->SetActive(false);
    return root;
}

SceneObject* BuildNoticeDialog(Platform::Runtime& runtime, SceneObject* parent) {
    SceneObject* root =
        parent != nullptr ? parent->CreateChild("ErrorNotice") : runtime.CreateObject("ErrorNotice");
    Panel(root, 950);
    SceneObject* display = Node(root, "NoticeDisplay", 0, 0);
    // The shade lies under the display object, so closing the notice through NoticeDisplay removes
    // the shade, the window and the touch block together.
    Shade(display, Color{0, 0, 0, 0.55f}, 0);
    SceneObject* window = Node(display, "Window", 0, 0);
    // The frame picture is see-through in its middle; an opaque backing keeps the scene out of the text.
    Sprite(Node(window, "Backing", 0, 0), 1170, 730, "", Color::Bytes(34, 38, 52), 1);
    // The window's depths run backing 1, frame picture 2, message 3, button picture 4 and button
    // label 5.
    Sprite(window, 1200, 760, "Texture/UI/dialog_notice", Color::White(), 2);
    UI::UILabel* message = Label(window, "NoticeMessage", 0, 70, 42, 3, Color::White(), 1000);
    auto* manager = root->AddComponent<NewNoticeDialogManager>();
    manager->NoticeDisplay = display;
    manager->NoticeMessage = &message->Object();
    std::weak_ptr<NewNoticeDialogManager> weak = WeakOf(manager);
    // Side 0 builds the left button and side 1 the right one. Both take their height from
    // LEFT_POSITION, so they start on one line.
    for (int side = 0; side < 2; ++side) {
        SceneObject* container = Node(window, side == 0 ? "LeftContainer" : "RightContainer",
                                      side == 0 ? NewNoticeDialogManager::LEFT_POSITION.x
                                                : NewNoticeDialogManager::RIGHT_POSITION.x,
                                      NewNoticeDialogManager::LEFT_POSITION.y);
        // The button stays at the origin of its container. The manager moves only the container,
        // for instance to the centre when a notice has a single button.
        SceneObject* button = Node(container, side == 0 ? "DialogLeftButton" : "DialogRightButton", 0, 0);
        UI::UILabel* text = nullptr;
        UI::UIButton* clicks = Button(button, 340, 100, 4, &text);
        if (side == 0) {
            manager->LeftContainer = container;
            manager->DialogLeftButtonText = &text->Object();
            // The handler is fixed for the button's lifetime. What a press does is decided by the
            // click list that ClickLeft reads from the manager at that moment, so a new notice
            // needs no rewiring.
            clicks->mOnClick.Add([weak] {
                if (auto alive = weak.lock()) {
                    alive->ClickLeft();
                }
            });
        } else {
            manager->RightContainer = container;
            manager->DialogRightButtonText = &text->Object();
            clicks->mOnClick.Add([weak] {
                if (auto alive = weak.lock()) {
                    alive->ClickRight();
                }
            });
        }
    }
    return root;
}

SceneObject* BuildRewardDialog(Platform::Runtime& runtime, SceneObject* parent) {
    SceneObject* root =
        parent != nullptr ? parent->CreateChild("RewardDialog") : runtime.CreateObject("RewardDialog");
    // The panel, the fit component and the contents hang on this window, while the manager goes on
    // the root above it.
    SceneObject* window = Node(root, "dialog_window", 0, 0);
    Panel(window, 800);
    // Four cells a row need 1560 units; a narrower window shrinks the dialog to fit.
    auto* fit = window->AddComponent<UI::UIScreenFit>();
    fit->mDesignWidth = 1600;
    Shade(window, Color{0, 0, 0, 0.55f}, 0);
    // The frame fills depths 1 to 3 over the shade at 0, which is why the title and the button
    // start at 4.
    Frame(window, 1560, 1040, 1);
    UI::UILabel* title = Label(window, "Title", 0, 462, 48, 4, Color::Bytes(250, 230, 170));
    title->SetText(WordParser::Instance().getMessage("TXT_REWARD_TITLE"));
    SceneObject* scrollWindow = Node(window, "scroll_window", 0, 0);
    SceneObject* scrollView = Node(scrollWindow, "scroll_view", 0, -45);
    // The scrolled cells get a panel of their own so that they can be clipped to the list area
    // without clipping the frame or the title.
    auto* clip = Panel(scrollView, 801);
    clip->SetClipRegion(0, 0, 1480, 660);
    auto* scroll = scrollView->AddComponent<UI::UIScrollView>();
    scroll->mMovement = UI::UIScrollView::Movement::Vertical;
    // The grid's +45 cancels the scroll view's -45, so the grid's origin falls on the window's
    // centre. CellPosition counts its coordinates from there.
    SceneObject* grid = Node(scrollView, "UIGrid", 0, 45);
    SceneObject* dismiss = Node(window, "dismiss_button", 0, -450);
    // The button has its own panel, one above the list's 801, which ranks it over cells scrolled
    // towards the bottom edge.
    Panel(dismiss, 802);
    UI::UILabel* dismissLabel = nullptr;
    UI::UIButton* dismissButton = Button(dismiss, 320, 84, 4, &dismissLabel);
    dismissLabel->SetText(WordParser::Instance().getMessage("OKAY_I_KNOW"));

    auto* manager = root->AddComponent<RewardDialogManagr>();
    // The whole dialog is shown and hidden; it is made inactive.
    manager->dialog = root;
    // The grid starts empty; ShowDialog fills it with cells and clears it again at the next
    // showing. The scroll view is handed over as well, so that dragging can be switched to suit
    // the number of items.
    manager->UIGrid = grid;
    manager->dragLayer = scrollView;
    std::weak_ptr<RewardDialogManagr> weak = WeakOf(manager);
    dismissButton->mOnClick.Add([weak] {
        if (auto alive = weak.lock()) {
            alive->Dismiss();
        }
    });
    return root;
}

SceneObject* BuildItemCell(Platform::Runtime& runtime, SceneObject* parent) {
    SceneObject* root =
        parent != nullptr ? parent->CreateChild("ItemCell") : runtime.CreateObject("ItemCell");
    SceneObject* back = Node(root, "Back", 0, 0);
    // The cell has no panel of its own and uses depths 5 to 7. In the reward dialog it hangs under
    // the grid, inside the scroll view's panel.
    Sprite(back, 220, 220, "", Color::Bytes(60, 66, 90, 230), 5);
    SceneObject* picture = Node(root, "texture", 0, 18);
    Sprite(picture, 160, 160, "", Color::White(), 6);
    UI::UILabel* count = Label(root, "label", 0, -86, 30, 7, Color::Bytes(250, 230, 170));
    // The outline keeps the count readable where it overlaps the picture or the backing.
    count->SetEffect(Platform::Gfx::TextEffect::Outline, Color::Black(), 2);
    auto* cell = root->AddComponent<ItemCellCtr>();
    // SetItem and SetLabel reach the widgets only through these two pointers, and each does
    // nothing visible while its pointer is null.
    cell->texture = picture;
    cell->label = &count->Object();
    return root;
}

SceneObject* BuildErrorNoticePopup(Platform::Runtime& runtime, SceneObject* parent) {
    SceneObject* root =
        parent != nullptr ? parent->CreateChild("ErrorNoticePre") : runtime.CreateObject("ErrorNoticePre");
    // This is the highest panel depth among these templates, so an error ranks above the spinner
    // at 1400 and the other dialogs.
    Panel(root, 1500);
    SceneObject* dialog = Node(root, "ErrorNoticeDia", 0, 0);
    dialog->AddTag("ErrorNoticeDia");
    Shade(dialog, Color{0, 0, 0, 0.55f}, 0);
    SceneObject* window = Node(dialog, "Window", 0, 0);
    Sprite(Node(window, "Backing", 0, 0), 1070, 610, "", Color::Bytes(34, 38, 52), 1);
    Sprite(window, 1100, 640, "Texture/UI/dialog_notice", Color::White(), 2);
    SceneObject* text = Node(window, "ErrorLable", 0, 60);
    // showError finds the text object by this tag and the dialog by its name "ErrorNoticeDia".
    // Both spellings must stay the same in the two places.
    text->AddTag("ErrorLable");
    UI::UILabel* shown = Label(text, "Text", 0, 0, 40, 3, Color::White(), 940);
    auto* input = text->AddComponent<UI::UIInput>();
    // The input sits on the tagged object and the visible label on its child. showError writes
    // through the input's value, so the input has to know which label displays it; the reference
    // is weak and does not keep the label alive.
    input->mLabelObject = shown->Object().Weak();
    SceneObject* close = Node(window, "CloseButton", 0, -220);
    UI::UILabel* closeLabel = nullptr;
    UI::UIButton* closeButton = Button(close, 320, 96, 4, &closeLabel);
    closeLabel->SetText(WordParser::Instance().getMessage("OKAY_I_KNOW"));
    auto* popup = root->AddComponent<ErrorNotice>();
    popup->WindowName = "ErrorNotice";
    popup->NumOfButton = 1;
    std::weak_ptr<ErrorNotice> weak = WeakOf(popup);
    closeButton->mOnClick.Add([weak] {
        if (auto alive = weak.lock()) {
            alive->closeError();
        }
    });
    // The inner dialog is off while the root stays active. The popup can so exist, active, without
    // showing anything until the first error.
    dialog->SetActive(false);
    return root;
}

SceneObject* BuildWaitLoading(Platform::Runtime& runtime, SceneObject* parent) {
    SceneObject* root =
        parent != nullptr ? parent->CreateChild("WaitLoadingPre") : runtime.CreateObject("WaitLoadingPre");
    Panel(root, 1400);
    Shade(root, Color{0, 0, 0, 0.35f}, 0);
    SceneObject* balls = Node(root, "Balls", 0, 0);
    auto* animation = balls->AddComponent<LoadingAnimationController>();
    SceneObject* ballObjects[3];
    for (int i = 0; i < 3; ++i) {
        // Gives x = -80, 0 and 80.
        ballObjects[i] = Node(balls, "loadingBall_" + std::to_string(i + 1), -80.0f + 80.0f * i, 0);
        Sprite(ballObjects[i], 44, 44, "", Color::Bytes(240, 200, 120), 2);
    }
    animation->loadingBall_1 = ballObjects[0];
    animation->loadingBall_2 = ballObjects[1];
    animation->loadingBall_3 = ballObjects[2];
    // The component goes on the root, so showing or hiding its object switches the shade and the
    // balls in one step.
    root->AddComponent<LoadWaiting>();
    return root;
}

SceneObject* BuildUserInfoDetail(Platform::Runtime& runtime, SceneObject* parent) {
    SceneObject* root = parent != nullptr ? parent->CreateChild("UserInfoDetailPre")
                                          : runtime.CreateObject("UserInfoDetailPre");
    Panel(root, 1300);
    Shade(root, Color{0, 0, 0, 0.55f}, 0);
    SceneObject* window = Node(root, "Window", 0, 0);
    Frame(window, 1000, 640, 1);
    SceneObject* icon = Node(window, "Icon", -300, 40);
    // No picture is set here; applyChangeToDia loads the user's icon into this object.
    Sprite(icon, 200, 200, "", Color::White(), 4);
    // The name is the window's title; the level and the id stand beside the icon.
    Label(window, "UserName", 0, 262, 44, 4, Color::Bytes(250, 230, 170));
    // applyChangeToDia finds these labels by object name. A name changed only here would leave its
    // text unset without an error, because SetLabelText ignores a missing object.
    Label(window, "UserLevel", 100, 80, 38, 4);
    Label(window, "UserId", 100, 0, 30, 4, Color::Bytes(190, 190, 190));
    SceneObject* close = Node(window, "CloseButton", 0, -220);
    UI::UILabel* closeLabel = nullptr;
    UI::UIButton* closeButton = Button(close, 320, 96, 5, &closeLabel);
    closeLabel->SetText(WordParser::Instance().getMessage("OKAY_I_KNOW"));
    auto* popup = root->AddComponent<UserInfoDetail>();
    popup->WindowName = "UserInfoDetail";
    popup->NumOfButton = 1;
    std::weak_ptr<UserInfoDetail> weak = WeakOf(popup);
    closeButton->mOnClick.Add([weak] {
        if (auto alive = weak.lock()) {
            alive->hideUserInfoDetail();
        }
    });
    return root;
}

// One sample label per font name, whose font the localised labels copy.
SceneObject* BuildFontSample(Platform::Runtime& runtime, SceneObject* parent) {
    SceneObject* root =
        parent != nullptr ? parent->CreateChild("UIFontSample") : runtime.CreateObject("UIFontSample");
    // The renderer has one face list, "syht" (a CJK face with a Latin fallback); every sample uses it.
    for (const char* font : {"syht", "kaiti", "english"}) {
        // The object's name carries the font name a localised label asks for, while the font
        // actually set is the same for each sample.
        UI::UILabel* sample = Label(root, font, 0, 0, 30, 0);
        sample->SetFont("syht");
    }
    // The samples are only there to be copied from, so they are never shown.
    root->SetActive(false);
    return root;
}

SceneObject* BuildAdsManager(Platform::Runtime& runtime, SceneObject* parent) {
    SceneObject* root =
        parent != nullptr ? parent->CreateChild("AdsManager") : runtime.CreateObject("AdsManager");
    // This template has no widgets, just an object to carry the component.
    root->AddComponent<AdManage>();
    return root;
}

// The shop panel's frame until the shop screen exists: its title and a close button.
SceneObject* BuildShop(Platform::Runtime& runtime, SceneObject* parent) {
    SceneObject* root = parent != nullptr ? parent->CreateChild("Shop") : runtime.CreateObject("Shop");
    SceneObject* panel = Node(root, "ShopPanel", 0, 0);
    Panel(panel, 700);
    Shade(panel, Color{0, 0, 0, 0.6f}, 0);
    Frame(panel, 1400, 900, 1);
    UI::UILabel* title = Label(panel, "Title", 0, 392, 48, 4, Color::Bytes(250, 230, 170));
    title->SetText(WordParser::Instance().getMessage("GO_TO_SHOP"));
    SceneObject* close = Node(panel, "CloseButton", 0, -380);
    UI::UILabel* closeLabel = nullptr;
    UI::UIButton* closeButton = Button(close, 320, 96, 5, &closeLabel);
    closeLabel->SetText(WordParser::Instance().getMessage("OKAY_I_KNOW"));
    // The frame has no manager component, so the handler refers to the root object itself, again
    // weakly.
    std::weak_ptr<SceneObject> weakRoot = root->Weak();
    closeButton->mOnClick.Add([weakRoot] {
        if (auto alive = weakRoot.lock()) {
            // Closing only deactivates the shop. The object stays and can be activated again.
            alive->SetActive(false);
        }
    });
    return root;
}

// A popup kept across scene loads, made from its template in the current runtime on first use.
struct KeptPopup {
    // Remembers which runtime the popup was made in. When another runtime is current, the slot
    // counts as empty and the popup is made anew.
    Platform::Runtime* mRuntime = nullptr;
    // The reference is weak, so the slot never keeps a destroyed popup alive; an expired one leads
    // to a rebuild.
    std::weak_ptr<SceneObject> mObject;
};

// Returns the slot's popup if it still lives in the current runtime, and otherwise loads it from
// its template. It returns null when there is no current runtime or the load fails, so callers
// must check. The active flag counts only at creation: a reused popup keeps whatever state it is
// in.
template <class T>
T* KeptInstance(KeptPopup& slot, const char* templatePath, bool active) {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (runtime == nullptr) {
        return nullptr;
    }
    if (slot.mRuntime == runtime) {
        // An object waiting to be destroyed can still be locked, but it is about to vanish, so it
        // is treated as gone.
        if (auto object = slot.mObject.lock(); object && !object->DestroyPending()) {
            return object->GetComponent<T>();
        }
    }
    // Covers a runtime whose start-up has not registered the templates. One missing path registers
    // the whole set.
    if (!runtime->Templates().Exists(templatePath)) {
        SharedDialogTemplates::Register(*runtime);
    }
    SceneObject* object = LoadCtr::Instance()->LoadPrefabAsset(templatePath);
    if (object == nullptr) {
        return nullptr;
    }
    // Without this the popup would go with the scene it was first used in.
    object->DontDestroyOnLoad();
    object->SetActive(active);
    // The slot is filled only after a successful load, so a failed one is tried again at the next
    // call.
    slot.mRuntime = runtime;
    slot.mObject = object->Weak();
    T* component = object->GetComponent<T>();
    // A template that lacks the component gets one added, so a caller receives a usable pointer
    // whenever the object was loaded.
    return component != nullptr ? component : object->AddComponent<T>();
}

// A null object or one without a label is skipped, so callers can pass the result of a lookup
// straight in.
void SetLabelText(SceneObject* object, const std::string& text) {
    if (object == nullptr) {
        return;
    }
    if (auto* label = object->GetComponent<UI::UILabel>()) {
        label->SetText(text);
    }
}

} // namespace

void SharedDialogTemplates::Register(Platform::Runtime& runtime) {
    Platform::TemplateLibrary& templates = runtime.Templates();
    templates.RegisterBuilder(LOADING, BuildLoadingDialog);
    templates.RegisterBuilder(NOTICE, BuildNoticeDialog);
    templates.RegisterBuilder(REWARD, BuildRewardDialog);
    templates.RegisterBuilder(ITEM_CELL, BuildItemCell);
    templates.RegisterBuilder(ERROR_NOTICE, BuildErrorNoticePopup);
    templates.RegisterBuilder(WAIT_LOADING, BuildWaitLoading);
    templates.RegisterBuilder(USER_INFO_DETAIL, BuildUserInfoDetail);
    templates.RegisterBuilder(FONT_SAMPLE, BuildFontSample);
    templates.RegisterBuilder(ADS_MANAGER, BuildAdsManager);
    // The shop builder is read and copied at this moment. One installed later takes effect only
    // when Register runs again.
    templates.RegisterBuilder(SHOP, ShopBuilder() ? ShopBuilder() : Builder(BuildShop));
}

// Returned by reference so that the shop can assign its builder. There is one for the whole
// process, shared by every runtime.
SharedDialogTemplates::Builder& SharedDialogTemplates::ShopBuilder() {
    static Builder builder;
    return builder;
}

// ---- item cell ----

void ItemCellCtr::SetLabel(const std::string& text) {
    SetLabelText(label, text);
}

void ItemCellCtr::SetItem(std::int32_t id) {
    // The id is stored before the picture check, so a cell without a picture object still knows
    // its item.
    itemID = id;
    if (texture == nullptr) {
        return;
    }
    // An id of 5 gives "Texture/Item/item_5.png".
    const ClientSprite sprite = LoadCtr::Instance()->CreateSpriteFromExternalResources(
        "Texture/Item/item_" + std::to_string(id) + ".png", "", false);
    LoadCtr::ApplySprite(*texture, sprite);
}

// ---- popups ----

void BasePopup::ShowPopup() {
    // The component sits on the template's root, so this switches the popup's whole tree.
    Object().SetActive(true);
}

void BasePopup::ClosePopup() {
    Object().SetActive(false);
}

Platform::UI::UIInput* ErrorNotice::errorLable = nullptr;

ErrorNotice* ErrorNotice::Instance() {
    // The slot is local to this function, so each kept popup has its own and they don't replace
    // one another.
    static KeptPopup slot;
    return KeptInstance<ErrorNotice>(slot, SharedDialogTemplates::ERROR_NOTICE, true);
}

std::string ErrorNotice::ErrorText(const std::string& message) {
    try {
        const std::string text = WordParser::Instance().getErrorMessage(message);
        // An empty translation counts as none, so the reader still sees the raw message.
        return text.empty() ? message : text;
    } catch (const std::exception&) {
        // A failed lookup ends here, so reporting one error does not raise another.
        return "出现未知错误";
    }
}

void ErrorNotice::showError(const std::string& message) {
    // The log gets the untranslated message, which is the one that can be searched for; the
    // translation is only for display.
    QVLogger::Error(message, QVLogger::DEFAULT_CHANNEL);
    const std::string scene = GetRuntime().Scenes().ActiveScene().mName;
    const std::string text = ErrorText(message);
    if (scene != "loginScene" && scene != "mainScene") {
        // Elsewhere the scene's own error dialog shows it: building the exception raises it.
        GameplayEngine::QVException raised(text);
        (void)raised;
        return;
    }
    IfShow = true;
    // closeError switches the root off as well as the dialog, so both have to be switched on
    // again.
    Object().SetActive(true);
    if (SceneObject* labelObject = GetRuntime().FindWithTag("ErrorLable", true)) {
        errorLable = labelObject->GetComponent<UI::UIInput>();
        if (errorLable != nullptr) {
            // The text is set before the dialog is activated below, so the previous error doesn't
            // appear first.
            errorLable->SetValue(text);
        }
    }
    // The dialog is inactive between errors, so it is looked up under the popup.
    if (SceneObject* dialog = Object().FindDescendant("ErrorNoticeDia")) {
        dialog->SetActive(true);
    }
}

// Undoes both activations of showError. The popup stays loaded for the next error.
void ErrorNotice::closeError() {
    IfShow = false;
    if (SceneObject* dialog = Object().FindDescendant("ErrorNoticeDia")) {
        dialog->SetActive(false);
    }
    ClosePopup();
}

LoadWaiting* LoadWaiting::Instance() {
    static KeptPopup slot;
    // Created inactive, so merely fetching the spinner does not put its shade over the screen.
    return KeptInstance<LoadWaiting>(slot, SharedDialogTemplates::WAIT_LOADING, false);
}

void LoadWaiting::showWaitLoading() {
    // Calls are not counted: one hide ends the spinner however often it was shown.
    Object().SetActive(true);
}

void LoadWaiting::hideWaitLoading() {
    Object().SetActive(false);
}

UserInfoDetail* UserInfoDetail::Instance() {
    static KeptPopup slot;
    return KeptInstance<UserInfoDetail>(slot, SharedDialogTemplates::USER_INFO_DETAIL, false);
}

std::function<void(const std::string&, UserInfoDetail::Answer)>& UserInfoDetail::UserInfoRequester() {
    static std::function<void(const std::string&, Answer)> requester;
    return requester;
}

void UserInfoDetail::showUserInfoDetail(const std::string& uid) {
    // The popup opens at once, before the answer is there. Until then its labels keep the text
    // they had.
    ShowPopup();
    updataUserInfoLable(uid);
}

void UserInfoDetail::updataUserInfoLable(const std::string& uid) {
    QVLogger::Info("刷新用户信息");
    if (LoadWaiting* spinner = LoadWaiting::Instance()) {
        spinner->showWaitLoading();
    }
    auto& requester = UserInfoRequester();
    // Calling an empty std::function would throw, so a missing service is logged instead.
    if (!requester) {
        QVLogger::Error("No user information service for " + uid);
        return;
    }
    // The answer comes on a later frame, by which time the popup may have been destroyed.
    std::weak_ptr<UserInfoDetail> weak = WeakOf(this);
    requester(uid, [weak](std::optional<UserDataContent> user) {
        auto alive = weak.lock();
        if (!alive) {
            return;
        }
        // An answer with a user is stored and displayed, and applyChangeToDia hides the spinner as
        // its last step. An empty answer leaves the shown data alone and only hides the spinner.
        if (user) {
            alive->ShownUserInfo = *user;
            alive->applyChangeToDia();
        } else if (LoadWaiting* spinner = LoadWaiting::Instance()) {
            spinner->hideWaitLoading();
        }
    });
}

void UserInfoDetail::applyChangeToDia() {
    QVLogger::Info("显示用户详细");
    WordParser& words = WordParser::Instance();
    SetLabelText(Object().FindDescendant("UserName"), ShownUserInfo.UserName);
    // With no level table loaded the label is emptied and the lookup skipped.
    SetLabelText(Object().FindDescendant("UserLevel"),
                 words.UserLevels().empty()
                     ? std::string()
                     : words.GetUserLevelDescriptionByScore(ShownUserInfo.Score, true));
    SetLabelText(Object().FindDescendant("UserId"), "ID " + ShownUserInfo.UID());
    if (SceneObject* icon = Object().FindDescendant("Icon")) {
        // Only an icon without "http" anywhere in it is looked up among the local pictures. An
        // empty one is passed to the lookup as "RANDOM", together with the user name.
        if (ShownUserInfo.UserIcon.find("http") == std::string::npos) {
            const std::string file =
                words.UserIcons().empty()
                    ? std::string()
                    : words.getIconFileName(ShownUserInfo.UserIcon.empty() ? "RANDOM"
                                                                           : ShownUserInfo.UserIcon,
                                            ShownUserInfo.UserName);
            LoadCtr::Instance()->LoadTextureAndDisplay(icon, "Texture/UserIcon/" + file, 2, "");
        }
    }
    // Runs after the labels are set, so the wait ends with the new data in place.
    if (LoadWaiting* spinner = LoadWaiting::Instance()) {
        spinner->hideWaitLoading();
    }
}

void UserInfoDetail::hideUserInfoDetail() {
    // Closing does not cancel a running request. The popup object is kept, so a late answer still
    // fills it and hides the spinner.
    ClosePopup();
}

} // namespace PalaceClient
