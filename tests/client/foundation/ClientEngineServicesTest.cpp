#include "client/foundation/ClientEngineServices.h"

#include <gtest/gtest.h>

// The engine's client interface arrives with the engine's seams; until then there is nothing to test.
#if __has_include("engine/foundation/IClientServices.h")

#include "client/foundation/DataCtr.h"
#include "engine/foundation/IClientServices.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::DataCtr;
using PalaceClient::UserDataContent;

class ClientEngineServicesTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        mPrevious = GameplayEngine::ClientServices::Get();
        ASSERT_TRUE(PalaceClient::InstallClientEngineServices());
    }
    void TearDown() override {
        GameplayEngine::ClientServices::Install(mPrevious);
        ClientFixture::TearDown();
    }
    std::shared_ptr<GameplayEngine::IClientServices> mPrevious;
};

TEST_F(ClientEngineServicesTest, TheEngineSeesTheClientDataAsItIsNow) {
    auto services = GameplayEngine::ClientServices::Get();
    DataCtr& data = DataCtr::Instance();
    EXPECT_FALSE(services->IsReplayMode());
    EXPECT_FALSE(services->IsGuideMode());
    data.isReplayMode = true;
    data.isGuideMode = true;
    EXPECT_TRUE(services->IsReplayMode());
    EXPECT_TRUE(services->IsGuideMode());
    data.isGuideMode = false;

    // Names come from the room's seats; an id nobody holds is its own name.
    UserDataContent user("1002");
    user.UserName = "Bea";
    data.RoomData.RefreshUserData(1, user);
    EXPECT_EQ(GameplayEngine::ClientServices::DisplayName("1002"), "Bea");
    EXPECT_EQ(GameplayEngine::ClientServices::DisplayName("9999"), "9999");

    // Without a default card group there is no collection to fill a deck with.
    EXPECT_FALSE(services->PlayerCardCollection());
    // Tables come through the client's loader.
    EXPECT_NE(GameplayEngine::ClientServices::LoadRequiredTextFile("csv/BGMList.txt").find("loginScene"),
              std::string::npos);
}

} // namespace
} // namespace PalaceClientTests

#endif
