/*
 * Loads the client's text tables into dictionaries and answers lookups from them: messages, fonts,
 * server addresses, request URLs, icons and user levels. loadInitString reads the few tables
 * needed early and the build mode, then loadString reads the full set, hands the gameplay tables
 * to the engine's readers and sets isLoaded, after which both return at once until
 * ResetStringLoadState. Lookups mostly fall back to the key or a default, while malformed or
 * repeated rows throw WordParserError. The server prefix is shared through DataCtr, and settings
 * come from ClientEnvironment. The remaining helpers check and generate names, build picture
 * paths, compare versions and choose the next match against the computer.
 */
#include "client/foundation/WordParser.h"

#include <iconv.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <random>

#include <nlohmann/json.hpp>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/CsvReader.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "engine/foundation/SceneInfoReader.h"
#include "platform/crypto/Crypto.h"
#include "platform/storage/SettingsStore.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;

namespace {

// The function-local static is created on first use, so the parser can be asked for during the
// start of the program whatever the order of other statics.
std::unique_ptr<WordParser>& Slot() {
    static std::unique_ptr<WordParser> parser;
    return parser;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // An empty search text matches at every position, and the loop below would never end.
    if (from.empty())
        return text;
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Stepping past the inserted text keeps it from being searched again. getUrl may replace
        // "client" with "client", which would otherwise loop for ever.
        at += to.size();
    }
    return text;
}

// Strips line feeds and carriage returns from both ends and keeps spaces: "1.2.0\r\n" becomes
// "1.2.0". Text made of line ends alone becomes empty.
std::string TrimLineFeeds(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == '\n' || text[begin] == '\r'))
        ++begin;
    while (end > begin && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    return text.substr(begin, end - begin);
}

std::optional<int64_t> ParseInteger(const std::string& text) {
    int64_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, error] = std::from_chars(begin, end, value);
    // The whole text has to be the number. "12" gives 12 and "-3" gives -3, while "12a", " 12",
    // "+12", the empty text and values beyond 64 bits give nothing.
    if (error != std::errc{} || ptr != end)
        return std::nullopt;
    return value;
}

// Decodes one UTF-8 code point at `at`, moving past it; malformed bytes count as one U+FFFD each.
char32_t NextCodePoint(const std::string& text, std::size_t& at) {
    // Plain char may be signed, and then bytes from 0x80 up would be negative and pass the
    // single-byte test below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int extra = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        code = lead & 0x07;
    } else {
        // A continuation byte without a lead, or a byte from 0xF8 up, cannot start a character.
        // Moving on by one byte keeps the caller's loop advancing.
        ++at;
        return 0xFFFD;
    }
    if (at + extra >= text.size()) {
        at = text.size();
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        // A byte that does not continue the sequence ends it after the lead byte alone, so the
        // next call starts at the byte after the lead and an ordinary character there is still
        // seen.
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits. For E4 B8 AD the lead leaves 4, then 0x138, then
        // 0x4E2D.
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    at += extra + 1;
    return code;
}

// Whether a code point is of the Unicode category Other Letter (Lo) in the scripts a player name may
// use: CJK ideographs, kana, Hangul, Bopomofo, Thai, Hebrew, Arabic and the other common letter blocks
// without letter case.
bool IsOtherLetter(char32_t c) {
    struct Range {
        char32_t mFrom;
        char32_t mTo;
    };
    // Both ends of a range belong to it. The gaps are deliberate limits of the category: U+0640,
    // for example, is a modifier letter and U+0E31 a combining mark, so neither counts as Other
    // Letter.
    static constexpr Range ranges[] = {
        {0x01BB, 0x01BB}, {0x01C0, 0x01C3},   {0x05D0, 0x05EA},   {0x05EF, 0x05F2}, {0x0620, 0x063F},
        {0x0641, 0x064A}, {0x066E, 0x066F},   {0x0671, 0x06D3},   {0x0904, 0x0939}, {0x0E01, 0x0E30},
        {0x0E32, 0x0E33}, {0x0E40, 0x0E45},   {0x1100, 0x11FF},   {0x3006, 0x3006}, {0x3041, 0x3096},
        {0x309F, 0x309F}, {0x30A1, 0x30FA},   {0x30FF, 0x30FF},   {0x3105, 0x312F}, {0x3131, 0x318E},
        {0x31A0, 0x31BF}, {0x31F0, 0x31FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF}, {0xA000, 0xA014},
        {0xA016, 0xA48C}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFF66, 0xFF6F}, {0xFF71, 0xFF9D},
        {0xFFA0, 0xFFDC}, {0x20000, 0x2FA1F}, {0x30000, 0x3134F},
    };
    for (const Range& range : ranges) {
        if (c >= range.mFrom && c <= range.mTo)
            return true;
    }
    return false;
}

std::vector<std::string>& KeywordSlot() {
    static std::vector<std::string> keywords;
    return keywords;
}

// Kept apart from the list itself so that a missing or empty keyword file counts as loaded and is
// not read again at each check.
bool& KeywordsLoaded() {
    static bool loaded = false;
    return loaded;
}

} // namespace

// These names are also part of the stored win record's key, see AIRecordKey. Renaming one would
// leave the wins saved under the old name unread.
const char* CardSetTypeName(CardSetType type) {
    switch (type) {
    case CardSetType::INVALID:
        return "INVALID";
    case CardSetType::SMALL:
        return "SMALL";
    case CardSetType::STANDARD:
        return "STANDARD";
    case CardSetType::TOTAL_TYPE:
        return "TOTAL_TYPE";
    }
    // Reached when the value is none of the enumerators, for example after a cast from a number.
    return "INVALID";
}

// The inverse of CardSetTypeName. The match is exact and case-sensitive, and an unknown name gives
// nothing, which loadString turns into an error for the row.
std::optional<CardSetType> ParseCardSetType(const std::string& name) {
    if (name == "INVALID")
        return CardSetType::INVALID;
    if (name == "SMALL")
        return CardSetType::SMALL;
    if (name == "STANDARD")
        return CardSetType::STANDARD;
    if (name == "TOTAL_TYPE")
        return CardSetType::TOTAL_TYPE;
    return std::nullopt;
}

