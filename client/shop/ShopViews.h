#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/scene/Routine.h"

namespace Platform {
class SceneObject;
}
namespace Platform::Net {
class HttpRequest;
}

namespace PalaceClient {

class HTTPValidateResult;
class PurchaseButtonCtr;

// The small view and request helpers the shop panel, the purchase board and the package scene share.
namespace ShopViews {

void Show(Platform::SceneObject* object, bool shown);
void SetLabel(Platform::SceneObject* object, const std::string& text);
std::string LabelOf(const Platform::SceneObject* object);
// The text of a key in the chosen language (the key itself when there is none).
std::string Words(const std::string& key);

// A node that is its own drawing layer at `depth`.
Platform::SceneObject* Layer(Platform::SceneObject* parent, const std::string& name, int depth);
// A picture of `side` units square.
Platform::SceneObject* Picture(Platform::SceneObject* parent, const std::string& name, float x, float y,
                               float side, int depth);
// Puts the picture at `path` (a ".png" ending is ignored) on the object's picture, else the fallback's
// (none: the blank picture).
void ShowPicture(Platform::SceneObject* object, const std::string& path, const std::string& fallback);

// The shared dimming layer: a full-screen shade that also swallows touches below the dialog over it.
// Its depth is told relative to `base` (the host's own layer); at depth 0 it dims nothing.
Platform::SceneObject* DimLayer(Platform::SceneObject* parent, int base);
void SetDimDepth(Platform::SceneObject* shadow, int depth);
int DimDepth(const Platform::SceneObject* shadow);

// One price button of the purchase board.
PurchaseButtonCtr* BuildPurchaseButton(Platform::SceneObject* parent, const std::string& name);

using Verdict = std::shared_ptr<std::optional<HTTPValidateResult>>;
Verdict NewVerdict();
// Sends one request and judges it; the verdict lands in `out`.
Platform::Routine Send(std::shared_ptr<Platform::Net::HttpRequest> request, Verdict out);

} // namespace ShopViews

} // namespace PalaceClient
