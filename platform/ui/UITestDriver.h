#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/gfx/InputEvent.h"
#include "platform/scene/Vec3.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace Platform::UI {

class UISystem;

// Scripted input for tests and tools: clicks, holds, drags and typing at an object path, sent as
// pointer and key events through the UI's own hit test (never straight to a component), with a
// stepped frame between events. Each action that aims at an object reports whether the touch
// actually landed on it (or on something below it): a covered, hidden or disabled target fails.
class UITestDriver {
public:
    explicit UITestDriver(UISystem& ui, double frameSeconds = 1.0 / 60.0);

    // The centre of an object's tap area (or of its widget) on the screen, in UI units.
    std::optional<Vec3> CenterOf(std::string_view path) const;
    SceneObject* Find(std::string_view path) const;

    bool Click(std::string_view path);
    void ClickAt(Vec3 point);
    bool Press(std::string_view path);
    void PressAt(Vec3 point);
    void MoveTo(Vec3 point);
    void Release();
    // Presses, waits the given seconds (in frames), releases.
    bool Hold(std::string_view path, double seconds);
    // Presses on the object, moves by `by` in `steps` moves (a frame each), releases unless asked not to.
    bool Drag(std::string_view path, Vec3 by, int steps = 6, bool release = true);
    // The same, ending over another object's centre.
    bool DragTo(std::string_view path, std::string_view targetPath, int steps = 6);
    // Taps a text field (unless empty) and types committed text, as an input method does.
    bool Type(std::string_view path, const std::string& text);
    void TypeText(const std::string& text);
    void Compose(const std::string& text);
    void Key(Gfx::Key key, bool ctrl = false, bool shift = false);
    void Frames(int count = 1);

    // What the last press's hit test found.
    SceneObject* LastHit() const;

private:
    bool Landed(std::string_view path) const;
    void Send(const Gfx::InputEvent& event);
    UISystem& mUI;
    Runtime& mRuntime;
    double mFrame;
    Vec3 mPointer;
};

} // namespace Platform::UI