WordParser::WordParser() = default;

WordParser& WordParser::Instance() {
    std::unique_ptr<WordParser>& slot = Slot();
    if (!slot)
        slot.reset(new WordParser());
    return *slot;
}

// Destroys the parser, so references taken from Instance before are no longer valid, and the next
// Instance call makes an unloaded one. The keyword list and the story settings loader live outside
// the object and survive.
void WordParser::ResetInstance() {
    Slot().reset();
}

std::optional<std::string> WordParser::ReadFile(const std::string& path) const {
    return LoadCtr::Instance()->LoadTextFile(path, false);
}

// Maps the first cell of each row to the second and ignores further cells. A missing file gives an
// empty table, so callers cannot tell it from a file without rows.
WordParser::Table WordParser::ReadTable(const std::string& path, bool header) const {
    Table table;
    std::optional<std::string> text = ReadFile(path);
    if (!text)
        return table;
    const std::vector<GameplayEngine::CsvRow> rows = GameplayEngine::CsvReader::ReadRows(*text, path);
    for (std::size_t i = header ? 1 : 0; i < rows.size(); ++i) {
        const GameplayEngine::CsvRow& row = rows[i];
        if (row.Size() == 0)
            continue;
        const std::string key = row.mCells[0].GetRawText();
        // A single empty cell is a blank line. An empty key followed by more cells is kept as a
        // real entry.
        if (key.empty() && row.Size() == 1)
            continue;
        const std::string value = row.Size() > 1 ? row.mCells[1].GetRawText() : std::string();
        // emplace leaves an existing entry alone and reports it, so a repeated key stops the load
        // instead of one of its two values winning unnoticed.
        if (!table.emplace(key, value).second) {
            throw WordParserError(path + " line " + std::to_string(row.mLineNumber) + ": the key " + key +
                                  " is repeated");
        }
    }
    return table;
}

// Cuts at line feeds, drops the carriage return that ends a Windows line with anything after it,
// and leaves out empty lines. "a\r\n\r\nb" gives "a" and "b".
std::vector<std::string> WordParser::SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // When the text ends in a line feed, start equals the size once. That gives one empty piece,
    // which is dropped, and the next start lies past the end and stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr(start, end - start);
        const std::size_t cr = piece.rfind('\r');
        if (cr != std::string::npos)
            piece = piece.substr(0, cr);
        if (!piece.empty())
            lines.push_back(piece);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> WordParser::ReadLines(const std::string& path) const {
    std::optional<std::string> text = ReadFile(path);
    return text ? SplitLines(*text) : std::vector<std::string>{};
}

// Runs before loadString, which reads isProductionBuild but does not set it. It leaves isLoaded
// false so that the full load still happens, and it does nothing after that load.
void WordParser::loadInitString() {
    if (isLoaded)
        return;
    const ClientEnvironment& environment = ClientEnvironment::Current();
    QVLogger::Info("Load error messages");
    versionString = TrimLineFeeds(ReadFile("csv/version.txt").value_or(""));
    QVLogger::Info("Game version: " + versionString + " - " + environment.mBuildId);
    QVLogger::Info("Operating System: " + environment.mOperatingSystem + " - " +
                   environment.mDeviceLanguageName);
    QVLogger::Info("Device Type: " + environment.mDeviceType);
    // These early messages serve until loadString replaces the same dictionary with
    // csv/StringRes.txt.
    errorMsgDictionary = ReadTable("csv/StringInitRes.txt", false);
    // "Prod" may stand anywhere in the file, in exactly this case. A missing file means a build
    // that is not for production.
    isProductionBuild = ReadFile("csv/mode.txt").value_or("").find("Prod") != std::string::npos;
    requestUrlDictionary = ReadTable("csv/requestUrl.csv", true);
    ReadServerList();
}

void WordParser::ReadServerList() {
    // Both loads call this, so the list starts empty each time. Otherwise the second pass would
    // report every server as repeated.
    serverList.clear();
    if (std::optional<std::string> text = ReadFile("csv/ServerList.txt")) {
        const auto rows = GameplayEngine::CsvReader::ReadRows(*text, "csv/ServerList.txt");
        // Row 0 is the header. Rows with fewer than two cells are skipped, and the others keep the
        // order of the file.
        for (std::size_t i = 1; i < rows.size(); ++i) {
            if (rows[i].Size() < 2)
                continue;
            const std::string name = rows[i].mCells[0].GetRawText();
            for (const auto& entry : serverList) {
                if (entry.first == name)
                    throw WordParserError("csv/ServerList.txt: the server " + name + " is repeated");
            }
            serverList.emplace_back(name, rows[i].mCells[1].GetRawText());
        }
    }
}

