#pragma once

#include <memory>

namespace Platform {
class Runtime;
}

namespace PalaceClient {

// What InstallClientFoundation put in place; dropping it takes the installed services out again, so it
// must outlive the runtime's run.
class ClientFoundation {
public:
    ClientFoundation();
    ~ClientFoundation();
    ClientFoundation(const ClientFoundation&) = delete;
    ClientFoundation& operator=(const ClientFoundation&) = delete;

    struct Parts;
    std::unique_ptr<Parts> mParts;
};

// Connects the client's foundation to the rest of the client and to the platform, once at start-up:
// the session the replay, storage and task controllers read (the client data, text tables, resource
// loader and environment); the scene services (usage metrics, the team-chat reporter, the socket
// client's dry run, the next VS match against the computer, the reward manager); what the loading
// dialog's abort button watches (the REST sender, the socket client); the reward acknowledgement;
// the platform's ad and game-service stand-ins; the shared dialog templates; a placeholder scene for
// every build index that has no scene yet; what the client supplies to the engine; and the REST side's
// wiring (NetWiring). Call it after the screens that exist have registered
// their scenes and after ClientStartUp::Begin has installed the environment.
std::unique_ptr<ClientFoundation> InstallClientFoundation(Platform::Runtime& runtime);

} // namespace PalaceClient
