/*
 * Connects the render device to the scene tree through two frame hooks. At the start of a frame,
 * device events go to HandleEvent, which tracks press, drag, hover and selection and sends them to
 * the components of one object; at render time the tree is drawn, captured if asked, and
 * presented. Collect gives drawing and hit testing the same sort keys, so taps go to the front.
 * Pressed, hovered and selected objects are held weakly because handlers may destroy them. The
 * class also keeps the picture textures shared by the widgets.
 */
#include "platform/ui/UISystem.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <tuple>

#include "platform/core/Runtime.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/scene/SceneObject.h"

namespace Platform::UI {

namespace {
// Lets Of find the system of a runtime without a global instance. The pointers do not own; each
// system adds itself when built and removes itself when destroyed.
std::map<const Runtime*, UISystem*>& Registry() {
    static std::map<const Runtime*, UISystem*> registry;
    return registry;
}
} // namespace

// One widget to draw or one tap area to test, with the keys that order it: its panel's depth, the
// panel's place in the tree, its own depth and its place in the tree.
struct UISystem::Candidate {
    int mPanelDepth = 0;
    // Panels are numbered from 1, so 0 marks objects with no panel above them.
    size_t mPanelOrder = 0;
    int mDepth = 0;
    size_t mOrder = 0;
    UIWidget* mWidget = nullptr;
    UICollider* mCollider = nullptr;
    float mAlpha = 1.0f;
    // Empty means unclipped, which differs from an empty rectangle, where nothing shows.
    std::optional<UIRect> mClip;