// Fills the dictionaries anew. A WordParserError on the way leaves isLoaded false, so a later call
// starts over from the clearing below.
void WordParser::loadString() {
    if (isLoaded)
        return;
    QVLogger::Info("Loading csv files");
    errorMsgDictionary.clear();
    mStoryLineDictionary.clear();
    storyModeNameDictionary.clear();
    mStoryChapterRequirementSet.clear();
    BGMDictionary.clear();
    UserIconMapping.clear();
    lastNameList.clear();
    firstNameList.clear();
    UserLevelMapping.clear();
    textingDictionary.clear();
    taskStringDict.clear();
    UIi18nKeyStringDict.clear();
    // An empty font dictionary is what tells GetCurrentLanguage to choose the language again, from
    // the stored setting or the device, when it is called further down.
    UIi18nKeyFontDict.clear();
    UISpritePathDict.clear();
    roomMetadataText.clear();

    if (isProductionBuild) {
        // The first line becomes the server address. With a missing or empty file the address and
        // prefix stay as they were.
        prodServerList = ReadLines("csv/prod_base_url.txt");
        if (!prodServerList.empty())
            SetServerAddressParams(prodServerList.front());
        QVLogger::DebugFormat("Production Server Addr: {0}, Prefix: {1}", serverAddr,
                              DataCtr::Instance().APIPrefix);
    }
    roomMetadataText = ReadFile("csv/RoomMetadataDefault.txt").value_or("");
    taskStringDict = ReadTable("csv/taskTextList.csv", true);
    errorMsgDictionary = ReadTable("csv/StringRes.txt", true);
    mStoryLineDictionary = ReadTable("csv/StoryLines.txt", false);
    Initi18nDict(GetCurrentLanguage());
    UISpritePathDict = ReadTable("csv/UISpriteMap.txt", false);
    storyModeNameDictionary = ReadTable("csv/StoryModeName.txt", true);
    // Each row pairs a story level with the name of a card set type, such as 3,STANDARD. A level
    // that is not a whole number or an unknown type name stops the load.
    for (const auto& [level, typeName] : ReadTable("csv/StoryChapterRequirement.txt", true)) {
        std::optional<int64_t> number = ParseInteger(level);
        std::optional<CardSetType> type = ParseCardSetType(typeName);
        if (!number || !type) {
            throw WordParserError("csv/StoryChapterRequirement.txt: the row " + level + "," + typeName +
                                  " is not valid");
        }
        mStoryChapterRequirementSet[static_cast<int>(*number)] = *type;
    }
    requestUrlDictionary = ReadTable("csv/requestUrl.csv", true);
    ReadServerList();
    BGMDictionary = ReadTable("csv/BGMList.txt", true);
    // Maps an icon id to a file name without its extension. getIconFileName adds ".png" and also
    // looks up its computed keys 0 to 14 here.
    UserIconMapping = ReadTable("Texture/UserIcon/usericon_index.csv", false);
    if (!isProductionBuild) {
        QVLogger::Debug(ReadFile("Texture/UserIcon/usericon_index.csv").value_or(""));
    }
    lastNameList = ReadLines("csv/player_last_names.txt");
    firstNameList = ReadLines("csv/player_wuxia_first_names.txt");
    // The second cell, the score at which a level starts, is the key. The level lookups depend on
    // the map's ascending order to find the level of a score.
    if (std::optional<std::string> text = ReadFile("csv/userLevelInfo.csv")) {
        const auto rows = GameplayEngine::CsvReader::ReadRows(*text, "csv/userLevelInfo.csv");
        for (std::size_t i = 1; i < rows.size(); ++i) {
            if (rows[i].Size() < 4)
                continue;
            std::optional<int64_t> threshold = ParseInteger(rows[i].mCells[1].GetRawText());
            if (!threshold)
                throw WordParserError("csv/userLevelInfo.csv: a threshold is not a whole number");
            if (UserLevelMapping.count(*threshold) != 0) {
                throw WordParserError("csv/userLevelInfo.csv: the threshold " + std::to_string(*threshold) +
                                      " is repeated");
            }
            // The order matters because the level lookups read these by position: 0 is the level
            // number, 1 the description for a male user and 2 the one for a female user.
            UserLevelMapping[*threshold] = {rows[i].mCells[0].GetRawText(), rows[i].mCells[2].GetRawText(),
                                            rows[i].mCells[3].GetRawText()};
        }
    }
    textingDictionary = ReadTable("csv/texting.txt", false);
    // The default "{}" makes a missing file parse as an empty object instead of as invalid JSON.
    cardGroupScaleMediumText = ReadFile("PrefabSettings/card_group_card_container_medium.txt").value_or("{}");
    cardGroupScaleCollectionText =
        ReadFile("PrefabSettings/card_group_card_collection_scale.txt").value_or("{}");
    LoadGamePlayStringResources();
    // Set after the tables are in and before the story settings run, so a loader that calls
    // loadString again returns at once instead of starting a second load.
    isLoaded = true;
    if (const std::function<void()>& storySettings = StorySettingsLoader())
        storySettings();
}

// Returns the hook by reference so that other code can assign it. loadString runs it at the end of
// each full load, and an empty function means there is nothing to run.
std::function<void()>& WordParser::StorySettingsLoader() {
    static std::function<void()> loader;
    return loader;
}

void WordParser::LoadGamePlayStringResources() {
    const std::shared_ptr<LoadCtr> loader = LoadCtr::Instance();
    // The skill table reads itself through the engine's table loader, which is this client's loader.
    GameplayEngine::ClientServices::Install(std::make_shared<GameplayEngine::LoaderClientServices>(loader));
    // Unlike the tables read through ReadTable, the ones fetched here may not be missing: the
    // engine's readers get real text or the load stops with an error.
    const auto required = [&](const std::string& path) {
        std::optional<std::string> text = loader->LoadTextFile(path, false);
        if (!text)
            throw WordParserError("The table " + path + " is missing");
        return *text;
    };
    GameplayEngine::MessageReader::InitStringResources(required("csv/InGameStringResources.csv"));
    // Fetched before the skill table is initialised, so a missing card table throws while the
    // skills are still untouched.
    const std::string cardTable = required("csv/ClassicCardInfo.csv");
    GameplayEngine::ClassicSkillInfoReader::InitClassicSkillInfo();
    GameplayEngine::ClassicCardInfoReader::InitStaticClassicCardInfo(cardTable);
    GameplayEngine::SceneInfoReader::InitStaticSceneInfo(required("csv/SceneInfo.csv"));
}

// Lets both loads run again. The dictionaries keep answering with their old contents until the
// next loadString clears them.
void WordParser::ResetStringLoadState() {
    isLoaded = false;
    GameplayEngine::ClassicSkillInfoReader::ResetSkillInfo();
}

