/*
 * Recomputes one uniform scale at start and in every LateUpdate from the current screen width,
 * taking the screen height as 1080 units.
 */
#include "platform/ui/UIScreenFit.h"

#include <algorithm>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISystem.h"

namespace Platform::UI {

void UIScreenFit::Apply() {
    UISystem* ui = UISystem::Of(GetRuntime());
    const float width = ui != nullptr ? ui->ScreenWidthUnits() : mDesignWidth;
    // A 1920 design on 1440 units gives 0.75; a design size of zero does not limit the scale.
    mScale = std::min({1.0f, mDesignWidth > 0 ? width / mDesignWidth : 1.0f, mDesignHeight > 0 ? 1080.0f / mDesignHeight : 1.0f});
    Object().SetLocalScale(Vec3{mScale, mScale, 1});
}

PALACE_REGISTER_COMPONENT(UIScreenFit, "UIScreenFit")

} // namespace Platform::UI
