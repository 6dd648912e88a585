/*
 * Keeps the pool of preset questions for one chat: it parses the table, drops questions already
 * asked and hands out the next one. Ids live in per-level sets, which are the pool, while the full
 * records stay in mPresets. Load the table before applying the user's record, since loading
 * refills the pool. Questions are handed out through Take, which removes the id, so none is
 * offered twice.
 */
#include "client/collection/PresetChatController.h"

#include <algorithm>
#include <sstream>

#include "engine/foundation/QVLogger.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;

namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // For "  a b\r" the first kept index is 2 and the last 4, so 4 - 2 + 1 = 3 characters remain:
    // "a b".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// One CSV row: cells split at commas outside double quotes, "" inside quotes standing for a quote.
std::vector<std::string> Cells(const std::string& line) {
    // Starting with one empty cell means that a trailing comma yields an empty last cell. The
    // caller splits the text into lines first, so a quoted cell cannot span two lines.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // Only a doubled quote inside quotes is kept, and its second half skipped: "a""b"
            // becomes a"b. Any other quote switches the quoted state and is dropped.
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                cells.back() += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == ',' && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

std::optional<int> Number(const std::string& text) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(Trim(text), &used);
        // The whole cell must be a number: for "12a" only 2 of 3 characters are used, so there is
        // no value. Empty or overflowing text makes stoi throw, which gives the same result.
        return used == Trim(text).size() ? std::optional<int>(value) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Keeps what follows the last dot, so "A.B.C" and "C" match the same entry. The table must
// therefore list short names.
std::string ShortClass(const std::string& cardClass) {
    const auto dot = cardClass.rfind('.');
    return dot == std::string::npos ? cardClass : cardClass.substr(dot + 1);
}

} // namespace

bool PresetChatInfo::HasAnswer() const {
    return !Trim(mAnswer).empty();
}

bool PresetChatInfo::IsSupported(const std::string& cardClass) const {
    return !mSupportCards || mSupportCards->count(ShortClass(cardClass)) != 0;
}

void PresetChatController::InitPresetChat(const std::string& tableText) {
    mPresets.clear();
    mPresetChatSet.clear();
    std::istringstream lines(tableText);
    std::string line;
    bool header = true;
    while (std::getline(lines, line)) {
        if (header) {
            header = false;
            continue;
        }
        if (Trim(line).empty())
            continue;
        const std::vector<std::string> cells = Cells(line);
        const std::optional<int> id = cells.size() >= 5 ? Number(cells[0]) : std::nullopt;
        const std::optional<int> followUp = cells.size() >= 5 ? Number(cells[4]) : std::nullopt;
        if (!id || !followUp || *id <= 0) {
            QVLogger::Error("A preset chat row cannot be read: " + line);
            continue;
        }
        PresetChatInfo preset;
        preset.mID = *id;
        // The level is the id without its last two digits: 205 belongs to level 2.
        // UpdateWithUserRecord and Take repeat this division to find the set, so the three must
        // agree.
        preset.mLevel = *id / 100;
        preset.mFollowUpID = *followUp;
        preset.mQuestion = cells[2];
        preset.mAnswer = cells[3];
        // "All" leaves the class set absent, which supports every class. An empty cell instead
        // stores an empty set, which supports none.
        if (Trim(cells[1]) != "All") {
            std::set<std::string> classes;
            std::istringstream names(cells[1]);
            std::string name;
            while (std::getline(names, name, ','))
                if (!Trim(name).empty())
                    classes.insert(Trim(name));
            preset.mSupportCards = classes;
        }
        mPresetChatSet[preset.mLevel].insert(preset.mID);
        mPresets[preset.mID] = preset;
    }
}

void PresetChatController::UpdateWithUserRecord(const std::vector<int>& askedIds) {
    for (int id : askedIds) {
        auto level = mPresetChatSet.find(id / 100);
        if (level != mPresetChatSet.end())
            level->second.erase(id);
    }
}

std::optional<PresetChatInfo> PresetChatController::Take(int id) {
    auto level = mPresetChatSet.find(id / 100);
    if (level == mPresetChatSet.end() || level->second.erase(id) == 0)
        return std::nullopt;
    // Each id in the sets must have a record in mPresets, or at() throws.
    return mPresets.at(id);
}

std::optional<PresetChatInfo>
PresetChatController::GetNextPresetChat(const std::optional<PresetChatInfo>& previous,
                                        const std::string& cardClass, const RandomSource& random) {
    // A follow-up id settles the result alone: if that preset has already left the pool the answer
    // is none, and no coin is drawn.
    if (previous && previous->mFollowUpID > 0)
        return Take(previous->mFollowUpID);
    if (random(2) == 0)
        return std::nullopt;
    return GetRandomPresetChat(cardClass, random);
}

std::optional<PresetChatInfo> PresetChatController::GetRandomPresetChat(const std::string& cardClass,
                                                                        const RandomSource& random) {
    // Unsupported presets are erased for good, not just passed over, so a pool is meant to serve
    // one card class.
    for (auto& [level, ids] : mPresetChatSet)
        std::erase_if(ids, [&](int id) { return !mPresets.at(id).IsSupported(cardClass); });
    // The map runs in rising level order, so the first level with ids left wins. Presets at
    // NO_LEVEL or above are never drawn here and come up only as follow-ups.
    for (auto& [level, ids] : mPresetChatSet) {
        if (level >= NO_LEVEL || ids.empty())
            continue;
        auto chosen = ids.begin();
        std::advance(chosen, random(static_cast<int>(ids.size())));
        return Take(*chosen);
    }
    return std::nullopt;
}

std::size_t PresetChatController::Remaining() const {
    std::size_t count = 0;
    for (const auto& [level, ids] : mPresetChatSet)
        count += ids.size();
    return count;
}

std::string PresetChatController::InvalidReply(const RandomSource& random) {
    std::string reply = "Invalid Reply. ";
    for (int doubling = 0; doubling < MAX_REPLY_DOUBLINGS && random(2) == 1; ++doubling)
        reply += reply;
    return reply;
}

} // namespace PalaceClient