    // Tuples compare from the left, so the panel's depth outweighs the widget's own: depth 2 in a
    // panel of 900 lies over depth 50 in a panel of 0.
    auto Key() const { return std::make_tuple(mPanelDepth, mPanelOrder, mDepth, mOrder); }
};

// The device may be null; the system is then still registered, but reads no events and draws
// nothing.
UISystem::UISystem(Runtime& runtime, Gfx::RenderDevice* device) : mRuntime(runtime), mDevice(device) {
    Registry()[&runtime] = this;
    mBeginHook = runtime.AddFrameHook(FramePhase::BeginFrame, [this] {
        if (mDevice != nullptr) {
            for (const Gfx::InputEvent& e : mDevice->PollEvents()) {
                HandleEvent(e);
            }
        }
    });
    mRenderHook = runtime.AddFrameHook(FramePhase::Render, [this] {
        if (mDevice == nullptr || !mDevice->IsOpen()) {
            // With no open device the waiting requests are dropped and their callbacks never run.
            mCaptureRequests.clear();
            return;
        }
        // Without automatic presenting, a frame is drawn only when somebody has asked for a
        // capture.
        if (!mAutoPresent && mCaptureRequests.empty()) {
            return;
        }
        Draw();
        if (!mCaptureRequests.empty()) {
            const Gfx::PixelImage frame = mDevice->CaptureFrame();
            // The requests are moved out first, so a callback that asks for another capture queues
            // it for a later frame instead of changing the list being looped over.
            auto requests = std::move(mCaptureRequests);
            mCaptureRequests.clear();
            for (auto& done : requests) {
                done(frame);
            }
        }
        if (mAutoPresent) {
            mDevice->Present();
        }
    });
}

UISystem::~UISystem() {
    // Both hooks capture this, so they must be gone before the object is.
    mRuntime.RemoveFrameHook(mBeginHook);
    mRuntime.RemoveFrameHook(mRenderHook);
    if (mDevice != nullptr) {
        for (auto& [path, texture] : mPictures) {
            mDevice->DestroyTexture(texture.mId);
        }
        mDevice->DestroyTexture(mWhite);
    }
    auto it = Registry().find(&mRuntime);
    // A later system for the same runtime may have taken over the entry, which must then stay.
    if (it != Registry().end() && it->second == this) {
        Registry().erase(it);
    }
}

UISystem* UISystem::Of(const Runtime& runtime) {
    auto it = Registry().find(&runtime);
    return it == Registry().end() ? nullptr : it->second;
}

// The screen is 1080 units high at any resolution and its width follows the aspect ratio: 1280×720
// gives 1920 and 1024×768 gives 1440. Without a usable device it assumes 16:9.
float UISystem::ScreenWidthUnits() const {
    if (mDevice == nullptr || mDevice->Height() <= 0) {
        return 1080.0f * 16.0f / 9.0f;
    }
    return 1080.0f * mDevice->Width() / mDevice->Height();
}

float UISystem::PixelsPerUnit() const { return mDevice != nullptr ? mDevice->PixelsPerUnit() : 720.0f / 1080.0f; }

void UISystem::Collect(std::vector<Candidate>& draws, std::vector<Candidate>& hits) const {
    size_t order = 0;
    size_t panelOrder = 0;
    struct PanelState {
        int mDepth = 0;
        size_t mOrder = 0;
        std::optional<UIRect> mClip;
    };
    // The panel state and alpha are passed by value, so a change reaches only the subtree below,
    // while the two counters are shared and number the whole tree. An inactive object hides
    // everything under it.
    std::function<void(SceneObject*, PanelState, float)> walk = [&](SceneObject* o, PanelState panel, float alpha) {
        if (!o->ActiveSelf() || o->DestroyPending()) {
            return;
        }
        if (auto* p = o->GetComponent<UIPanel>(); p != nullptr && p->Enabled()) {
            panel.mDepth = p->mDepth;
            // Each panel gets its own number, so the contents of two panels with equal depth do
            // not mix.
            panel.mOrder = ++panelOrder;
            alpha *= p->mAlpha;
            if (p->mClipping) {
                const UIRect clip = p->WorldClipRect();
                // A nested clip can only narrow the outer one, whereas a nested panel's depth
                // replaces the outer depth.
                panel.mClip = panel.mClip ? panel.mClip->Intersect(clip) : clip;
            }
        }
        for (Component* c : o->Components()) {
            if (!c->Enabled()) {
                continue;
            }
            if (auto* w = dynamic_cast<UIWidget*>(c)) {
                Candidate d;
                d.mPanelDepth = panel.mDepth;
                d.mPanelOrder = panel.mOrder;
                d.mDepth = w->mDepth;
                d.mOrder = ++order;
                d.mWidget = w;
                // A panel alpha of 0.5 and a widget alpha of 0.8 give 0.4; a child widget with 0.5
                // then ends at 0.2.
                d.mAlpha = alpha * w->mColor.a;
                d.mClip = panel.mClip;
                draws.push_back(d);
            } else if (auto* col = dynamic_cast<UICollider*>(c)) {
                Candidate h;
                h.mPanelDepth = panel.mDepth;
                h.mPanelOrder = panel.mOrder;
                h.mDepth = col->RaycastDepth();
                h.mOrder = ++order;
                h.mCollider = col;
                h.mClip = panel.mClip;
                hits.push_back(h);
            }
        }
        // A widget's alpha fades what lies under it.
        if (const auto* w = o->GetComponent<UIWidget>(); w != nullptr && w->Enabled()) {
            // This comes after the component loop, where the widget's own alpha was already
            // applied; earlier it would count twice.
            alpha *= w->mColor.a;
        }
        for (SceneObject* child : o->Children()) {
            walk(child, panel, alpha);
        }
    };
    for (SceneObject* root : mRuntime.Roots()) {
        walk(root, PanelState{}, 1.0f);
    }
    // Later means further in front. With equal depths the later place in the tree wins, so
    // children cover their parents.
    auto less = [](const Candidate& a, const Candidate& b) { return a.Key() < b.Key(); };
    std::stable_sort(draws.begin(), draws.end(), less);
    std::stable_sort(hits.begin(), hits.end(), less);
}

// Goes from front to back and returns the first collider hit, or null. Every call collects and
// sorts the whole tree again, so the answer reflects the scene as it is now.
SceneObject* UISystem::HitTest(float x, float y, const SceneObject* ignore) const {
    std::vector<Candidate> draws;
    std::vector<Candidate> hits;
    Collect(draws, hits);
    // An explicit ignore replaces the one from SetDragIgnore; the two are not combined.
    const SceneObject* skip = ignore != nullptr ? ignore : mDragIgnore.lock().get();
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        SceneObject& object = it->mCollider->Object();
        if (skip != nullptr && (&object == skip || object.IsChildOf(skip))) {
            continue;
        }
        // Content scrolled out of its clip is not drawn, so it must not take taps either.
        if (it->mClip && !it->mClip->Contains(x, y)) {
            continue;
        }
        if (it->mCollider->WorldBox().Contains(x, y)) {
            return &object;
        }
    }
    return nullptr;
}

