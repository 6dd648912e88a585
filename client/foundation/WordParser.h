#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace PalaceClient {

// Raised for a broken shipped table: a repeated key, a missing table the first stage needs, a request
// or server name that the tables do not know.
class WordParserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The card group sizes: SMALL 7 cards, STANDARD 15.
enum class CardSetType : int { INVALID = -1, SMALL = 0, STANDARD = 1, TOTAL_TYPE = 2 };
const char* CardSetTypeName(CardSetType type);
std::optional<CardSetType> ParseCardSetType(const std::string& name);

// The client-wide holder of the text and settings tables: loads them in two stages (a small first stage
// before the hot patch, the full set after it), chooses and stores the display language, translates
// keys with a fixed chain of fallbacks, holds the REST server address and builds request URLs. It also
// holds the small rules about players: allowed names, random names, levels, icons, versions.
// Main thread only.
class WordParser {
public:
    static constexpr const char* LAST_VISITED_CARD_GROUP_INDEX_PRE_STRING =
        "LAST_VISITED_CARD_GROUP_INDEX_PRE_STRING";
    static constexpr const char* NOT_DEFINED_UI_I18N_KEY = "UNDEFINED";
    static constexpr const char* DEFAULT_LANGUAGE = "Chinese";
    static constexpr const char* DEFAULT_LANGUAGE_LOC_PATH = "";
    static constexpr const char* ENGLISH_LANGUAGE = "English";
    static constexpr const char* TRADITIIONAL_CHINESE_LANGUAGE = "Traditional-Chinese";
    static constexpr const char* SPECIAL_EFFECT_PREFIX = "Prefab/SpecialEffect/";
    static constexpr const char* TESTPREFAB_RESOURCES_PREFIX = "Prefab/TestPrefab/";
    static constexpr const char* UIPREFAB_RESOURCES_PREFIX = "Prefab/UIPrefab/";
    static constexpr const char* UIPREFAB_VS_SCENE_PREFIX = "Prefab/UIPrefab/VSScene/";
    static constexpr const char* CARD_SKILL_MISSING =
        "Texture/CardDisplay/CardAttributes/card_skill_missing.png";
    static constexpr const char* CARD_BASE_IMAGE_MISSING =
        "Texture/CardDisplay/CardContents/card-content-missing.png";
    static constexpr const char* CARD_NAME_MISSING =
        "Texture/CardDisplay/CardAttributes/card_name_missing.png";
    static constexpr const char* CARD_CATEGORY_MISSING =
        "Texture/CardDisplay/CardAttributes/card_cat_missing.png";
    static constexpr const char* CARD_HIDDEN_UUID = "hid";
    static constexpr const char* CARD_DUMMY_UUID = "non";
    static constexpr const char* OWNER_PLAYER_NAME_ID_KEY = "100";
    static constexpr const char* SERVER_MAINTENANCE_MODE_CODE = "ERROR_SERVER_IN_MAINTENANCE";
    static constexpr int DEFAULT_HORIZONTAL_RESOLUTION = 1280;
    static constexpr int DEFAULT_VERTICAL_RESOLUTION = 720;
    // The built-in default REST server address, used until a server is chosen.
    static constexpr const char* DEFAULT_SERVER_ADDRESS = "https://127.0.0.1:8443/tambrisk";
    static constexpr const char* STORED_LANGUAGE_KEY = "QVLanguage";

    using Table = std::map<std::string, std::string>;

    static WordParser& Instance();
    // Drops every table and state (tests); the next Instance() starts afresh.
    static void ResetInstance();

    // Loading.
    void loadInitString();
    void loadString();
    void ResetStringLoadState();
    // The engine's static game tables, in their order: in-match texts, the card table's text, skills,
    // cards, scenes.
    void LoadGamePlayStringResources();
    // Called at the end of every full load: the story installs the reading of its settings here, so its
    // character names come in the language chosen at that time.
    static std::function<void()>& StorySettingsLoader();
    bool IsLoaded() const { return isLoaded; }

