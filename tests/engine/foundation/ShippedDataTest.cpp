// Cross-checks of the tables shipped under data/csv: they are loaded through the engine's own readers
// and then held against the rules that the engine and the screens rely on. Every failure names the file,
// the line and the row it is about, so that the designer who broke a row finds it at once.

#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/Constants.h"
#include "engine/foundation/CsvReader.h"
#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/SceneInfoReader.h"
#include "engine/foundation/SettingsReader.h"
#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace GameplayEngine {
namespace {

// ---------------------------------------------------------------------------------------------------
// What the engine fixes: the card classes, the skill classes by the way the engine runs them, the texts
// it raises with their argument counts, and the settings defaults its readers assume.
// ---------------------------------------------------------------------------------------------------

constexpr std::string_view CLASSIC_CARD_CLASSES[] = {
    "BaronCard",  "ConcubineCard", "DowagerCard", "DukeCard", "DuskPoisonCard",
    "EunuchCard", "GeneralCard",   "KingCard",    "MaidCard", "PhysicianCard",
    "PrinceCard", "QueenCard",     "OrsavelCard",
};

// The lists of Classic and VS card classes work in both directions: each name here must have a row
// in the card table with a type ID in the VS range, and a row whose name stands in neither list
// fails. A new card class therefore needs its row and its entry in the same change.
constexpr std::string_view VS_CARD_CLASSES[] = {
    "VSEunuchCard",    "VSGeneralCard",      "VSGuardCard",      "VSKingCard",         "VSMaidCard",
    "VSSlaveMaleCard", "VSSlaveFemaleCard",  "VSMayorCard",      "VSPhysicianCard",    "VSPriestCard",
    "VSBaronCard",     "VSBaronQinCard",     "VSPeopleMaleCard", "VSPeopleFemaleCard", "VSPrinceCard",
    "VSQueenCard",     "VSDowagerCard",      "VSConsortCard",    "VSDukeCard",         "TessalyCard",
    "DravikCard",      "VSAssassinCard",     "PellamyCard",      "SorrinCard",         "IlvaneCard",
    "VSMaidQinCard",   "VSPhysicianQinCard", "VSGeneralQinCard", "VSKingQinCard",      "VSPrinceQinCard",
    "VSQueenQinCard",  "VSDowagerQinCard",   "VSConsortQinCard",
};

// How the engine reaches a skill of a class. Within one card, the engine only ever uses the first skill
// of a family that it looks up by family (the present skill, the reveal skill, the activate skill, the
// skill run after entering a location or a discard pile); hold skills are asked one after the other.
enum class SkillFamily {
    // The two Classic present families are kept apart because a card may hold one of each. A card
    // listing Slut and StrongSlut fills two families with one skill each and passes, while Slut
    // and Rob would both land in ClassicPresent and fail the check for one skill per family.
    ClassicPresent,
    ClassicCountdownPresent,
    ClassicHold,
    ClassicReveal,
    VSActivate,
    VSLocationEnter,
    VSDiscardEnter,
    VSHold,
    SceneSettlement,
    SceneBuff,
    SceneEndGame,
};

// Scene families answer false here just as VS families do, so this test alone would let a location
// skill pass on a VS card. The card skill check therefore asks IsSceneFamily first and separately.
bool IsClassicFamily(SkillFamily family) {
    return family == SkillFamily::ClassicPresent || family == SkillFamily::ClassicCountdownPresent ||
           family == SkillFamily::ClassicHold || family == SkillFamily::ClassicReveal;
}

// Separates skills that belong to locations from skills that belong to cards. The card test
// requires false and the location test requires true, so a new scene family must be added here or
// every location using it will fail.
bool IsSceneFamily(SkillFamily family) {
    return family == SkillFamily::SceneSettlement || family == SkillFamily::SceneBuff ||
           family == SkillFamily::SceneEndGame;
}

// Written as an exclusion: a family added to the enum counts as one of a kind until it is named
// here. That errs towards a failing test when a new family of hold skills is introduced, not
// towards a row that goes unchecked.
bool IsOneOfAKindFamily(SkillFamily family) {
    return family != SkillFamily::ClassicHold && family != SkillFamily::VSHold;
}

// Gives the words that failure messages use for a family. The switch has no default branch, so a
// compiler that checks switches over enums can point out a family without a name; the return after
// it serves values outside the enum.
std::string_view FamilyName(SkillFamily family) {
    switch (family) {
    case SkillFamily::ClassicPresent:
        return "Classic present skill";
    case SkillFamily::ClassicCountdownPresent:
        return "Classic countdown present skill";
    case SkillFamily::ClassicHold:
        return "Classic hold skill";
    case SkillFamily::ClassicReveal:
        return "Classic reveal skill";
    case SkillFamily::VSActivate:
        return "VS activate skill";
    case SkillFamily::VSLocationEnter:
        return "VS location-enter skill";
    case SkillFamily::VSDiscardEnter:
        return "VS discard-enter skill";
    case SkillFamily::VSHold:
        return "VS hold skill";
    case SkillFamily::SceneSettlement:
        return "settlement skill";
    case SkillFamily::SceneBuff:
        return "buff skill";
    case SkillFamily::SceneEndGame:
        return "end-game skill";
    }
    return "?";
}

// The attribute keys a class reads: whole-number properties, the location card filter's keys, and the
// pile-removal skill's own enumeration keys.
enum AttributeKeys : unsigned {
    // Each key group is one bit, so a class can combine several. CARD_FILTER is 16 and
    // PILE_REMOVAL is 32, so a class reading both stores 48, and masking with either flag gives a
    // non-zero result.
    NO_KEYS = 0,
    REWARD_HP = 1u << 0,
    ACTIVATED_HP = 1u << 1,
    INCREASE_HP = 1u << 2,
    INSPECT_TYPE = 1u << 3,
    CARD_FILTER = 1u << 4,
    PILE_REMOVAL = 1u << 5,
};

// One line of the engine's side of the contract: which class exists, how it is reached and what it
// may read. The tests hold rows of the skill table against it, so changing an entry changes what
// the shipped data may contain.
struct SkillClass {
    std::string_view mName;
    SkillFamily mFamily;
    // A set of AttributeKeys bits. A bit permits the matching keys in a row's attributes; whether
    // a permitted key is also required is decided separately in the attribute grammar test.
    unsigned mKeys;
};

// Every concrete skill class the engine creates from the skill table.
constexpr SkillClass SKILL_CLASSES[] = {
    {"Behead", SkillFamily::ClassicPresent, NO_KEYS},
    {"Informer", SkillFamily::ClassicPresent, NO_KEYS},
    {"StrongInformer", SkillFamily::ClassicPresent, NO_KEYS},
    {"Inspect", SkillFamily::ClassicPresent, NO_KEYS},
    {"Rob", SkillFamily::ClassicPresent, NO_KEYS},
    {"Slut", SkillFamily::ClassicPresent, NO_KEYS},
    {"StrongSlut", SkillFamily::ClassicCountdownPresent, NO_KEYS},
    {"RectifySkill", SkillFamily::ClassicPresent, NO_KEYS},
    {"ExemptSkill", SkillFamily::ClassicHold, NO_KEYS},
    {"SilentSkill", SkillFamily::ClassicHold, NO_KEYS},
    {"ProtectSkill", SkillFamily::ClassicHold, NO_KEYS},
    {"ShameSkill", SkillFamily::ClassicHold, NO_KEYS},
    {"BackstageSkill", SkillFamily::ClassicReveal, NO_KEYS},
    {"DetainSkill", SkillFamily::ClassicReveal, NO_KEYS},
    {"VSAuditSkill", SkillFamily::VSActivate, NO_KEYS},
    {"VSBeheadSkill", SkillFamily::VSActivate, NO_KEYS},
    {"VSPileCardRemoveASkill", SkillFamily::VSActivate, CARD_FILTER | PILE_REMOVAL},
    {"VSRectifySkill", SkillFamily::VSActivate, NO_KEYS},
    {"VSRobSkill", SkillFamily::VSActivate, NO_KEYS},
    {"VSSlutSkill", SkillFamily::VSActivate, NO_KEYS},
    {"VSExpeditionSkill", SkillFamily::VSLocationEnter, NO_KEYS},
    {"VSHealSkill", SkillFamily::VSLocationEnter, INCREASE_HP},
    {"VSInspectSkill", SkillFamily::VSLocationEnter, INSPECT_TYPE},
    {"VSRespectSkill", SkillFamily::VSLocationEnter, INCREASE_HP},
    {"VSReviveSkill", SkillFamily::VSLocationEnter, NO_KEYS},
    {"VSAssassinateSkill", SkillFamily::VSDiscardEnter, INCREASE_HP},
    {"VSPeopleRageSkill", SkillFamily::VSDiscardEnter, INCREASE_HP},
    {"VSShameSkill", SkillFamily::VSDiscardEnter, NO_KEYS},
    {"VSProtectSkill", SkillFamily::VSHold, NO_KEYS},
    {"VSSilentSkill", SkillFamily::VSHold, NO_KEYS},
    {"VSScapegoatSkill", SkillFamily::VSHold, NO_KEYS},
    {"SceneSettlementSkill", SkillFamily::SceneSettlement, REWARD_HP},
    {"CourtSettlementSkill", SkillFamily::SceneSettlement, REWARD_HP},
    {"HaremSettlementSkill", SkillFamily::SceneSettlement, REWARD_HP},
    {"HarmonySettlementSkill", SkillFamily::SceneSettlement, REWARD_HP},
    {"SceneBuffSkill", SkillFamily::SceneBuff, REWARD_HP | CARD_FILTER},
    {"SceneEndGameSkill", SkillFamily::SceneEndGame, REWARD_HP | ACTIVATED_HP},
};

// Matches the whole name, case included, and returns a pointer into the constant table, which
// stays valid for the whole run. Null means an unknown class; most callers skip such a row
// quietly, because the test on concrete skill classes reports it once.
const SkillClass* FindSkillClass(std::string_view name) {
    for (const SkillClass& skillClass : SKILL_CLASSES) {
        if (skillClass.mName == name) {
            return &skillClass;
        }
    }
    return nullptr;
}

// Skills whose actions are addressed to their class name, so their skill ID must be that name.
constexpr std::string_view SKILL_IDS_EQUAL_TO_CLASS[] = {
    "ProtectSkill", "ShameSkill", "Informer", "VSProtectSkill", "VSScapegoatSkill", "VSSilentSkill",
};

// A text the engine looks up, with the number of arguments its caller formats it with. UNFORMATTED marks
// a text shown as it stands, which therefore must hold no placeholder and no brace at all.
constexpr int UNFORMATTED = -1;

// Pairs a text key with the placeholders its text must carry. The count fixes the exact set of
// indices: 3 demands {0}, {1} and {2}, in any order and as often as the wording needs.
struct RaisedText {
    std::string_view mKey;
    // Zero and UNFORMATTED differ. With 0 the text still goes through the placeholder scan, so a
    // doubled brace is accepted as a literal one; with UNFORMATTED a single brace of either kind
    // is a failure.
    int mArguments;
};

// Extend this table whenever engine code starts to raise a new text key.
constexpr RaisedText ENGINE_TEXTS[] = {
    // Match start, the starter's hidden card, turns.
    {"STRING_MATCH_INIT_1", 0},
    {"STRING_MATCH_INIT_2", 0},
    {"STRING_STARTER_PREPARE", 0},
    {"STRING_STARTER_PREPARE_WAIT", 0},
    {"STRING_HIDE_CARD", 1},
    {"STRING_HANDCARD_PREPARE", 0},
    {"STRING_YOUR_TURN_START", 0},
    {"STRING_YOUR_AUTO_DRAWCARD", 0},
    {"STRING_YOUR_COUNTDOWN_TURN_START", 0},
    {"STRING_PLAYER_TURN_START", 1},
    {"STRING_PLAYER_AUTO_DRAWCARD", 1},
    {"STRING_PLAYER_COUNTDOWN_TURN_START", 1},
    {"STRING_PLAYER_TURN_END", 1},
    {"STRING_PLAYER_DRAWCARD_START", 1},
    {"STRING_PLAYER_CHOOSE_LOCATION_START", 1},
    // Presenting and discarding.
    {"STRING_YOUR_PRESENT_CARD_START", 0},
    {"STRING_YOUR_FORCE_PRESENT_CARD_START", 0},
    {"STRING_YOUR_PRESENT_ANOTHER_CARD_START", 1},
    {"STRING_YOUR_PRESENT_CARD_COMBO", 1},
    {"STRING_PLAYER_PRESENT_CARD_START", 1},
    {"STRING_CARD_NO_PRESENT_SKILL", 0},
    {"STRING_CARD_SKILL_NO_TARGET", 1},
    {"STRING_CARD_SKILL_NOT_PRESENTABLE", 1},
    {"STRING_CARD_ADD_TO_GRAVEYARD", 1},
    {"STRING_CARD_ADD_TO_DISCARD_PILE_OWNER", 2},
    {"STRING_CARD_ADD_TO_DISCARD_PILE_NO_SOURCE_OWNER", 1},
    {"STRING_CARD_ADD_TO_DISCARD_PILE", 3},
    {"STRING_CARD_ADD_TO_DISCARD_PILE_NO_SOURCE", 2},
    // Trading.
    {"STRING_YOUR_TRADECARD_START", 0},
    {"STRING_YOUR_TRADECARD_WAIT", 1},
    {"STRING_YOUR_TRADEPHASE_END", 1},
    {"STRING_PLAYER_TRADECARD_START", 1},
    {"STRING_PLAYER_TRADE_TARGETED", 1},
    {"STRING_PLAYER_TRADECARD_PROCESS", 2},
    {"STRING_PLAYER_TRADECARD_END", 1},
    // Timer and reconnection.
    {"STRING_TIMER_START", 1},
    {"STRING_TIMER_DISABLE", 1},
    {"STRING_TIMER_EXPIRED", 1},
    {"STRING_YOUR_RECONNECTING_START", 0},
    {"STRING_YOUR_RECONNECTING_END", 0},
    // Revive, reveal and results.
    {"STRING_YOUR_REVIVED", 1},
    {"STRING_PLAYER_REVIVED", 2},
    {"STRING_REVIVE_DIALOG_OWNER", 0},
    {"STRING_REVIVE_DIALOG_NOT_OWNER", 1},
    {"STRING_REVEAL_STAGE", 0},
    {"STRING_SKILL_YOUR_REVEAL_DIALOG", 1},
    {"STRING_SKILL_REVEAL_DIALOG", 2},
    {"STRING_SKILL_BACKSTAGE_INFO", 0},
    {"STRING_SKILL_DETAIN_INFO", 0},
    {"STRING_CHECK_GAME_RESULT", 0},
    {"STRING_YOUR_WIN", 0},
    {"STRING_YOUR_PARTNER_WIN", 1},
    {"STRING_PLAYER_WIN", 1},
    {"STRING_GAME_RESULT_TIE", 0},
    // Classic present and hold skills.
    {"STRING_SKILL_BEHEAD_YOUR_START", 0},
    {"STRING_SKILL_BEHEAD_YOUR_RESULT_SUCCESS", 2},
    {"STRING_SKILL_BEHEAD_YOUR_RESULT_FAILED", 2},
    {"STRING_SKILL_BEHEAD_RESULT_SUCCESS", 3},
    {"STRING_SKILL_BEHEAD_RESULT_FAILED", 3},
    {"STRING_SKILL_BEHEAD_YOUR_TARGETED_SUCCESS", 3},
    {"STRING_SKILL_BEHEAD_YOUR_TARGETED_FAILED", 2},
    {"STRING_SKILL_TARGET_CARD_YOUR_START", 1},
    {"STRING_SKILL_STRONG_INFORMER_YOUR_START", UNFORMATTED},
    {"STRING_SKILL_STRONG_INFORMER_PLAYER_START", 1},
    {"STRING_SKILL_TARGET_CARD_YOUR_TARGETED", 3},
    {"STRING_SKILL_TARGET_CARD_PLAYER_TARGETED", 4},
    {"STRING_SKILL_TARGET_CARD_WAIT_FOR_REACTION", 2},
    {"STRING_SKILL_TARGET_CARD_RESULT_SUCCESS", 3},
    {"STRING_SKILL_TARGET_CARD_RESULT_FAILED_NO_CARD", 3},
    {"STRING_SKILL_PROTECT_YOUR_TARGETED", 4},
    {"STRING_SKILL_PROTECT_YOUR_SOURCE", 4},
    {"STRING_SKILL_PROTECT_GENERIC", 5},
    {"STRING_SKILL_SHAME_YOUR_SOURCE", 3},
    {"STRING_SKILL_SHAME_GENERIC", 5},
    {"STRING_SKILL_INSPECT_YOUR_START", 0},
    {"STRING_SKILL_INSPECT_YOUR_RESULT", 2},
    {"STRING_SKILL_INSPECT_RESULT", 3},
    {"STRING_SKILL_INSPECT_YOUR_TARGETED", 3},
    {"STRING_SKILL_ROB_YOUR_START", 0},
    {"STRING_SKILL_ROB_YOUR_RETURN", 0},
    {"STRING_SKILL_ROB_START", 1},
    {"STRING_SKILL_ROB_YOUR_RESULT", 3},
    {"STRING_SKILL_ROB_RESULT", 4},
    {"STRING_SKILL_ROB_SKIP", 0},
    {"STRING_SKILL_SLUT_YOUR_START", 0},
    {"STRING_SKILL_STRONGSLUT_YOUR_START", 0},
    {"STRING_SKILL_SLUT_NO_TARGET", 0},
    {"STRING_SKILL_STRONGSLUT_NO_TARGET", 0},
    {"STRING_SKILL_SLUT_NO_TARGET_OTHERS", 1},
    {"STRING_SKILL_STRONGSLUT_NO_TARGET_OTHERS", 1},
    {"STRING_SKILL_SLUT_YOUR_RESULT", 3},
    {"STRING_SKILL_STRONGSLUT_YOUR_RESULT", 3},
    {"STRING_SKILL_SLUT_RESULT", 4},
    {"STRING_SKILL_STRONGSLUT_RESULT", 4},
    {"STRING_SKILL_RECTIFY_YOUR_START", 0},
    {"STRING_SKILL_SKIP_NO_CONDITION", 2},
    {"STRING_SKILL_PRINCE_ICON_TIP", 0},
    // VS locations: settlement, buffs, end game, seizing power.
    {"STRING_PILE_SCENE_SETTLEMENT_CONFIRM", 1},
    {"STRING_PILE_SCENE_SETTLEMENT_CONFIRM_WAIT", 2},
    {"STRING_PILE_SCENE_SETTLEMENT_BASE", 1},
    {"STRING_PILE_SCENE_SETTLEMENT_REWARD", 3},
    {"STRING_PILE_SCENE_SETTLEMENT_NO_REWARD_HP_EQUAL", 1},
    {"STRING_PILE_SCENE_SETTLEMENT_NO_REWARD_NO_SKILL", 1},
    {"STRING_PILE_HAREM_ACTIVATE_REWARD_OWNER", 1},
    {"STRING_PILE_HAREM_ACTIVATE_REWARD", 2},
    {"STRING_PILE_SCENE_SETTLEMENT_COURT_DISCARD_CARD_START_OWNER", 0},
    {"STRING_PILE_SCENE_SETTLEMENT_COURT_DISCARD_CARD_START_WAIT", 1},
    {"STRING_PILE_SCENE_SETTLEMENT_COURT_DISCARD_CARD_OWNER", 1},
    {"STRING_PILE_SCENE_SETTLEMENT_COURT_DISCARD_CARD", 2},
    {"STRING_PILE_SCENE_SETTLEMENT_COURT_DISCARD_CARD_NOTHING", 0},
    {"STRING_PILE_SCENE_ADD_BUFF", 3},
    {"STRING_Property_HP_Increase", 1},
    {"STRING_PILE_SCENE_ENDGAME_REWARD", 3},
    {"STRING_PILE_SCENE_ENDGAME_POWER_EQUAL", 1},
    {"STRING_PILE_SCENE_ENDGAME_NO_REWARD", 1},
    {"STRING_PILE_SCENE_ENDGAME_NO_SKILL", 1},
    {"STRING_PLAYER_SEIZE_POWER_REWARD_OWNER", 1},
    {"STRING_PLAYER_SEIZE_POWER_REWARD_OTHER", 2},
    // VS activate skills.
    {"STRING_SKILL_VS_BEHEAD_START_OWNER", 1},
    {"STRING_SKILL_VS_BEHEAD_START", 1},
    {"STRING_SKILL_VS_BEHEAD_PROCESS", 3},
    {"STRING_SKILL_VS_RECTIFY_START_OWNER", 1},
    {"STRING_SKILL_VS_RECTIFY_START", 1},
    {"STRING_SKILL_VS_RECTIFY_CONFIRM", 1},
    {"STRING_SKILL_VS_RECTIFY_RESULT", 2},
    {"STRING_SKILL_VS_RECTIFY_SKIP", 0},
    {"STRING_SKILL_VS_SLUT_START_OWNER", 1},
    {"STRING_SKILL_VS_SLUT_START", 2},
    {"STRING_SKILL_VS_SLUT_CONFIRM", 2},
    {"STRING_SKILL_VS_SLUT_RESULT_OWNER", 2},
    {"STRING_SKILL_VS_SLUT_RESULT", 3},
    {"STRING_SKILL_VS_SLUT_SKIP", 0},
    {"STRING_SKILL_VS_ROB_RESULT", 1},
    {"STRING_SKILL_VS_ROB_RESULT_OWNER", 1},
    {"STRING_SKILL_VS_PILE_CARD_REMOVE_PROCESS", 4},
    {"STRING_SKILL_VS_PILE_CARD_REMOVE_NO_EFFECT", 3},
    {"STRING_SKILL_VS_PILE_CARD_REMOVE_NO_EFFECT_NO_PILE", 2},
    // VS skills run after entering a location or a discard pile.
    {"STRING_SKILL_VS_EXPEDITION_SUCCESS", 1},
    {"STRING_SKILL_VS_EXPEDITION_FAIL", 1},
    {"STRING_SKILL_VS_EXPEDITION_TARGETED_SUCCESS", 2},
    {"STRING_SKILL_VS_EXPEDITION_TARGETED_FAIL", 2},
    {"STRING_SKILL_VS_HEAL", 2},
    {"STRING_SKILL_VS_INSPECT_RESULT_RANDOM_OWNER", 3},
    {"STRING_SKILL_VS_INSPECT_RESULT_RANDOM", 3},
    {"STRING_SKILL_VS_INSPECT_RESULT_MAX_HP_OWNER", 3},
    {"STRING_SKILL_VS_INSPECT_RESULT_MAX_HP", 3},
    {"STRING_SKILL_VS_INSPECT_RESULT_NONE_OWNER", 1},
    {"STRING_SKILL_VS_INSPECT_RESULT_NONE", 2},
    {"STRING_SKILL_VS_RESPECT_OWNER", 1},
    {"STRING_SKILL_VS_RESPECT", 2},
    {"STRING_SKILL_VS_REVIVE_YOUR_SUCCESS", 2},
    {"STRING_SKILL_VS_REVIVE_YOUR_FAIL", 1},
    {"STRING_SKILL_VS_REVIVE_SUCCESS", 3},
    {"STRING_SKILL_VS_REVIVE_FAIL", 2},
    {"STRING_SKILL_VS_ASSASSINATE_OWNER", 2},
    {"STRING_SKILL_VS_ASSASSINATE", 2},
    {"STRING_SKILL_VS_PEOPLE_RAGE_OWNER", 1},
    {"STRING_SKILL_VS_PEOPLE_RAGE", 2},
    {"STRING_SKILL_VS_SHAME_OWNER", 2},
    {"STRING_SKILL_VS_SHAME", 2},
    // VS hold skills.
    {"STRING_SKILL_VS_PROTECT_OWNER", 1},
    {"STRING_SKILL_VS_PROTECT", 2},
    {"STRING_SKILL_VS_SILENT_OWNER", 2},
    {"STRING_SKILL_VS_SILENT", 3},
    {"STRING_SKILL_VS_SCAPEGOAT", 2},
    // Texts used as arguments and as pile names.
    {"STRING_HANDCARD", 0},
    {"STRING_PILE_HAND_CARD_PILE", 0},
    {"STRING_PlayerHandCard", 1},
    {"STRING_PlayerDiscardCard", 1},
    // The card group editor, the card details and the location details.
    {"STRING_RandomCard", 0},
    {"UI_CARD_GROUP_TIP_NEED_LEAD", 0},
    {"UI_CARD_GROUP_TIP_OVER_LIMIT", 1},
    {"UI_CARD_GROUP_TIP_DONE", 0},
    {"UI_CARD_GROUP_TIP_MORE_CARDS", 1},
    {"UI_CARD_GROUP_TIP_MORE_CARDS_HIT_LIMIT", 2},
    {"UI_CARD_GROUP_TYPE_STANDARD", 0},
    {"UI_CARD_GROUP_TYPE_SMALL", 0},
    {"UI_CARD_INFO_DETAILED_1", 3},
    {"UI_CARD_INFO_DETAILED_2", 3},
    {"UI_CARD_INFO_DETAILED_3", 1},
    {"UI_CARD_INFO_NONE", 0},
    {"UI_CARD_INFO_SKILL", 2},
    {"UI_CARD_INFO_USED_IN_GROUP", 0},
    {"UI_LOCATION_INFO_DETAILED", 3},
};

// Selects the SettingsReader getter that the defaults test calls, and with it how the expected
// text in mDefault is turned into a value for the comparison.
enum class SettingKind { Int, Bool, Text };

struct ShippedSetting {
    std::string_view mKey;
    SettingKind mKind;
    // Kept as text for all kinds. For Int it must be readable by std::stoi, for Bool only the
    // exact word "true" means true, and for Text it is compared character by character, so an
    // empty default demands an empty value.
    std::string_view mDefault;
};

// The settings whose default is a fixed value: the shipped table carries each with exactly the default
// its readers use, so that a shipped build behaves as the code's defaults say.
constexpr ShippedSetting SHIPPED_SETTINGS[] = {
    {"TIP_MSG_DEFAULT_SHOWTIME", SettingKind::Int, "150"},
    {"GAME_WAIT_RESULT_TIME", SettingKind::Int, "90"},
    {"USE_MEMORY_LOG", SettingKind::Int, "0"},
    {"DEBUG_PRINT_STATS", SettingKind::Int, "0"},
    {"REPLAY_SPEED", SettingKind::Int, "1"},
    {"LOCAL_GP_TEST", SettingKind::Bool, "false"},
    {"UNIT_TEST", SettingKind::Int, "0"},
    {"AI_COUNT", SettingKind::Int, "0"},
    {"AI_VS_PRESENT_CASE_COUNT", SettingKind::Int, "18"},
    {"RECONNECT_FROM_TURN_RECORD", SettingKind::Int, "0"},
    {"ENABLE_TURN_LOGGER", SettingKind::Int, "0"},
    {"AI_VERBOSE_DEBUG", SettingKind::Int, "0"},
    {"PVE_REPLAY_PLAYER_ID", SettingKind::Text, ""},
    {"TIP_COUNT", SettingKind::Int, "1"},
    {"HUMAN_ID", SettingKind::Text, "100"},
    {"DEBUG_PLATFORM_USER_LOGIN_TEST", SettingKind::Int, "0"},
    {"DEBUG_PLATFORM_USER_ID", SettingKind::Text, "googleTest0"},
    {"DEBUG_PLATFORM_USER_NAME", SettingKind::Text, "googleTest0"},
    {"ONLY_LOAD_ASSET_FILE", SettingKind::Int, "0"},
    {"USE_REAL_PLAYER_INFO", SettingKind::Int, "0"},
    {"VS_AI_STANDARD_CARD_SET_COUNT", SettingKind::Int, "1"},
    {"VS_AI_SMALL_CARD_SET_COUNT", SettingKind::Int, "1"},
    {"SHOW_ROOMS", SettingKind::Int, "0"},
    {"DEBUG_GOOGLE_LOGIN_TEST", SettingKind::Int, "0"},
    {"DEBUG_PLATFORM_LOGIN_TEST", SettingKind::Int, "0"},
    {"FEEDBACK_UPLOAD_COOLDOWN_SEC", SettingKind::Int, "1000"},
    {"IS_AI_CHAT_ENABLED", SettingKind::Int, "1"},
    {"LAST_STORY_LEVEL", SettingKind::Int, "9"},
};

// Settings whose default depends on the match, the player or the test case. A row for one of them in
// the shipped table would override that default in every match (a fixed random seed, combos forced on or
// off, trading forced), so they belong in a developer's LocalSettings.csv only.
constexpr std::string_view CONTEXT_SETTINGS[] = {
    "COMBO_SWITCH",
    "FORCE_ENABLE_TRADE_BUTTON",
    "ALLYPLAYER",
    "OVERRIDE_RAND_SEED",
    "VS_AI_MATCH_INDEX",
    "RELAX_GUIDE_PROGRESS",
    "STORY_FOLDER",
    "AI_ID_0",
    // A shipped deck seed would deal every match the same and let any seat that knows it rebuild the deal.
    "OVERRIDE_DECK_SEED",
    "TEST_OPEN_DEAL",
};

// ---------------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------------

const std::string DATA_DIR = PALACE_DATA_DIR;

// These paths are relative to DATA_DIR and serve twice: ReadShippedFile opens them, and the
// readers and failure messages use them as the name of the source. Renaming a table means changing
// only the constant here.
constexpr std::string_view CARD_TABLE = "csv/ClassicCardInfo.csv";
constexpr std::string_view SKILL_TABLE = "csv/ClassicSkillInfo.csv";
constexpr std::string_view SCENE_TABLE = "csv/SceneInfo.csv";
constexpr std::string_view TEXT_TABLE = "csv/InGameStringResources.csv";
constexpr std::string_view SETTINGS_TABLE = "csv/Settings.csv";

// Opens the file through a loader of its own, so it does not depend on which client services are
// installed at the moment. A missing file becomes an exception that carries the path and folder;
// during SetUp's load it is turned into a test failure with that text.
std::string ReadShippedFile(std::string_view path) {
    DataFolderLoadCtr loader(DATA_DIR);
    std::optional<std::string> text = loader.LoadTextFile(std::string(path), false);
    if (!text.has_value()) {
        throw std::runtime_error("the shipped file " + std::string(path) + " is missing under " + DATA_DIR);
    }
    return *text;
}

// A table's rows as the table reader splits them, for checks that name a row by its line.
struct RawTable {
    // The table's path as it appears in messages; Where puts it in front of the line, so it must
    // be the name a designer would look for.
    std::string mSource;
    // Holds every row including the header at index 0. DataRows hands out pointers into this
    // vector, so it must not be changed or destroyed while such pointers are in use.
    std::vector<CsvRow> mRows;

