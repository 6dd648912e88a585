#pragma once

// The stand-ins for outside services read their outcomes from settings, so tests and local play can
// script a failure. The client passes its settings reader as a lookup; the platform knows no table.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

using SettingLookup = std::function<std::optional<std::string>(std::string_view key)>;

namespace Detail {
std::string SettingText(const SettingLookup& lookup, std::string_view key, std::string_view fallback);
int SettingInt(const SettingLookup& lookup, std::string_view key, int fallback);
} // namespace Detail

} // namespace Platform
