/*
 * Builds and updates small pieces of shop UI (labels, pictures, a dimming shade, a price button)
 * and offers a coroutine that sends a request and stores its judgement. The builders hang nodes
 * under a parent and return raw pointers, while the setters quietly do nothing for a null object.
 * The shade's depth lives in a component on its own node, so DimLayer must have built that node
 * before SetDimDepth or DimDepth have an effect. A request's result travels through a shared
 * optional that starts empty and is filled by Send.
 */
#include "client/shop/ShopViews.h"

#include "client/foundation/LoadCtr.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LobbyUi.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/shop/PurchaseCtr.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient::ShopViews {

using Platform::SceneObject;
using namespace LobbyUi;

namespace {

// Remembers the host's layer, so the dimming depth is told as the dialogs count it.
class ShopDimLayer : public Platform::Component {
public:
    int mBase = 0;
    int mDepth = 0;
};

} // namespace

void Show(SceneObject* object, bool shown) {
    if (object != nullptr)
        object->SetActive(shown);
}

void SetLabel(SceneObject* object, const std::string& text) {
    if (object == nullptr)
        return;
    if (auto* label = object->GetComponent<Platform::UI::UILabel>())
        label->SetText(text);
}

// An empty result can mean a null object, an object without a label or a label without text;
// callers cannot tell these apart.
std::string LabelOf(const SceneObject* object) {
    if (object == nullptr)
        return {};
    const auto* label = object->GetComponent<Platform::UI::UILabel>();
    return label ? label->Text() : std::string();
}

std::string Words(const std::string& key) {
    return WordParser::Instance().getText(key);
}

SceneObject* Layer(SceneObject* parent, const std::string& name, int depth) {
    SceneObject* node = Node(parent, name, 0, 0);
    node->AddComponent<Platform::UI::UIPanel>()->mDepth = depth;
    return node;
}

SceneObject* Picture(SceneObject* parent, const std::string& name, float x, float y, float side, int depth) {
    SceneObject* node = Node(parent, name, x, y);
    auto* texture = node->AddComponent<Platform::UI::UITexture>();
    texture->SetSize(side, side);
    texture->mDepth = depth;
    return node;
}

void ShowPicture(SceneObject* object, const std::string& path, const std::string& fallback) {
    if (object == nullptr)
        return;
    // The match is case sensitive and needs more than four characters: "shop/gem.png" becomes
    // "shop/gem", while "gem.PNG" and a bare ".png" stay as they are.
    auto plain = [](std::string text) {
        if (text.size() > 4 && text.compare(text.size() - 4, 4, ".png") == 0)
            text.resize(text.size() - 4);
        return text;
    };
    try {
        LoadCtr::ApplySprite(*object, LoadCtr::Instance()->CreateSpriteFromExternalResources(
                                          plain(path), plain(fallback), false));
    } catch (const std::exception&) {
        // A downloaded picture that cannot be read leaves the old one; the loader has logged why.
        LoadCtr::ApplySprite(*object, LoadCtr::EmptySprite());
    }
}

SceneObject* DimLayer(SceneObject* parent, int base) {
    SceneObject* shadow = Layer(parent, "Shadow", base);
    auto* dim = shadow->AddComponent<ShopDimLayer>();
    dim->mBase = base;
    SceneObject* shade = Node(shadow, "Dim", 0, 0);
    Rect(shade, 4000, 2400, Palette::Dim, 0);
    // The collider repeats the shade's size, so the area that catches touches matches the area
    // that looks dark; change both together.
    auto* collider = shade->AddComponent<Platform::UI::UICollider>();
    collider->mWidth = 4000;
    collider->mHeight = 2400;
    // Hidden at first, in step with the initial mDepth of 0.
    shade->SetActive(false);
    return shadow;
}

void SetDimDepth(SceneObject* shadow, int depth) {
    if (shadow == nullptr)
        return;
    auto* dim = shadow->GetComponent<ShopDimLayer>();
    if (dim == nullptr)
        return;
    dim->mDepth = depth;
    // With a base of 20 and a depth of 3 the panel goes to 23, while DimDepth still answers 3.
    if (auto* panel = shadow->GetComponent<Platform::UI::UIPanel>())
        panel->mDepth = dim->mBase + depth;
    if (SceneObject* shade = shadow->FindChild("Dim"))
        shade->SetActive(depth > 0);
}

int DimDepth(const SceneObject* shadow) {
    const auto* dim = shadow ? shadow->GetComponent<ShopDimLayer>() : nullptr;
    return dim ? dim->mDepth : 0;
}

PurchaseButtonCtr* BuildPurchaseButton(SceneObject* parent, const std::string& name) {
    SceneObject* object = Node(parent, name, 0, 0);
    // The controller must exist before the button, because the click handler captures its pointer.
    auto* ctr = object->AddComponent<PurchaseButtonCtr>();
    Platform::UI::UIButton* face = Button(
        object, "Face", 0, 0, 560, 96, "", [ctr] { ctr->OnClick(); }, 5, Palette::Jade);
    SceneObject* faceObject = &face->Object();
    // The description starts at the button's left edge, so a long one never runs out of it.
    auto* description = Text(faceObject, "Description", -262, 0, "", 24, 7, Palette::Ivory, 250);
    // With the pivot at 0, x = -262 is where the text begins, 18 units inside a face whose half
    // width is 280.
    description->mPivotX = 0.0f;
    description->SetAlignment(Platform::Gfx::TextAlign::Left);
    ctr->descriptionLabel = &description->Object();
    SceneObject* cost = Node(faceObject, "Cost", 110, 0);
    ctr->costView = cost;
    ctr->currencyPicture = Picture(cost, "Currency", -70, 0, 56, 7);
    ctr->priceTag = &Text(cost, "PriceTag", 0, 0, "", 32, 7, Palette::Gold)->Object();
    ctr->unitLabel = &Text(cost, "Unit", 100, 0, "", 24, 7, Palette::Muted)->Object();
    ctr->subtitleLabel = &Text(faceObject, "Subtitle", 150, 0, "", 20, 7, Palette::Muted, 230)->Object();
    // The subtitle shares the right half of the face with the cost group, so it starts hidden to
    // keep the two from overlapping.
    ctr->subtitleLabel->SetActive(false);
    return ctr;
}

Verdict NewVerdict() {
    return std::make_shared<std::optional<HTTPValidateResult>>();
}

// Both pointers are taken by value, so the coroutine keeps the request and the result slot alive
// across the wait even if the caller lets go of them.
Platform::Routine Send(std::shared_ptr<Platform::Net::HttpRequest> request, Verdict out) {
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    // Filled only after the wait, so an optional without a value means there is no verdict yet.
    out->emplace(HTTPRequestValidator::IsHTTPRequestValidate(*request));
}

} // namespace PalaceClient::ShopViews
