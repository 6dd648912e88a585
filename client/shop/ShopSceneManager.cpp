/*
 * Builds the shop panel, fills its grid with the active items and shows the player's point
 * balance. Install hands the shell a builder and an opening call; that call reaches
 * InitializeShop, which shows the panel, runs Start and requests the balance. The grid is filled
 * once, from Start or, if the item table was still empty then, from a later Update. A click on an
 * item passes its id to the purchase board, which shares one dimming layer with the panel.
 */
#include "client/shop/ShopSceneManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/SharedDialogs.h"
#include "client/lobby/LobbyUi.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/shop/PurchaseCtr.h"
#include "client/shop/PurchaseRules.h"
#include "client/shop/ShopViews.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;
using namespace LobbyUi;
using namespace ShopViews;

namespace {

// The point balance of a "getuserbalance" answer, when it has one.
std::optional<int64_t> PointOf(const HTTPValidateResult& verdict) {
    // Each check guards the next step: operator[] on a const Json must not be given a missing key,
    // so contains comes first. A point value sent as text or as a fraction counts as no balance.
    const Json* answer = verdict.ResponseJson();
    if (!verdict.IsValid() || answer == nullptr || !answer->is_object() || !answer->contains("data"))
        return std::nullopt;
    const Json& data = (*answer)["data"];
    if (!data.is_object() || !data.contains("point") || !data["point"].is_number_integer())
        return std::nullopt;
    return data["point"].get<int64_t>();
}

} // namespace

// ---- the panel ------------------------------------------------------------------------------------

void ShopSceneManager::Start() {
    // InitializeShop calls this on every opening and it is also the component's own start hook, so
    // the flag makes every run after the first do nothing.
    if (mStarted)
        return;
    mStarted = true;
    if (PurchaseBoard != nullptr) {
        PurchaseBoard->Shadow = Shadow;
        PurchaseBoard->SetShadowDepth(PurchaseCtr::DIM_NONE);
    }
    Show(Shadow, true);
    ShowItems();
    Show(ShopMainScene, true);
}

void ShopSceneManager::ShowItems() {
    // The menu asks for the item table when it opens; a player quicker than the answer opens an empty
    // table, and the grid is built when the table comes (Update) instead of staying empty.
    if (DataCtr::Instance().itemMap.empty())
        return;
    // The table also holds items not on sale; only active ones are copied out for the generator,
    // which sorts its own copy.
    std::vector<Item> active;
    for (const auto& [id, item] : DataCtr::Instance().itemMap) {
        if (item.active)
            active.push_back(item);
    }
    if (auto* generator = Scroll_Window ? Scroll_Window->GetComponent<ShopItemGenerator>() : nullptr)
        generator->ShowAllItem(active);
    // Set only once the table had entries, which is what stops Update from trying again. From then
    // on the grid is fixed: later changes to itemMap don't reach it, and a table with no active
    // item leaves it empty for good.
    mItemsShown = true;
}

void ShopSceneManager::Update() {
    if (mStarted && !mItemsShown)
        ShowItems();
}

// The grid is kept from one opening to the next, but the balance is requested anew each time,
// since it may have changed in between.
void ShopSceneManager::InitializeShop() {
    Show(Shop, true);
    // The grid is built the first time the panel shows, before the balance request goes out.
    Start();
    SetUserInfo();
}

// Only hides the panel. Its objects, the filled grid and both flags stay, so the next opening
// shows the same views again.
void ShopSceneManager::OnShopClose() {
    Show(Shop, false);
}

void ShopSceneManager::SetUserInfo() {
    StartRoutine(BalanceRoutine());
}

Platform::Routine ShopSceneManager::BalanceRoutine() {
    auto verdict = NewVerdict();
    // The routine pauses here until the request is done, so the verdict may be read only after
    // this line. The opened panel is already visible meanwhile, with the label still holding its
    // earlier text.
    co_await Send(HTTPRequestGenerator::GenerateGetUserBalanceRequest(), verdict);
    // When the answer holds no usable point value the label is left alone, so the last known
    // balance, or the empty text from the template, stays on screen.
    if (const std::optional<int64_t> point = PointOf(**verdict))
        SetLabel(UserGoldText, std::to_string(*point));
    else
        QVLogger::Info("Error occur when user balance, invalid response");
}

