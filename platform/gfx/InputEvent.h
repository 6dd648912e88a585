#pragma once

#include <string>

namespace Platform::Gfx {

// Keys the widgets react to; letters and digits keep their ASCII code (lower case).
enum class Key : int {
    Unknown = 0,
    Backspace = 8,
    Tab = 9,
    Enter = 13,
    Escape = 27,
    Space = 32,
    Delete = 127,
    Left = 1000,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    F12,
};

// One input or window event of the back end, already in UI units (1080 per screen height, origin at
// the centre, y up), so widgets never see pixels.
struct InputEvent {
    enum class Type {
        PointerDown,
        PointerUp,
        PointerMove,
        Wheel,
        KeyDown,
        KeyUp,
        Text,    // committed text of the keyboard or the input method, UTF-8
        Editing, // text still being composed in the input method
        Quit,
        Pause,   // focus lost or minimised
        Resume,  // focus back or restored
        Resized,
    };
    Type mType = Type::PointerMove;
    float mX = 0;
    float mY = 0;
    int mPointer = 0; // 0 the mouse (or first touch)
    float mWheel = 0;
    Key mKey = Key::Unknown;
    bool mCtrl = false;
    bool mShift = false;
    std::string mText;
};

} // namespace Platform::Gfx
