#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/foundation/ILoadCtr.h"

namespace GameplayEngine {

// What the engine needs of the client that runs it, in one place: the table and text loading (ILoadCtr),
// whether a recorded match is being played back or a guide battle is on, how a player's name reads on
// the table, and the signed-in player's card collection for a set-up deck's PLAYER_CARD_COLLECTION
// placeholder. The client installs its implementation once at start-up (ClientServices::Install);
// headless tools and tests install a LoaderClientServices over a data folder, or a fake.
//
// Called from any engine thread: an implementation answers without blocking on the engine.
class IClientServices : public ILoadCtr {
public:
    // The client is playing a recorded match back: its instances then keep no record of what the
    // server sent (the replay itself is that record).
    virtual bool IsReplayMode() const = 0;
    // The match is a guide (story) battle.
    virtual bool IsGuideMode() const = 0;
    // The name a player shows under on the table (tips, pile names, result dialogs); the player ID when
    // the client knows no other.
    virtual std::string PlayerDisplayName(const std::string& playerID) const = 0;
    // The JSON text of the signed-in player's deck summary: an array of {"Type", "Level", "Count"} entries,
    // one per card class, leader classes first. None when nobody is signed in or the player has no
    // default card group.
    virtual std::optional<std::string> PlayerCardCollection() const = 0;
};

// Client services over a table loader; every other answer is the neutral one (no replay, no guide, the
// player ID as name, no collection). Headless tools use it as it is; a client or a fake overrides what it
// knows.
class LoaderClientServices : public IClientServices {
public:
    explicit LoaderClientServices(std::shared_ptr<ILoadCtr> loader);

    // Through the loader; none without one.
    std::optional<std::string> LoadTextFile(const std::string& path, bool loadDefault) override;
    bool IsReplayMode() const override { return false; }
    bool IsGuideMode() const override { return false; }
    std::string PlayerDisplayName(const std::string& playerID) const override { return playerID; }
    std::optional<std::string> PlayerCardCollection() const override { return std::nullopt; }

    const std::shared_ptr<ILoadCtr>& GetLoader() const { return mLoader; }

private:
    std::shared_ptr<ILoadCtr> mLoader;
};

// The install point of the client services, and the roads every engine caller takes through them.
class ClientServices {
public:
    // Installs the services and returns the previous ones (null when none were installed); installing
    // null goes back to the neutral services without tables. The client calls it once at start-up; a test
    // installs its fake through ScopedClientServices. Services in use by another thread stay alive until
    // that use ends.
    static std::shared_ptr<IClientServices> Install(std::shared_ptr<IClientServices> services);
    // The installed services; never null (without an install: the neutral services without tables).
    static std::shared_ptr<IClientServices> Get();
    // Whether a client, tool or test installed services.
    static bool IsInstalled();

    // The whole text of a data table through the installed services. A missing file raises a QVException
    // naming the path.
    static std::string LoadRequiredTextFile(const std::string& path);
    // The one road to a player's display name.
    static std::string DisplayName(const std::string& playerID);
};

} // namespace GameplayEngine