// Every enabled handler on the object gets the event, but it does not travel up to the parents.
// That is why UIDragScrollView has to pass drags on itself.
void UISystem::Send(SceneObject* object, const std::function<void(UIEventHandler&)>& event) {
    if (object == nullptr) {
        return;
    }
    // The object may lose components (or be destroyed at frame end) while its handlers run; the
    // list is taken first and each component checked before it is called.
    auto keep = object->Weak();
    for (Component* c : object->Components()) {
        // The expiry test comes first, so a component is not touched once its object is gone.
        if (keep.expired() || c->DestroyPending() || !c->Enabled()) {
            continue;
        }
        if (auto* handler = dynamic_cast<UIEventHandler*>(c)) {
            event(*handler);
        }
    }
}

void UISystem::SetSelectedObject(SceneObject* object) {
    SceneObject* old = SelectedObject();
    if (old == object) {
        return;
    }
    // Stored before either handler runs, so OnSelect(false) can ask where the focus went, as
    // UIPopupList does. It also ends a repeated call for the same object early.
    mSelected = object != nullptr ? object->Weak() : std::weak_ptr<SceneObject>();
    Send(old, [](UIEventHandler& h) { h.OnSelect(false); });
    Send(object, [](UIEventHandler& h) { h.OnSelect(true); });
}

void UISystem::SetHovered(SceneObject* object) {
    SceneObject* old = HoveredObject();
    if (old == object) {
        return;
    }
    mHovered = object != nullptr ? object->Weak() : std::weak_ptr<SceneObject>();
    Send(old, [](UIEventHandler& h) { h.OnHover(false); });
    Send(object, [](UIEventHandler& h) { h.OnHover(true); });
}

// Hit tests then see through this object and its descendants, so what lies under it can be found.
// CancelTouch and the release of a live press clear it.
void UISystem::SetDragIgnore(SceneObject* object) {
    mDragIgnore = object != nullptr ? object->Weak() : std::weak_ptr<SceneObject>();
}

// Ends a press without a click or a drop: a running drag gets OnDragCancel, then OnPress(false)
// follows. The state is cleared first, so handlers see no touch in progress.
void UISystem::CancelTouch() {
    SceneObject* pressed = PressedObject();
    const bool dragging = mDragging;
    mPressed.reset();
    mPointerDown = false;
    mDragging = false;
    if (pressed != nullptr) {
        if (dragging) {
            Send(pressed, [](UIEventHandler& h) { h.OnDragCancel(); });
        }
        Send(pressed, [](UIEventHandler& h) { h.OnPress(false); });
    }
    mDragIgnore.reset();
}

void UISystem::SetPaused(bool paused) {
    if (mPaused == paused) {
        return;
    }
    mPaused = paused;
    // Loops over a copy, so a listener may add or remove listeners while it runs.
    for (auto& listener : std::vector<std::function<void(bool)>>(mOnPause)) {
        listener(paused);
    }
    // Unlike Collect, this walk does not test ActiveSelf, so it also goes into inactive objects.
    std::function<void(SceneObject*)> walk = [&](SceneObject* o) {
        for (Component* c : o->Components()) {
            if (auto* l = dynamic_cast<UIApplicationListener*>(c); l != nullptr && c->Enabled()) {
                l->OnApplicationPause(paused);
            }
        }
        for (SceneObject* child : o->Children()) {
            walk(child);
        }
    };
    for (SceneObject* root : mRuntime.Roots()) {
        walk(root);
    }
}