    // Language.
    std::string GetCurrentLanguage();
    void InitLanguageByOS();
    void SetCurrentLanguage(const std::string& code);
    void Initi18nDict(const std::string& code);
    const std::string& GetCurrentLocPrefix() const { return mCurrentLocPrefix; }
    std::string ConvertLanguageToDisplayName(const std::string& code) const;
    std::string Convertingi18nToEnglishCodeName(const std::string& displayName) const;
    // Supported languages in file order: (code, display name).
    std::vector<std::pair<std::string, std::string>> GetSupportedLanguages() const;

    // Text lookups.
    std::string getMessage(const std::string& key);
    std::string getText(const std::string& key) { return getMessage(key); }
    std::string Geti18nString(const std::string& key, const std::string& code);
    std::string Geti18nFont(const std::string& key, const std::string& code);
    std::string Geti18nNumber(int64_t number, const std::string& code);
    std::string getErrorMessage(const std::string& key) const;
    std::string GetUISpritePath(const std::string& key);
    std::string getTaskString(const std::string& key) const;
    std::string getShopItemNameByID(const std::string& itemID) { return getMessage("ITEM_NAME_" + itemID); }
    std::string getStoryLine(const std::string& code) const;
    std::string getStoryLevelName(int level) { return getMessage("STORY_MODE_CHP" + std::to_string(level)); }
    std::optional<std::string> GetPlayerNameInReplayMode(const std::string& uid) const;
    std::string GetPlayerIconByUIDInVSScene(const std::string& uid) const;
    CardSetType GetStoryChapterRequirement(int level) const;
    std::string getTextingPreset(const std::string& id);
    std::string getMetadata(const std::string& key) const;
    std::string getBGMName(const std::string& sceneName) const;
    std::string getServerURL(const std::string& name) const;
    const std::vector<std::pair<std::string, std::string>>& getServerList() const { return serverList; }
    static bool IsServerInMaintenanceState(const std::string& message) {
        return message == SERVER_MAINTENANCE_MODE_CODE;
    }

    // Server address and request URLs.
    void SetServerAddressParams(const std::string& address);
    std::string getUrl(const std::string& requestName) const;
    const std::string& ServerAddress() const { return serverAddr; }

    // Names.
    static bool ValidateUserName(const std::string& username, std::size_t maxLength);
    static bool ValidateEmail(const std::string& email);
    std::string GenerateChineseWord() const;
    static std::string GetRandomeString(std::size_t length);
    // One level-1 GB2312 character (row 16..55, column 1..94, 1..89 in row 55) as UTF-8; empty when the
    // position is outside that range or the conversion is not available.
    static std::string DecodeGB2312Character(int row, int column);

    // Levels.
    std::string GetUserLevelNumberByScore(int64_t score) const;
    std::string GetUserLevelDescriptionByScore(int64_t score, bool isMale) const;
    std::string GetUserExpDisplayString(int64_t score) const;
    float GetUserExpRatio(int64_t score) const;

    // Icons.
    std::string getIconFileName(const std::string& icon, const std::string& username) const;
    // The icon key a name hashes to (0..14).
    static int IconKeyOfName(const std::string& name);

    // Asset paths of a VS location by its name id ("Scene_Garden_1" gives "Garden").
    static std::string GetLocationExternalResourceFrameImagePath(bool highlighted);
    static std::string GetLocationExternalNameImagePath(const std::string& sceneNameId);
    static std::string GetLocationExternalBackgroundImagePath(const std::string& sceneNameId);
    // Asset paths of a card by its static record's names: class name (ends in "Card"), category name,
    // rarity name and level.
    static std::string GetCardExternalResourceBaseImagePath(const std::string& className,
                                                            const std::string& category);
    static std::string GetCardExternalResourceAttributeNameImagePath(const std::string& className);
    static std::string GetCardExternalResourceAttributeCategoryImagePath(const std::string& category);
    static std::string GetCardExternalResourceFrameRarityImagePath(const std::string& rarity);
    static std::string GetCardExternalResourceLevelImagePath(int level);
    static std::string GetCardExternalResourceFrameImagePath(const std::string& category);

