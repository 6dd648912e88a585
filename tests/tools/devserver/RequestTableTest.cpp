#include "tools/devserver/RequestTable.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "tools/devserver/RestApi.h"

namespace {

using Palace::DevServer::RequestTable;
using Palace::DevServer::RestApi;

TEST(RequestTableTest, TheShippedTableNamesEveryRequestOnceWithClientOnlyFirst) {
    const RequestTable table = RequestTable::FromFile(std::string(PALACE_DATA_DIR) + "/csv/requestUrl.csv");
    const std::vector<std::string> handled = RestApi::HandledNames();
    // The table and the stand-in know the same requests, in both directions.
    EXPECT_EQ(std::set<std::string>(table.Names().begin(), table.Names().end()),
              std::set<std::string>(handled.begin(), handled.end()));
    std::set<std::string> routes;
    for (const auto& [name, path] : table.Paths()) {
        EXPECT_EQ(path.rfind("/client/", 0), 0u) << name;
        EXPECT_EQ(path.find("client", 2), std::string::npos) << name;
        // No two requests share a route under either API prefix.
        for (const char* prefix : {"client", "tambrisk"}) {
            EXPECT_TRUE(routes.insert(RequestTable::ApplyPrefix(path, prefix)).second) << name << " " << prefix;
        }
    }
    for (const char* name : {"login", "waitforroom", "getremotestorageauthtoken", "marketplaceGetItemList",
                             "marketplacegetitemlist", "aichatPresetNoAnswer", "bindregister"}) {
        EXPECT_NO_THROW(table.PathOf(name)) << name;
    }
}

TEST(RequestTableTest, ThePrefixRuleReplacesClientAndDropsMatchmakingOnlyForClient) {
    EXPECT_EQ(RequestTable::ApplyPrefix("/client/matchmaking/quickmatch/", "client"), "/client/quickmatch/");
    EXPECT_EQ(RequestTable::ApplyPrefix("/client/matchmaking/quickmatch/", "tambrisk"),
              "/tambrisk/matchmaking/quickmatch/");
    EXPECT_EQ(RequestTable::ApplyPrefix("/client/account/login/", "tambrisk"), "/tambrisk/account/login/");
}

TEST(RequestTableTest, MalformedRowsAreRefusedNamingTheRow) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"login\n", "a request name and a path"},
        {"login,client/account/login/\n", "does not start with /"},
        {"login,/client/account/login?x=1\n", "character"},
        {"login,/api/client/login/\n", "first element"},
        {"login,/client/clientKey/\n", "first element"},
        {"login,/client/a/\nlogin,/client/b/\n", "listed twice"},
    };
    for (const auto& [rows, message] : cases) {
        try {
            RequestTable::FromText("RequestName,Path\n" + rows, "test.csv");
            ADD_FAILURE() << "accepted: " << rows;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("test.csv row"), std::string::npos) << error.what();
        }
    }
}

} // namespace
