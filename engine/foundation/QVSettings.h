#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace GameplayEngine {

// Fills the settings tables from the shipped and local files and keeps the few values derived from
// them, and the fixed timings that the engine and the client share.
class QVSettings {
public:
    // (Re)loads the main table: "csv/Settings.csv" through the table loader (ILoadCtr), with the rows of
    // the persistent data folder's "LocalSettings.csv" laid over it when that file exists; sets the
    // output root path to the persistent data folder; copies TIP_MSG_DEFAULT_SHOWTIME and
    // GAME_WAIT_RESULT_TIME. A missing main table or a malformed one raises a QVException.
    static void InitFromSettings();

    // When a path is given, loads that file through the table loader and merges it into the extra
    // table. A path with no file behind it adds nothing; a malformed file raises a QVException.
    static void AddExtraSettings(const std::optional<std::string>& extraSettingPath);

    // The persistent data folder below which logs, replays, debug files and the test bed write; empty
    // until InitFromSettings has run.
    static std::string GetOutputRootPath();
    static bool HasOutputRootPath();
    // Forgets the folder again, as before InitFromSettings (a test that read the settings of a temporary
    // folder leaves no root behind that points at it).
    static void ForgetOutputRootPath();

    // Show time in engine ticks of a tip whose caller asks for the default; 150 until read.
    static inline std::atomic<int> TIP_MSG_DEFAULT_SHOWTIME{150};
    // Update-loop frames the match manager waits before it shows the result dialog; 90 until read.
    static inline std::atomic<int> GAME_WAIT_RESULT_TIME{90};
    // Milliseconds between two script commands (the runners wait 500 / 33 = 15 ticks).
    static constexpr int PARSER_INTERVAL_TIME = 500;
    // Show time in milliseconds of the rectify result dialog.
    static constexpr int RECTIFY_DIALOG_SHOWTIME = 10000;

    // Ticks within which a second click on the same button is ignored.
    static constexpr int CLICK_THROTTLE_GAPTICK = 10;
    // The show time that means "use TIP_MSG_DEFAULT_SHOWTIME".
    static constexpr int TIP_MSG_INVALID_SHOWTIME = -150;
    // One engine tick at game speed 1.
    static constexpr int TARGET_FRAME_IN_MS = 33;
    // Game speed of the computer players' look-ahead instances.
    static constexpr int SUPER_FAST_SPEED = 5000;
};

// A settings key whose default is fixed.
struct IntSettingKey {
    std::string_view mName;
    int mDefault;
    int Read() const;
    int Read(int callerDefault) const;
};
struct BoolSettingKey {
    std::string_view mName;
    bool mDefault;
    bool Read() const;
    bool Read(bool callerDefault) const;
};
struct TextSettingKey {
    std::string_view mName;
    std::string_view mDefault;
    std::string Read() const;
    std::string Read(const std::string& callerDefault) const;
};
// A settings key whose default depends on the caller's situation (the match set-up's switch, a stored
// per-user record, a random seed): the reader always gives it.
struct IntSettingName {
    std::string_view mName;
    int Read(int callerDefault) const;
};
struct TextSettingName {
    std::string_view mName;
    std::string Read(const std::string& callerDefault) const;
};

