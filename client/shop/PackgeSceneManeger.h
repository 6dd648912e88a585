#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "client/lobby/LobbyDialogs.h"
#include "platform/scene/Routine.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient {

class InfoCtr;
class PurchaseCtr;

// The package scene ("packageScene", build index 3) on the object "PackgeCommunication": the player's
// owned items and point balance; an item's info board buys more of it or uses it.
class PackgeSceneManeger : public LobbySceneController {
public:
    static constexpr const char* SCENE_NAME = "packageScene";
    static constexpr const char* OBJECT_NAME = "PackgeCommunication";

    Platform::SceneObject* Scroll_Window = nullptr;
    Platform::SceneObject* UserInfo = nullptr;
    PurchaseCtr* PurchaseBoard = nullptr;
    Platform::SceneObject* InfoBoard = nullptr;
    Platform::SceneObject* Shadow = nullptr;
    int32_t onClickItemID = 0;
    std::shared_ptr<const nlohmann::ordered_json> packgeData;
    bool isItemGenerated = false;

    static void BuildScene(Platform::Runtime& runtime);
    static void Register(Platform::Runtime& runtime);

    void SetUserInfo();
    void SetItemInfo();
    void ReturnToMainScene() { SwitchToMainScene(); }

protected:
    void StartInternal() override;
    void OnUpdateInternal() override {}
    void OnDestroyInternal() override {}
    std::string ControllerName() const override { return "PackgeSceneManeger"; }

private:
    Platform::Routine BalanceRoutine();
    Platform::Routine PackageRoutine();
};

// Builds the owned items' views and refreshes their amounts.
class PackageItemGenerator : public Platform::Component {
public:
    static constexpr const char* ITEM_IMAGE_MISSING = "Texture/Item/item_default.png";

    PackgeSceneManeger* PackageManager = nullptr;
    PurchaseCtr* PurchaseBoard = nullptr;
    InfoCtr* InfoBoard = nullptr;
    Platform::SceneObject* grid = nullptr;
    Platform::SceneObject* Drag_layer = nullptr;
    Platform::SceneObject* Shadow = nullptr;

    void ShowAllItem(const nlohmann::ordered_json& answer);
    void RefreshAllItem(const nlohmann::ordered_json& answer);
    // "name:amount", or "Undifined" and the amount for an item the item table does not list.
    static std::string ItemLabel(int32_t itemID, const std::string& amount);
    // An amount as the answer wrote it; an item missing from the answer owns none.
    static std::string AmountText(const nlohmann::ordered_json& data, const std::string& itemID);
};

// One owned item's view.
class PackgeItemCtr : public Platform::Component {
public:
    InfoCtr* InfoBoard = nullptr;
    PackgeSceneManeger* PackageManager = nullptr;
    Platform::SceneObject* Shadow = nullptr;
    Platform::SceneObject* label = nullptr;
    int32_t itemID = 0;
    std::string itemAmount;

    void SetItemID(int32_t id) { itemID = id; }
    int32_t GetItemID() const { return itemID; }
    void SetItemAmount(const std::string& amount);
    void ItemOnClick();
    void ButtonOnClose() {}
};

// The info board of one owned item: its picture, name and amount, and description; buy more or use.
class InfoCtr : public Platform::Component {
public:
    PurchaseCtr* PurchaseBoard = nullptr;
    Platform::SceneObject* Shadow = nullptr;
    int32_t itemID = 0;

    void ShopItem(int32_t ID, const std::string& itemAmount);
    void ShowPurchaseBoard();
    void UsingItem();
    void InfoOnClose();
};

} // namespace PalaceClient
