#pragma once

#include <string>
#include <vector>

namespace Palace::DevServer {

class Database;

// The accounts the stand-ins are seeded with. Their passwords are development values that exist only
// here and in tests; the database holds only the digests the client sends.
struct SeedAccount {
    std::string mUID;
    std::string mEmail;
    std::string mPassword;
    std::string mName;
};

struct StandInData {
    static const std::vector<SeedAccount>& Accounts();
    // The device id of the seeded guest account and its uid.
    static const char* GUEST_DEVICE_ID;
    static const char* GUEST_UID;
    // The client's password digest: MD5 of the password's ASCII bytes (other characters become '?'),
    // as 32 upper-case hexadecimal digits.
    static std::string PasswordDigest(const std::string& password);
    // The client's device secret: SHA-256 of device id + timestamp, 64 lower-case hexadecimal digits.
    static std::string DeviceSecret(const std::string& deviceId, const std::string& timestamp);

    // Creates the tables and seeds accounts, cards (one of each type id given per account, plus a
    // second copy of the first five), a card group, items, balances, rewards, tasks, replays, story
    // records, friends and leaderboard scores. Runs once on an empty database.
    static void CreateAndSeed(Database& db, const std::vector<int>& cardTypeIds);
};

} // namespace Palace::DevServer
