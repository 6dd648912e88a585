#pragma once

#include <string>
#include <vector>

#include "client/foundation/KeptObject.h"
#include "client/net/HTTPRequestGenerator.h"
#include "tests/client/ClientTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {

// The collection's tests against the REST stand-in: the stand-in started in-process, the client's texts
// loaded and pointed at it, and a new player registered and signed in by e-mail.
class CollectionStandInFixture : public ClientFixture {
protected:
    // Starts the stand-in and signs the player in (a failure ends the test's set-up).
    void StartAndSignIn(const std::string& email, const std::string& password, const std::string& name);
    void TearDown() override;
    // Sends through the sender and waits for a valid answer.
    bool Send(const PalaceClient::HTTPRequestGenerator::Request& request);
    std::vector<Palace::DevServer::RecordedRequest> Sent(const std::string& name);

    TempFolder mServerFolder;
    Palace::DevServer::DevServer mServer;
    Palace::DevServer::DevServerAddresses mWhere;
    PalaceClient::KeptObject mHost{"CollectionTestHost"};
};

} // namespace PalaceClientTests