std::string WordParser::GetCurrentLanguage() {
    // An empty font dictionary means that no language has been chosen yet. Choosing one adds an
    // entry for its code even when the label file is missing, so the choice is not repeated at
    // each call.
    if (UIi18nKeyFontDict.empty()) {
        Platform::SettingsStore* stored = ClientEnvironment::Current().mStoredSettings;
        // A stored language wins over the device's. Without a settings store, or without the key
        // in it, the device decides.
        if (stored && stored->HasKey(STORED_LANGUAGE_KEY)) {
            SetCurrentLanguage(stored->GetString(STORED_LANGUAGE_KEY));
        } else {
            InitLanguageByOS();
        }
    }
    return mCurrentLanguage;
}

// Device language 0 gives English, 2 gives traditional Chinese and any other number the default.
// SetCurrentLanguage stores the result, so at later starts the stored code is used and a change of
// the device language has no effect.
void WordParser::InitLanguageByOS() {
    const int language = ClientEnvironment::Current().mDeviceLanguage;
    const std::string code = language == 0   ? ENGLISH_LANGUAGE
                             : language == 2 ? TRADITIIONAL_CHINESE_LANGUAGE
                                             : DEFAULT_LANGUAGE;
    QVLogger::Info("InitLanguageByOS: language gets set to " + code);
    SetCurrentLanguage(code);
}

// Remembers the code in the settings when there is a store, then rebuilds both dictionaries so
// that they hold this language alone. Pointers taken from UITexts before are invalid afterwards.
void WordParser::SetCurrentLanguage(const std::string& code) {
    mCurrentLanguage = code;
    if (Platform::SettingsStore* stored = ClientEnvironment::Current().mStoredSettings) {
        stored->SetString(STORED_LANGUAGE_KEY, code);
    }
    UIi18nKeyStringDict.clear();
    UIi18nKeyFontDict.clear();
    Initi18nDict(code);
}

void WordParser::Initi18nDict(const std::string& code) {
    // The list of supported languages is read once and stays across language changes and reloads,
    // since neither clears this map. While it is empty, each call tries the file again.
    if (UIi18nSupportedLanguageStringMap.empty()) {
        mSupportedLanguages.clear();
        if (std::optional<std::string> text = ReadFile("csv/UIi18nSupportedLanguages.txt")) {
            const auto rows = GameplayEngine::CsvReader::ReadRows(*text, "csv/UIi18nSupportedLanguages.txt");
            for (std::size_t i = 1; i < rows.size(); ++i) {
                if (rows[i].Size() < 2)
                    continue;
                const std::string language = rows[i].mCells[0].GetRawText();
                const std::string display = rows[i].mCells[1].GetRawText();
                const std::string prefix =
                    rows[i].Size() > 2 ? rows[i].mCells[2].GetRawText() : std::string();
                if (!UIi18nSupportedLanguageStringMap.emplace(language, display).second) {
                    throw WordParserError("csv/UIi18nSupportedLanguages.txt: the language " + language +
                                          " is repeated");
                }
                UIi18nSupportedLanguageDataPrefixMap[language] = prefix;
                // The vector keeps the languages in file order, which is the order
                // GetSupportedLanguages hands out.
                mSupportedLanguages.emplace_back(language, display);
            }
        }
    }
    // A code that is not in the list keeps the prefix of the language before it.
    if (auto prefix = UIi18nSupportedLanguageDataPrefixMap.find(code);
        prefix != UIi18nSupportedLanguageDataPrefixMap.end()) {
        mCurrentLocPrefix = prefix->second;
    }
    QVLogger::Info("Initi18nDict with language: " + code + " " + mCurrentLocPrefix);
    // Collected in local tables and moved in at the end, so a repeated key throws before the
    // dictionaries receive a half-read language.
    Table texts;
    Table fonts;
    if (std::optional<std::string> text = ReadFile("csv/UILabelStrings.txt")) {
        const auto rows = GameplayEngine::CsvReader::ReadRows(*text, "csv/UILabelStrings.txt");
        for (std::size_t i = 1; i < rows.size(); ++i) {
            if (rows[i].Size() < 2)
                continue;
            const std::string key = rows[i].mCells[0].GetRawText();
            if (!texts.emplace(key, rows[i].mCells[1].GetRawText()).second) {
                throw WordParserError("csv/UILabelStrings.txt line " + std::to_string(rows[i].mLineNumber) +
                                      ": the key " + key + " is repeated");
            }
            // The font cell is optional. A key without one gets no entry, and Geti18nFont then
            // answers with its default font.
            if (rows[i].Size() > 2)
                fonts[key] = rows[i].mCells[2].GetRawText();
        }
    }
    UIi18nKeyStringDict[code] = std::move(texts);
    UIi18nKeyFontDict[code] = std::move(fonts);
}

std::string WordParser::ConvertLanguageToDisplayName(const std::string& code) const {
    auto found = UIi18nSupportedLanguageStringMap.find(code);
    return found == UIi18nSupportedLanguageStringMap.end() ? NOT_DEFINED_UI_I18N_KEY : found->second;
}

// Goes through the list in file order, so if two languages share a display name the first one's
// code is returned.
std::string WordParser::Convertingi18nToEnglishCodeName(const std::string& displayName) const {
    for (const auto& [code, display] : mSupportedLanguages) {
        if (display == displayName)
            return code;
    }
    return NOT_DEFINED_UI_I18N_KEY;
}

std::vector<std::pair<std::string, std::string>> WordParser::GetSupportedLanguages() const {
    return mSupportedLanguages;
}

// Null when the language is not loaded. The pointer refers into the dictionary and must not be
// kept across a language change or reload.
const WordParser::Table* WordParser::UITexts(const std::string& code) const {
    auto found = UIi18nKeyStringDict.find(code);
    return found == UIi18nKeyStringDict.end() ? nullptr : &found->second;
}

// Looks in the labels of the current language first, then in the error messages, and in the end
// gives the key itself, so a missing text shows as its key on the screen.
std::string WordParser::getMessage(const std::string& key) {
    return Geti18nString(key, GetCurrentLanguage());
}