    // The data rows, without the header.
    std::vector<const CsvRow*> DataRows() const {
        // Pointers are returned to spare copying the cells. They stay good only as long as this
        // table does, which is why the fixture keeps its tables as members. Counting from 1 skips
        // the header and also makes an empty table yield no rows.
        std::vector<const CsvRow*> rows;
        for (std::size_t i = 1; i < mRows.size(); ++i) {
            rows.push_back(&mRows[i]);
        }
        return rows;
    }

    // A row that ends before the column reads as an empty cell instead of reaching past its end.
    // Trailing optional cells, such as unused skill slots, may therefore be left out. Callers that
    // pass the result to std::stoi need a cell that really holds a number.
    std::string Cell(const CsvRow& row, std::size_t column) const {
        return column < row.Size() ? row[column].GetRawText() : std::string();
    }

    // "csv/X.csv line 12 (Name)": where a row is, with the cell that names it.
    std::string Where(const CsvRow& row, std::size_t nameColumn) const {
        return CsvReader::RowLocation(mSource, row) + " (" + Cell(row, nameColumn) + ")";
    }
};

// Reads the file a second time, apart from the engine's readers. The engine's records serve to
// check meaning, and these rows serve to name the line in a message and to count what the readers
// should have kept.
RawTable ReadRawTable(std::string_view path) {
    RawTable table;
    table.mSource = std::string(path);
    table.mRows = CsvReader::ReadRows(ReadShippedFile(path), path);
    return table;
}

// The skill table loader reads through the process-wide table loader; the shipped data folder is put in
// place for the load and the previous loader is put back afterwards.
class ScopedDataFolderLoader {
public:
    // The current services are remembered in the initialiser, before Install replaces them. In the
    // other order the destructor would put back the temporary loader and leave it active for later
    // suites.
    ScopedDataFolderLoader() : mPrevious(ClientServices::Get()) {
        ClientServices::Install(
            std::make_shared<LoaderClientServices>(std::make_shared<DataFolderLoadCtr>(DATA_DIR)));
    }
    // Restoring in the destructor covers the failing case too: if loading the skills throws, the
    // exception passes through this scope and the previous services are back before anyone catches
    // it.
    ~ScopedDataFolderLoader() { ClientServices::Install(mPrevious); }
    // A copy would restore the previous services a second time, possibly after something else had
    // been installed, so both copying operations are deleted.
    ScopedDataFolderLoader(const ScopedDataFolderLoader&) = delete;
    ScopedDataFolderLoader& operator=(const ScopedDataFolderLoader&) = delete;

private:
    // Shared ownership keeps the replaced services alive while they are not installed, so they can
    // be put back even if nobody else holds them.
    std::shared_ptr<IClientServices> mPrevious;
};

// Loads every shipped table in the order the client's loader uses: texts, skills, cards, scenes, then
// the settings. Other suites of this binary load tables of their own, so every test loads afresh.
void LoadShippedTables();

// Leaves the tables that load only once in their unloaded state, as other suites expect to find them.
void ForgetShippedTables() {
    // Runs after each test through TearDown or a guard object. Texts and cards have no reset here:
    // LoadShippedTables simply initialises them again, whereas it resets these three before
    // initialising them.
    ClassicSkillInfoReader::ResetSkillInfo();
    SceneInfoReader::ResetStaticSceneInfo();
    SettingsReader::ResetAll();
}

void LoadShippedTables() {
    // The table text is handed over directly, together with its path, so this reader does not need
    // the process-wide loader that the skill table depends on.
    MessageReader::InitStringResources(ReadShippedFile(TEXT_TABLE), TEXT_TABLE);
    {
        // The inner braces end the loader's life right after the skills are read, so the previous
        // services are already back when cards, scenes and settings load from texts read
        // separately.
        ScopedDataFolderLoader loader;
        // The reset must come before the initialisation. The skill table loads only once, so
        // without it a table left behind by another suite would stay in place and the checks would
        // run against the wrong skills.
        ClassicSkillInfoReader::ResetSkillInfo();
        ClassicSkillInfoReader::InitClassicSkillInfo();
    }
    ClassicCardInfoReader::InitStaticClassicCardInfo(ReadShippedFile(CARD_TABLE), CARD_TABLE);
    SceneInfoReader::ResetStaticSceneInfo();
    SceneInfoReader::InitStaticSceneInfo(ReadShippedFile(SCENE_TABLE), SCENE_TABLE);
    SettingsReader::ResetAll();
    // The argument std::nullopt supplies no second settings text, so the tests see exactly what
    // the shipped table holds and do not vary with settings on a developer's machine.
    SettingsReader::InitStringResources(ReadShippedFile(SETTINGS_TABLE), std::nullopt, SETTINGS_TABLE);
}

// The placeholder indices of a composite format text ("{0}", "{1:0.0}", "{2,5}"); doubled braces are
// literal. A brace that opens no well-formed placeholder is reported in `problem`.
std::set<int> PlaceholderIndices(std::string_view text, std::string& problem) {
    // A set is enough because a placeholder may be repeated: "{0} robs {1}, and {0} smiles" gives
    // 0 and 1. Pass an empty `problem`: it is written only when something is wrong, and a later
    // finding replaces an earlier one.
    std::set<int> indices;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Closing braces of placeholders never arrive here, because the scan jumps over each
        // placeholder as a whole. A closing brace seen at this point is therefore either the first
        // of a doubled pair or a stray one.
        if (c == '}') {
            if (i + 1 < text.size() && text[i + 1] == '}') {
                ++i;
            } else {
                problem = "a lone '}'";
            }
            continue;
        }
        if (c != '{') {
            continue;
        }
        // Must be tested before looking for a closing brace. Otherwise the text "{{0}}" would be
        // read as a placeholder with the body "{0" and reported as malformed, although it stands
        // for the literal {0}.
        if (i + 1 < text.size() && text[i + 1] == '{') {
            ++i;
            continue;
        }
        const std::size_t close = text.find('}', i);
        // Without a closing brace there is no telling where the placeholder was meant to end, so
        // the scan stops and returns the indices found so far.
        if (close == std::string_view::npos) {
            problem = "an unclosed '{'";
            break;
        }
        const std::string_view body = text.substr(i + 1, close - i - 1);
        // Cuts off the alignment or format part. For "{1:0.0}" the body is "1:0.0", the colon is
        // found at 1 and the index text is "1". For "{0}" nothing is found, and the end position
        // npos makes substr take the whole body.
        const std::size_t indexEnd = body.find_first_of(",:");
        const std::string_view indexText = body.substr(0, indexEnd);
        int index = -1;
        const auto [end, error] =
            std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
        // Comparing the end pointer rejects trailing characters: "{0x}" parses 0 but stops at the
        // x. A negative number parses correctly and so needs its own test, while an empty index or
        // one too large for an int is also refused.
        if (indexText.empty() || error != std::errc() || end != indexText.data() + indexText.size() ||
            index < 0) {
            problem = "the malformed placeholder {" + std::string(body) + "}";
        } else {
            indices.insert(index);
        }
        // Moves to the closing brace, and the loop's increment then steps past it. Left out, the
        // scan would go on inside the placeholder and report its own closing brace as a lone one.
        i = close;
    }
    return indices;
}

