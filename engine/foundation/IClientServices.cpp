/*
 * Keeps the process-wide client services in one mutex-guarded slot and falls back to a shared
 * neutral object when the slot is empty. Callers receive their own shared pointer, so the mutex is
 * held only while the slot is read or swapped, not while a service runs.
 */
#include "engine/foundation/IClientServices.h"

#include <mutex>
#include <utility>

#include "engine/foundation/QVException.h"

namespace GameplayEngine {

namespace {

struct ServicesSlot {
    std::mutex mLock;
    std::shared_ptr<IClientServices> mServices;
};

// A function-local static is built on first use, thread-safely, so the slot is ready even for a
// call during static initialisation.
ServicesSlot& Slot() {
    static ServicesSlot slot;
    return slot;
}

// Must be one single object, because Install recognises it by comparing pointers.
const std::shared_ptr<IClientServices>& NeutralServices() {
    static const std::shared_ptr<IClientServices> neutral = std::make_shared<LoaderClientServices>(nullptr);
    return neutral;
}

} // namespace

LoaderClientServices::LoaderClientServices(std::shared_ptr<ILoadCtr> loader) : mLoader(std::move(loader)) {}

std::optional<std::string> LoaderClientServices::LoadTextFile(const std::string& path, bool loadDefault) {
    return mLoader != nullptr ? mLoader->LoadTextFile(path, loadDefault) : std::nullopt;
}

std::shared_ptr<IClientServices> ClientServices::Install(std::shared_ptr<IClientServices> services) {
    // Putting back what Get answered before any install goes back to "none installed".
    if (services == NeutralServices()) {
        services = nullptr;
    }
    ServicesSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mLock);
    // The old services are handed to the caller rather than dropped here, so their destructor
    // cannot run under the mutex.
    std::shared_ptr<IClientServices> previous = std::move(slot.mServices);
    slot.mServices = std::move(services);
    return previous;
}

std::shared_ptr<IClientServices> ClientServices::Get() {
    ServicesSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mLock);
    return slot.mServices != nullptr ? slot.mServices : NeutralServices();
}

bool ClientServices::IsInstalled() {
    ServicesSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mLock);
    return slot.mServices != nullptr;
}

std::string ClientServices::LoadRequiredTextFile(const std::string& path) {
    const std::shared_ptr<IClientServices> services = Get();
    // The cast also matches classes derived from LoaderClientServices. Checking for a null loader
    // first separates a forgotten install from a table that does not exist, as both would
    // otherwise come back as an empty result.
    const auto* overLoader = dynamic_cast<const LoaderClientServices*>(services.get());
    if (overLoader != nullptr && overLoader->GetLoader() == nullptr) {
        throw QVException("No table loader is installed to load " + path);
    }
    std::optional<std::string> text = services->LoadTextFile(path, false);
    if (!text.has_value()) {
        throw QVException("Cannot find the table " + path);
    }
    return std::move(*text);
}

std::string ClientServices::DisplayName(const std::string& playerID) {
    return Get()->PlayerDisplayName(playerID);
}

} // namespace GameplayEngine
