/*
 * Adapts the client's data singletons to the engine's service interface where the engine's header
 * exists; elsewhere only the resource loader is installed. The choice falls at compile time, and
 * the bool returned tells the caller which branch was built. Answers are read from DataCtr at the
 * time of each call, so nothing is cached here.
 */
#include "client/foundation/ClientEngineServices.h"

#if __has_include("engine/foundation/IClientServices.h")

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "engine/foundation/IClientServices.h"

namespace PalaceClient {

namespace {

// Engine threads read these while a match runs; the client data does not change them then.
class ClientEngineServices : public GameplayEngine::LoaderClientServices {
public:
    ClientEngineServices() : LoaderClientServices(LoadCtr::Instance()) {}

    bool IsReplayMode() const override { return DataCtr::Instance().isReplayMode; }
    bool IsGuideMode() const override { return DataCtr::Instance().isGuideMode; }
    std::string PlayerDisplayName(const std::string& playerID) const override {
        return DataCtr::Instance().GetPlayerNameByUID(playerID);
    }
    std::optional<std::string> PlayerCardCollection() const override {
        // False stands for a human player; the result is empty when no card groups are loaded or
        // none is marked as the default.
        std::optional<nlohmann::ordered_json> summary = DataCtr::ContructPlayersCardCollectionList(false);
        if (!summary)
            return std::nullopt;
        return summary->dump();
    }
};

} // namespace

bool InstallClientEngineServices() {
    GameplayEngine::ClientServices::Install(std::make_shared<ClientEngineServices>());
    return true;
}

} // namespace PalaceClient

#else

#include "client/foundation/LoadCtr.h"

namespace PalaceClient {

bool InstallClientEngineServices() {
    LoadCtr::InstallAsEngineLoader();
    return false;
}

} // namespace PalaceClient

#endif
