#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace GameplayEngine {
class ClassicCardBaseInfo;
}

namespace PalaceClient {

// One preset question of the character chat.
struct PresetChatInfo {
    int mID = 0;
    int mLevel = 0;
    int mFollowUpID = 0;
    std::string mQuestion;
    std::string mAnswer;
    // The card classes that offer it; none for every class ("All").
    std::optional<std::set<std::string>> mSupportCards;

    int GetLevelID() const { return mLevel; }
    bool HasAnswer() const;
    // Whether a card class (short or full name) offers the preset.
    bool IsSupported(const std::string& cardClass) const;
    bool operator==(const PresetChatInfo& other) const { return mID == other.mID; }
};

// The preset questions still on offer in one chat scene, by level. The pool only shrinks.
class PresetChatController {
public:
    static constexpr const char* PRESET_TABLE_PATH = "csv/PresetChatList.csv";
    static constexpr int NO_LEVEL = 99999;
    // A uniform draw in [0, bound).
    using RandomSource = std::function<int(int bound)>;

    // Reads the table text (a header row, then id, classes, question, answer, follow-up id); rows that
    // cannot be read are logged and left out.
    void InitPresetChat(const std::string& tableText);
    // Drops the presets the server says were asked already.
    void UpdateWithUserRecord(const std::vector<int>& askedIds);
    // The next preset after the one just asked (or none): its follow-up when it has one still in the pool;
    // otherwise, on a coin showing 1, a random preset of the lowest level the card class supports.
    std::optional<PresetChatInfo> GetNextPresetChat(const std::optional<PresetChatInfo>& previous,
                                                    const std::string& cardClass, const RandomSource& random);
    std::optional<PresetChatInfo> GetRandomPresetChat(const std::string& cardClass,
                                                      const RandomSource& random);
    std::size_t Remaining() const;

    // The reply shown when a typed message failed: "Invalid Reply. " doubled while the coin comes up 1,
    // at most three times (eight copies), so a run of luck cannot grow it without end.
    static constexpr int MAX_REPLY_DOUBLINGS = 3;
    static std::string InvalidReply(const RandomSource& random);

    std::map<int, std::set<int>> mPresetChatSet;

private:
    std::optional<PresetChatInfo> Take(int id);
    std::map<int, PresetChatInfo> mPresets;
};

} // namespace PalaceClient
