/*
 * Fills an empty database with the tables and fixed starting data of the development server, and
 * computes the digests for passwords and device secrets. CreateAndSeed makes the tables first,
 * then gives each seed account its user row, cards, card group and smaller records, and adds the
 * guest, the bot and the rows that link accounts last. The account list drives the per-account
 * rows, but the closing SQL names uids 1001 to 1004 literally, so the two must be changed
 * together.
 */
#include "tools/devserver/StandInData.h"

#include <nlohmann/json.hpp>

#include "platform/crypto/Crypto.h"
#include "tools/devserver/Database.h"

namespace Palace::DevServer {

// The guest's user row is seeded with these two values, so a lookup by this device id finds this
// uid.
const char* StandInData::GUEST_DEVICE_ID = "devserver-guest-device";
const char* StandInData::GUEST_UID = "1099";

const std::vector<SeedAccount>& StandInData::Accounts() {
    // Order matters: CreateAndSeed ranks the accounts from 1 in this order and derives their
    // scores and balances from the rank. Uids and emails must be unique, as the users table
    // demands.
    static const std::vector<SeedAccount> accounts{
        {"1001", "alice@palace.test", "alice-pass", "Alice"},
        {"1002", "bob@palace.test", "bob-pass", "Bob"},
        {"1003", "carol@palace.test", "carol-pass", "Carol"},
        {"1004", "dave@palace.test", "dave-pass", "Dave"},
    };
    return accounts;
}

// The digest is MD5 over an ASCII form of the password. For "pé1" the bytes 70 C3 A9 31 become
// "p?1": C3 starts a character and gives the question mark, A9 continues it and gives nothing.
std::string StandInData::PasswordDigest(const std::string& password) {
    std::string ascii;
    // Bytes of a multi-byte UTF-8 character are one character each to the client's encoder only when
    // they start a character; continuation bytes belong to the same '?'.
    for (unsigned char c : password) {
        if (c < 0x80) {
            ascii += static_cast<char>(c);
        } else if ((c & 0xC0) != 0x80) {
            ascii += '?';
        }
    }
    return Platform::Crypto::HexEncode(Platform::Crypto::Md5(ascii), true);
}

std::string StandInData::DeviceSecret(const std::string& deviceId, const std::string& timestamp) {
    // The id comes first and the timestamp follows with nothing between them; whoever compares the
    // result has to join them in the same way.
    return Platform::Crypto::HexEncode(Platform::Crypto::Sha256(deviceId + timestamp), false);
}

// Meant for one run per database: the CREATE TABLE statements have no IF NOT EXISTS, and the
// seeded keys would collide the second time. With no card types the accounts get no cards and an
// empty group.
void StandInData::CreateAndSeed(Database& db, const std::vector<int>& cardTypeIds) {
    // The login columns are UNIQUE but nullable, and SQLite lets many rows hold null there, so
    // users without an email or device do not collide. The packages table must keep its implicit
    // rowid, because the shop's Package sorts by it.
    db.Script(R"SQL(
CREATE TABLE users (
  uid INTEGER PRIMARY KEY, email TEXT UNIQUE, name TEXT NOT NULL, password_digest TEXT,
  device_id TEXT UNIQUE, device_name TEXT, google_id TEXT UNIQUE, steam_id TEXT UNIQUE,
  gamecenter_id TEXT UNIQUE, wechat_openid TEXT UNIQUE, wechat_refresh TEXT,
  type TEXT NOT NULL DEFAULT 'normal', verified INTEGER NOT NULL DEFAULT 1,
  vipscore INTEGER NOT NULL DEFAULT 0, progress INTEGER NOT NULL DEFAULT 0,
  story_progress INTEGER NOT NULL DEFAULT 0, story_record TEXT NOT NULL DEFAULT '{}',
  score INTEGER NOT NULL DEFAULT 0, point INTEGER NOT NULL DEFAULT 0, gold INTEGER NOT NULL DEFAULT 0,
  silver INTEGER NOT NULL DEFAULT 0, imagenum INTEGER NOT NULL DEFAULT 1,
  ai_chat_remaining INTEGER NOT NULL DEFAULT 5, wins INTEGER NOT NULL DEFAULT 0,
  losses INTEGER NOT NULL DEFAULT 0, push_id TEXT);
CREATE TABLE sessions (client_key TEXT PRIMARY KEY, uid INTEGER NOT NULL REFERENCES users(uid));
CREATE TABLE cards (uuid TEXT PRIMARY KEY, uid INTEGER NOT NULL REFERENCES users(uid), type_id INTEGER NOT NULL,
  level INTEGER NOT NULL DEFAULT 1, locked INTEGER NOT NULL DEFAULT 0, stared INTEGER NOT NULL DEFAULT 0);
CREATE TABLE card_groups (uuid TEXT PRIMARY KEY, uid INTEGER NOT NULL REFERENCES users(uid), cards TEXT NOT NULL);
CREATE TABLE items (item_id INTEGER PRIMARY KEY, name TEXT NOT NULL, price INTEGER NOT NULL);
CREATE TABLE packages (uid INTEGER NOT NULL, item_id INTEGER NOT NULL, count INTEGER NOT NULL,
  PRIMARY KEY (uid, item_id));
CREATE TABLE rewards (id INTEGER PRIMARY KEY, uid INTEGER NOT NULL, kind TEXT NOT NULL, amount INTEGER NOT NULL,
  acknowledged INTEGER NOT NULL DEFAULT 0);
CREATE TABLE task_records (uid INTEGER NOT NULL, task_id TEXT NOT NULL, day TEXT NOT NULL,
  PRIMARY KEY (uid, task_id, day));
CREATE TABLE replays (uid INTEGER NOT NULL, mid TEXT NOT NULL, file_path TEXT NOT NULL, game_type TEXT,
  game_result TEXT, PRIMARY KEY (uid, mid));
CREATE TABLE match_records (record_name TEXT PRIMARY KEY, players TEXT NOT NULL, scores TEXT NOT NULL,
  winners TEXT NOT NULL);
CREATE TABLE friends (uid INTEGER NOT NULL, friend_uid INTEGER NOT NULL, PRIMARY KEY (uid, friend_uid));
CREATE TABLE friend_requests (requestor INTEGER NOT NULL, target INTEGER NOT NULL, message TEXT,
  PRIMARY KEY (requestor, target));
CREATE TABLE coupons (code TEXT PRIMARY KEY, point INTEGER NOT NULL, used_by INTEGER);
CREATE TABLE chat_log (uid INTEGER NOT NULL, type_id TEXT NOT NULL, speaker TEXT NOT NULL, text TEXT NOT NULL);
CREATE TABLE metrics (uid INTEGER NOT NULL, name TEXT NOT NULL, count INTEGER NOT NULL);
)SQL");
    int rank = 0;
    for (const SeedAccount& account : Accounts()) {
        // Rank 1 gets a score of 1400, 1000 points, 50 gold, 1 win and 3 losses; rank 4 gets 1100,
        // 4000, 200, 4 and 0. A fifth account would come out at -1 losses, so a longer list needs
        // another formula.
        ++rank;
        db.Exec("INSERT INTO users (uid, email, name, password_digest, score, point, gold, silver, vipscore, "
                "progress, wins, losses) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {account.mUID, account.mEmail, account.mName, PasswordDigest(account.mPassword),
                 std::to_string(1500 - 100 * rank), std::to_string(1000 * rank), std::to_string(50 * rank),
                 std::to_string(500), std::to_string(rank), std::to_string(rank), std::to_string(rank),
                 std::to_string(4 - rank)});
        int index = 0;
        nlohmann::ordered_json leaders = nlohmann::ordered_json::array();
        nlohmann::ordered_json others = nlohmann::ordered_json::array();
        for (size_t i = 0; i < cardTypeIds.size(); ++i) {
            // The first five types get two copies and the rest one, so ten types give 15 cards.
            // The index runs on across types, which keeps the uuids unique: card-1001-1,
            // card-1001-2 and so on.
            for (int copy = 0; copy < (i < 5 ? 2 : 1); ++copy) {
                const std::string uuid = "card-" + account.mUID + "-" + std::to_string(++index);
                db.Exec("INSERT INTO cards (uuid, uid, type_id) VALUES (?, ?, ?)",
                        {uuid, account.mUID, std::to_string(cardTypeIds[i])});
                // The group fills in creation order: three leaders, then up to twelve others, and
                // later cards stay out of it. With two or more types, the leaders are both copies
                // of the first and one of the second.
                if (leaders.size() < 3) {
                    leaders.push_back(uuid);
                } else if (others.size() < 12) {
                    others.push_back(uuid);
                }
            }
        }
        nlohmann::ordered_json group;
        group["mandatoryCards"] = {{"mLeaderCards", leaders}};
        group["otherCards"] = others;
        group["cardSetType"] = 1;
        group["isValidSet"] = true;
        group["isDefaultSet"] = true;
        // The group is JSON text that names cards by uuid. The database does not check these
        // links, so they have to match the rows inserted above.
        db.Exec("INSERT INTO card_groups (uuid, uid, cards) VALUES (?, ?, ?)",
                {"group-" + account.mUID + "-1", account.mUID, group.dump()});
        // Three of item 1 and none of item 3, which every conversion in the shop's table takes, so
        // conversions are refused until the account gets some.
        db.Exec("INSERT INTO packages (uid, item_id, count) VALUES (?, 1, 3)", {account.mUID});
        // The acknowledged column defaults to 0, so both rewards start out unacknowledged.
        db.Exec("INSERT INTO rewards (uid, kind, amount) VALUES (?, 'point', 100)", {account.mUID});
        db.Exec("INSERT INTO rewards (uid, kind, amount) VALUES (?, 'gold', 5)", {account.mUID});
        // SQLite's date('now') is the UTC day of seeding, so on a later day this record no longer
        // matches the current date.
        db.Exec("INSERT INTO task_records (uid, task_id, day) VALUES (?, '1', date('now'))", {account.mUID});
        // Dave has played the story up to its last chapter but one.
        if (account.mUID == "1004") {
            nlohmann::ordered_json chapters = nlohmann::ordered_json::array();
            // The last number here and currentCheckPoint below have to agree.
            for (int chapter = 1; chapter <= 8; ++chapter)
                chapters.push_back({{"checkPointNumber", chapter},
                                    {"score", 4},
                                    {"savingTime", "2026-12-01 20:00:00"},
                                    {"crisisDegree", 0},
                                    {"characterFavorabilityList", nlohmann::ordered_json::array()}});
            const nlohmann::ordered_json record = {{"currentCheckPoint", 8}, {"checkPointList", chapters}};
            db.Exec("UPDATE users SET story_record = ? WHERE uid = ?", {record.dump(), account.mUID});
        }
    }
    // Email and password digest stay null and the balances keep their default of 0. The guest gets
    // no cards, group or items.
    db.Exec("INSERT INTO users (uid, name, device_id, device_name, type) VALUES (?, 'Guest', ?, 'Guest', "
            "'guest')",
            {GUEST_UID, GUEST_DEVICE_ID});
    db.Exec("INSERT INTO users (uid, name, type, score) VALUES (1900, 'Court Bot', 'ai', 1000)");
    // A friendship is two rows, one each way, so a lookup by either uid finds it; the request from
    // 1004 to 1001 is a single row. The shop's Buy takes prices from its own item table, so a
    // price changed here does not reach it.
    db.Script(R"SQL(
INSERT INTO items (item_id, name, price) VALUES (1, 'ChatTicket', 50), (2, 'GachaTicket', 200), (3, 'Silver', 10);
INSERT INTO friends (uid, friend_uid) VALUES (1001, 1002), (1002, 1001), (1001, 1003), (1003, 1001);
INSERT INTO friend_requests (requestor, target, message) VALUES (1004, 1001, 'Shall we play?');
INSERT INTO coupons (code, point) VALUES ('PALACE2026', 500);
INSERT INTO coupons (code, point) VALUES ('CP26-COURT', 300);
INSERT INTO match_records (record_name, players, scores, winners) VALUES
  ('seed-match-1001-matchRecord', '["1001","1002"]', '[20,-10]', '["1001"]'),
  ('seed-match-matchRecord', '["1001","1002"]', '[20,-10]', '["1001"]');
)SQL");
}

} // namespace Palace::DevServer
