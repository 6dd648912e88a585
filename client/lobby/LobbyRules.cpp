/*
 * Holds stateless decisions and conversions: sign-in preferences, window switching, registration
 * checks, timestamp parsing and task or reward formatting. Each function works from its arguments
 * alone and reports its result by value, leaving the caller to act on it. Where an input may have
 * no valid result, an empty optional says so instead of an exception; for RegistrationError,
 * though, empty means that the input passed.
 */
#include "client/lobby/LobbyRules.h"

#include <cctype>
#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>

#include "client/foundation/WordParser.h"
#include "engine/foundation/QVString.h"

namespace PalaceClient::LobbyRules {

// The stored last-login number equals the kind passed in. Steam, iOS and unknown numbers fall
// through to the empty result.
std::optional<PrefValues> PrefValuesFor(int kind) {
    switch (kind) {
    case static_cast<int>(LoginType::Regular):
        return PrefValues{"NO", "NOT", 0};
    case static_cast<int>(LoginType::Guest):
        return PrefValues{"YES", "NOT", 1};
    case static_cast<int>(LoginType::WeChat):
        return PrefValues{"NO", "YES", 2};
    case static_cast<int>(LoginType::Google):
        return PrefValues{"NO", "YES", 3};
    default:
        return std::nullopt;
    }
}

std::optional<WindowSwitch> WindowSwitchFor(const std::string& name) {
    using W = LoginWindow;
    constexpr bool RESET = true;
    constexpr bool PLAIN = false;
    // The registration windows all hide the start button and the four main windows but their own.
    const auto registration = [&](W shown) {
        WindowSwitch rule{shown, {{W::StartGame, PLAIN}}, false, true};
        for (W window : {W::Login, W::Register, W::QuickLogin, W::WeChatLogin}) {
            if (window != shown)
                rule.mHidden.emplace_back(window, RESET);
        }
        return rule;
    };
    if (name == "StartGame") {
        return WindowSwitch{W::StartGame,
                            {{W::Register, RESET},
                             {W::Login, RESET},
                             {W::QuickLogin, PLAIN},
                             {W::WeChatLogin, PLAIN},
                             {W::GoogleRegister, PLAIN}},
                            true,
                            false};
    }
    if (name == "Login") {
        WindowSwitch rule = registration(W::Login);
        rule.mHidden.emplace_back(W::GoogleRegister, PLAIN);
        rule.mHidden.emplace_back(W::SteamRegister, PLAIN);
        return rule;
    }
    const std::pair<const char*, W> simple[] = {
        {"Register", W::Register}, {"QuickLogin", W::QuickLogin}, {"WeChatLogin", W::WeChatLogin}};
    // These three differ only in the window shown. Names must match exactly, including case.
    for (const auto& [window, kind] : simple) {
        if (name == window) {
            WindowSwitch rule = registration(kind);
            rule.mHidden.emplace_back(W::GoogleRegister, PLAIN);
            return rule;
        }
    }
    if (name == "GoogleRegister")
        return registration(W::GoogleRegister);
    if (name == "SteamRegister") {
        WindowSwitch rule = registration(W::SteamRegister);
        rule.mHidden.emplace_back(W::GoogleRegister, PLAIN);
        return rule;
    }
    if (name == "GameCenterRegister") {
        WindowSwitch rule = registration(W::GameCenterRegister);
        rule.mHidden.emplace_back(W::GoogleRegister, PLAIN);
        rule.mHidden.emplace_back(W::SteamRegister, PLAIN);
        return rule;
    }
    return std::nullopt;
}

// Exactly 50 already gets the long-wait question; 49.9 gets the ordinary one.
const char* HotPatchQuestionKey(float megabytes) {
    return megabytes < 50.0f ? "TXT_HOTPATCH_CONFIRMATION" : "TXT_HOTPATCH_LONG_WAIT_CONFIRMATION";
}

std::string HotPatchSizeText(float megabytes) {
    return GameplayEngine::QVString::Format("{0:0.0}", {static_cast<double>(megabytes)});
}

std::optional<std::string> RegistrationError(const std::string& email, const std::string& nickname,
                                             const std::string& password, const std::string& confirmation) {
    if (password != confirmation)
        return "ERROR_NOT_SAME_PASS";
    if (!WordParser::ValidateUserName(nickname, 12))
        return "USERNAME_INVALID";
    if (!WordParser::ValidateEmail(email))
        return "EMAIL_INVALID";
    // Must precede the length check, which would otherwise report an empty password as too short.
    // Two empty passwords match each other, so they do get this far.
    if (password.empty())
        return "NO_INPUT_PASSWORD";
    // Eight characters are enough, whatever their size in bytes.
    if (CharacterCount(password) < 8)
        return "ERROR_NOT_ENOUGH_PASS_LENGTH";
    return std::nullopt;
}

std::size_t CharacterCount(const std::string& text) {
    // Characters, not bytes: a password of seven CJK letters is still seven long.
    std::size_t characters = 0;
    for (unsigned char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so skipping them counts one per code
        // point: "é", stored as C3 A9, counts once. A separate combining mark counts as its own
        // character.
        if ((c & 0xC0) != 0x80)
            ++characters;
    }
    return characters;
}

namespace {

// Reads exactly count decimal digits starting at at; signs and spaces fail. It checks the bounds
// itself, so callers may pass positions past the end. On failure value may already hold a partial
// number.
bool Digits(const std::string& text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end, so January and February
    // belong to the year before. For 1970-01-01 this gives y 1969, era 4, yoe 369, doy 306 and doe
    // 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted first to round down: -1 falls
    // in era -1, with yoe 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

std::optional<std::int64_t> ParseTimestampFromExternalSource(const std::string& body) {
    // With exceptions off, malformed JSON gives a discarded value, which fails the is_object test
    // below.
    const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("currentDateTime") || !parsed["currentDateTime"].is_string())
        return std::nullopt;
    const std::string text = parsed["currentDateTime"].get<std::string>();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The shortest accepted text is "YYYY-MM-DDTHH:MM", 16 characters. The size test comes before
    // the direct indexing, so the separators can be read without further bounds checks.
    if (!Digits(text, 0, 4, year) || text.size() < 16 || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != ' ') ||
        !Digits(text, 11, 2, hour) || text[13] != ':' || !Digits(text, 14, 2, minute))
        return std::nullopt;
    // From here at marks the first unread character. Seconds are optional, and a fraction is read
    // only after seconds.
    std::size_t at = 16;
    double fraction = 0.0;
    if (at < text.size() && text[at] == ':') {
        if (!Digits(text, at + 1, 2, second))
            return std::nullopt;
        at += 3;
        if (at < text.size() && text[at] == '.') {
            double scale = 0.1;
            ++at;
            while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
                // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01.
                fraction += (text[at] - '0') * scale;
                scale /= 10;
                ++at;
            }
        }
    }
    // Second 60 is let through for leap seconds and counts as the first second of the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    // A text that ends here, without a zone, is taken as UTC. Otherwise the rest must be exactly
    // "Z" or an offset like "+02:00"; trailing characters reject the whole text.
    std::int64_t offsetSeconds = 0;
    if (at < text.size()) {
        if (text[at] == 'Z' && at + 1 == text.size()) {
            offsetSeconds = 0;
        } else if ((text[at] == '+' || text[at] == '-') && at + 6 == text.size() && text[at + 3] == ':') {
            int oh = 0, om = 0;
            if (!Digits(text, at + 1, 2, oh) || !Digits(text, at + 4, 2, om))
                return std::nullopt;
            // The offset is subtracted below, because local time runs ahead of UTC by that much:
            // 14:30+02:00 gives 7200 seconds and becomes 12:30 UTC.
            offsetSeconds = (oh * 3600 + om * 60) * (text[at] == '+' ? 1 : -1);
        } else {
            return std::nullopt;
        }
    }
    const double seconds = static_cast<double>(DaysFromCivil(year, month, day) * 86400 + hour * 3600 +
                                               minute * 60 + second - offsetSeconds) +
                           fraction;
    return static_cast<std::int64_t>(std::nearbyint(seconds)); // the default rounding: halves to even
}

