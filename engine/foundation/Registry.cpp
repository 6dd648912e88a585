#include "engine/foundation/Registry.h"

#include <cstdlib>
#include <cxxabi.h>

namespace GameplayEngine {

namespace {

struct NameCache {
    std::shared_mutex mMutex;
    std::unordered_map<std::type_index, std::string> mQualified;
};

NameCache& GetNameCache() {
    static NameCache cache;
    return cache;
}

std::string Demangle(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr) {
        std::free(demangled);
        return mangled;
    }
    std::string result(demangled);
    std::free(demangled);
    return result;
}

// Cuts the template arguments off a qualified name, keeping what stands before the first "<".
std::string_view WithoutTemplateArguments(std::string_view name) {
    const auto open = name.find('<');
    return open == std::string_view::npos ? name : name.substr(0, open);
}

} // namespace

std::string QualifiedClassName(const std::type_info& type) {
    NameCache& cache = GetNameCache();
    const std::type_index key(type);
    {
        std::shared_lock lock(cache.mMutex);
        auto it = cache.mQualified.find(key);
        if (it != cache.mQualified.end()) {
            return it->second;
        }
    }
    std::string name = Demangle(type.name());
    std::unique_lock lock(cache.mMutex);
    return cache.mQualified.emplace(key, std::move(name)).first->second;
}

std::string RegistryFullName(const std::type_info& type) {
    const std::string qualified = QualifiedClassName(type);
    const std::string_view plain = WithoutTemplateArguments(qualified);
    std::string dotted;
    dotted.reserve(plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] == ':' && i + 1 < plain.size() && plain[i + 1] == ':') {
            dotted.push_back('.');
            ++i;
        } else {
            dotted.push_back(plain[i]);
        }
    }
    return dotted;
}

std::string ShortClassName(const std::type_info& type) {
    // Logs and listeners ask this for every action an engine digests. A type's name never changes, so
    // each thread keeps the short names it has made: no lock, and no copy of the long qualified name
    // (the short ones mostly fit in the string itself).
    thread_local std::unordered_map<std::type_index, std::string> shortNames;
    const std::type_index key(type);
    auto known = shortNames.find(key);
    if (known != shortNames.end()) {
        return known->second;
    }
    const std::string qualified = QualifiedClassName(type);
    const std::string_view plain = WithoutTemplateArguments(qualified);
    const auto separator = plain.rfind("::");
    std::string name(separator == std::string_view::npos ? plain : plain.substr(separator + 2));
    shortNames.emplace(key, name);
    return name;
}

} // namespace GameplayEngine
