#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace PalaceClient {

// One way of buying an item with other items: the input items (each with "item_id" and "quantity"; the
// shop prices and balances read only the first) and how many of the item they make.
struct ItemConversion {
    int32_t conversionID = 0;
    std::vector<std::map<std::string, int32_t>> inputItems;
    int32_t outputQuantity = 0;
};

// A shop item as the client reads it: its id, its prices by currency ("point" is the point price),
// whether the shop lists it, and its conversions in table order.
struct Item {
    int32_t itemID = 0;
    std::map<std::string, int64_t> price;
    bool active = false;
    std::vector<ItemConversion> conversions{};
};

// The calls this layer makes into parts of the client that are built elsewhere (the login scene, the
// scene controller, the remote-call managers, the diagnostics reporter). The app installs the real
// ones as they land; until then, and in tests, the recording stand-in below takes the calls.
class IClientCallsOut {
public:
    virtual ~IClientCallsOut() = default;
    // The active scene's name ("loginScene" for the login scene).
    virtual std::string ActiveSceneName() = 0;
    // SceneControllerBase.SwitchToLoginScene: scene 0.
    virtual void SwitchToLoginScene() = 0;
    // LoginSceneManager.PostResourcesCheck: 0 or less continues the start-up; more asks the player.
    virtual void PostResourcesCheck(float megabytes) = 0;
    // The login scene's error notice with its text.
    virtual void ShowErrorNotice(const std::string& text) = 0;
    // The hot patch's size warning and progress labels.
    virtual void SetHotPatchNotice(const std::string& text) = 0;
    virtual void SetHotPatchProgress(const std::string& text, float fraction) = 0;
    virtual void ShowHotPatchDialog(bool shown) = 0;
    // Slackctr.mLegacyKey: the diagnostics posting token; kept in memory only.
    virtual void SetDiagnosticsToken(const std::string& token) = 0;
    // ShopManager.GetItemList: the success action gets the item list; a failure does not call it.
    virtual void GetItemList(std::function<void(const std::vector<Item>&)> onSuccess) = 0;
    // CardGroupManager.MakeUpdateCardGroupRequest with the group's UUID and its cards' JSON text.
    virtual void MakeUpdateCardGroupRequest(const std::string& uuid, const std::string& cardsJson) = 0;
};

// Records every call; answers from its fields.
class RecordingCallsOut : public IClientCallsOut {
public:
    std::string mActiveScene = "loginScene";
    std::vector<std::string> mCalls;
    std::vector<float> mResourceChecks;
    std::vector<std::string> mErrorNotices;
    std::string mNotice;
    std::vector<std::string> mProgressTexts;
    std::vector<float> mProgressFractions;
    bool mDialogShown = false;
    int mLoginSceneSwitches = 0;
    std::string mDiagnosticsToken;
    std::vector<Item> mItems;
    bool mItemListFails = false;
    std::vector<std::pair<std::string, std::string>> mCardGroupUpdates;

    std::string ActiveSceneName() override { return mActiveScene; }
    void SwitchToLoginScene() override {
        mCalls.push_back("SwitchToLoginScene");
        ++mLoginSceneSwitches;
    }
    void PostResourcesCheck(float megabytes) override {
        mCalls.push_back("PostResourcesCheck");
        mResourceChecks.push_back(megabytes);
    }
    void ShowErrorNotice(const std::string& text) override { mErrorNotices.push_back(text); }
    void SetHotPatchNotice(const std::string& text) override { mNotice = text; }
    void SetHotPatchProgress(const std::string& text, float fraction) override {
        mProgressTexts.push_back(text);
        mProgressFractions.push_back(fraction);
    }
    void ShowHotPatchDialog(bool shown) override { mDialogShown = shown; }
    void SetDiagnosticsToken(const std::string& token) override { mDiagnosticsToken = token; }
    void GetItemList(std::function<void(const std::vector<Item>&)> onSuccess) override {
        mCalls.push_back("GetItemList");
        if (!mItemListFails && onSuccess)
            onSuccess(mItems);
    }
    void MakeUpdateCardGroupRequest(const std::string& uuid, const std::string& cardsJson) override {
        mCardGroupUpdates.emplace_back(uuid, cardsJson);
    }
};

// The installed calls out; a recording stand-in until something else is installed. The installer keeps
// the object alive while installed; passing null goes back to the stand-in.
IClientCallsOut& CallsOut();
void InstallCallsOut(IClientCallsOut* callsOut);

} // namespace PalaceClient