std::string WordParser::Geti18nString(const std::string& key, const std::string& code) {
    // Loads the language only while nothing at all is loaded. Asking for a second language later
    // does not load it; the lookup then goes on to the error messages.
    if (UIi18nKeyStringDict.empty())
        Initi18nDict(code);
    auto table = UIi18nKeyStringDict.find(code);
    if (table != UIi18nKeyStringDict.end()) {
        auto text = table->second.find(key);
        if (text != table->second.end())
            return text->second;
    }
    return getErrorMessage(key);
}

// There are two different fallbacks: a language that is not loaded gives the "not defined" marker,
// and a key without a font in a loaded language gives "syht".
std::string WordParser::Geti18nFont(const std::string& key, const std::string& code) {
    if (UIi18nKeyFontDict.empty())
        Initi18nDict(code);
    auto table = UIi18nKeyFontDict.find(code);
    if (table == UIi18nKeyFontDict.end())
        return NOT_DEFINED_UI_I18N_KEY;
    auto font = table->second.find(key);
    if (font != table->second.end())
        return font->second;
    QVLogger::Debug("Font for " + key + " is not defined, return 'syht' as default");
    return "syht";
}

std::string WordParser::Geti18nNumber(int64_t number, const std::string& code) {
    static const char* const keys[] = {"GENERIC_ONE",  "GENERIC_TWO", "GENERIC_THREE", "GENERIC_FOUR",
                                       "GENERIC_FIVE", "GENERIC_SIX", "GENERIC_SEVEN", "GENERIC_EIGHT",
                                       "GENERIC_NINE", "GENERIC_TEN"};
    // 1 to 10 have named keys, so 3 looks up "GENERIC_THREE". Other numbers use their digits: 11
    // looks up "11" and, when no table has it, comes back as "11".
    const std::string key = number >= 1 && number <= 10 ? keys[number - 1] : std::to_string(number);
    auto table = UIi18nKeyStringDict.find(code);
    // Unlike Geti18nString this does not load anything, so the language must have been loaded
    // before.
    if (table == UIi18nKeyStringDict.end())
        return NOT_DEFINED_UI_I18N_KEY;
    auto text = table->second.find(key);
    if (text != table->second.end())
        return text->second;
    return getErrorMessage(key);
}

// An unknown key is returned unchanged. getMessage and the number lookup end here and count on
// getting some text back.
std::string WordParser::getErrorMessage(const std::string& key) const {
    auto text = errorMsgDictionary.find(key);
    return text == errorMsgDictionary.end() ? key : text->second;
}

std::string WordParser::GetUISpritePath(const std::string& key) {
    // The path can be asked for before loadString has run, so the table is read on demand. An
    // unknown key gives an empty path.
    if (UISpritePathDict.empty())
        UISpritePathDict = ReadTable("csv/UISpriteMap.txt", false);
    auto path = UISpritePathDict.find(key);
    return path == UISpritePathDict.end() ? std::string() : path->second;
}

std::string WordParser::getTaskString(const std::string& key) const {
    auto text = taskStringDict.find(key);
    // A row without text counts as missing here, so the key is shown rather than a blank task.
    return text == taskStringDict.end() || text->second.empty() ? key : text->second;
}

std::string WordParser::getStoryLine(const std::string& code) const {
    auto text = mStoryLineDictionary.find(code);
    return text == mStoryLineDictionary.end() ? code : text->second;
}

std::optional<std::string> WordParser::GetPlayerNameInReplayMode(const std::string& uid) const {
    // The owner's entry shows the signed-in user's name only when USE_REAL_PLAYER_INFO is 1.
    // Otherwise it is looked up in the table like any other id, and an unknown id gives nothing.
    if (uid == OWNER_PLAYER_NAME_ID_KEY &&
        ClientEnvironment::Current().SettingInt("USE_REAL_PLAYER_INFO", 0) == 1) {
        return DataCtr::Instance().UserData.UserName;
    }
    auto name = storyModeNameDictionary.find(uid);
    if (name == storyModeNameDictionary.end())
        return std::nullopt;
    return name->second;
}

std::string WordParser::GetPlayerIconByUIDInVSScene(const std::string& uid) const {
    if (uid == OWNER_PLAYER_NAME_ID_KEY &&
        ClientEnvironment::Current().SettingInt("USE_REAL_PLAYER_INFO", 0) == 1) {
        return DataCtr::Instance().UserData.UserIcon;
    }
    // The id itself serves as the icon id, for the owner too when the real player info is not in
    // use.
    return uid;
}

CardSetType WordParser::GetStoryChapterRequirement(int level) const {
    auto type = mStoryChapterRequirementSet.find(level);
    if (type != mStoryChapterRequirementSet.end())
        return type->second;
    QVLogger::InfoFormat("storyLevel {0} not defined, return SMALL as default", level);
    return CardSetType::SMALL;
}

std::string WordParser::getTextingPreset(const std::string& id) {
    auto key = textingDictionary.find(id);
    // The table holds message keys, not texts, so the preset is found in two steps: id to key,
    // then key to the text in the current language.
    if (key != textingDictionary.end())
        return getMessage(key->second);
    auto fallback = textingDictionary.find("100");
    return fallback == textingDictionary.end() ? std::string() : fallback->second;
}

