#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/lobby/LoginSceneManager.h"
#include "platform/services/ActivityBridge.h"
#include "tests/client/ClientTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {

// The first screens on the stepped frame clock against the in-process stand-ins: the login scene, the
// menu and the task list registered, the login services pointed at the stand-ins and recording the
// app's own calls (quit, browser).
class LobbySceneFixture : public ClientFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the login scene and steps until the start button is offered (false when it never is).
    bool StartToStartButton();
    // Signs a seeded account in through the login scene's account window (the platform sign-in off) and
    // steps until the menu has started, then the settling frames more.
    void SignInToMenu(const std::string& email = "alice@palace.test",
                      const std::string& password = "alice-pass", int settleFrames = 3);
    void LoadLogin();
    PalaceClient::LoginSceneManager* Login() const;
    template <class T>
    T* Controller() const {
        Platform::SceneObject* object = mRuntime->Find("Communication");
        return object ? object->GetComponent<T>() : nullptr;
    }
    bool Shown(const std::string& path) const;
    std::string Scene() const;
    // Request names the stand-in received, in order.
    std::vector<std::string> Requests();
    void Fault(const std::string& request, Palace::DevServer::RestFault::Kind kind,
               const std::string& text = "");
    // Whether the stored settings, as saved to disk, hold the text anywhere.
    bool StoredHolds(const std::string& text) const;
    void Click(const std::string& path);
    void TypeInto(const std::string& path, const std::string& text);

    TempFolder mServerFolder;
    Palace::DevServer::DevServer mServer;
    Palace::DevServer::DevServerAddresses mWhere;
    std::unique_ptr<Platform::StandInActivityBridge> mActivity;
    int mQuits = 0;
    std::vector<std::string> mOpened;
    bool mPlatformSignInFails = false;
    std::string mPlatformUserId = "platform-player-7";
};

} // namespace PalaceClientTests
