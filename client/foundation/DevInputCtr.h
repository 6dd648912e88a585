#pragma once

#include <string>

#include "platform/scene/Component.h"

namespace PalaceClient {

// The developer panel where another REST server's address is typed. The three inputs start with the
// stored values; confirming makes the address the server address and stores the inputs.
class DevInputCtr : public Platform::Component {
public:
    static constexpr const char* DEFAULT_SERVER_ADDRESS = "127.0.0.1";

    std::string ServerAddr;
    std::string ServerPort;
    std::string APIPrefix;
    // The confirmation shown after a change.
    std::string ErrorMessage;
    bool ErrorNoticeDialogShown = false;

    void UpdateServerAddr();

protected:
    void Start() override;
};

} // namespace PalaceClient
