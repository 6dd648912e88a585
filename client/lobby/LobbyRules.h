#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace PalaceClient {

// The small rules of the first screens, kept apart from the views so each can be checked on its own.
namespace LobbyRules {

// The sign-in kinds, also stored as "LastLogin".
enum class LoginType : int { Regular = 0, Guest = 1, WeChat = 2, Google = 3, Steam = 4, iOS = 5 };

// What a successful sign-in of a kind stores: "ifQuickLogin", "ifverified", "LastLogin". None for a
// kind that has no sign-in road.
struct PrefValues {
    const char* mQuickLogin;
    const char* mVerified;
    int mLastLogin;
};
std::optional<PrefValues> PrefValuesFor(int kind);

// The login scene's windows and what switching to each does (the table the window switch follows):
// the one window shown, the windows hidden with whether their opening tween goes back to its start,
// whether the background's big elements come back (the start window) or move away, and whether the
// error dialog closes (every window but the start window, so an error shown just before stays).
enum class LoginWindow {
    StartGame,
    Login,
    Register,
    QuickLogin,
    WeChatLogin,
    GoogleRegister,
    SteamRegister,
    GameCenterRegister
};
struct WindowSwitch {
    LoginWindow mShown;
    std::vector<std::pair<LoginWindow, bool>> mHidden; // window, tween reset
    bool mBackgroundShown;
    bool mClosesError;
};
// None for a name that is no window (the switch then does nothing).
std::optional<WindowSwitch> WindowSwitchFor(const std::string& name);

// The hot-patch question: the text key by the 50 MB threshold and the size with one decimal.
const char* HotPatchQuestionKey(float megabytes);
std::string HotPatchSizeText(float megabytes);

// The registration checks in their order; the first failing one's text key, or nothing.
std::optional<std::string> RegistrationError(const std::string& email, const std::string& nickname,
                                             const std::string& password, const std::string& confirmation);

// The number of characters (not bytes) of a UTF-8 text.
std::size_t CharacterCount(const std::string& text);

// Seconds since 1970-01-01 UTC of the UTC-time service's answer body ("currentDateTime"), rounded to
// the nearest second with halves to even; nothing when the body cannot be read.
std::optional<std::int64_t> ParseTimestampFromExternalSource(const std::string& body);

// A feedback text that is a coupon code: at least 5 characters, "CP", two digits, "-".
bool IsCouponCode(const std::string& text);
// Whole minutes shown for a cool-down that still has `remainingSeconds` to run.
std::int64_t CooldownMinutes(std::int64_t remainingSeconds);

// The task report's id list: "[12]" for one, "[3,5,]" for several, "[]" for none.
std::string SingleTaskIdList(std::int64_t id);
std::string TaskIdList(const std::vector<std::int64_t>& ids);
// Reward totals per type in the order first met, each a whole number.
std::vector<std::pair<std::string, std::int64_t>>
SumRewards(const std::vector<std::pair<std::string, double>>& rewards);
// A reward amount as the rows show it: 5, never 5.0.
std::string WholeNumber(double amount);

} // namespace LobbyRules

} // namespace PalaceClient
