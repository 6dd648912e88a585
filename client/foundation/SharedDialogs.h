#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/foundation/DataCtr.h"
#include "platform/scene/Component.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace Platform::UI {
class UIInput;
}

namespace PalaceClient {

// The object templates of the shared dialogs and popups, built in code with the platform's widgets.
// Register() adds them to a runtime's template library (the app does it once at start-up; tests that
// open dialogs do it for their runtime).
struct SharedDialogTemplates {
    static constexpr const char* LOADING = "Prefab/AwesomeUIPrefab/New_Loading_Dialog";
    static constexpr const char* NOTICE = "Prefab/AwesomeUIPrefab/ErrorNotice";
    // This folder is spelt differently from the others.
    static constexpr const char* REWARD = "Prefab/AwesomeUiPrefab/RewardDialog";
    static constexpr const char* ITEM_CELL = "Prefab/UIPrefab/ItemCell";
    static constexpr const char* ERROR_NOTICE = "Prefab/UIPrefab/ErrorNoticePre";
    static constexpr const char* WAIT_LOADING = "Prefab/UIPrefab/WaitLoadingPre";
    static constexpr const char* USER_INFO_DETAIL = "Prefab/UIPrefab/UserInfoDetailPre";
    static constexpr const char* FONT_SAMPLE = "Prefab/UIPrefab/UIFontSample";
    static constexpr const char* ADS_MANAGER = "Prefab/UIPrefab/AdsManager/AdManager";
    static constexpr const char* SHOP = "Prefab/UIPrefab/Shop";

    static void Register(Platform::Runtime& runtime);
    // The shop screen's builder, once the shop installs it; until then the shop is a bare frame.
    using Builder = std::function<Platform::SceneObject*(Platform::Runtime&, Platform::SceneObject* parent)>;
    static Builder& ShopBuilder();
};

// One item cell: the item's picture and a label under it.
class ItemCellCtr : public Platform::Component {
public:
    Platform::SceneObject* label = nullptr;
    Platform::SceneObject* texture = nullptr;
    std::int32_t itemID = 0;

    void SetLabel(const std::string& text);
    // Stores the id and shows "Texture/Item/item_" + id + ".png" (no fallback picture).
    void SetItem(std::int32_t id);
};

// The base of simple popups: shown and closed by activating their object.
class BasePopup : public Platform::Component {
public:
    std::string WindowName;
    std::int32_t NumOfButton = 0;
    void ShowPopup();
    void ClosePopup();
};

// The error popup of the login and main scenes, made once and kept for the whole process. In any other
// scene an error goes to the scene's error dialog instead.
class ErrorNotice : public BasePopup {
public:
    bool IfShow = false;
    static Platform::UI::UIInput* errorLable;

    // The popup, made from its template on first use in the current runtime (active).
    static ErrorNotice* Instance();
    void showError(const std::string& message);
    void closeError();
    // The text an error message shows: its translation, the message itself when there is none, or the
    // fixed "unknown error" text when the lookup fails.
    static std::string ErrorText(const std::string& message);
};

// The wait spinner, made once and kept (inactive until shown).
class LoadWaiting : public Platform::Component {
public:
    static LoadWaiting* Instance();
    void showWaitLoading();
    void hideWaitLoading();
};

// The user-detail popup, made once and kept (inactive until shown). It asks the server for the user's
// information and shows it when the answer comes.
class UserInfoDetail : public BasePopup {
public:
    using Answer = std::function<void(std::optional<UserDataContent>)>;
    UserDataContent ShownUserInfo{std::string("-1")};

    static UserInfoDetail* Instance();
    void showUserInfoDetail(const std::string& uid);
    void hideUserInfoDetail();
    void applyChangeToDia();
    // Asks for a user's information (the older REST front end once it exists); the answer comes on a
    // later frame. Without one installed the request is dropped and the spinner stays until closed.
    static std::function<void(const std::string& uid, Answer answer)>& UserInfoRequester();

private:
    void updataUserInfoLable(const std::string& uid);
};

} // namespace PalaceClient
