#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/InputEvent.h"
#include "platform/scene/Vec3.h"

namespace Platform {
class SceneObject;
}

namespace Platform::UI {

// A list of handlers run in order, as screens bind them to a button's click or a tween's end.
// Handlers may change the list while it runs: the run uses the list as it was when it began.
class UIEventList {
public:
    using Handler = std::function<void()>;
    void Add(Handler handler) { mHandlers.push_back(std::move(handler)); }
    void Set(Handler handler) {
        mHandlers.clear();
        mHandlers.push_back(std::move(handler));
    }
    void Clear() { mHandlers.clear(); }
    size_t Count() const { return mHandlers.size(); }
    bool Empty() const { return mHandlers.empty(); }
    void Invoke() const {
        const std::vector<Handler> copy = mHandlers;
        for (const Handler& h : copy) {
            if (h) {
                h();
            }
        }
    }

private:
    std::vector<Handler> mHandlers;
};

// What a component on a touched object hears. The UI system sends these to every enabled component
// of the object that the hit test found (in the order the components were added). Positions and
// deltas are UI units of the screen (world space).
class UIEventHandler {
public:
    virtual ~UIEventHandler() = default;
    virtual void OnPress(bool /*pressed*/) {}
    virtual void OnClick() {}
    virtual void OnHover(bool /*over*/) {}
    virtual void OnSelect(bool /*selected*/) {} // keyboard focus
    virtual void OnDragStart() {}
    virtual void OnDrag(Vec3 /*delta*/) {}
    virtual void OnDragEnd() {}
    // The touch was cancelled during a drag (Escape, a second press): by default the same as an end.
    virtual void OnDragCancel() { OnDragEnd(); }
    // Something dragged was released over this object.
    virtual void OnDrop(SceneObject* /*dragged*/) {}
    virtual void OnScroll(float /*delta*/) {}
    virtual void OnKey(Gfx::Key /*key*/, bool /*ctrl*/, bool /*shift*/) {}
    virtual void OnText(const std::string& /*text*/) {}
    virtual void OnComposition(const std::string& /*text*/) {}
};

// Components that want to hear focus loss and minimising (and their end).
class UIApplicationListener {
public:
    virtual ~UIApplicationListener() = default;
    virtual void OnApplicationPause(bool paused) = 0;
};

} // namespace Platform::UI