std::string WordParser::getMetadata(const std::string& key) const {
    // Parsed at each call with exceptions off. Invalid text gives a discarded value, which is not
    // an object, so the answer is empty.
    const nlohmann::ordered_json metadata = nlohmann::ordered_json::parse(roomMetadataText, nullptr, false);
    // The key has to be checked first, because reading an absent key from a constant JSON object
    // is undefined.
    if (!metadata.is_object() || !metadata.contains(key))
        return std::string();
    const nlohmann::ordered_json& value = metadata[key];
    // A string comes back without quotes, any other value as its JSON text: 5 gives "5" and true
    // gives "true".
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string WordParser::getBGMName(const std::string& sceneName) const {
    auto track = BGMDictionary.find(sceneName);
    return track == BGMDictionary.end() ? std::string() : track->second;
}

// A server name has no sensible default, so an unknown one throws where most other lookups return
// a fallback.
std::string WordParser::getServerURL(const std::string& name) const {
    for (const auto& [server, address] : serverList) {
        if (server == name)
            return address;
    }
    throw WordParserError("The server " + name + " is not in csv/ServerList.txt");
}

const nlohmann::ordered_json& WordParser::CardGroupScaleMedium() const {
    // The static keeps the returned reference valid, but each call parses into the same object. A
    // reference held from an earlier call sees the new contents, and pointers into the old ones
    // are lost.
    static nlohmann::ordered_json parsed;
    parsed = nlohmann::ordered_json::parse(cardGroupScaleMediumText, nullptr, false);
    return parsed;
}

const nlohmann::ordered_json& WordParser::CardGroupScaleCollection() const {
    static nlohmann::ordered_json parsed;
    parsed = nlohmann::ordered_json::parse(cardGroupScaleCollectionText, nullptr, false);
    return parsed;
}

// Sets the address and the API prefix together, since getUrl combines both. An address containing
// "/tambrisk" loses that part and gives the prefix "tambrisk"; any other address is kept whole
// with the prefix "client".
void WordParser::SetServerAddressParams(const std::string& address) {
    serverAddr = address;
    std::string prefix = "client";
    if (address.find("/tambrisk") != std::string::npos) {
        serverAddr = ReplaceAll(serverAddr, "/tambrisk", "");
        prefix = "tambrisk";
    }
    DataCtr::Instance().APIPrefix = prefix;
}

std::string WordParser::getUrl(const std::string& requestName) const {
    auto found = requestUrlDictionary.find(requestName);
    if (found == requestUrlDictionary.end()) {
        throw WordParserError("The request " + requestName + " is not in csv/requestUrl.csv");
    }
    const std::string& apiPrefix = DataCtr::Instance().APIPrefix;
    // The table's paths are written for the prefix "client". With "tambrisk",
    // matchmaking/client/login becomes matchmaking/tambrisk/login; with "client" it stays and then
    // loses "matchmaking/", giving client/login. Each occurrence of "client" in the path is
    // replaced.
    std::string path = ReplaceAll(found->second, "client", apiPrefix);
    if (apiPrefix == "client")
        path = ReplaceAll(path, "matchmaking/", "");
    if (!isProductionBuild)
        QVLogger::Debug("getUrl: " + serverAddr + path);
    return serverAddr + path;
}

// Checks characters first, then the width, then the keyword list, which may have to be read from a
// file. maxLength is a display width, not a count of bytes or characters.
bool WordParser::ValidateUserName(const std::string& username, std::size_t maxLength) {
    static const std::u32string forbidden = U"][\"';?/><,.|\\\t\r\n{}()-_=%+*&^$#@!`~ ";
    std::size_t length = 0;
    std::size_t at = 0;
    while (at < username.size()) {
        const char32_t c = NextCodePoint(username, at);
        if (forbidden.find(c) != std::u32string::npos)
            return false;
        // An Other Letter counts double: one Chinese character followed by "a1" has the width 2 +
        // 1 + 1 = 4. A malformed byte counts 1.
        length += IsOtherLetter(c) ? 2 : 1;
    }
    if (length > maxLength)
        return false;
    if (IllegalWordsDetector::ContainsAny(username)) {
        QVLogger::Info("Illegal words detected in username");
        return false;
    }
    return true;
}

// Asks only that the last '@' has something before it. What follows it is not looked at.
bool WordParser::ValidateEmail(const std::string& email) {
    const std::size_t at = email.rfind('@');
    return at != std::string::npos && at > 0;
}

std::string WordParser::DecodeGB2312Character(int row, int column) {
    // Rows 16 to 55 hold the first-level characters of GB2312. Row 55 ends at column 89, the
    // others at 94.
    if (row < 16 || row > 55 || column < 1 || column > (row == 55 ? 89 : 94))
        return std::string();
    // Adding 160 to both numbers gives the encoded bytes: row 16, column 1 becomes B0 A1.
    char input[2] = {static_cast<char>(row + 160), static_cast<char>(column + 160)};
    iconv_t converter = iconv_open("UTF-8", "GB2312");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::string();
    char output[8] = {};
    char* in = input;
    char* out = output;
    std::size_t inLeft = sizeof input;
    std::size_t outLeft = sizeof output;
    const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    // Closed before the result is looked at, so the converter is released on the failure path too.
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1))
        return std::string();
    // iconv lowers outLeft by the bytes it wrote. A three-byte character leaves 5 of 8, so the
    // string takes the first 3.
    return std::string(output, sizeof output - outLeft);
}

// Joins a random family name to a given name. An empty family name list leaves that part out.
std::string WordParser::GenerateChineseWord() const {
    std::mt19937 random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    std::string name;
    if (!lastNameList.empty())
        name = lastNameList[pick(0, static_cast<int>(lastNameList.size()) - 1)];
    // In three of four cases the given name comes from the list. Otherwise, or when the list is
    // empty, it is a single random character.
    if (pick(1, 4) != 1 && !firstNameList.empty()) {
        return name + firstNameList[pick(0, static_cast<int>(firstNameList.size()) - 1)];
    }
    const int row = pick(16, 55);
    // The column limit follows the row, so the pair always lies in the range that
    // DecodeGB2312Character accepts.
    const int column = pick(1, row == 55 ? 89 : 94);
    return name + DecodeGB2312Character(row, column);
}

std::string WordParser::GetRandomeString(std::size_t length) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    // 0 to 35 covers the 26 letters and 10 digits. Index 36 is the array's terminating zero and
    // must stay out.
    std::uniform_int_distribution<int> pick(0, 35);
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(alphabet[pick(random)]);
    return text;
}

