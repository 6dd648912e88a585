#include "tests/client/table/TableTestSupport.h"

namespace PalaceClientTests {

std::string ServerMessage(int actionID, const std::string& clientActionMembers) {
    std::string text = R"({"clientAction": {"clientActionID": )" + std::to_string(actionID);
    if (!clientActionMembers.empty())
        text += ", " + clientActionMembers;
    return text + "}}";
}

} // namespace PalaceClientTests