// Only the prefix is tested, so "CP12-" alone passes and whatever follows the dash is not
// examined. Lower-case "cp12-" fails.
bool IsCouponCode(const std::string& text) {
    return text.size() >= 5 && text[0] == 'C' && text[1] == 'P' &&
           std::isdigit(static_cast<unsigned char>(text[2])) &&
           std::isdigit(static_cast<unsigned char>(text[3])) && text[4] == '-';
}

// Integer division plus one, so the display does not reach 0 while time remains: 59 seconds gives
// 1, 60 gives 2.
std::int64_t CooldownMinutes(std::int64_t remainingSeconds) {
    return remainingSeconds / 60 + 1;
}

// Not interchangeable with TaskIdList, which writes "[12,]" for the same single id.
std::string SingleTaskIdList(std::int64_t id) {
    return "[" + std::to_string(id) + "]";
}

std::string TaskIdList(const std::vector<std::int64_t>& ids) {
    std::string text = "[";
    for (std::int64_t id : ids)
        text += std::to_string(id) + ",";
    return text + "]";
}

std::vector<std::pair<std::string, std::int64_t>>
SumRewards(const std::vector<std::pair<std::string, double>>& rewards) {
    std::vector<std::pair<std::string, std::int64_t>> totals;
    for (const auto& [type, amount] : rewards) {
        // Each amount is rounded before it is added, halves away from zero: gold 2.5, gem 1, gold
        // 2.5 gives gold 6, gem 1, not gold 5.
        const auto whole = static_cast<std::int64_t>(std::llround(amount));
        bool found = false;
        // A linear search over a vector keeps the first-met order, which a sorted map would lose.
        for (auto& entry : totals) {
            if (entry.first == type) {
                entry.second += whole;
                found = true;
                break;
            }
        }
        if (!found)
            totals.emplace_back(type, whole);
    }
    return totals;
}

// Rounds the same way as SumRewards, so a single reward reads the same as its total: 4.5 becomes
// "5" in both.
std::string WholeNumber(double amount) {
    return std::to_string(static_cast<std::int64_t>(std::llround(amount)));
}

} // namespace PalaceClient::LobbyRules
