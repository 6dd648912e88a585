#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/foundation/ClientCallsOut.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient {

class PurchaseCtr;

// The shop panel that the scene shell lays over any scene: the point balance and the grid of the
// items on sale. Its object is "ShopCommunication", the name the purchase board refreshes it by.
class ShopSceneManager : public Platform::Component {
public:
    static constexpr const char* OBJECT_NAME = "ShopCommunication";
    // The shop's drawing layer: over the scene's own windows and under the shared dialogs.
    static constexpr int SHOP_DEPTH = 600;

    Platform::SceneObject* Shop = nullptr;
    PurchaseCtr* PurchaseBoard = nullptr;
    Platform::SceneObject* ShopMainScene = nullptr;
    Platform::SceneObject* UserGoldText = nullptr;
    Platform::SceneObject* Scroll_Window = nullptr;
    Platform::SceneObject* Shadow = nullptr;

    void InitializeShop();
    void OnShopClose();
    void SetUserInfo();
    void GetPackgeInfo();

    // The shop's template: the panel, its grid and its purchase board.
    static Platform::SceneObject* BuildTemplate(Platform::Runtime& runtime, Platform::SceneObject* parent);
    // Makes the shell open this shop: its template and the call that fills it on every opening.
    static void Install(Platform::Runtime& runtime);

protected:
    void Start() override;
    // Builds the grid once the item table has come, when the shop was opened before it did.
    void Update() override;

private:
    Platform::Routine BalanceRoutine();
    Platform::Routine PackageRoutine();
    void ShowItems();
    bool mStarted = false;
    bool mItemsShown = false;
};

// Lays out the item views of the shop: sorted by id, five a row.
class ShopItemGenerator : public Platform::Component {
public:
    Platform::SceneObject* grid = nullptr;
    Platform::SceneObject* Drag_layer = nullptr;
    PurchaseCtr* PurchaseBoard = nullptr;
    Platform::SceneObject* Shadow = nullptr;

    void ShowAllItem(std::vector<Item> items);
};

// One item view of the shop: a click opens the purchase board's detail of the item.
class ShopItemCtr : public Platform::Component {
public:
    int32_t itemID = 0;
    PurchaseCtr* PurchaseBoard = nullptr;
    Platform::SceneObject* Shadow = nullptr;

    void ShopitemOnClick();
};

} // namespace PalaceClient
