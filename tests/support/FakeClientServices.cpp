/*
 * Answers client service queries from values a test sets, and swaps such services in for the
 * length of a scope. Getters and setters take the same mutex, and the getters return copies, so no
 * reference to guarded data leaves the lock.
 */
#include "tests/support/FakeClientServices.h"

#include <utility>

namespace PalaceTest {

// Takes the loader from the services installed at this moment, so build it before a
// ScopedClientServices puts others in place.
FakeClientServices::FakeClientServices() : LoaderClientServices(GameplayEngine::ClientServices::Get()) {}

FakeClientServices::FakeClientServices(std::shared_ptr<GameplayEngine::ILoadCtr> loader)
    : LoaderClientServices(std::move(loader)) {}

bool FakeClientServices::IsReplayMode() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mReplay;
}

bool FakeClientServices::IsGuideMode() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mGuide;
}

// A player without a set name is shown by ID, so a test needs to name only the players it cares
// about.
std::string FakeClientServices::PlayerDisplayName(const std::string& playerID) const {
    std::lock_guard<std::mutex> guard(mLock);
    auto found = mNames.find(playerID);
    return found != mNames.end() ? found->second : playerID;
}

std::optional<std::string> FakeClientServices::PlayerCardCollection() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mCollection;
}

void FakeClientServices::SetReplayMode(bool replay) {
    std::lock_guard<std::mutex> guard(mLock);
    mReplay = replay;
}

void FakeClientServices::SetGuideMode(bool guide) {
    std::lock_guard<std::mutex> guard(mLock);
    mGuide = guide;
}

void FakeClientServices::SetDisplayName(const std::string& playerID, const std::string& name) {
    std::lock_guard<std::mutex> guard(mLock);
    mNames[playerID] = name;
}

void FakeClientServices::SetPlayerCardCollection(std::optional<std::string> collectionJson) {
    std::lock_guard<std::mutex> guard(mLock);
    mCollection = std::move(collectionJson);
}

// Install hands back the services it replaces, and they are kept for the destructor.
ScopedClientServices::ScopedClientServices(std::shared_ptr<GameplayEngine::IClientServices> services)
    : mPrevious(GameplayEngine::ClientServices::Install(std::move(services))) {}

// Nested scopes must end in reverse order. If the outer one ended first, the inner one would later
// put the outer one's services back.
ScopedClientServices::~ScopedClientServices() {
    GameplayEngine::ClientServices::Install(std::move(mPrevious));
}

} // namespace PalaceTest
