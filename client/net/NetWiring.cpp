/*
 * Puts a forwarding object in front of the calls out already installed, answers a few of the calls
 * from the network layer and passes the rest on. Install saves what it replaces, the previous
 * calls out and the previous transport, and Uninstall puts them back. A process-wide flag pairs
 * the two, while the screenshot and user-information hooks are plain assignments made on each
 * call.
 */
#include "client/net/NetWiring.h"

#include <memory>
#include <vector>

#include "client/foundation/ClientCallsOut.h"
#include "client/foundation/FoundationTransport.h"
#include "client/foundation/SharedDialogs.h"
#include "client/net/RemoteManagers.h"
#include "client/net/RestFoundationTransport.h"
#include "client/net/Slackctr.h"
#include "client/net/legacy/RESTfulCtr.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/gfx/PixelImage.h"
#include "platform/ui/UISystem.h"

namespace PalaceClient {

namespace {

class NetCallsOut : public IClientCallsOut {
public:
    // Next dereferences this without a check, so Install sets it before the object becomes
    // reachable through CallsOut.
    IClientCallsOut* mNext = nullptr;
    IClientCallsOut& Next() { return *mNext; }

    std::string ActiveSceneName() override { return Next().ActiveSceneName(); }
    void SwitchToLoginScene() override { Next().SwitchToLoginScene(); }
    void PostResourcesCheck(float megabytes) override { Next().PostResourcesCheck(megabytes); }
    void ShowErrorNotice(const std::string& text) override { Next().ShowErrorNotice(text); }
    void SetHotPatchNotice(const std::string& text) override { Next().SetHotPatchNotice(text); }
    void SetHotPatchProgress(const std::string& text, float fraction) override {
        Next().SetHotPatchProgress(text, fraction);
    }
    void ShowHotPatchDialog(bool shown) override { Next().ShowHotPatchDialog(shown); }

    void SetDiagnosticsToken(const std::string& token) override {
        if (Slackctr* chat = Slackctr::Instance())
            chat->SetKey(token);
    }
    // The mapping runs later, when the shop manager's answer arrives, so the callback owns the
    // moved-in function instead of referring to this call's parameter. Without a game manager the
    // function returns and onSuccess is not called.
    void GetItemList(std::function<void(const std::vector<Item>&)> onSuccess) override {
        GameManager* game = GameManager::Instance();
        if (!game)
            return;
        auto callback = std::make_shared<BaseRemoteManager::Callback<std::vector<Remote::Item>>>();
        callback->onSuccessAction = [onSuccess =
                                         std::move(onSuccess)](const std::vector<Remote::Item>& items) {
            std::vector<Item> mapped;
            mapped.reserve(items.size());
            for (const Remote::Item& item : items)
                mapped.push_back(item.ToClientItem());
            if (onSuccess)
                onSuccess(mapped);
        };
        // A failure does not call the client data back: it keeps the items it has.
        game->shopManager->GetItemList(callback);
    }
    void MakeUpdateCardGroupRequest(const std::string& uuid, const std::string& cardsJson) override {
        if (GameManager* game = GameManager::Instance())
            game->cardGroupManager->MakeUpdateCardGroupRequest(uuid, cardsJson);
    }
};

// A function-local static, so the raw pointer given to InstallCallsOut stays valid after Install
// returns.
NetCallsOut& TheCallsOut() {
    static NetCallsOut callsOut;
    return callsOut;
}

bool& Installed() {
    static bool installed = false;
    return installed;
}

// The foundation's transport from before the wiring, given back by Uninstall.
std::shared_ptr<IFoundationTransport>& TransportBefore() {
    static std::shared_ptr<IFoundationTransport> before;
    return before;
}

} // namespace

// Each step may come up empty: no runtime, no UI, an empty frame or an empty encoding all give
// nullopt, so a caller that gets a string has at least one byte of PNG.
std::optional<std::string> NetWiring::CaptureScreenPng() {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    Platform::UI::UISystem* ui = runtime ? Platform::UI::UISystem::Of(*runtime) : nullptr;
    if (!ui)
        return std::nullopt;
    const Platform::Gfx::PixelImage frame = ui->Capture();
    if (frame.Empty())
        return std::nullopt;
    const std::vector<uint8_t> png = frame.EncodePng();
    if (png.empty())
        return std::nullopt;
    // Built from the iterator range because PNG data contains zero bytes, at which a C-string
    // constructor would stop.
    return std::string(png.begin(), png.end());
}

void NetWiring::Install() {
    NetCallsOut& mine = TheCallsOut();
    // A second Install without this check would read CallsOut as this very object and store it as
    // its own mNext, and each forwarded call would then recurse without end.
    if (!Installed()) {
        mine.mNext = &CallsOut();
        InstallCallsOut(&mine);
        TransportBefore() = InstallFoundationTransport(std::make_shared<RestFoundationTransport>());
        Installed() = true;
    }
    Slackctr::SetScreenCapture(&NetWiring::CaptureScreenPng);
    // The front end is looked up at each request, not at wiring time. When there is none, the
    // asker still gets its answer, as nullopt, and is not left waiting.
    UserInfoDetail::UserInfoRequester() = [](const std::string& uid, UserInfoDetail::Answer answer) {
        if (RESTfulCtr* rest = RESTfulCtr::Instance())
            rest->RESTGetUserInfo(uid, std::move(answer));
        else if (answer)
            answer(std::nullopt);
    };
}

void NetWiring::Uninstall() {
    if (Installed()) {
        NetCallsOut& mine = TheCallsOut();
        // Only when nothing was installed over it; otherwise the later calls out keep forwarding here.
        if (&CallsOut() == &mine)
            InstallCallsOut(mine.mNext);
        // Moving out of the slot leaves it empty, so the old transport is not kept alive here
        // after it has been given back.
        InstallFoundationTransport(std::move(TransportBefore()));
        Installed() = false;
    }
    Slackctr::SetScreenCapture(nullptr);
    UserInfoDetail::UserInfoRequester() = nullptr;
}

} // namespace PalaceClient
