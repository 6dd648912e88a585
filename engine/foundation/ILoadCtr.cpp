/*
 * Keeps one loader for the whole process behind a mutex and reads required text files through it,
 * turning a missing loader or a missing file into a QVException.
 */
#include "engine/foundation/ILoadCtr.h"

#include "engine/foundation/QVException.h"

#include <mutex>

namespace GameplayEngine {

namespace {

struct LoaderSlot {
    std::mutex mLock;
    std::shared_ptr<ILoadCtr> mLoader;
};

LoaderSlot& GetSlot() {
    static LoaderSlot slot;
    return slot;
}

} // namespace

void ILoadCtr::SetInstance(std::shared_ptr<ILoadCtr> loader) {
    LoaderSlot& slot = GetSlot();
    std::lock_guard<std::mutex> lock(slot.mLock);
    slot.mLoader = std::move(loader);
}

std::shared_ptr<ILoadCtr> ILoadCtr::GetInstance() {
    LoaderSlot& slot = GetSlot();
    std::lock_guard<std::mutex> lock(slot.mLock);
    return slot.mLoader;
}

std::string ILoadCtr::LoadRequiredTextFile(const std::string& path) {
    // This copy of the shared pointer keeps the loader alive through the read even if SetInstance
    // replaces it meanwhile, and the lock is not held during the read.
    std::shared_ptr<ILoadCtr> loader = GetInstance();
    if (!loader) {
        throw QVException("No table loader is installed to load " + path);
    }
    std::optional<std::string> text = loader->LoadTextFile(path, false);
    if (!text.has_value()) {
        throw QVException("Cannot find the table " + path);
    }
    return std::move(*text);
}

} // namespace GameplayEngine