void UISystem::HandleEvent(const Gfx::InputEvent& event) {
    using Type = Gfx::InputEvent::Type;
    switch (event.mType) {
    case Type::PointerDown: {
        // A second press with no release in between cancels the first, so its object is not left
        // pressed.
        if (mPointerDown) {
            CancelTouch();
        }
        mPointer = Vec3{event.mX, event.mY, 0};
        mPressPoint = mPointer;
        mPointerDown = true;
        mDragging = false;
        SceneObject* target = HitTest(event.mX, event.mY);
        SetHovered(target);
        mPressed = target != nullptr ? target->Weak() : std::weak_ptr<SceneObject>();
        // The selection changes before OnPress is sent, so the old focus hears of its loss first.
        // A press on empty space selects null, which is how an open popup list learns to close.
        SetSelectedObject(target);
        Send(target, [](UIEventHandler& h) { h.OnPress(true); });
        break;
    }
    case Type::PointerMove: {
        const Vec3 previous = mPointer;
        mPointer = Vec3{event.mX, event.mY, 0};
        SceneObject* pressed = PressedObject();
        if (mPointerDown && pressed != nullptr) {
            if (!mDragging) {
                const float dx = mPointer.x - mPressPoint.x;
                const float dy = mPointer.y - mPressPoint.y;
                // Until the pointer has gone this far the press can still become a click; once a
                // drag has begun, coming back does not undo it.
                if (std::sqrt(dx * dx + dy * dy) >= mDragThreshold) {
                    mDragging = true;
                    Send(pressed, [](UIEventHandler& h) { h.OnDragStart(); });
                    // The whole way from the press counts, so a drag does not lose its first part.
                    const Vec3 delta = mPointer - mPressPoint;
                    // The pressed object is looked up again because OnDragStart may have cancelled
                    // the touch or destroyed it.
                    Send(PressedObject(), [&](UIEventHandler& h) { h.OnDrag(delta); });
                }
            } else {
                const Vec3 delta = mPointer - previous;
                Send(pressed, [&](UIEventHandler& h) { h.OnDrag(delta); });
            }
        } else if (!mPointerDown) {
            // Hover follows the pointer only while nothing is held down, so it stays put during a
            // press or a drag.
            SetHovered(HitTest(event.mX, event.mY));
        }
        break;
    }
    case Type::PointerUp: {
        mPointer = Vec3{event.mX, event.mY, 0};
        SceneObject* pressed = PressedObject();
        const bool dragging = mDragging;
        // Cleared before any handler runs, so a handler that calls CancelTouch finds nothing left
        // to cancel.
        mPointerDown = false;
        mDragging = false;
        mPressed.reset();
        if (pressed == nullptr) {
            break;
        }
        auto keep = pressed->Weak();
        if (dragging) {
            // The drop target is found before OnDragEnd, whose handlers may move things. The
            // dragged object is skipped, since it would otherwise cover the target.
            SceneObject* under = HitTest(event.mX, event.mY, pressed);
            Send(pressed, [](UIEventHandler& h) { h.OnDragEnd(); });
            // OnDrop receives the raw pointer, so it is sent only while the dragged object still
            // exists.
            if (under != nullptr && !keep.expired()) {
                Send(under, [&](UIEventHandler& h) { h.OnDrop(pressed); });
            }
        }
        mDragIgnore.reset();
        if (keep.expired()) {
            break;
        }
        Send(pressed, [](UIEventHandler& h) { h.OnPress(false); });
        // A click needs a press that never became a drag and a release over the same object, and
        // it comes after OnPress(false). The test runs anew because that handler may have moved or
        // hidden the object.
        if (!dragging && !keep.expired() && HitTest(event.mX, event.mY) == pressed) {
            Send(pressed, [](UIEventHandler& h) { h.OnClick(); });
        }
        break;
    }
    case Type::Wheel: {
        // The wheel acts at the last known pointer position and goes to the object there, not to
        // the selected one.
        SceneObject* target = HitTest(mPointer.x, mPointer.y);
        Send(target, [&](UIEventHandler& h) { h.OnScroll(event.mWheel); });
        break;
    }
    case Type::KeyDown:
        // Escape during a drag cancels it and is used up; at other times it reaches the selected
        // object like any key.
        if (event.mKey == Gfx::Key::Escape && mDragging) {
            CancelTouch();
            break;
        }
        Send(SelectedObject(), [&](UIEventHandler& h) { h.OnKey(event.mKey, event.mCtrl, event.mShift); });
        break;
    case Type::KeyUp: break;
    case Type::Text:
        Send(SelectedObject(), [&](UIEventHandler& h) { h.OnText(event.mText); });
        break;
    case Type::Editing:
        Send(SelectedObject(), [&](UIEventHandler& h) { h.OnComposition(event.mText); });
        break;
    case Type::Quit:
        // Quit listeners run before the runtime is told to stop.
        mOnQuit.Invoke();
        mRuntime.Quit();
        break;
    case Type::Pause: SetPaused(true); break;
    case Type::Resume: SetPaused(false); break;
    // Nothing to update: the screen width is worked out from the device on each call.
    case Type::Resized: break;
    }
}

