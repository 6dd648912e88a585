#include "tests/client/collection/CollectionTestSupport.h"

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/QVEventDispatcher.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/RemoteManagers.h"
#include "platform/net/HttpClient.h"
#include "tools/devserver/CollectionStandIn.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {

using namespace PalaceClient;

void CollectionStandInFixture::StartAndSignIn(const std::string& email, const std::string& password,
                                              const std::string& name) {
    Palace::DevServer::DevServerOptions options;
    options.mDataDir = PALACE_DATA_DIR;
    options.mOutputDir = mServerFolder.Path().string();
    mWhere = mServer.Start(options);
    WordParser& words = WordParser::Instance();
    words.loadInitString();
    words.loadString();
    words.SetServerAddressParams(mWhere.mRestHttp);
    GameManager::ResetInstance();
    Palace::DevServer::CollectionStandIn::Reseed();
    ASSERT_TRUE(Send(HTTPRequestGenerator::GenerateRegisterRequest(email, password, name)));
    bool signedIn = false;
    GameManager::Instance()->authenticationManager->MakeLoginRequest(
        email, password,
        [&](const nlohmann::ordered_json& answer) {
            signedIn = DataCtr::Instance().RecordUserInformation(answer);
        },
        [&](const HTTPValidateResult&) {});
    // The error callback does nothing, so a refused login leaves the flag false and shows up here
    // as a failed wait.
    ASSERT_TRUE(StepUntil([&] { return signedIn; }));
}

void CollectionStandInFixture::TearDown() {
    // The client's singletons go first, while the server still runs; the base fixture is torn down
    // last.
    GameManager::ResetInstance();
    HTTPRequestDoll::ResetInstance();
    QVEventDispatcher::ResetInstance();
    mServer.Stop();
    ClientFixture::TearDown();
}

bool CollectionStandInFixture::Send(const HTTPRequestGenerator::Request& request) {
    mHost.Start(HTTPRequestDoll::Instance().CallVioletToExecute(request));
    // The && keeps the validator from reading a request that has not finished.
    return StepUntil([&] { return request->IsDone(); }) &&
           HTTPRequestValidator::IsHTTPRequestValidate(*request).IsValid();
}

std::vector<Palace::DevServer::RecordedRequest> CollectionStandInFixture::Sent(const std::string& name) {
    return mServer.Control().RequestsNamed(name);
}

} // namespace PalaceClientTests