// Returns at least one piece, even for an empty text, so callers may read the first piece without
// testing the size. Empty pieces are kept: "a;b;" gives "a", "b" and an empty third piece, which
// callers must expect after a trailing separator.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        pieces.emplace_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // Tested only after the piece is stored, so the text behind the last separator, or the
        // whole text when there is none, is not lost.
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return pieces;
}

// Decides whether an attribute value is a whole number that fits an int. " +5 " passes after
// trimming, while "5x" fails because parsing stops early, "3000000000" fails as out of range and
// an empty or blank text fails as well.
bool ParsesAsInt32(std::string_view text) {
    // The cast matters for text outside plain ASCII: where char is signed such bytes are negative,
    // and passing a negative value other than EOF to std::isspace is undefined behaviour.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.remove_suffix(1);
    }
    // std::from_chars accepts a minus sign but no plus sign, so a leading plus is dropped by hand
    // before parsing.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Returns the value of the first item that has both the exact key and a whole-number value. From
// "mRewardHP:2;mActivatedHP:8" the key mActivatedHP gives 8. A missing key and an unreadable value
// both give nothing, so callers cannot tell them apart and choose their own substitute.
std::optional<int> AttributeInt(const std::string& attributes, std::string_view key) {
    for (const std::string& item : Split(attributes, ';')) {
        const std::vector<std::string> pieces = Split(item, ':');
        if (pieces.size() >= 2 && pieces[0] == key && ParsesAsInt32(pieces[1])) {
            return std::stoi(pieces[1]);
        }
    }
    return std::nullopt;
}

