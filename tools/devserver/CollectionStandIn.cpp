/*
 * Loads the card classes from the card table into one process-wide state, then answers draws and
 * level-up prices from it. UseDataFolder has to run first: until then Gacha refuses each request
 * and LevelUpTermsOf reports that nothing can be raised. A draw spends tickets and stores one card
 * row per drawn type. Gacha takes the database lock before the state's mutex, and code that needs
 * both must keep that order to avoid a deadlock.
 */
#include "tools/devserver/CollectionStandIn.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/CsvReader.h"
#include "engine/foundation/QVException.h"
#include "platform/crypto/Crypto.h"
#include "tools/devserver/Database.h"

namespace Palace::DevServer::CollectionStandIn {

namespace {

// A class of the card table as its first row gives it: the rows of its higher levels follow with the
// next type ids.
struct ClassTerms {
    int mRarity = 0;
    int mMaxLevel = 1;
    bool mLeader = false;
};

// The mutex is not recursive, so a function holding it must not call another that locks it. The
// type ids keep the table's order, which together with the seed decides what is drawn.
struct DrawState {
    std::mutex mLock;
    std::string mDataDir;
    std::vector<int> mTypeIds;
    std::map<int, ClassTerms> mClasses;
    std::mt19937 mRandom{DRAW_SEED};
};

DrawState& State() {
    static DrawState state;
    return state;
}

// The number must fill the text to its end: "10" gives 10, while "10x", empty and overflowing text
// give -1, which the range checks of the callers reject.
int ToCount(const std::string& text) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        return used == text.size() ? value : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

// These bytes do not come from the seeded generator, so card ids differ between runs even where
// the drawn types repeat.
std::string NewCardUuid(const std::string& uid) {
    const auto random = Platform::Crypto::RandomBytes(4);
    return "card-" + uid + "-d" + Platform::Crypto::HexEncode(random.value_or("draw"));
}

} // namespace

const std::vector<int>& StarterTypeIds() {
    // The king needs two officials and one soldier: a baron, a mayor and a guard.
    static const std::vector<int> starter{100100, 101200, 101400, 101700};
    return starter;
}

void UseDataFolder(const std::string& dataDir) {
    DrawState& state = State();
    std::lock_guard<std::mutex> guard(state.mLock);
    // A repeated call for the same folder changes nothing, but a load that left no drawable ids is
    // tried again. The generator is not reseeded in either case.
    if (state.mDataDir == dataDir && !state.mTypeIds.empty())
        return;
    state.mDataDir = dataDir;
    state.mTypeIds.clear();
    state.mClasses.clear();
    std::ifstream file(std::filesystem::path(dataDir) /
                       GameplayEngine::ClassicCardInfoReader::CARD_TABLE_PATH);
    std::stringstream text;
    text << file.rdbuf();
    std::vector<GameplayEngine::CsvRow> rows;
    try {
        rows = GameplayEngine::CsvReader::ReadRows(text.str(),
                                                   GameplayEngine::ClassicCardInfoReader::CARD_TABLE_PATH);
    } catch (const GameplayEngine::QVException&) {
        // A table the engine cannot read either leaves nothing to draw; the stand-in stays up.
        return;
    }
    using Column = GameplayEngine::CardInfoColumn;
    std::set<std::string> classes;
    // Row 0 holds the headings; starting at 1 also copes with an empty table.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const GameplayEngine::CsvRow& row = rows[r];
        // A column missing from a short row reads as empty text, which ToCount turns into -1.
        const auto cell = [&row](Column column) -> std::string {
            const auto index = static_cast<std::size_t>(column);
            return index < row.Size() ? row[index].GetRawText() : std::string();
        };
        const int id = ToCount(cell(Column::TypeID));
        // The id is tested first, so a row without a valid one does not use up its class name.
        // Later rows with the same name are higher levels and are skipped.
        if (id <= 0 || !classes.insert(cell(Column::Name)).second)
            continue;
        const int rarity = static_cast<int>(GameplayEngine::ParseRarity(cell(Column::Rarity)));
        const int maxLevel = ToCount(cell(Column::MaxLevel));
        // A negative rarity or a level cap below 1 leaves the class without a price, though a VS
        // class can still be drawn.
        if (rarity >= 0 && maxLevel >= 1)
            state.mClasses[id] = ClassTerms{rarity, maxLevel, !cell(Column::LeadInfo).empty()};
        // The VS classes start at 100000; the first row of a class is its first level.
        if (id >= 100000)
            state.mTypeIds.push_back(id);
    }
}

