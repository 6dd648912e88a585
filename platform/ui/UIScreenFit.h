#pragma once

#include "platform/scene/Component.h"

namespace Platform::UI {

// Shrinks its object so a layout made for mDesignWidth × mDesignHeight UI units fits a screen that
// is narrower (a 4:3 window is only 1440 units wide). It never enlarges. Runs every frame, so a
// resized window follows.
class UIScreenFit : public Component {
public:
    float mDesignWidth = 1920;
    float mDesignHeight = 1080;
    float Scale() const { return mScale; }

protected:
    void Start() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    void Apply();
    float mScale = 1;
};

} // namespace Platform::UI
