#pragma once

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient::VS {

class VSSceneLocationComponentController;

// The VS table's view templates, made in code: the location, the dialogs, the tip strip, the card and
// the effects. Registering twice does nothing.
void RegisterVSTemplates(Platform::Runtime& runtime);

// One location view (the "vs_location" template) under the parent.
VSSceneLocationComponentController* BuildLocationView(Platform::Runtime& runtime,
                                                      Platform::SceneObject* parent);

} // namespace PalaceClient::VS
