/*
 * Holds one process-wide environment and reads configuration values through its mSetting callback,
 * giving the caller's fallback for what is missing or unreadable.
 */
#include "client/foundation/ClientEnvironment.h"

#include <charconv>

namespace PalaceClient {

namespace {
ClientEnvironment& Slot() {
    static ClientEnvironment environment;
    return environment;
}
} // namespace

std::string ClientEnvironment::Setting(const std::string& key, const std::string& fallback) const {
    if (!mSetting)
        return fallback;
    std::optional<std::string> value = mSetting(key);
    return value ? *value : fallback;
}

int ClientEnvironment::SettingInt(const std::string& key, int fallback) const {
    if (!mSetting)
        return fallback;
    std::optional<std::string> value = mSetting(key);
    if (!value)
        return fallback;
    int number = 0;
    const char* begin = value->data();
    const char* end = begin + value->size();
    // The pointer check demands that the whole text is a number: "12" gives 12, while "12ms", an
    // empty text and 99999999999 (out of range for int) give the fallback.
    auto [ptr, error] = std::from_chars(begin, end, number);
    if (error != std::errc{} || ptr != end)
        return fallback;
    return number;
}

bool ClientEnvironment::HasSetting(const std::string& key) const {
    return mSetting && mSetting(key).has_value();
}

ClientEnvironment& ClientEnvironment::Current() {
    return Slot();
}

void ClientEnvironment::Install(ClientEnvironment environment) {
    // The slot is assigned, not replaced, so references taken earlier from Current then see the
    // new values.
    Slot() = std::move(environment);
}

} // namespace PalaceClient
