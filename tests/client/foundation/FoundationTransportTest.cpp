/*
 * Checks that the client data passes its REST requests through the installed transport and acts on
 * that transport's verdict. A scripted transport gives each request a short address, records what
 * was executed, sent or validated, and looks the verdict up in a table. The fixture swaps a
 * transport in and puts the earlier one back afterwards. Reloads run as routines that the tests
 * step to their end, while the progress setter is a plain call.
 */
#include "client/foundation/FoundationTransport.h"

#include <gtest/gtest.h>

#include <map>

#include "client/foundation/DataCtr.h"
#include "platform/net/HttpClient.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::DataCtr;
using PalaceClient::IFoundationTransport;
using PalaceClient::TransportVerdict;
using Request = std::shared_ptr<Platform::Net::HttpRequest>;

// Builds requests named after the builder, answers each by its address from a table, and records what
// the client data did with them.
class ScriptedTransport : public IFoundationTransport {
public:
    // Keyed by request address. An address without an entry is judged invalid, so a test lists
    // just the requests that should succeed.
    std::map<std::string, TransportVerdict> mAnswers;
    std::vector<std::string> mExecuted;
    std::vector<std::string> mSent;
    std::vector<std::string> mValidated;

    Request SetUserProgressRequest(int32_t progress) override {
        return Platform::Net::HttpRequest::Post("progress/" + std::to_string(progress));
    }
    Request CardInfoByIdListRequest(const std::vector<std::string>&) override {
        return Platform::Net::HttpRequest::Post("cards");
    }
    Request CardGroupsRequest() override { return Platform::Net::HttpRequest::Post("groups"); }
    Request ActivateCardGroupRequest() override { return Platform::Net::HttpRequest::Post("activate"); }
    // Hands back a routine with nothing to wait for, so the request never gets a response and the
    // outcome rests on Validate.
    Platform::Routine Execute(Request request) override {
        mExecuted.push_back(request->Url());
        return Ended();
    }
    bool Send(const Request& request) override {
        mSent.push_back(request->Url());
        return true;
    }
    TransportVerdict Validate(const Platform::Net::HttpRequest& request) override {
        mValidated.push_back(request.Url());
        // The verdict depends on the address alone: "groups" has an entry in the first test and
        // succeeds, while "cards" has none and comes back as "no answer".
        auto found = mAnswers.find(request.Url());
        return found == mAnswers.end() ? TransportVerdict{false, "no answer", {}} : found->second;
    }

private:
    // The lone co_return is what makes this a coroutine, giving Execute a routine to return.
    static Platform::Routine Ended() { co_return; }
};

class FoundationTransportTest : public ClientFixture {
protected:
    // Puts back what Use replaced before the base fixture takes down the rest.
    void TearDown() override {
        PalaceClient::InstallFoundationTransport(std::move(mBefore));
        ClientFixture::TearDown();
    }
    // Once mBefore holds a transport, later calls leave it alone, so the saved original is not
    // replaced by one of the test's own.
    void Use(std::shared_ptr<IFoundationTransport> transport) {
        auto previous = PalaceClient::InstallFoundationTransport(std::move(transport));
        if (!mBefore)
            mBefore = std::move(previous);
    }
    std::shared_ptr<IFoundationTransport> mBefore;
};

TEST_F(FoundationTransportTest, TheClientDataSendsAndJudgesThroughTheInstalledTransport) {
    auto transport = std::make_shared<ScriptedTransport>();
    // The third member is the body the client data parses, here one group without cards.
    transport->mAnswers["groups"] = {true, "", R"({"data":[{"UUID":"g-1","Cards":{}}]})"};
    Use(transport);
    DataCtr& data = DataCtr::Instance();

    int followUps = 0;
    auto groups =
        data.Start(data.ReloadingCardGroups([&](const std::vector<std::string>&) { ++followUps; }, {}));
    // The callback holds followUps by reference, and the checks below read the finished result, so
    // the routine must have ended first.
    ASSERT_TRUE(StepUntil([&] { return !groups.Running(); }));
    EXPECT_EQ(transport->mExecuted, std::vector<std::string>{"groups"});
    EXPECT_EQ(transport->mValidated, std::vector<std::string>{"groups"});
    EXPECT_TRUE(data.IsCurrentStandardGroupCached);
    ASSERT_TRUE(data.CurrentStandardGroupList.has_value());
    ASSERT_EQ(data.CurrentStandardGroupList->size(), 1u);
    EXPECT_EQ(data.CurrentStandardGroupList->front().UUID, "g-1");
    EXPECT_EQ(followUps, 1);

    // An invalid verdict on the card list calls nothing back and keeps what was cached.
    int successes = 0;
    auto cards = data.Start(data.ReloadingCardDetails([&] { ++successes; }));
    ASSERT_TRUE(StepUntil([&] { return !cards.Running(); }));
    EXPECT_EQ(transport->mExecuted.back(), "cards");
    EXPECT_EQ(successes, 0);
    EXPECT_FALSE(data.CurrentCardListInformation.has_value());

    // The progress setter sends without waiting, and only for a change of a known progress.
    data.SetUserProgress(0);
    data.SetUserProgress(3);
    data.SetUserProgress(3);
    // The first 0 sends nothing, the step from 0 to 3 is sent, and the repeated 3 is dropped,
    // which leaves one entry.
    EXPECT_EQ(transport->mSent, std::vector<std::string>{"progress/3"});
}

TEST_F(FoundationTransportTest, WithoutATransportRequestsFailAtOnceAndSayWhy) {
    Use(nullptr);
    ASSERT_FALSE(PalaceClient::IsFoundationTransportInstalled());
    ConsoleLines log;
    DataCtr& data = DataCtr::Instance();
    int followUps = 0;
    auto groups =
        data.Start(data.ReloadingCardGroups([&](const std::vector<std::string>&) { ++followUps; }, {}));
    ASSERT_TRUE(StepUntil([&] { return !groups.Running(); }, 5));
    EXPECT_EQ(followUps, 0);
    EXPECT_FALSE(data.IsCurrentStandardGroupCached);
    data.SetUserProgress(0);
    data.SetUserProgress(1);
    // The local progress moves to 1 even though its request could not be sent.
    EXPECT_EQ(data.GetUserProgress(), 1);
    // The card group reload and the progress change each account for a line; the lower bound lets
    // further lines pass.
    EXPECT_GE(log.Count("No REST transport is installed"), 2);
}

} // namespace
} // namespace PalaceClientTests