// upper_bound finds the first threshold above the score, and the entry before it is the level
// reached. With thresholds 0, 100 and 300 a score of 100 finds 300 and steps back to 100. A score
// below the first threshold, or an empty table, gives an empty text.
std::string WordParser::GetUserLevelNumberByScore(int64_t score) const {
    auto next = UserLevelMapping.upper_bound(score);
    if (next == UserLevelMapping.begin())
        return std::string();
    return std::prev(next)->second[0];
}

std::string WordParser::GetUserLevelDescriptionByScore(int64_t score, bool isMale) const {
    auto next = UserLevelMapping.upper_bound(score);
    if (next == UserLevelMapping.begin())
        return std::string();
    const std::vector<std::string>& level = std::prev(next)->second;
    return GameplayEngine::QVString::Format("Lv {0}: {1}", {level[0], isMale ? level[1] : level[2]});
}

// Shows the score against the next threshold: with 100 and 300 in the table, 150 gives "150/300".
// Past the last threshold the score stands on both sides, as in "500/500".
std::string WordParser::GetUserExpDisplayString(int64_t score) const {
    auto next = UserLevelMapping.upper_bound(score);
    return std::to_string(score) + "/" +
           (next == UserLevelMapping.end() ? std::to_string(score) : std::to_string(next->first));
}

float WordParser::GetUserExpRatio(int64_t score) const {
    auto next = UserLevelMapping.upper_bound(score);
    // Beyond the last threshold the bar stays full rather than dividing by nothing.
    if (next == UserLevelMapping.end() || next->first == 0)
        return 1.0f;
    // The ratio is of the whole score to the next threshold, not of the progress within the level:
    // 150 with the next threshold at 300 gives 0.5.
    return static_cast<float>(static_cast<double>(score) / static_cast<double>(next->first));
}

// Gives a name the same key from 0 to 14 each time, so a user without a known icon keeps one
// picture. Changing any step here changes the pictures of such users.
int WordParser::IconKeyOfName(const std::string& name) {
    const std::string digest = Platform::Crypto::Md5(name);
    uint32_t bits = 0;
    // The first byte of the digest becomes the lowest, whatever the byte order of the machine: 01
    // 02 03 04 gives 0x04030201, which is 67305985 and leaves the key 10.
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(digest[i]);
    // The magnitude is taken in 64 bits: the most negative 32-bit number has no 32-bit magnitude.
    const int64_t value = static_cast<int32_t>(bits);
    const int64_t magnitude = value < 0 ? -value : value;
    return static_cast<int>(magnitude % 15);
}

std::string WordParser::getIconFileName(const std::string& icon, const std::string& username) const {
    // A known icon id wins. Otherwise the name decides, and an empty username stands for the
    // signed-in user.
    if (auto known = UserIconMapping.find(icon); known != UserIconMapping.end())
        return known->second + ".png";
    const std::string name = username.empty() ? DataCtr::Instance().UserData.UserName : username;
    if (!isProductionBuild)
        QVLogger::Info("mystring: " + name);
    const std::string key = std::to_string(IconKeyOfName(name));
    auto file = UserIconMapping.find(key);
    // When the table has no row for the computed key, the key itself is the file name, such as
    // "7.png".
    return (file == UserIconMapping.end() ? key : file->second) + ".png";
}

namespace {
// Takes the part between the first and second underscore: "x_garden_y" and "x_garden" both give
// "garden". An id without an underscore is used whole.
std::string SceneOfNameId(const std::string& nameId) {
    const std::size_t first = nameId.find('_');
    if (first == std::string::npos)
        return nameId;
    const std::size_t second = nameId.find('_', first + 1);
    return nameId.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}
std::string ClassWithoutCard(const std::string& className) {
    // Removes the last four characters without checking that they are "Card", so "CatCard" gives
    // "Cat". Shorter names stay as they are.
    return className.size() >= 4 ? className.substr(0, className.size() - 4) : className;
}
} // namespace

std::string WordParser::GetLocationExternalResourceFrameImagePath(bool highlighted) {
    return highlighted ? "Texture/SceneCardDisplay/SceneFrames/SceneFrame_1_btn.png"
                       : "Texture/SceneCardDisplay/SceneFrames/SceneFrame_1.png";
}

std::string WordParser::GetLocationExternalNameImagePath(const std::string& sceneNameId) {
    return "Texture/SceneCardDisplay/SceneNames/SceneName_" + SceneOfNameId(sceneNameId) + ".png";
}

std::string WordParser::GetLocationExternalBackgroundImagePath(const std::string& sceneNameId) {
    return "Texture/SceneCardDisplay/SceneImgs/SceneImg_" + SceneOfNameId(sceneNameId) + ".png";
}

std::string WordParser::GetCardExternalResourceBaseImagePath(const std::string& className,
                                                             const std::string& category) {
    return "Texture/CardDisplay/CardContents/card-content-" + category + "-" + ClassWithoutCard(className) +
           ".png";
}

std::string WordParser::GetCardExternalResourceAttributeNameImagePath(const std::string& className) {
    return "Texture/CardDisplay/CardAttributes/card_name_" + ClassWithoutCard(className) + ".png";
}

std::string WordParser::GetCardExternalResourceAttributeCategoryImagePath(const std::string& category) {
    return "Texture/CardDisplay/CardAttributes/card_cat_" + category + ".png";
}

std::string WordParser::GetCardExternalResourceFrameRarityImagePath(const std::string& rarity) {
    return "Texture/CardDisplay/CardFrames/icon_rarity_" + rarity + ".png";
}

std::string WordParser::GetCardExternalResourceLevelImagePath(int level) {
    // Levels above 10 share the picture of level 10.
    return "Texture/CardDisplay/CardAttributes/card_level_" + std::to_string(std::min(level, 10)) + ".png";
}

std::string WordParser::GetCardExternalResourceFrameImagePath(const std::string& category) {
    return std::string("Texture/CardDisplay/CardFrames/frame_") +
           (category == "RoyalCat" ? "royal_gold" : "normal_silver") + ".png";
}