void ShopSceneManager::GetPackgeInfo() {
    StartRoutine(PackageRoutine());
}

// The answer goes to the log only; no view or field of the shop changes.
Platform::Routine ShopSceneManager::PackageRoutine() {
    auto verdict = NewVerdict();
    co_await Send(HTTPRequestGenerator::GenerateGetUserPackgeRequest(), verdict);
    QVLogger::Info("Enter getting data section");
    if ((*verdict)->IsValid())
        QVLogger::Info((*verdict)->ResponseAsString());
}

// ---- the grid -------------------------------------------------------------------------------------

void ShopItemGenerator::ShowAllItem(std::vector<Item> items) {
    // Sorting fixes the grid order by item id, whatever order the caller used. Views are added
    // without removing earlier ones, so a second call would lay a second set over the first;
    // mItemsShown in ShowItems prevents that.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.itemID < b.itemID; });
    std::size_t index = 0;
    for (const Item& item : items) {
        // Raised before use because GridPosition counts from 1.
        ++index;
        const std::string id = std::to_string(item.itemID);
        const auto [x, y] = PurchaseRules::GridPosition(index);
        SceneObject* view = Node(grid, "ShopItem" + id, x, y);
        view->SetLocalScale({1, 1, 1});
        auto* ctr = view->AddComponent<ShopItemCtr>();
        // Each view copies the board and dimming layer pointers as they are now, so BuildTemplate
        // has to set them on the generator before any item is laid out.
        ctr->itemID = item.itemID;
        ctr->PurchaseBoard = PurchaseBoard;
        ctr->Shadow = Shadow;
        // The click handler holds a bare pointer to the component on this same view, which is also
        // the parent of the button, so the two belong to one object tree.
        Button(
            view, "Face", 0, 0, 250, 270, "", [ctr] { ctr->ShopitemOnClick(); }, 2, Palette::Panel);
        Rect(Node(view, "Edge", 0, 0), 256, 276, Palette::PanelEdge, 1);
        SceneObject* picture = Picture(view, "Picture", 0, 30, 150, 4);
        ShowPicture(picture, "Texture/Item/item_" + id, "Texture/Item/item_default");
        Text(view, "Name", 0, -70, Words("ITEM_NAME_" + id), 26, 4, Palette::Ivory);
        Text(view, "Price", 0, -110, std::to_string(DataCtr::Instance().GetItemPrice(item.itemID)), 28, 4,
             Palette::Gold);
        view->SetActive(true);
    }
    // Ten items fill two rows, at y 145 and -145, which fit the 760 high clip region. An eleventh
    // opens a third row at -435, so dragging then stays on.
    if (!PurchaseRules::DragEnabled(items.size()) && Drag_layer != nullptr) {
        if (auto* drag = Drag_layer->GetComponent<Platform::UI::UIDragScrollView>())
            drag->SetEnabled(false);
    }
}

void ShopItemCtr::ShopitemOnClick() {
    if (PurchaseBoard == nullptr)
        return;
    Show(PurchaseBoard->PurchaseNotice, true);
    // The name tells the board which host to refresh after a purchase, here the object carrying
    // ShopSceneManager.
    PurchaseBoard->ShowItemDetail(itemID, ShopSceneManager::OBJECT_NAME);
    PurchaseBoard->SetShadowDepth(PurchaseCtr::DIM_DETAIL);
}

// ---- the template ---------------------------------------------------------------------------------