// Looks at the key alone, whatever follows it. The rule that forbids a key needs this, because
// AttributeInt would answer nothing for a value such as "self" and the forbidden key would go
// unnoticed.
bool HasAttributeKey(const std::string& attributes, std::string_view key) {
    for (const std::string& item : Split(attributes, ';')) {
        if (Split(item, ':')[0] == key) {
            return true;
        }
    }
    return false;
}

// What is wrong with one attribute item of a skill of the given class, or nothing.
std::optional<std::string> CheckAttributeItem(const SkillClass& skillClass, const std::string& item) {
    // Split always yields a first piece, so the key can be taken before the size is tested. The
    // value is read only after that test has made sure of a second piece.
    const std::vector<std::string> pieces = Split(item, ':');
    const std::string& key = pieces[0];
    if (pieces.size() < 2) {
        return "the item \"" + item + "\" has no ':' and value";
    }
    const std::string& value = pieces[1];
    // True only if the class may read the key and the item uses it. A key that belongs to another
    // class falls through all branches to the last line: "mRewardHP:2" on VSHealSkill, which has
    // only INCREASE_HP, is reported as a key that class does not read.
    const auto integerKey = [&](unsigned flag, std::string_view name) {
        return (skillClass.mKeys & flag) != 0 && key == name;
    };
    if (integerKey(REWARD_HP, "mRewardHP") || integerKey(ACTIVATED_HP, "mActivatedHP") ||
        integerKey(INCREASE_HP, "mIncreaseHP")) {
        if (!ParsesAsInt32(value)) {
            return key + " needs a whole number, not \"" + value + "\"";
        }
        return std::nullopt;
    }
    if (integerKey(INSPECT_TYPE, "mInspectType")) {
        if (value != "0" && value != "1") {
            return "mInspectType must be 0 (Random) or 1 (MaxHP), not \"" + value + "\"";
        }
        return std::nullopt;
    }
    // Each key accepts its member names or their numbers written as text, and the comparison is
    // exact, so a different case or a space around the value is reported. TargetPile has four
    // members and so takes 0 to 3; TargetMaxHPType has two.
    if ((skillClass.mKeys & PILE_REMOVAL) != 0 && (key == "TargetPile" || key == "TargetMaxHPType")) {
        const std::set<std::string> targetPile = {
            "None", "CurrentScene", "OppoHand", "OwnerHand", "0", "1", "2", "3"};
        const std::set<std::string> targetHP = {"None", "SourceCard", "0", "1"};
        const std::set<std::string>& allowed = key == "TargetPile" ? targetPile : targetHP;
        if (allowed.count(value) == 0) {
            return key + " names no member: \"" + value + "\"";
        }
        return std::nullopt;
    }
    if ((skillClass.mKeys & CARD_FILTER) != 0 &&
        (key == "UnAvailableCats" || key == "UnAvailableGenders" || key == "UnAvailablePlayers")) {
        std::string list = value;
        // Strips quotes around the list before it is split, so 'F,M' becomes F,M and then the
        // pieces F and M. Left in place, the quotes would cling to the first and last piece and
        // make both of them unknown.
        while (!list.empty() && list.front() == '\'') {
            list.erase(list.begin());
        }
        while (!list.empty() && list.back() == '\'') {
            list.pop_back();
        }
        // Every piece must be valid on its own. An empty list or a doubled comma yields an empty
        // piece, which is neither a gender nor a player word and is therefore reported for those
        // two keys.
        for (const std::string& piece : Split(list, ',')) {
            // A category may be given by name or by number. The name is tried first, and only the
            // form of a number is checked, not whether a category with that number exists.
            if (key == "UnAvailableCats" && !ParseCategoryName(piece).has_value() && !ParsesAsInt32(piece)) {
                return "UnAvailableCats names no category: \"" + piece + "\"";
            }
            if (key == "UnAvailableGenders" && piece != "F" && piece != "M" && piece != "N") {
                return "UnAvailableGenders takes F, M or N, not \"" + piece + "\"";
            }
            if (key == "UnAvailablePlayers" && piece != "self" && piece != "others") {
                return "UnAvailablePlayers takes self or others, not \"" + piece + "\"";
            }
        }
        return std::nullopt;
    }
    // The engine ignores a key that the class does not read; in shipped data that is a misspelt key,
    // which would silently leave the value at 0.
    return "the class " + std::string(skillClass.mName) + " reads no key \"" + key + "\"";
}

