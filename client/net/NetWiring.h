#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Platform {
class Runtime;
}

namespace PalaceClient {

class IClientCallsOut;

// Connects the REST side of the client to the rest of the app, once at start-up, after the client
// foundation and the login scene have installed their calls out:
// - the client foundation's own requests (progress, card and card-group reloads, icon and hot-patch
//   downloads) go through this layer's sender, builders and validator;
// - the calls the client data makes into this layer (the team-chat token of a sign-in answer, the
//   shop's item list, card-group saves) reach the team-chat reporter and the remote-call managers;
// - the team-chat reporter's screenshot is the render device's current frame as PNG;
// - the user-detail popup asks the older REST front end for a user's information.
// Every other call goes on to whatever calls out were installed before.
class NetWiring {
public:
    static void Install();
    // Takes the wiring out again (tests, shutdown): the calls out installed before come back.
    static void Uninstall();

    // The current frame of the runtime's UI as PNG bytes; nothing without a UI or a picture.
    static std::optional<std::string> CaptureScreenPng();
};

} // namespace PalaceClient