SceneObject* ShopSceneManager::BuildTemplate(Platform::Runtime& runtime, SceneObject* parent) {
    // Without a parent the shop becomes an object of the runtime itself.
    SceneObject* root = parent != nullptr ? parent->CreateChild("Shop") : runtime.CreateObject("Shop");
    // The controller sits on the first child: the shell hands that object to InitializeShop.
    SceneObject* communication = root->CreateChild(OBJECT_NAME);
    auto* shop = communication->AddComponent<ShopSceneManager>();
    shop->Shop = root;

    SceneObject* panel = Layer(root, "ShopPanel", SHOP_DEPTH);
    // Far larger than the window, so the dimmed area around it takes clicks too, instead of the
    // scene behind.
    SceneObject* blocker = Node(panel, "Blocker", 0, 0);
    Rect(blocker, 4000, 2400, Palette::Dim, 0);
    auto* collider = blocker->AddComponent<Platform::UI::UICollider>();
    collider->mWidth = 4000;
    collider->mHeight = 2400;
    SceneObject* main = Window(panel, "ShopMainScene", 0, 0, 1720, 960, Words("SHOP_TITLE"), 1);
    shop->ShopMainScene = main;
    Text(main, "BalanceCaption", -700, 400, Words("MARKET_UNIT_POINT"), 30, 4, Palette::Muted);
    // Holds the point balance despite its name, and stays empty until BalanceRoutine gets an
    // answer.
    shop->UserGoldText = &Text(main, "UserGoldText", -540, 400, "", 36, 4, Palette::Gold)->Object();
    Button(
        main, "Close", 760, 400, 150, 76, Words("SHOP_CLOSE"), [shop] { shop->OnShopClose(); }, 4,
        Palette::Crimson);

    SceneObject* scroll = Node(main, "Scroll_Window", 0, -30);
    auto* clip = scroll->AddComponent<Platform::UI::UIPanel>();
    // One above the panel's own depth, 601 over 600, so the clipped items draw over the window.
    clip->mDepth = SHOP_DEPTH + 1;
    clip->SetClipRegion(0, 0, 1580, 760);
    scroll->AddComponent<Platform::UI::UIScrollView>();
    auto* generator = scroll->AddComponent<ShopItemGenerator>();
    shop->Scroll_Window = scroll;
    SceneObject* drag = Node(scroll, "Drag_layer", 0, 0);
    // The drag area has the same 1580 by 760 size as the clip region, so a drag can begin anywhere
    // the items are visible.
    auto* dragArea = drag->AddComponent<Platform::UI::UICollider>();
    dragArea->mWidth = 1580;
    dragArea->mHeight = 760;
    drag->AddComponent<Platform::UI::UIDragScrollView>();
    generator->Drag_layer = drag;
    generator->grid = Node(scroll, "Grid", 0, 0);
    // Hidden until Start shows it, after the first attempt to fill the grid.
    main->SetActive(false);

    // One dimming layer serves the panel, the generator and, from Start on, the board, so a depth
    // set by any of them holds for all.
    shop->Shadow = DimLayer(root, SHOP_DEPTH);
    generator->Shadow = shop->Shadow;
    shop->PurchaseBoard = PurchaseCtr::Build(root, SHOP_DEPTH);
    generator->PurchaseBoard = shop->PurchaseBoard;
    return root;
}

void ShopSceneManager::Install(Platform::Runtime& runtime) {
    SharedDialogTemplates::ShopBuilder() = &ShopSceneManager::BuildTemplate;
    runtime.Templates().RegisterBuilder(SharedDialogTemplates::SHOP, &ShopSceneManager::BuildTemplate);
    // The object passed in must be the one carrying ShopSceneManager, the template's first child
    // and not its root; with any other object the call does nothing.
    SceneServices::Current().mInitializeShop = [](SceneObject& controller) {
        if (auto* shop = controller.GetComponent<ShopSceneManager>())
            shop->InitializeShop();
    };
}

PALACE_REGISTER_COMPONENT(ShopSceneManager, "ShopSceneManager")
PALACE_REGISTER_COMPONENT(ShopItemGenerator, "ShopItemGenerator")
PALACE_REGISTER_COMPONENT(ShopItemCtr, "ShopItemCtr")

} // namespace PalaceClient