    static bool NeedsUpdate(const std::string& current, const std::string& latest);

    // The script folder of the next VS match against the computer; none (with an assertion) without a
    // default card group.
    std::optional<std::string> getVSAIMatchPath() const;
    void updateVSAIMatchRecord(bool userWon) const;
    // The shop item name of the entry of DataCtr.itemMap at that index (in id order).
    std::string getShopItemName(int index);

    // Splits a text into its non-empty lines; a piece is cut at its last carriage return.
    static std::vector<std::string> SplitLines(const std::string& text);

    // The loaded tables (read-only views for callers and tests).
    const Table& ErrorMessages() const { return errorMsgDictionary; }
    const Table& RequestUrls() const { return requestUrlDictionary; }
    const Table* UITexts(const std::string& code) const;
    const std::vector<std::string>& LastNames() const { return lastNameList; }
    const std::vector<std::string>& FirstNames() const { return firstNameList; }
    const std::map<int64_t, std::vector<std::string>>& UserLevels() const { return UserLevelMapping; }
    const Table& UserIcons() const { return UserIconMapping; }
    const std::vector<std::string>& ProdServers() const { return prodServerList; }
    const std::string& VersionString() const { return versionString; }
    bool IsProductionBuild() const { return isProductionBuild; }
    void SetProductionBuild(bool value) { isProductionBuild = value; }
    const nlohmann::ordered_json& CardGroupScaleMedium() const;
    const nlohmann::ordered_json& CardGroupScaleCollection() const;

    // The keyword filter used by the name rule: built once from csv/IllegalKeywords.txt.
    class IllegalWordsDetector {
    public:
        static constexpr const char* keywordsPath = "csv/IllegalKeywords.txt";
        static bool ContainsAny(const std::string& text);
        // Replaces the keyword list (tests); an empty list means "read the file again on next use".
        static void SetKeywords(std::vector<std::string> keywords);
    };

private:
    WordParser();
    std::optional<std::string> ReadFile(const std::string& path) const;
    Table ReadTable(const std::string& path, bool header) const;
    std::vector<std::string> ReadLines(const std::string& path) const;
    void ReadServerList();

    Table errorMsgDictionary;
    Table requestUrlDictionary;
    std::vector<std::pair<std::string, std::string>> serverList;
    std::vector<std::pair<std::string, std::string>> mSupportedLanguages; // code, display name
    Table UIi18nSupportedLanguageStringMap;
    Table UIi18nSupportedLanguageDataPrefixMap;
    std::map<std::string, Table> UIi18nKeyStringDict;
    std::map<std::string, Table> UIi18nKeyFontDict;
    Table UISpritePathDict;
    Table taskStringDict;
    Table mStoryLineDictionary;
    Table storyModeNameDictionary;
    std::map<int, CardSetType> mStoryChapterRequirementSet;
    Table BGMDictionary;
    Table UserIconMapping;
    std::map<int64_t, std::vector<std::string>> UserLevelMapping;
    Table textingDictionary;
    std::vector<std::string> lastNameList;
    std::vector<std::string> firstNameList;
    std::vector<std::string> prodServerList;
    std::string roomMetadataText;
    std::string cardGroupScaleMediumText;
    std::string cardGroupScaleCollectionText;

    std::string mCurrentLanguage = DEFAULT_LANGUAGE;
    std::string mCurrentLocPrefix = DEFAULT_LANGUAGE_LOC_PATH;
    std::string serverAddr = DEFAULT_SERVER_ADDRESS;
    std::string versionString;
    bool isProductionBuild = false;
    bool isLoaded = false;
};

} // namespace PalaceClient
