#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/foundation/IClientServices.h"

namespace PalaceTest {

// The client services a test sets up: the tables of the installed loader (or of the given one), and
// replay / guide flags, display names by player ID and a card collection the test chooses. Safe to read
// from engine threads while the test thread changes it.
class FakeClientServices : public GameplayEngine::LoaderClientServices {
public:
    // Over the loader of the services installed now, so the tables stay what the test environment loaded.
    FakeClientServices();
    explicit FakeClientServices(std::shared_ptr<GameplayEngine::ILoadCtr> loader);

    bool IsReplayMode() const override;
    bool IsGuideMode() const override;
    std::string PlayerDisplayName(const std::string& playerID) const override;
    std::optional<std::string> PlayerCardCollection() const override;

    void SetReplayMode(bool replay);
    void SetGuideMode(bool guide);
    void SetDisplayName(const std::string& playerID, const std::string& name);
    void SetPlayerCardCollection(std::optional<std::string> collectionJson);

private:
    mutable std::mutex mLock;
    bool mReplay = false;
    bool mGuide = false;
    std::map<std::string, std::string> mNames;
    std::optional<std::string> mCollection;
};

// Installs client services for one scope and puts the previous ones back when it ends.
class ScopedClientServices {
public:
    explicit ScopedClientServices(std::shared_ptr<GameplayEngine::IClientServices> services);
    ~ScopedClientServices();
    ScopedClientServices(const ScopedClientServices&) = delete;
    ScopedClientServices& operator=(const ScopedClientServices&) = delete;

private:
    std::shared_ptr<GameplayEngine::IClientServices> mPrevious;
};

} // namespace PalaceTest