void UISystem::Draw() {
    if (mDevice == nullptr || !mDevice->IsOpen()) {
        return;
    }
    std::vector<Candidate> draws;
    std::vector<Candidate> hits;
    Collect(draws, hits);
    mDevice->BeginFrame(mClearColor);
    std::optional<Gfx::PixelRect> currentClip;
    for (const Candidate& d : draws) {
        std::optional<Gfx::PixelRect> clip;
        if (d.mClip) {
            const float x0 = mDevice->ToPixelX(d.mClip->mLeft);
            const float x1 = mDevice->ToPixelX(d.mClip->mRight);
            const float y0 = mDevice->ToPixelY(d.mClip->mTop);
            const float y1 = mDevice->ToPixelY(d.mClip->mBottom);
            // The clip is rounded to whole pixels, with its size rounded from the exact difference
            // rather than from the rounded edges.
            clip = Gfx::PixelRect{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                                  static_cast<int>(std::lround(x1 - x0)), static_cast<int>(std::lround(y1 - y0))};
            if (clip->w <= 0 || clip->h <= 0) {
                continue; // nothing of it can show
            }
        }
        // Neighbours in the sorted list often share a panel, so the device is told only when the
        // clip changes.
        if (clip != currentClip) {
            mDevice->SetClip(clip);
            currentClip = clip;
        }
        DrawContext context{this, mDevice, d.mAlpha};
        mRuntime.Guard(&d.mWidget->Object(), d.mWidget, "Draw", [&] { d.mWidget->Draw(context); });
    }
    // The next Draw starts from an empty currentClip, so no clip may stay set on the device.
    mDevice->SetClip(std::nullopt);
}

// Draws at once and does not present the frame. Without an open device the image returned is
// empty.
Gfx::PixelImage UISystem::Capture() {
    if (mDevice == nullptr || !mDevice->IsOpen()) {
        return {};
    }
    Draw();
    return mDevice->CaptureFrame();
}

void UISystem::CaptureNextFrame(std::function<void(const Gfx::PixelImage&)> done) {
    mCaptureRequests.push_back(std::move(done));
}

// The key is in lower case, so spellings that differ only in case share one texture, while loading
// uses the path as given. A failure is stored too, with id 0, so a missing picture is not looked
// up again on every draw.
UISystem::Texture UISystem::PictureTexture(std::string_view assetPath) {
    std::string key(assetPath);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    auto it = mPictures.find(key);
    if (it != mPictures.end()) {
        return it->second;
    }
    Texture texture;
    if (mDevice != nullptr && mDevice->IsOpen()) {
        if (auto bytes = mRuntime.Assets().LoadPicture(assetPath)) {
            std::string error;
            if (auto image = Gfx::PixelImage::Decode(*bytes, &error)) {
                texture.mId = mDevice->CreateTexture(*image);
                texture.mWidth = image->Width();
                texture.mHeight = image->Height();
            }
        }
    }
    mPictures.emplace(key, texture);
    return texture;
}

// Made on first use and kept until the system is destroyed; being white, it takes on whatever tint
// it is drawn with.
int UISystem::WhiteTexture() {
    if (mWhite == 0 && mDevice != nullptr && mDevice->IsOpen()) {
        mWhite = mDevice->CreateTexture(Gfx::PixelImage(16, 16, Gfx::Color::White()));
    }
    return mWhite;
}

// The caller owns the result and must pass it to DestroyTexture, since the destructor frees only
// the cached pictures and the white texture. Without a device it returns 0.
int UISystem::CreateTexture(const Gfx::PixelImage& image) {
    return mDevice != nullptr ? mDevice->CreateTexture(image) : 0;
}

// An id of 0 is accepted and ignored, so callers may release a texture they never created.
void UISystem::DestroyTexture(int texture) {
    if (mDevice != nullptr && texture != 0) {
        mDevice->DestroyTexture(texture);
    }
}

} // namespace Platform::UI