LevelUpTerms LevelUpTermsOf(int typeId, int level) {
    DrawState& state = State();
    std::lock_guard<std::mutex> guard(state.mLock);
    // A VS card's type id is its class's first id plus its level less one; a Classic card keeps its id.
    const int classId = typeId >= 100000 ? typeId - (level - 1) : typeId;
    // For example, id 101202 at level 3 belongs to class 101202 - 2 = 101200. The level must be
    // the one stored with the id, or the lookup lands on another id.
    auto found = state.mClasses.find(classId);
    // The default result says "at max level", so an unknown class and a level below 1 are refused
    // the same way as a finished card. With a cap of 5, level 4 is the last with a price.
    if (found == state.mClasses.end() || level < 1 || level >= found->second.mMaxLevel)
        return {};
    const ClassTerms& terms = found->second;
    // A leader of rarity 2 at level 3 costs 3 x 3 x 50 x 1.5 = 675. As 50 x 1.5 is 75, the product
    // is whole and the cast loses nothing.
    const double cost = level * (terms.mRarity + 1) * 50 * (terms.mLeader ? 1.5 : 1.0);
    return LevelUpTerms{false, static_cast<int>(cost)};
}

// This is the live list, not a copy: loading another folder clears and refills it.
const std::vector<int>& DrawableTypeIds() {
    return State().mTypeIds;
}

void Reseed() {
    DrawState& state = State();
    std::lock_guard<std::mutex> guard(state.mLock);
    state.mRandom.seed(DRAW_SEED);
}

void Gacha(Database& db, const std::string& uid, const std::string& quantityText, const std::string& poolId,
           nlohmann::ordered_json& answer) {
    const int quantity = ToCount(quantityText);
    DrawState& state = State();
    // Text that is not a number arrives as -1 and is refused here. The check for an empty list
    // also matters further down, where size() - 1 would wrap around.
    if ((quantity != 1 && quantity != 10) || poolId.empty() || state.mTypeIds.empty()) {
        answer = {{"result", "fail"}, {"message", "ERROR_INVALID_PARAMETER"}};
        return;
    }
    std::lock_guard<std::recursive_mutex> unit(db.Lock());
    const std::string item = std::to_string(DRAW_TICKET_ITEM_ID);
    // An existing row is left alone, so a player who has spent down to 0 is not topped up again.
    // This relies on user and item being unique together in the table.
    db.Exec("INSERT OR IGNORE INTO packages (uid, item_id, count) VALUES (?, ?, ?)",
            {uid, item, std::to_string(STARTER_DRAW_TICKETS)});
    const auto left = db.Scalar("SELECT count FROM packages WHERE uid = ? AND item_id = ?", {uid, item});
    const int remaining = left ? ToCount(*left) : 0;
    if (remaining < quantity) {
        answer = {{"result", "fail"},
                  {"message", "ERROR_NOT_ENOUGH_ITEM"},
                  {"item_id", DRAW_TICKET_ITEM_ID},
                  {"requested_count", quantity},
                  {"remaining_count", remaining}};
        return;
    }
    db.Exec("UPDATE packages SET count = count - ? WHERE uid = ? AND item_id = ?",
            {std::to_string(quantity), uid, item});
    std::vector<int> drawn;
    // Starters need a draw of ten and no VS card owned yet, so a player who began with a single
    // draw does not get them. This must be read before the new cards are inserted.
    const bool first =
        quantity == 10 &&
        db.Scalar("SELECT COUNT(*) FROM cards WHERE uid = ? AND type_id >= 100000", {uid}).value_or("0") ==
            "0";
    if (first)
        drawn = StarterTypeIds();
    std::string rewards;
    std::lock_guard<std::mutex> guard(state.mLock);
    // Both bounds are inclusive, hence size() - 1.
    std::uniform_int_distribution<std::size_t> pick(0, state.mTypeIds.size() - 1);
    // With the four starters already in, only six picks are taken from the generator; otherwise
    // the full quantity is.
    while (static_cast<int>(drawn.size()) < quantity)
        drawn.push_back(state.mTypeIds[pick(state.mRandom)]);
    for (const int type : drawn) {
        db.Exec("INSERT INTO cards (uuid, uid, type_id) VALUES (?, ?, ?)",
                {NewCardUuid(uid), uid, std::to_string(type)});
        rewards += (rewards.empty() ? "" : ",") + std::to_string(type);
    }
    answer["rewards"] = rewards;
}

} // namespace Palace::DevServer::CollectionStandIn
