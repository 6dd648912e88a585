/*
 * Reads text and whole-number settings through an optional lookup, with a fallback for missing
 * values.
 */
#include "platform/services/ServiceSettings.h"

#include <charconv>

namespace Platform::Detail {

std::string SettingText(const SettingLookup& lookup, std::string_view key, std::string_view fallback) {
    if (lookup) {
        if (auto v = lookup(key)) return *v;
    }
    return std::string(fallback);
}

int SettingInt(const SettingLookup& lookup, std::string_view key, int fallback) {
    const std::string text = SettingText(lookup, key, "");
    int v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text has to be a number in int range; "12x" gives the fallback, not 12.
    if (text.empty() || ec != std::errc() || p != text.data() + text.size()) return fallback;
    return v;
}

} // namespace Platform::Detail
