/*
 * Scripts the UI by turning object paths into screen points, sending input events to
 * UISystem::HandleEvent and stepping the runtime so the UI can react. The higher actions are built
 * from PressAt, MoveTo and Release, which share mPointer, the last point used. Whether a touch
 * landed is read from the UI's pressed object right after the press, before any release is sent.
 */
#include "platform/ui/UITestDriver.h"

#include <cmath>

#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIWidget.h"

namespace Platform::UI {

UITestDriver::UITestDriver(UISystem& ui, double frameSeconds)
    : mUI(ui), mRuntime(ui.GetRuntime()), mFrame(frameSeconds) {}

SceneObject* UITestDriver::Find(std::string_view path) const { return mRuntime.Find(path); }

// The collider comes first because touches are tested against tap areas, which may differ from the
// drawn widget. A box from 100 to 300 gives x = 200.
std::optional<Vec3> UITestDriver::CenterOf(std::string_view path) const {
    SceneObject* object = Find(path);
    if (object == nullptr) {
        return std::nullopt;
    }
    UIRect box;
    if (const auto* collider = object->GetComponent<UICollider>()) {
        box = collider->WorldBox();
    } else if (const auto* widget = object->GetComponent<UIWidget>()) {
        box = widget->WorldRect();
    } else {
        const Vec3 p = object->WorldPosition();
        return Vec3{p.x, p.y, 0};
    }
    return Vec3{(box.mLeft + box.mRight) * 0.5f, (box.mBottom + box.mTop) * 0.5f, 0};
}

SceneObject* UITestDriver::LastHit() const { return mUI.PressedObject(); }

void UITestDriver::Frames(int count) {
    for (int i = 0; i < count; ++i) {
        mRuntime.Step(mFrame);
    }
}

void UITestDriver::Send(const Gfx::InputEvent& event) { mUI.HandleEvent(event); }

void UITestDriver::PressAt(Vec3 point) {
    mPointer = point;
    Gfx::InputEvent move;
    move.mType = Gfx::InputEvent::Type::PointerMove;
    move.mX = point.x;
    move.mY = point.y;
    Send(move);
    Gfx::InputEvent down;
    down.mType = Gfx::InputEvent::Type::PointerDown;
    down.mX = point.x;
    down.mY = point.y;
    Send(down);
    Frames(1);
}

void UITestDriver::MoveTo(Vec3 point) {
    mPointer = point;
    Gfx::InputEvent move;
    move.mType = Gfx::InputEvent::Type::PointerMove;
    move.mX = point.x;
    move.mY = point.y;
    Send(move);
    Frames(1);
}

// Lifts at mPointer, so the touch ends where the last press or move left it.
void UITestDriver::Release() {
    Gfx::InputEvent up;
    up.mType = Gfx::InputEvent::Type::PointerUp;
    up.mX = mPointer.x;
    up.mY = mPointer.y;
    Send(up);
    Frames(1);
}

void UITestDriver::ClickAt(Vec3 point) {
    PressAt(point);
    Release();
}

// A hit on a child counts as landing on the target, but a hit on its parent does not.
bool UITestDriver::Landed(std::string_view path) const {
    SceneObject* target = Find(path);
    SceneObject* hit = mUI.PressedObject();
    return target != nullptr && hit != nullptr && (hit == target || hit->IsChildOf(target));
}

bool UITestDriver::Press(std::string_view path) {
    auto centre = CenterOf(path);
    if (!centre) {
        return false;
    }
    PressAt(*centre);
    return Landed(path);
}

// The release is sent even after a miss, so a press that hit something else is not left down.
bool UITestDriver::Click(std::string_view path) {
    const bool landed = Press(path);
    Release();
    return landed;
}

bool UITestDriver::Hold(std::string_view path, double seconds) {
    const bool landed = Press(path);
    // Rounds up to whole frames: 0.11 s at 60 frames per second is 6.6, so 7 frames, on top of the
    // one PressAt already stepped.
    Frames(static_cast<int>(std::ceil(seconds / mFrame)));
    Release();
    return landed;
}

bool UITestDriver::Drag(std::string_view path, Vec3 by, int steps, bool release) {
    const bool landed = Press(path);
    const Vec3 start = mPointer;
    steps = steps < 1 ? 1 : steps;
    for (int i = 1; i <= steps; ++i) {
        // Each point is computed from the start, so rounding does not build up and the last move
        // ends at start + by.
        MoveTo(start + by * (static_cast<float>(i) / static_cast<float>(steps)));
    }
    if (release) {
        Release();
    }
    return landed;
}

// Both centres are measured before the press, so a target that moves meanwhile is not followed.
// The result tells whether the press landed, not whether the drop was accepted.
bool UITestDriver::DragTo(std::string_view path, std::string_view targetPath, int steps) {
    auto from = CenterOf(path);
    auto to = CenterOf(targetPath);
    if (!from || !to) {
        return false;
    }
    return Drag(path, *to - *from, steps, true);
}

// With an empty path nothing is tapped and the result is true. The text is sent even when the tap
// missed.
bool UITestDriver::Type(std::string_view path, const std::string& text) {
    bool landed = true;
    if (!path.empty()) {
        landed = Click(path);
    }
    TypeText(text);
    return landed;
}

void UITestDriver::TypeText(const std::string& text) {
    Gfx::InputEvent e;
    e.mType = Gfx::InputEvent::Type::Text;
    e.mText = text;
    Send(e);
    Frames(1);
}

void UITestDriver::Compose(const std::string& text) {
    Gfx::InputEvent e;
    e.mType = Gfx::InputEvent::Type::Editing;
    e.mText = text;
    Send(e);
    Frames(1);
}

void UITestDriver::Key(Gfx::Key key, bool ctrl, bool shift) {
    Gfx::InputEvent e;
    e.mType = Gfx::InputEvent::Type::KeyDown;
    e.mKey = key;
    e.mCtrl = ctrl;
    e.mShift = shift;
    Send(e);
    e.mType = Gfx::InputEvent::Type::KeyUp;
    Send(e);
    Frames(1);
}

} // namespace Platform::UI