// Card table columns.
constexpr std::size_t CARD_TYPE_ID = 0;
// Column positions count from 0 and must follow the order in the table's header. Nothing here
// looks columns up by name, so inserting a column in the file means moving these constants too.
constexpr std::size_t CARD_NAME = 1;
constexpr std::size_t CARD_MAX_LEVEL = 5;
constexpr std::size_t CARD_SKILL1 = 13;
// The last skill column. Tests walk from CARD_SKILL1 to this one inclusive, 13 to 15, so the
// middle skill is covered without a constant of its own.
constexpr std::size_t CARD_SKILL3 = 15;
// Scene table columns.
constexpr std::size_t SCENE_NAME_ID = 1;
constexpr std::size_t SCENE_HP = 3;
// The first skill column of a location. There is no constant for a last one: the location tests
// read from here to the end of the row, so no column may follow the skills unless those loops
// change.
constexpr std::size_t SCENE_SKILL1 = 4;
// Skill table columns.
constexpr std::size_t SKILL_ID = 0;
constexpr std::size_t SKILL_TYPE = 1;
constexpr std::size_t SKILL_ATTRIBUTES = 2;

// Works for both class lists, whatever their length, because the container type is left open. The
// comparison is exact and linear, which suits lists this short.
bool IsIn(std::string_view name, const auto& list) {
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// Null stands for an ID without a record. Callers test for it before they ask for the class, since
// ClassOf takes a reference and needs a real record.
const ClassicSkillInfo* SkillOf(const std::string& skillID) {
    return ClassicSkillInfoReader::FindSkillInfo(skillID);
}

const SkillClass* ClassOf(const ClassicSkillInfo& info) {
    return FindSkillClass(info.GetTypeName());
}

// Collects the leader records from the engine's list of card types, in the order of that list. The
// pointers belong to the card reader, so they are usable only until the card table is loaded
// again.
std::vector<const LeaderCardBaseInfo*> LevelOneLeaders() {
    std::vector<const LeaderCardBaseInfo*> leaders;
    for (const ClassicCardBaseInfo* record : ClassicCardInfoReader::GetTypeSpecificCardInfoList()) {
        if (record->IsLeaderCard()) {
            // The static_cast checks nothing at run time. It rests on the rule that a record
            // answering true to IsLeaderCard is a LeaderCardBaseInfo, so the call above it must
            // stay in place.
            leaders.push_back(static_cast<const LeaderCardBaseInfo*>(record));
        }
    }
    return leaders;
}

// Adds up the cards needed over all categories without the leader itself. A leader needing 2 of
// RoyalCat and 1 of MilitaryCat gives 3, so callers add 1 for each leader when they compare with a
// group size.
int FollowerCount(const LeaderCardBaseInfo& leader) {
    int count = 0;
    for (const auto& [category, need] : leader.mFollowerSet) {
        count += need;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------------
// Tests
// ---------------------------------------------------------------------------------------------------

class ShippedDataTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so the tests may take
    // loaded tables for granted. Catching the exception keeps its message, which names what was
    // wrong with the table.
    void SetUp() override {
        try {
            LoadShippedTables();
        } catch (const std::exception& error) {
            FAIL() << "The shipped tables do not load: " << error.what();
        }
        // The raw rows are read after the engine has accepted the tables. By then a broken file
        // has already been reported by the engine's reader, with its own message.
        mCards = ReadRawTable(CARD_TABLE);
        mSkills = ReadRawTable(SKILL_TABLE);
        mScenes = ReadRawTable(SCENE_TABLE);
        mTexts = ReadRawTable(TEXT_TABLE);
        mSettings = ReadRawTable(SETTINGS_TABLE);
    }

    // Runs even when SetUp failed fatally, so a load that stopped half way is cleared as well and
    // the next suite does not inherit it.
    void TearDown() override { ForgetShippedTables(); }

    RawTable mCards;
    RawTable mSkills;
    RawTable mScenes;
    RawTable mTexts;
    RawTable mSettings;
};

// Loading runs outside the fixture, so that a table that fails to load is reported together with every
// error line that the loading logged before it failed.
TEST(ShippedDataLoadTest, EveryShippedTableLoadsWithoutErrorOrAssertion) {
    PalaceTest::TempDataFolder folder;
    folder.StartMainLog();
    std::vector<std::string> errorLines;
    std::mutex lock;
    // The sink holds references to the local list and mutex, so it must be replaced before this
    // test returns. The lock allows for log lines that arrive from another thread.
    QVLogger::SetConsoleSink([&](const std::string& line) {
        if (line.find("[ERROR]") != std::string::npos) {
            std::lock_guard<std::mutex> guard(lock);
            errorLines.push_back(line);
        }
    });
    // Clears whatever an earlier test left raised; otherwise the flag read after the load could
    // belong to that test and be blamed on the shipped tables.
    QVExceptionWorker::RestException();

    std::string failure;
    // The exception is kept as text and not allowed to leave the test, because the sink and the
    // exception state must be put back first and the collected error lines are still to be
    // reported.
    try {
        LoadShippedTables();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // The flag has to be read before the reset two lines below, which clears the raised state for
    // the suites that follow.
    const bool raised = QVExceptionWorker::PeekException().mShowException;
    PalaceTest::ApplyTestConsoleSink();
    QVExceptionWorker::RestException();
    // A guard, not a plain call, because the tables must stay loaded for the counts at the end and
    // still be cleared when the assertion in between leaves the test early.
    struct Forget {
        ~Forget() { ForgetShippedTables(); }
    } forget;

    EXPECT_EQ(failure, "");
    EXPECT_FALSE(raised);
    for (const std::string& line : errorLines) {
        ADD_FAILURE() << "Loading the shipped tables logged: " << line;
    }
    // Repeats the earlier expectation as an assertion. The first one lets the test go on and print
    // every logged error; this one then stops it, since counts from a half-finished load would
    // only add noise.
    ASSERT_EQ(failure, "");
    EXPECT_TRUE(ClassicSkillInfoReader::IsInited());
    EXPECT_TRUE(SceneInfoReader::IsInited());
    // Comparing counts finds rows that vanished without an error. If a reader kept one entry for
    // two rows with the same key, a table of 40 data rows would give 39 entries and fail here.
    EXPECT_EQ(ClassicCardInfoReader::GetTypeSpecificCardInfoList().size(),
              ReadRawTable(CARD_TABLE).DataRows().size());
    EXPECT_EQ(ClassicSkillInfoReader::GetAllSkillInfo().size(), ReadRawTable(SKILL_TABLE).DataRows().size());
    EXPECT_EQ(SceneInfoReader::GetAllSceneInfo().size(), ReadRawTable(SCENE_TABLE).DataRows().size());
    EXPECT_EQ(MessageReader::GetTable().size(), ReadRawTable(TEXT_TABLE).DataRows().size());
    EXPECT_EQ(SettingsReader::GetSettingsDict().size(), ReadRawTable(SETTINGS_TABLE).DataRows().size());
}

// --- Skill table -------------------------------------------------------------------------------------

TEST_F(ShippedDataTest, SkillsAddressedByClassNameHaveTheirClassNameAsID) {
    for (std::string_view id : SKILL_IDS_EQUAL_TO_CLASS) {
        // Looks the skill up by its ID and then compares the class, so two mistakes are told
        // apart: no row with this ID at all, or a row with this ID but another class.
        const ClassicSkillInfo* info = SkillOf(std::string(id));
        if (info == nullptr) {
            ADD_FAILURE() << SKILL_TABLE << " has no skill with the ID " << id;
            continue;
        }
        EXPECT_EQ(info->GetTypeName(), id)
            << SKILL_TABLE << ": the skill " << id << " must be of class " << id;
    }
    std::vector<std::string> beheadRows;
    // Gathers the locations of the rows and not just their number, so that a failure can list each
    // row that claims the class.
    for (const CsvRow* row : mSkills.DataRows()) {
        if (mSkills.Cell(*row, SKILL_TYPE) == "Behead") {
            beheadRows.push_back(mSkills.Where(*row, SKILL_ID));
        }
    }
    EXPECT_EQ(beheadRows.size(), 1u) << "Behead registers a dialog under a fixed ID, so exactly one row may "
                                        "be of class Behead; found: "
                                     << ::testing::PrintToString(beheadRows);
}

TEST_F(ShippedDataTest, EverySkillRowNamesAConcreteSkillClassAndEveryClassIsShipped) {
    std::set<std::string> shippedClasses;
    for (const CsvRow* row : mSkills.DataRows()) {
        const std::string type = mSkills.Cell(*row, SKILL_TYPE);
        // The name is stored even if it is unknown; it cannot satisfy the second loop, which asks
        // only for names from the class table. That loop works the other way round and finds
        // classes for which no row exists.
        shippedClasses.insert(type);
        EXPECT_NE(FindSkillClass(type), nullptr) << mSkills.Where(*row, SKILL_ID) << ": \"" << type
                                                 << "\" is not a skill class the engine creates";
    }
    for (const SkillClass& skillClass : SKILL_CLASSES) {
        EXPECT_EQ(shippedClasses.count(std::string(skillClass.mName)), 1u)
            << SKILL_TABLE << " has no row of the skill class " << skillClass.mName;
    }
}

TEST_F(ShippedDataTest, EverySkillAttributeFollowsTheGrammarOfItsClass) {
    for (const CsvRow* row : mSkills.DataRows()) {
        const SkillClass* skillClass = FindSkillClass(mSkills.Cell(*row, SKILL_TYPE));
        if (skillClass == nullptr) {
            continue;
        }
        const std::string attributes = mSkills.Cell(*row, SKILL_ATTRIBUTES);
        for (const std::string& item : Split(attributes, ';')) {
            // An empty attribute cell splits into one empty item, and a trailing semicolon leaves
            // one at the end. Both are legitimate and must not be reported as items without a
            // value.
            if (item.empty()) {
                continue;
            }
            const std::optional<std::string> problem = CheckAttributeItem(*skillClass, item);
            EXPECT_FALSE(problem.has_value())
                << mSkills.Where(*row, SKILL_ID) << ": " << problem.value_or("");
        }
        // The grammar check above judges only the items that are present; this one finds keys that
        // are absent. A key with an unreadable value is reported by both, once for its form and
        // once because no number can be taken from it.
        const auto requireKey = [&](unsigned flag, std::string_view key) {
            if ((skillClass->mKeys & flag) != 0) {
                EXPECT_TRUE(AttributeInt(attributes, key).has_value())
                    << mSkills.Where(*row, SKILL_ID) << ": " << key << " is not set, so it stays 0";
            }
        };
        requireKey(REWARD_HP, "mRewardHP");
        requireKey(ACTIVATED_HP, "mActivatedHP");
        requireKey(INSPECT_TYPE, "mInspectType");
        // Several classes may read mIncreaseHP, but only for this one is it demanded. The others
        // with that flag, such as VSRespectSkill, pass without the key, while a value they do give
        // must still be a whole number.
        if (skillClass->mName == "VSHealSkill") {
            requireKey(INCREASE_HP, "mIncreaseHP");
        }
    }
}

TEST_F(ShippedDataTest, LocationSkillRewardsArePositiveAndBuffsTreatEveryClientAlike) {
    for (const CsvRow* row : mSkills.DataRows()) {
        const SkillClass* skillClass = FindSkillClass(mSkills.Cell(*row, SKILL_TYPE));
        // Card skills and unknown classes are passed over, so VS skills that read a number of
        // their own are not bound by the rule for positive rewards.
        if (skillClass == nullptr || !IsSceneFamily(skillClass->mFamily)) {
            continue;
        }
        // A missing or unreadable value counts as 0 in the comparisons below and so fails them,
        // the same as a written 0 would.
        const std::string attributes = mSkills.Cell(*row, SKILL_ATTRIBUTES);
        // A buff of 0 or less changes HP without any tip; a settlement or end-game reward of 0 is a
        // reward nobody notices.
        EXPECT_GT(AttributeInt(attributes, "mRewardHP").value_or(0), 0)
            << mSkills.Where(*row, SKILL_ID) << ": mRewardHP must be above 0";
        if (skillClass->mFamily == SkillFamily::SceneEndGame) {
            EXPECT_GT(AttributeInt(attributes, "mActivatedHP").value_or(0), 0)
                << mSkills.Where(*row, SKILL_ID) << ": mActivatedHP must be above 0";
        }
        // A buff runs on every client, and a player rule is relative to each client's own seat: with one,
        // the clients would give the buff to different cards and their HP figures would drift apart.
        if (skillClass->mFamily == SkillFamily::SceneBuff) {
            EXPECT_FALSE(HasAttributeKey(attributes, "UnAvailablePlayers"))
                << mSkills.Where(*row, SKILL_ID) << ": a buff must not filter by player";
        }
    }
}

// --- Card table --------------------------------------------------------------------------------------

TEST_F(ShippedDataTest, EveryCardClassOfBothRuleSetsHasOneRowInItsTypeIDRange) {
    // Groups the rows by class name so that duplicates can be counted. The stored pointers lead
    // into mCards, not into the temporary list that DataRows returns, so they outlive the loop.
    std::map<std::string, std::vector<const CsvRow*>> rowsByClass;
    for (const CsvRow* row : mCards.DataRows()) {
        rowsByClass[mCards.Cell(*row, CARD_NAME)].push_back(row);
    }
    const auto check = [&](std::string_view cardClass, bool vs) {
        const auto found = rowsByClass.find(std::string(cardClass));
        if (found == rowsByClass.end()) {
            ADD_FAILURE() << CARD_TABLE << " has no row for the card class " << cardClass;
            // Leaves the check for this class only. The lines below take the first row of the
            // group and need at least one to exist.
            return;
        }
        EXPECT_EQ(found->second.size(), 1u)
            << CARD_TABLE << ": the card class " << cardClass << " has " << found->second.size() << " rows";
        const CsvRow& row = *found->second.front();
        const int typeID = std::stoi(mCards.Cell(row, CARD_TYPE_ID));
        if (vs) {
            // The threshold itself belongs to the VS range: 100000 passes as VS and fails as
            // Classic, while 99999 does the opposite.
            EXPECT_GE(typeID, ClassicCardBaseInfo::VS_CARD_TYPE_ID_THRESHOLD)
                << mCards.Where(row, CARD_NAME) << ": a VS card needs a type ID from 100000";
        } else {
            EXPECT_LT(typeID, ClassicCardBaseInfo::VS_CARD_TYPE_ID_THRESHOLD)
                << mCards.Where(row, CARD_NAME) << ": a Classic card needs a type ID below 100000";
        }
    };
    for (std::string_view cardClass : CLASSIC_CARD_CLASSES) {
        check(cardClass, false);
    }
    for (std::string_view cardClass : VS_CARD_CLASSES) {
        check(cardClass, true);
    }
    // The loops before this one ask whether each known class has a row. This one asks the reverse
    // and finds rows whose name no rule set knows, such as a misspelt one.
    for (const auto& [cardClass, rows] : rowsByClass) {
        EXPECT_TRUE(IsIn(cardClass, CLASSIC_CARD_CLASSES) || IsIn(cardClass, VS_CARD_CLASSES))
            << mCards.Where(*rows.front(), CARD_NAME) << ": not a card class of either rule set";
    }
}

TEST_F(ShippedDataTest, TypeIDsNameTheirClassAtEveryLevel) {
    for (const CsvRow* row : mCards.DataRows()) {
        const int typeID = std::stoi(mCards.Cell(*row, CARD_TYPE_ID));
        const int maxLevel = std::stoi(mCards.Cell(*row, CARD_MAX_LEVEL));
        EXPECT_GT(typeID, 0) << mCards.Where(*row, CARD_NAME);
        // Whole-number division drops the level: 100300 and 100399 both give 1003, while 100400
        // gives 1004. A base that is a multiple of 100 leaves room for up to 99 levels above it
        // without running into the next class.
        EXPECT_EQ(typeID % 100, 0)
            << mCards.Where(*row, CARD_NAME)
            << ": a type ID must be a multiple of 100, since type ID / 100 names the class";
        EXPECT_TRUE(maxLevel >= 1 && maxLevel <= 99)
            << mCards.Where(*row, CARD_NAME) << ": MaxLevel " << maxLevel
            << " must lie from 1 to 99, or a level's type ID would name another class";
    }
    // The engine refers to this card by a fixed number, so the table and the constant must agree.
    // The class name and the level are both checked, because the number could fall within the
    // right class and still mean another level.
    const ClassicCardBaseInfo* pellamy = ClassicCardInfoReader::GetCardInfo(Constants::PELLAMY_CARD);
    EXPECT_EQ(pellamy->GetCardClassName(), "PellamyCard")
        << CARD_TABLE << ": the type ID " << Constants::PELLAMY_CARD << " must be PellamyCard at level 1";
    EXPECT_EQ(pellamy->mLevel, 1) << CARD_TABLE << ": the type ID " << Constants::PELLAMY_CARD;
}

TEST_F(ShippedDataTest, KingHasTheTenHitPointsOfTheBeheadRuleAtEveryLevel) {
    const ClassicCardBaseInfo* king = ClassicCardInfoReader::GetCardInfo("KingCard", 1);
    // The lookup is tested for the default card and not for null. Without this assertion a missing
    // KingCard would have the default card's values compared with 10, and the message would point
    // at the hit points.
    ASSERT_FALSE(ClassicCardBaseInfo::IsDefaultCard(king)) << CARD_TABLE << " has no KingCard";
    const int maxLevel = ClassicCardInfoReader::GetCardMaxLevel(*king);
    // Every level is tested because hit points are a range spread over the levels. A range other
    // than zero could leave level 1 at 10 and raise the later ones.
    for (int level = 1; level <= maxLevel; ++level) {
        EXPECT_EQ(ClassicCardInfoReader::GetCardInfo("KingCard", level)->mHP, 10)
            << "KingCard level " << level;
    }
}

// The engine spreads a card's HP and LP ranges over its levels in whole steps of (HP range + LP range) /
// (levels - 1). A range that does not divide evenly gives levels that add nothing and a last level that
// makes up for all of them, and the player pays silver for every one.
TEST_F(ShippedDataTest, EveryLevelUpAddsTheSameHitAndLoyaltyPoints) {
    for (const ClassicCardBaseInfo* first : ClassicCardInfoReader::GetTypeSpecificCardInfoList()) {
        const std::string name = first->GetCardClassName();
        const int maxLevel = ClassicCardInfoReader::GetCardMaxLevel(*first);
        // Holds one entry per level-up. With MaxLevel 5 there are 4 steps: an HP range of 4 and an
        // LP range of 8 share out 12 points as 3, 3, 3, 3 and pass, while a total range of 3 gives
        // 0, 0, 0, 3 and fails.
        std::vector<int> gains;
        for (int level = 2; level <= maxLevel; ++level) {
            const ClassicCardBaseInfo* previous = ClassicCardInfoReader::GetCardInfo(name, level - 1);
            const ClassicCardBaseInfo* current = ClassicCardInfoReader::GetCardInfo(name, level);
            gains.push_back(current->mHP + current->mLoyalty - previous->mHP - previous->mLoyalty);
        }
        // A card with a single level has no level-ups to compare. The test also has to come first
        // because reading the front of an empty vector is undefined.
        if (gains.empty()) {
            continue;
        }
        const bool even =
            std::all_of(gains.begin(), gains.end(), [&](int gain) { return gain == gains.front(); });
        // Evenness alone is not enough: a card whose levels all add 0 is perfectly even, so the
        // first gain must also be above 0. As all gains are equal by then, testing one is testing
        // all.
        EXPECT_TRUE(even && gains.front() > 0)
            << CARD_TABLE << " (" << name << "): the level-ups add " << ::testing::PrintToString(gains)
            << " points; choose HP and LP ranges that are multiples of MaxLevel - 1";
    }
}

TEST_F(ShippedDataTest, EveryCardSkillExistsBelongsToItsRuleSetAndCanRun) {
    for (const CsvRow* row : mCards.DataRows()) {
        // The rule set follows from the type ID alone, with the same threshold as in the range
        // test, so the skills are judged by the same division between Classic and VS cards.
        const bool vs =
            std::stoi(mCards.Cell(*row, CARD_TYPE_ID)) >= ClassicCardBaseInfo::VS_CARD_TYPE_ID_THRESHOLD;
        std::map<SkillFamily, std::vector<std::string>> byFamily;
        for (std::size_t column = CARD_SKILL1; column <= CARD_SKILL3; ++column) {
            const std::string skillID = mCards.Cell(*row, column);
            if (skillID.empty()) {
                continue;
            }
            const ClassicSkillInfo* info = SkillOf(skillID);
            if (info == nullptr) {
                ADD_FAILURE() << mCards.Where(*row, CARD_NAME) << ": the skill " << skillID << " is not in "
                              << SKILL_TABLE;
                continue;
            }
            const SkillClass* skillClass = ClassOf(*info);
            // A skill whose class is unknown has no family to check. It is left to the test on
            // skill rows, which names the row where the mistake sits instead of each card that
            // uses it.
            if (skillClass == nullptr) {
                continue;
            }
            EXPECT_FALSE(IsSceneFamily(skillClass->mFamily))
                << mCards.Where(*row, CARD_NAME) << ": " << skillID
                << " is a location skill, which no card runs";
            // Requires the skill and the card to be on the same side: a Classic family on a
            // Classic card, or any other family on a VS card. Location skills also count as not
            // Classic, so they are caught by the expectation before this one.
            EXPECT_EQ(IsClassicFamily(skillClass->mFamily), !vs)
                << mCards.Where(*row, CARD_NAME) << ": " << skillID << " is a "
                << FamilyName(skillClass->mFamily) << ", which a " << (vs ? "VS" : "Classic")
                << " card never starts";
            byFamily[skillClass->mFamily].push_back(skillID);
        }
        for (const auto& [family, skills] : byFamily) {
            // A VS card with VSBeheadSkill and VSRobSkill holds two skills of the activate family
            // and fails. VSProtectSkill together with VSSilentSkill passes, because hold skills
            // are exempt.
            EXPECT_TRUE(!IsOneOfAKindFamily(family) || skills.size() == 1)
                << mCards.Where(*row, CARD_NAME) << ": only the first " << FamilyName(family)
                << " of a card ever runs, but it lists " << ::testing::PrintToString(skills);
        }
    }
}

TEST_F(ShippedDataTest, LeadersCanFillSevenAndFifteenCardGroups) {
    const std::vector<const LeaderCardBaseInfo*> leaders = LevelOneLeaders();
    ASSERT_FALSE(leaders.empty()) << CARD_TABLE << " has no leader card, so no card group is valid";

    // The categories that ordinary (non-leader) VS cards can fill.
    std::set<CategoryName> followerCategories;
    // Leaders are left out, so a category filled by leaders alone does not count as available.
    // Classic cards are left out too, as the groups consist of VS cards.
    for (const ClassicCardBaseInfo* record : ClassicCardInfoReader::GetTypeSpecificCardInfoList()) {
        if (record->IsVSCard() && !record->IsLeaderCard()) {
            followerCategories.insert(record->mCategoryName);
        }
    }
    for (const LeaderCardBaseInfo* leader : leaders) {
        const std::string name = leader->GetCardClassName();
        EXPECT_TRUE(leader->IsVSCard()) << name << ": only VS cards lead card groups";
        // The added 1 is the leader's own place, so a leader may ask for at most 6 followers.
        EXPECT_LE(FollowerCount(*leader) + 1, 7) << name << ": its followers do not fit a 7-card group";
        for (const auto& [category, need] : leader->mFollowerSet) {
            EXPECT_EQ(followerCategories.count(category), 1u)
                << name << " needs " << ToString(category) << " followers, but no ordinary VS card is one";
        }
        // Compares each leader with every other one, by pointer so that it is not paired with
        // itself. The added 2 are the places of the leaders: two of them with 6 followers each
        // take 14 of the 15 places.
        for (const LeaderCardBaseInfo* other : leaders) {
            if (other != leader) {
                EXPECT_LE(FollowerCount(*leader) + FollowerCount(*other) + 2, 15)
                    << name << " and " << other->GetCardClassName() << " do not fit a 15-card group together";
            }
        }
    }
}

// --- Scene table -------------------------------------------------------------------------------------

TEST_F(ShippedDataTest, EveryLocationCarriesAtMostOneLocationSkillOfEachKind) {
    for (const CsvRow* row : mScenes.DataRows()) {
        EXPECT_GT(std::stoi(mScenes.Cell(*row, SCENE_HP)), 0) << mScenes.Where(*row, SCENE_NAME_ID);
        std::map<SkillFamily, std::vector<std::string>> byFamily;
        // Goes to the end of the row and not to a fixed column, so a further skill column in the
        // table is checked without a change here. Empty slots are skipped.
        for (std::size_t column = SCENE_SKILL1; column < row->Size(); ++column) {
            const std::string skillID = mScenes.Cell(*row, column);
            if (skillID.empty()) {
                continue;
            }
            const ClassicSkillInfo* info = SkillOf(skillID);
            if (info == nullptr) {
                ADD_FAILURE() << mScenes.Where(*row, SCENE_NAME_ID) << ": the skill " << skillID
                              << " is not in " << SKILL_TABLE;
                continue;
            }
            const SkillClass* skillClass = ClassOf(*info);
            if (skillClass == nullptr) {
                continue;
            }
            EXPECT_TRUE(IsSceneFamily(skillClass->mFamily))
                << mScenes.Where(*row, SCENE_NAME_ID) << ": " << skillID << " is a "
                << FamilyName(skillClass->mFamily) << ", which a location never runs";
            byFamily[skillClass->mFamily].push_back(skillID);
        }
        for (const auto& [family, skills] : byFamily) {
            // Unlike on cards, no family is exempt. A location may carry a settlement, a buff and
            // an end-game skill together, but two settlement skills of different classes still
            // share one family and fail.
            EXPECT_EQ(skills.size(), 1u)
                << mScenes.Where(*row, SCENE_NAME_ID) << ": only its first " << FamilyName(family)
                << " runs, but it lists " << ::testing::PrintToString(skills);
        }
    }
}

TEST_F(ShippedDataTest, EveryEndGameRewardCanBeReachedBeforeItsLocationSettles) {
    for (const CsvRow* row : mScenes.DataRows()) {
        const int threshold = std::stoi(mScenes.Cell(*row, SCENE_HP));
        for (std::size_t column = SCENE_SKILL1; column < row->Size(); ++column) {
            // Cells that lead to no skill are passed over without a message, because the test on
            // location skills reports unknown IDs. Only the class with an activation value matters
            // here.
            const ClassicSkillInfo* info = SkillOf(mScenes.Cell(*row, column));
            if (info == nullptr || info->GetTypeName() != "SceneEndGameSkill") {
                continue;
            }
            // A location settles, and loses every card, as soon as it holds its threshold, so an end-game
            // reward is only ever paid for a total below it.
            const int activated = AttributeInt(info->mAttributesInfo, "mActivatedHP").value_or(0);
            // The comparison is strict, because a location that holds exactly its threshold has
            // already settled. With a threshold of 20 an activation at 19 passes and one at 20
            // fails. A missing value counts as 0 here and is reported by the reward test.
            EXPECT_LT(activated, threshold)
                << mScenes.Where(*row, SCENE_NAME_ID) << ": " << info->mPropertyID << " activates at "
                << activated << " HP but the location settles at " << threshold;
        }
    }
}

// --- Text table --------------------------------------------------------------------------------------

TEST_F(ShippedDataTest, EveryTextTheEngineRaisesExistsWithOnePlaceholderPerArgument) {
    for (const RaisedText& raised : ENGINE_TEXTS) {
        const std::string key(raised.mKey);
        // Existence is tested before the text is fetched, so a missing key is reported as missing
        // and the loop goes on to the next text.
        if (!MessageReader::HasKey(key)) {
            ADD_FAILURE() << TEXT_TABLE << " has no text " << key;
            continue;
        }
        const std::string text = MessageReader::GetMessageEntity(key).mText;
        EXPECT_FALSE(text.empty()) << TEXT_TABLE << ": " << key << " is empty";
        if (raised.mArguments == UNFORMATTED) {
            EXPECT_EQ(text.find_first_of("{}"), std::string::npos)
                << TEXT_TABLE << ": " << key << " is shown unformatted, so it must hold no brace: " << text;
            continue;
        }
        std::string problem;
        const std::set<int> indices = PlaceholderIndices(text, problem);
        EXPECT_EQ(problem, "") << TEXT_TABLE << ": " << key << ": " << text;
        // Builds the indices from 0 up to one below the count, and no arguments give an empty set.
        // For 2 arguments "{1} beats {0}" passes, while "{0}" alone and "{0} and {2}" both fail
        // when the sets are compared.
        std::set<int> expected;
        for (int i = 0; i < raised.mArguments; ++i) {
            expected.insert(i);
        }
        EXPECT_EQ(indices, expected) << TEXT_TABLE << ": " << key << " is formatted with "
                                     << raised.mArguments << " arguments, so it must use each of {0} to {"
                                     << raised.mArguments - 1 << "} and no other: " << text;
    }
}

TEST_F(ShippedDataTest, EveryCardCategoryAndLocationHasItsDisplayTexts) {
    // The keys are built from the same names the screens combine them from, so adding a card or a
    // location to its table at once demands its texts. The default card is added by hand because
    // the loop covers only the cards of the table.
    std::vector<std::string> keys = {"STRING_DefaultCard"};
    for (const ClassicCardBaseInfo* record : ClassicCardInfoReader::GetTypeSpecificCardInfoList()) {
        keys.push_back("STRING_" + record->GetCardClassName());
        keys.push_back("UI_CARD_INFO_" + record->GetCardClassName());
    }
    // The categories are listed one by one, so a new member of CategoryName needs an entry here
    // before its text is checked.
    for (CategoryName category :
         {CategoryName::UnknownCat, CategoryName::PeopleCat, CategoryName::SlaveCat,
          CategoryName::OfficialCat, CategoryName::MilitaryCat, CategoryName::RoyalCat}) {
        keys.push_back("STRING_" + std::string(ToString(category)));
    }
    for (const SceneBaseInfo* scene : SceneInfoReader::GetAllSceneInfo()) {
        keys.push_back("STRING_" + scene->GetSceneNameID());
        keys.push_back("UI_LOCATION_INFO_" + scene->GetSceneNameID());
    }
    for (const std::string& key : keys) {
        if (!MessageReader::HasKey(key)) {
            ADD_FAILURE() << TEXT_TABLE << " has no text " << key;
            continue;
        }
        const std::string text = MessageReader::GetMessageEntity(key).mText;
        std::string problem;
        EXPECT_FALSE(text.empty()) << TEXT_TABLE << ": " << key << " is empty";
        // The order of the two conditions matters: the call on the left fills `problem`, and &&
        // makes sure that it has finished before the right side reads it. Doubled braces pass,
        // while placeholders and stray braces do not.
        EXPECT_TRUE(PlaceholderIndices(text, problem).empty() && problem.empty())
            << TEXT_TABLE << ": the display text " << key << " is shown unformatted: " << text;
    }
}

TEST_F(ShippedDataTest, EveryTextTypeIsSpelledAsTheEngineReadsIt) {
    // Any other spelling ("Phase", "Normal ") silently reads as NORMAL.
    const std::set<std::string> types = {"NORMAL", "PHASE", "UNREPEATABLE"};
    for (const CsvRow* row : mTexts.DataRows()) {
        // Compares the raw cell without trimming or changing its case, since a cleaned-up value
        // would hide just the differences this test looks for.
        EXPECT_EQ(types.count(mTexts.Cell(*row, 2)), 1u)
            << mTexts.Where(*row, 0) << ": the type \"" << mTexts.Cell(*row, 2)
            << "\" is not one the engine reads";
    }
}

// --- Settings ----------------------------------------------------------------------------------------

TEST_F(ShippedDataTest, EverySettingShipsWithTheDefaultItsReadersUse) {
    for (const ShippedSetting& setting : SHIPPED_SETTINGS) {
        const std::string key(setting.mKey);
        // The getters return the caller's fallback when a key is missing, so presence is settled
        // first and a missing row gets a message of its own.
        if (SettingsReader::GetTargetDict(key) == nullptr) {
            ADD_FAILURE() << SETTINGS_TABLE << " has no setting " << key;
            continue;
        }
        try {
            switch (setting.mKind) {
            case SettingKind::Int:
                // The fallback differs from every Int default in the table, so a getter that falls
                // back instead of reading the row cannot look like a match.
                EXPECT_EQ(SettingsReader::GetInt(key, -12345), std::stoi(std::string(setting.mDefault)))
                    << key;
                break;
            case SettingKind::Bool:
                // The fallback is the opposite of the expected value. For an expected false it is
                // true, so falling back fails here as well.
                EXPECT_EQ(SettingsReader::GetBool(key, setting.mDefault != "true"),
                          setting.mDefault == "true")
                    << key;
                break;
            case SettingKind::Text:
                EXPECT_EQ(SettingsReader::GetString(key, "<none>"), setting.mDefault) << key;
                break;
            }
        } catch (const std::exception& error) {
            ADD_FAILURE() << SETTINGS_TABLE << ": " << key << " does not read as its kind: " << error.what();
        }
    }
    // Here the presence of a row is the mistake, whatever its value, so even a row that repeats
    // the usual default fails.
    for (std::string_view key : CONTEXT_SETTINGS) {
        EXPECT_EQ(SettingsReader::GetTargetDict(std::string(key)), nullptr)
            << SETTINGS_TABLE << " must not ship " << key << ": its default depends on the match";
    }
}

// --- Classes named by the tables -----------------------------------------------------------------------

// The readers learn which classes exist through hooks that the card and skill layers install once their
// classes are registered. Until then every name is accepted and these checks have nothing to hold the
// tables against; once a hook is installed, every class the tables name must resolve.

TEST_F(ShippedDataTest, EveryNamedSkillClassResolvesOnceSkillClassesAreRegistered) {
    // Probes with a made-up name. If even that is accepted, no hook is installed and every later
    // answer would be true without meaning anything, so the test is skipped and does not count as
    // passed.
    if (ClassicSkillInfoReader::SkillClassExists("GameplayEngine.Cards.NoSuchSkillClassInAnyTable")) {
        GTEST_SKIP() << "No skill class registry is installed yet";
    }
    for (const CsvRow* row : mSkills.DataRows()) {
        // The registry is asked for full names, while the table holds short ones. The namespace
        // comes from the reader's own constant, so this test and the reader cannot drift apart.
        const std::string fullName =
            std::string(ClassicSkillInfoReader::SKILL_NAMESPACE) + mSkills.Cell(*row, SKILL_TYPE);
        EXPECT_TRUE(ClassicSkillInfoReader::SkillClassExists(fullName))
            << mSkills.Where(*row, SKILL_ID) << ": the skill class " << fullName << " is not registered";
    }
}

TEST_F(ShippedDataTest, EveryNamedCardClassResolvesOnceCardClassesAreRegistered) {
    // The same probe as for skills, made separately because cards and skills have separate hooks
    // and one may be installed before the other.
    if (ClassicCardInfoReader::CardClassExists("GameplayEngine.Cards.NoSuchCardClassInAnyTable")) {
        GTEST_SKIP() << "No card class registry is installed yet";
    }
    // The default card class is tested on its own, since the loop below covers only the classes
    // that rows of the table name.
    EXPECT_TRUE(ClassicCardInfoReader::CardClassExists(std::string(ClassicCardBaseInfo::DEFAULT_CARD_CLASS)));
    for (const CsvRow* row : mCards.DataRows()) {
        const std::string fullName = CardClassFullName(mCards.Cell(*row, CARD_NAME));
        EXPECT_TRUE(ClassicCardInfoReader::CardClassExists(fullName))
            << mCards.Where(*row, CARD_NAME) << ": the card class " << fullName << " is not registered";
    }
}

} // namespace
} // namespace GameplayEngine
