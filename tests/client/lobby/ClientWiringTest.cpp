#include "client/lobby/ClientWiring.h"

#include <gtest/gtest.h>

#include "client/foundation/AdManage.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/FoundationSession.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/SharedDialogs.h"
#include "client/foundation/SharedPopups.h"
#include "client/net/QVSocketCtr.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/TemplateLibrary.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient;

class ClientWiringTest : public ClientFixture {};

TEST_F(ClientWiringTest, TheWiringInstallsEverythingOnceAndTakesItOutAgain) {
    // A screen that exists keeps its scene; the other indices get placeholders.
    mRuntime->Scenes().RegisterScene(SceneControllerBase::MAIN_MENU, "mainScene", [](Platform::Runtime&) {});
    {
        auto foundation = InstallClientFoundation(*mRuntime);
        EXPECT_NE(dynamic_cast<ClientFoundationSession*>(&FoundationSession()), nullptr);
        EXPECT_NE(AdManage::Service(), nullptr);
        EXPECT_TRUE(mRuntime->Templates().Exists(SharedDialogTemplates::NOTICE));
        EXPECT_TRUE(mRuntime->Scenes().HasScene(SceneControllerBase::STORY));
        const LoadingProbes& probes = LoadingProbes::Current();
        ASSERT_TRUE(probes.mRestBusy && probes.mSocketConnecting && probes.mRoomPollRunning);
        EXPECT_FALSE(probes.mRestBusy());
        EXPECT_FALSE(probes.mSocketConnecting());
        EXPECT_FALSE(probes.mRoomPollRunning());
        EXPECT_TRUE(RewardDialogManagr::Acknowledge());
        // The socket's dry run for an offline battle reaches the socket client, not the recording
        // stand-in (which may still hold calls that earlier tests of the process made).
        SceneServices::Current().mCalls.clear();
        SceneServices::Current().mSocketDryRun();
        EXPECT_TRUE(SceneServices::Current().mCalls.empty());
        EXPECT_TRUE(QVSocketCtr::Instance().DryRun.load());
        EXPECT_TRUE(QVSocketCtr::Instance().IfConnected());
        QVSocketCtr::ResetInstance();
    }
    EXPECT_EQ(AdManage::Service(), nullptr);
    EXPECT_FALSE(LoadingProbes::Current().mRestBusy);
    EXPECT_FALSE(RewardDialogManagr::Acknowledge());
    // The recording services are back.
    SceneServices::Current().mSocketDryRun();
    EXPECT_EQ(SceneServices::Current().mCalls, std::vector<std::string>{"socket:dry-run"});
    SceneServices::ResetToRecording();
}

} // namespace
} // namespace PalaceClientTests