// True only when latest is newer, and false for equal versions. The parts are compared as numbers
// from left to right, so "1.9.3" is older than "1.10.0".
bool WordParser::NeedsUpdate(const std::string& current, const std::string& latest) {
    const auto parts = [](const std::string& version) {
        std::vector<int64_t> numbers;
        std::size_t start = 0;
        while (numbers.size() < 3) {
            const std::size_t dot = version.find('.', start);
            // A part that is not a whole number counts as 0, as does a missing one after the
            // resize below: "1.2" is read as 1, 2, 0. Parts after the third are ignored.
            numbers.push_back(ParseInteger(version.substr(start, dot == std::string::npos ? std::string::npos
                                                                                          : dot - start))
                                  .value_or(0));
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        numbers.resize(3, 0);
        return numbers;
    };
    return parts(current) < parts(latest);
}

namespace {
// The stored record key of a user's wins against the computer with a card group type.
std::string AIRecordKey(CardSetType type) {
    // The record is kept for each user and type apart: the user id 42 with SMALL gives
    // "42AIRecord_SMALL".
    return DataCtr::Instance().UserData.RealUID + "AIRecord_" + CardSetTypeName(type);
}
CardSetType DefaultGroupType() {
    const StandardCardGroup* group = DataCtr::GetDefaultCardGroup();
    // INVALID stands for having no default card group. Both users of this function test for it
    // before they build a key or a path.
    if (!group)
        return CardSetType::INVALID;
    return group->Cards.cardSetType == 0 ? CardSetType::SMALL : CardSetType::STANDARD;
}
} // namespace

// The number of wins is also the index of the next opponent: with 3 wins out of 5 small matches
// the path ends in "small/3". The setting VS_AI_MATCH_INDEX takes the place of the stored record.
std::optional<std::string> WordParser::getVSAIMatchPath() const {
    const CardSetType type = DefaultGroupType();
    if (type == CardSetType::INVALID) {
        GameplayEngine::QVException::ASSERT(
            false, "defaultCardGroup is null or invalid, should not call getRandomVSAIPath");
        return std::nullopt;
    }
    const ClientEnvironment& environment = ClientEnvironment::Current();
    const int count =
        std::max(1, environment.SettingInt(type == CardSetType::SMALL ? "VS_AI_SMALL_CARD_SET_COUNT"
                                                                      : "VS_AI_STANDARD_CARD_SET_COUNT",
                                           1));
    int n = 0;
    if (environment.HasSetting("VS_AI_MATCH_INDEX")) {
        n = environment.SettingInt("VS_AI_MATCH_INDEX", 0);
    } else if (Platform::SettingsStore* stored = environment.mStoredSettings) {
        n = stored->GetInt(AIRecordKey(type), 0);
    }
    // With 5 matches, 5 wins means that indices 0 to 4 are all beaten, so one of them is drawn at
    // random. An index out of range from the setting is treated the same way.
    if (n >= count || n < 0) {
        std::mt19937 random(
            static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
        n = std::uniform_int_distribution<int>(0, count - 1)(random);
        QVLogger::InfoFormat("User has beaten all AI players, choose random AI match {0}", n);
    }
    return GameplayEngine::QVString::Format(
        "story/vs_ai_fight/{0}/{1}", {std::string(type == CardSetType::SMALL ? "small" : "standard"), n});
}

// Counts a win, which moves getVSAIMatchPath on to the next opponent. Losses are not counted, nor
// are matches fixed by VS_AI_MATCH_INDEX, whose default of -1 here means not set.
void WordParser::updateVSAIMatchRecord(bool userWon) const {
    const ClientEnvironment& environment = ClientEnvironment::Current();
    if (!userWon || environment.SettingInt("VS_AI_MATCH_INDEX", -1) >= 0)
        return;
    const CardSetType type = DefaultGroupType();
    Platform::SettingsStore* stored = environment.mStoredSettings;
    if (type == CardSetType::INVALID || !stored)
        return;
    const int count = environment.SettingInt(
        type == CardSetType::SMALL ? "VS_AI_SMALL_CARD_SET_COUNT" : "VS_AI_STANDARD_CARD_SET_COUNT", 1);
    const std::string key = AIRecordKey(type);
    const int wins = stored->GetInt(key, 0);
    // The record stops at the number of matches, so wins in the random matches after that do not
    // raise it.
    if (wins >= count)
        return;
    stored->SetInt(key, wins + 1);
    QVLogger::InfoFormat("Update {0} to {1}", key, wins + 1);
}

std::string WordParser::getShopItemName(int index) {
    const auto& items = DataCtr::Instance().itemMap;
    if (index < 0 || index >= static_cast<int>(items.size()))
        return getMessage("ITEM_NAME_");
    // The index is a position in the map's order, not an item id. The message key is built from
    // the id of the item found there.
    auto entry = std::next(items.begin(), index);
    return getMessage("ITEM_NAME_" + std::to_string(entry->second.itemID));
}

// Reads the list at the first check, then looks for each keyword as a plain run of bytes anywhere
// in the text, so case matters and a match inside a longer word counts.
bool WordParser::IllegalWordsDetector::ContainsAny(const std::string& text) {
    if (!KeywordsLoaded()) {
        std::optional<std::string> list = LoadCtr::Instance()->LoadTextFile(keywordsPath, false);
        KeywordSlot() = list ? SplitLines(*list) : std::vector<std::string>{};
        KeywordsLoaded() = true;
    }
    for (const std::string& keyword : KeywordSlot()) {
        // An empty keyword would be found in every text and is passed over.
        if (!keyword.empty() && text.find(keyword) != std::string::npos)
            return true;
    }
    return false;
}

void WordParser::IllegalWordsDetector::SetKeywords(std::vector<std::string> keywords) {
    // Has to come before the move, which empties the argument. A list with entries takes the place
    // of the file, and an empty one makes the next check read the file again.
    KeywordsLoaded() = !keywords.empty();
    KeywordSlot() = std::move(keywords);
}

} // namespace PalaceClient