// Every key the engine and the client read, with its default. The store caches nothing: each reader
// reads its key when it needs it.
namespace SettingKeys {
inline constexpr IntSettingKey TIP_MSG_DEFAULT_SHOWTIME{"TIP_MSG_DEFAULT_SHOWTIME", 150};
inline constexpr IntSettingKey GAME_WAIT_RESULT_TIME{"GAME_WAIT_RESULT_TIME", 90};
inline constexpr IntSettingKey USE_MEMORY_LOG{"USE_MEMORY_LOG", 0};
inline constexpr IntSettingKey DEBUG_PRINT_STATS{"DEBUG_PRINT_STATS", 0};
inline constexpr IntSettingKey REPLAY_SPEED{"REPLAY_SPEED", 1};
inline constexpr BoolSettingKey LOCAL_GP_TEST{"LOCAL_GP_TEST", false};
// Default: the test case's name.
inline constexpr TextSettingName STORY_FOLDER{"STORY_FOLDER"};
inline constexpr IntSettingKey UNIT_TEST{"UNIT_TEST", 0};
inline constexpr IntSettingKey AI_COUNT{"AI_COUNT", 0};
// "AI_ID_" + n: the test bed's computer player n (from 0); no default.
inline constexpr std::string_view AI_ID_PREFIX = "AI_ID_";
std::string AI_ID(int index);
inline constexpr TextSettingKey PVE_REPLAY_PLAYER_ID{"PVE_REPLAY_PLAYER_ID", ""};
// Default: the match set-up's combo switch.
inline constexpr IntSettingName COMBO_SWITCH{"COMBO_SWITCH"};
// Default: 1 when the Classic player has an ally or the table has 4 players, else 0.
inline constexpr IntSettingName FORCE_ENABLE_TRADE_BUTTON{"FORCE_ENABLE_TRADE_BUTTON"};
inline constexpr TextSettingKey ALLYPLAYER{"ALLYPLAYER", ""};
inline constexpr IntSettingKey AI_VS_PRESENT_CASE_COUNT{"AI_VS_PRESENT_CASE_COUNT", 18};
// Real milliseconds a Classic computer player waits before it weighs its presents, so that a person at the
// table sees the moves one by one; matches nobody watches (tests of the rules, benchmarks) set 0.
inline constexpr IntSettingKey AI_PRESENT_PAUSE_MS{"AI_PRESENT_PAUSE_MS", 200};
// The longest an engine or server loop with nothing to do blocks before it runs one frame anyway, in real
// milliseconds; 0 blocks until work arrives. Every way work reaches a loop wakes it at once: the bound
// only keeps a match going, one frame a tenth of a second, should a new way forget to.
inline constexpr IntSettingKey IDLE_WAIT_BOUND_MS{"IDLE_WAIT_BOUND_MS", 100};
inline constexpr IntSettingKey RECONNECT_FROM_TURN_RECORD{"RECONNECT_FROM_TURN_RECORD", 0};
inline constexpr IntSettingKey ENABLE_TURN_LOGGER{"ENABLE_TURN_LOGGER", 0};
// Default: a random value per match.
inline constexpr IntSettingName OVERRIDE_RAND_SEED{"OVERRIDE_RAND_SEED"};
inline constexpr IntSettingKey AI_VERBOSE_DEBUG{"AI_VERBOSE_DEBUG", 0};
inline constexpr IntSettingKey TIP_COUNT{"TIP_COUNT", 1};
inline constexpr TextSettingKey HUMAN_ID{"HUMAN_ID", "100"};
inline constexpr IntSettingKey DEBUG_PLATFORM_USER_LOGIN_TEST{"DEBUG_PLATFORM_USER_LOGIN_TEST", 0};
inline constexpr TextSettingKey DEBUG_PLATFORM_USER_ID{"DEBUG_PLATFORM_USER_ID", "googleTest0"};
inline constexpr TextSettingKey DEBUG_PLATFORM_USER_NAME{"DEBUG_PLATFORM_USER_NAME", "googleTest0"};
// Default: the base address of the cloud object storage that holds the hot-patch resources.
inline constexpr TextSettingName HOT_PATCH_URL{"HOT_PATCH_URL"};
inline constexpr IntSettingKey ONLY_LOAD_ASSET_FILE{"ONLY_LOAD_ASSET_FILE", 0};
inline constexpr IntSettingKey USE_REAL_PLAYER_INFO{"USE_REAL_PLAYER_INFO", 0};
// Default: -1 when deciding whether to record a win, the stored per-user record when choosing the match.
inline constexpr IntSettingName VS_AI_MATCH_INDEX{"VS_AI_MATCH_INDEX"};
inline constexpr IntSettingKey VS_AI_STANDARD_CARD_SET_COUNT{"VS_AI_STANDARD_CARD_SET_COUNT", 1};
inline constexpr IntSettingKey VS_AI_SMALL_CARD_SET_COUNT{"VS_AI_SMALL_CARD_SET_COUNT", 1};
inline constexpr IntSettingKey SHOW_ROOMS{"SHOW_ROOMS", 0};
inline constexpr IntSettingKey DEBUG_GOOGLE_LOGIN_TEST{"DEBUG_GOOGLE_LOGIN_TEST", 0};
inline constexpr IntSettingKey DEBUG_PLATFORM_LOGIN_TEST{"DEBUG_PLATFORM_LOGIN_TEST", 0};
inline constexpr IntSettingKey FEEDBACK_UPLOAD_COOLDOWN_SEC{"FEEDBACK_UPLOAD_COOLDOWN_SEC", 1000};
// Default: the user's stored relax-mode guide flag.
inline constexpr IntSettingName RELAX_GUIDE_PROGRESS{"RELAX_GUIDE_PROGRESS"};
inline constexpr IntSettingKey IS_AI_CHAT_ENABLED{"IS_AI_CHAT_ENABLED", 0};
inline constexpr IntSettingKey LAST_STORY_LEVEL{"LAST_STORY_LEVEL", 9};
} // namespace SettingKeys

} // namespace GameplayEngine
