/*
 * GoogleTest cases that start a DevServer for each test and act out whole room sessions against it
 * with several clients. A player signs in and reserves a room through Reserve, which yields a
 * ticket, and Join then opens the room connection with that ticket and learns the player's seat.
 * From there the tests send numbered actions and wait with NextOf for the message each client
 * should get. Reserve has to come before Join, and Join before an action, because the client and
 * the seat number exist only after Join. Most steps in a test build on the room state left by the
 * steps before them.
 */
#include "tools/devserver/RoomServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "engine/foundation/QVException.h"
#include "tests/support/OfflineMatch.h"
#include "tests/tools/devserver/StandInClient.h"
#include "tools/devserver/DevServer.h"

namespace {

using namespace Palace::DevServer;
using PalaceTest::RoomClient;
using Json = nlohmann::ordered_json;

const std::string DATA = PALACE_DATA_DIR;

// Server message numbers the lobby test reads.
enum : int {
    // These numbers are for messages read with NextOf. The numbers given to SendAction are a
    // separate set and do not always agree: a client sends 4 to start the game, while a received 4
    // is ALL_READY, and a client sends 7 to leave, while a received 7 is GAME_START.
    INIT = 0,
    EMOJI = 1,
    READY = 2,
    CANCEL_READY = 3,
    ALL_READY = 4,
    OTHERS_JOIN = 5,
    OTHERS_QUIT_ROOM = 6,
    GAME_START = 7,
    SELF_QUIT_ROOM = 8,
    IN_GAME = 9,
    WARNING = 11,
    OTHERS_FORCE_QUIT = 13,
    REGAIN_ROOM_INFO = 14,
    SWITCH_OWNER = 20,
    OWNER_KICK_PLAYER = 21,
    META_CHANGE = 22,
    DC_FORCE_QUIT = 31,
};

class RoomServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameplayEngine::QVExceptionWorker::RestException();
        mTables = std::make_unique<PalaceTest::OfflineMatchTables>(PalaceTest::OfflineMatchTables::Kind::PLAIN);
        // The process id and the test name keep the output apart when tests run at the same time
        // in separate processes, so one TearDown cannot delete the directory another test is
        // using.
        mOut = std::filesystem::temp_directory_path() /
               ("palace-room-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        DevServerOptions options;
        options.mDataDir = DATA;
        options.mOutputDir = mOut.string();
        options.mRoom.mGameSpeed = 5000;
        // The reconnect test depends on this value from both sides: Bob has to be back before it
        // runs out, and the last wait of that test, 5000 ms, has to be well above it.
        options.mRoom.mReconnectGraceMs = 200;
        options.mRoom.mSeed = 11;
        // The loop below only appends, so without this clear any default entries would stay in the
        // deck beside the plain kinds that match the PLAIN tables loaded above.
        options.mRoom.mClassicDeck.clear();
        for (const std::string& kind : PalaceTest::OfflineMatchTables::PlainKinds()) {
            options.mRoom.mClassicDeck.emplace_back(kind, 2);
        }
        mServer = std::make_unique<DevServer>();
        mWhere = mServer->Start(options);
    }
    // Takes things down in the reverse order of SetUp: the server goes before the tables it was
    // started with, and the directory goes last. remove_all does not fail if the directory was
    // never created.
    void TearDown() override {
        mServer.reset();
        mTables.reset();
        std::filesystem::remove_all(mOut);
    }

    // Holds two different keys: mKey comes from signing in and is used for account requests, while
    // the ticket's mPlayerKey opens the room connection. The unique_ptr makes a Player movable but
    // not copyable, which is why the tests loop over pointers to players.
    struct Player {
        std::string mUID;
        std::string mKey;
        PalaceTest::RoomTicket mTicket;
        std::unique_ptr<RoomClient> mClient;
        // Stays -1 until Join finds this player's UID in the seat list.
        int mSeat = -1;
    };

    // Signs in first because the reservation needs the resulting key; no room connection is opened
    // yet. A roomID of 0 goes with requests that name no room, such as createroom and quickmatch,
    // while joinroom passes the ID from the host's ticket.
    Player Reserve(const std::string& uid, const std::string& email, const std::string& password,
                   const std::string& request, int roomID = 0) {
        Player player;
        player.mUID = uid;
        player.mKey = PalaceTest::SignIn(mWhere, DATA, email, password);
        player.mTicket = PalaceTest::ReserveRoom(mWhere, DATA, player.mKey, request, roomID);
        return player;
    }

    // Connects, joins and reads the INIT answer; returns it.
    Json Join(Player& player) {
        // Assigning a new client also drops an earlier one, so the same Player can join again
        // after its connection was closed.
        player.mClient = std::make_unique<RoomClient>(mWhere.mRoomPort);
        player.mClient->SendJoin(player.mTicket.mPlayerKey, player.mUID);
        std::optional<Json> init = player.mClient->NextOf(INIT);
        if (!init) {
            // ASSERT macros cannot be used in a function that returns a value, so a missing answer
            // becomes a null Json and the callers check is_object().
            return Json();
        }
        for (const Json& seat : (*init)["clientAction"]["data"]["content"]) {
            // playerID is text in this message and compares directly with mUID. In the match
            // messages it is a number and has to be converted first.
            if (seat["playerID"] == player.mUID) {
                player.mSeat = seat["seatID"].get<int>();
            }
        }
        return *init;
    }

    // Members are destroyed in reverse order of declaration, so with the tables declared before
    // the server, the server still goes first if TearDown has not reset them.
    std::unique_ptr<PalaceTest::OfflineMatchTables> mTables;
    std::filesystem::path mOut;
    std::unique_ptr<DevServer> mServer;
    DevServerAddresses mWhere;
};

// Takes the first entry of initUser as the seat a message speaks for. Pass only messages that
// carry a non-empty initUser list, since nothing is checked here.
int SenderSeat(const Json& message) {
    return message["clientAction"]["data"]["initUser"][0].get<int>();
}

TEST_F(RoomServerTest, ALobbyJoinsReadiesStartsDealsMaskedAndQuits) {
    Player alice = Reserve("1001", "alice@palace.test", "alice-pass", "createroom");
    ASSERT_FALSE(alice.mTicket.mPlayerKey.empty());
    Player bob = Reserve("1002", "bob@palace.test", "bob-pass", "joinroom", alice.mTicket.mRoomID);
    Player carol = Reserve("1003", "carol@palace.test", "carol-pass", "joinroom", alice.mTicket.mRoomID);
    ASSERT_EQ(bob.mTicket.mRoomID, alice.mTicket.mRoomID);

    const Json aliceInit = Join(alice);
    ASSERT_TRUE(aliceInit.is_object());
    EXPECT_EQ(aliceInit["clientAction"]["data"]["roomID"], alice.mTicket.mRoomID);
    EXPECT_EQ(aliceInit["clientAction"]["data"]["roomMetaData"]["ifHideCard"], 0);
    EXPECT_EQ(aliceInit["clientAction"]["data"]["content"][0]["status"], "master");
    // Bob and Carol already hold reservations at this point but have not connected, so a
    // reservation alone does not change a seat's status.
    EXPECT_EQ(aliceInit["clientAction"]["data"]["content"][1]["status"], "notInited");
    ASSERT_TRUE(Join(bob).is_object());
    auto joined = alice.mClient->NextOf(OTHERS_JOIN);
    ASSERT_TRUE(joined);
    EXPECT_EQ(SenderSeat(*joined), bob.mSeat);
    ASSERT_TRUE(Join(carol).is_object());
    ASSERT_TRUE(alice.mClient->NextOf(OTHERS_JOIN));
    ASSERT_TRUE(bob.mClient->NextOf(OTHERS_JOIN));

    // The host turns the hide-card switch on; every seat reads it back as a number.
    alice.mClient->SendAction(22, alice.mSeat, Json{{"ifHideCard", true}});
    for (Player* p : {&alice, &bob, &carol}) {
        auto meta = p->mClient->NextOf(META_CHANGE);
        ASSERT_TRUE(meta) << p->mUID;
        EXPECT_EQ((*meta)["clientAction"]["data"]["ifHideCard"], 1);
    }

    // A player's own ready and cancel come back to it.
    bob.mClient->SendAction(2, bob.mSeat, "");
    auto echo = bob.mClient->NextOf(READY);
    ASSERT_TRUE(echo);
    EXPECT_EQ(SenderSeat(*echo), bob.mSeat);
    ASSERT_TRUE(alice.mClient->NextOf(READY));
    // The cancel leaves Bob not ready, and Carol has not been ready yet, which is what makes the
    // host's start request further down premature.
    bob.mClient->SendAction(3, bob.mSeat, "");
    auto cancel = bob.mClient->NextOf(CANCEL_READY);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(SenderSeat(*cancel), bob.mSeat);
    // A message that speaks for another seat is refused with a warning and changes nothing.
    carol.mClient->SendAction(2, bob.mSeat, "");
    EXPECT_TRUE(carol.mClient->NextOf(WARNING));
    // Starting before everyone is ready is refused.
    alice.mClient->SendAction(4, alice.mSeat, "");
    EXPECT_TRUE(alice.mClient->NextOf(WARNING));

    bob.mClient->SendAction(2, bob.mSeat, "");
    carol.mClient->SendAction(2, carol.mSeat, "");
    // Alice never sends a ready of her own: the host does not count, so ALL_READY follows once Bob
    // and Carol are both ready.
    for (Player* p : {&alice, &bob, &carol}) {
        EXPECT_TRUE(p->mClient->NextOf(ALL_READY)) << p->mUID;
    }
    alice.mClient->SendAction(4, alice.mSeat, "");
    std::string matchID;
    for (Player* p : {&alice, &bob, &carol}) {
        auto start = p->mClient->NextOf(GAME_START);
        ASSERT_TRUE(start) << p->mUID;
        const Json& content = (*start)["clientAction"]["data"]["content"];
        ASSERT_TRUE(content["matchID"].is_string());
        matchID = content["matchID"].get<std::string>();
    }
    EXPECT_FALSE(matchID.empty());

    // Only the host's bare set-up request deals.
    bob.mClient->SendAction(9, bob.mSeat, Json{{"Action", "MatchInitAction"}});
    EXPECT_TRUE(bob.mClient->NextOf(WARNING));
    alice.mClient->SendAction(9, alice.mSeat, Json{{"Action", "MatchInitAction"}});
    for (Player* p : {&alice, &bob, &carol}) {
        std::optional<Json> setUp;
        // Each pass consumes one in-game message and drops it unless it is the set-up. The default
        // "" lets messages without an Action pass by, and the loop also ends when NextOf returns
        // nothing, which the ASSERT below then reports.
        while (auto message = p->mClient->NextOf(IN_GAME)) {
            if ((*message)["clientAction"]["data"].value("Action", "") == "MatchInitAction") {
                setUp = message;
                break;
            }
        }
        ASSERT_TRUE(setUp) << p->mUID;
        // The set-up is dealt for this seat alone: its own hand real, every other hand "DefaultCard".
        const Json& content = (*setUp)["clientAction"]["data"]["Content"];
        // The lobby switch was set to 1 earlier in this test, so a 0 here shows that the lobby
        // setting is not carried into the match.
        EXPECT_EQ(content["HideCardSwitch"], 0) << "the local game server cannot serve hidden cards";
        ASSERT_EQ(content["PlayerList"].size(), 3u);
        for (const Json& seat : content["PlayerList"]) {
            const bool own = std::to_string(seat["playerID"].get<int64_t>()) == p->mUID;
            ASSERT_EQ(seat["cardList"].size(), 3u);
            for (const Json& card : seat["cardList"]) {
                // Comparing two booleans checks both directions. When 1001 looks at its own seat a
                // "DefaultCard" fails, and when it looks at the seat of 1002 anything but
                // "DefaultCard" fails.
                EXPECT_EQ(card["Type"] == "DefaultCard", !own) << p->mUID << " sees " << card.dump();
            }
        }
    }

    // Leaving a running match: the leaver is told, the others see it and the match ends for them.
    carol.mClient->SendAction(7, carol.mSeat, "");
    EXPECT_TRUE(carol.mClient->NextOf(SELF_QUIT_ROOM));
    EXPECT_TRUE(carol.mClient->ClosedByServer());
    for (Player* p : {&alice, &bob}) {
        // Leaving during a match is announced with this number, whereas leaving the lobby is
        // announced with OTHERS_QUIT_ROOM.
        auto left = p->mClient->NextOf(OTHERS_FORCE_QUIT);
        ASSERT_TRUE(left) << p->mUID;
        EXPECT_EQ(SenderSeat(*left), carol.mSeat);
        EXPECT_TRUE(p->mClient->NextOf(DC_FORCE_QUIT)) << p->mUID;
    }
}

TEST_F(RoomServerTest, AJoinWithoutTheHandedOutKeyIsClosed) {
    Player alice = Reserve("1001", "alice@palace.test", "alice-pass", "quickmatch");
    ASSERT_FALSE(alice.mTicket.mPlayerKey.empty());
    // Key and user have to match as a pair. The second case uses Alice's real key under another
    // user, and her own join at the end shows that such an attempt does not use up her ticket.
    const std::vector<std::pair<std::string, std::string>> wrong{
        {"0123456789abcdef0123456789abcdef", "1001"},  // another key
        {alice.mTicket.mPlayerKey, "1002"},             // the key of another user
        {"", "1001"},
    };
    // Every case gets its own connection, because the server is expected to close each one after
    // the bad first message.
    for (const auto& [key, uid] : wrong) {
        RoomClient client(mWhere.mRoomPort);
        client.SendJoin(key, uid);
        EXPECT_TRUE(client.ClosedByServer()) << key << " " << uid;
    }
    // A first message that is not the join text closes too.
    RoomClient early(mWhere.mRoomPort);
    early.SendAction(2, 0, "");
    EXPECT_TRUE(early.ClosedByServer());
    RoomClient garbage(mWhere.mRoomPort);
    garbage.SendText("not json at all");
    EXPECT_TRUE(garbage.ClosedByServer());
    // The right key still works afterwards.
    EXPECT_TRUE(Join(alice).is_object());
}

TEST_F(RoomServerTest, TheHostKicksAndHandsOverAndSeatsEmojiAndResync) {
    Player alice = Reserve("1001", "alice@palace.test", "alice-pass", "createroom");
    Player bob = Reserve("1002", "bob@palace.test", "bob-pass", "joinroom", alice.mTicket.mRoomID);
    Player carol = Reserve("1003", "carol@palace.test", "carol-pass", "joinroom", alice.mTicket.mRoomID);
    ASSERT_TRUE(Join(alice).is_object());
    ASSERT_TRUE(Join(bob).is_object());
    ASSERT_TRUE(Join(carol).is_object());

    bob.mClient->SendAction(1, bob.mSeat, "99");
    for (Player* p : {&alice, &bob, &carol}) {
        auto emoji = p->mClient->NextOf(EMOJI);
        ASSERT_TRUE(emoji) << p->mUID;
        EXPECT_EQ(SenderSeat(*emoji), bob.mSeat);
        EXPECT_EQ((*emoji)["clientAction"]["data"]["content"], "99");
    }
    // Only the host kicks; a seat number out of range is refused.
    bob.mClient->SendAction(21, bob.mSeat, std::to_string(carol.mSeat), {carol.mSeat});
    EXPECT_TRUE(bob.mClient->NextOf(WARNING));
    alice.mClient->SendAction(21, alice.mSeat, "7", {7});
    EXPECT_TRUE(alice.mClient->NextOf(WARNING));
    alice.mClient->SendAction(21, alice.mSeat, std::to_string(carol.mSeat), {carol.mSeat});
    // Carol is in this list too: the kicked player must receive the announcement before the server
    // closes the connection.
    for (Player* p : {&alice, &bob, &carol}) {
        auto kicked = p->mClient->NextOf(OWNER_KICK_PLAYER);
        ASSERT_TRUE(kicked) << p->mUID;
        EXPECT_EQ((*kicked)["clientAction"]["data"]["kickedPlayerSeatId"], carol.mSeat);
    }
    EXPECT_TRUE(carol.mClient->ClosedByServer());

    alice.mClient->SendAction(20, alice.mSeat, std::to_string(bob.mSeat), {bob.mSeat});
    auto switched = bob.mClient->NextOf(SWITCH_OWNER);
    ASSERT_TRUE(switched);
    EXPECT_EQ((*switched)["clientAction"]["data"]["originalRoomMasterSeatId"], alice.mSeat);
    EXPECT_EQ((*switched)["clientAction"]["data"]["assignedRoomMasterSeatId"], bob.mSeat);

    alice.mClient->SendAction(5, alice.mSeat, "");
    auto info = alice.mClient->NextOf(REGAIN_ROOM_INFO);
    ASSERT_TRUE(info);
    const Json& seats = (*info)["clientAction"]["data"]["content"];
    // The list is indexed by seat number. Bob now holds the host role, Alice drops to an ordinary
    // player who has not readied, and Carol's seat shows the same status as one that nobody has
    // joined.
    EXPECT_EQ(seats[bob.mSeat]["status"], "master");
    EXPECT_EQ(seats[alice.mSeat]["status"], "notReady");
    EXPECT_EQ(seats[carol.mSeat]["status"], "notInited");

    // A drop in the lobby leaves the room like a quit.
    bob.mClient->Close();
    auto left = alice.mClient->NextOf(OTHERS_QUIT_ROOM);
    ASSERT_TRUE(left);
    EXPECT_EQ(SenderSeat(*left), bob.mSeat);
    // Bob was the host when he dropped, so the content names the seat that takes over, and Alice
    // is the only player left.
    EXPECT_EQ((*left)["clientAction"]["data"]["content"], alice.mSeat) << "the host role passes on";
}

TEST_F(RoomServerTest, ADroppedSeatReconnectsOrTheMatchEndsAfterTheGraceTime) {
    Player alice = Reserve("1001", "alice@palace.test", "alice-pass", "createroom");
    Player bob = Reserve("1002", "bob@palace.test", "bob-pass", "joinroom", alice.mTicket.mRoomID);
    ASSERT_TRUE(Join(alice).is_object());
    ASSERT_TRUE(Join(bob).is_object());
    bob.mClient->SendAction(2, bob.mSeat, "");
    // In a room of two, the single guest's ready is enough.
    ASSERT_TRUE(alice.mClient->NextOf(ALL_READY));
    alice.mClient->SendAction(4, alice.mSeat, "");
    ASSERT_TRUE(bob.mClient->NextOf(GAME_START));
    alice.mClient->SendAction(9, alice.mSeat, Json{{"Action", "MatchInitAction"}});
    // Waiting for an in-game message makes sure the match is under way before Bob drops; a drop in
    // the lobby would simply free the seat.
    ASSERT_TRUE(bob.mClient->NextOf(IN_GAME));

    // Bob drops; the account has a running game and reconnects with its seat's key.
    bob.mClient->Close();
    // The server notices the closed connection in its own time, so this polls for up to 100 × 5 ms
    // = 500 ms and stops as soon as the seat is reported. If that never happens, the check below
    // fails.
    for (int i = 0; i < 100 && !mServer->Rooms().HasRunningSeat("1002"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const Json disconnected = PalaceTest::PostRequest(mWhere, DATA, "ifdisconnected", {{"clientKey", bob.mKey}, {"UID", "1002"}}).Json();
    // The answer is the text "True", not a JSON boolean.
    EXPECT_EQ(disconnected.value("ifDisconnected", ""), "True");
    PalaceTest::RoomTicket again = PalaceTest::ReserveRoom(mWhere, DATA, bob.mKey, "reconnect");
    // A reconnect has to hand back the key of the original seat. A different key would mean that
    // Bob was given a new place instead of his old one.
    ASSERT_EQ(again.mPlayerKey, bob.mTicket.mPlayerKey);
    bob.mTicket = again;
    const Json init = Join(bob);
    ASSERT_TRUE(init.is_object());
    auto back = alice.mClient->NextOf(12);
    ASSERT_TRUE(back);
    EXPECT_EQ(SenderSeat(*back), bob.mSeat);
    // The rejoined table asks for its way back in and gets the reconnect action taken from the server's
    // record of the match, dealt for its seat: its own hand real, the other hand hidden.
    bob.mClient->SendAction(8, bob.mSeat, nullptr, {bob.mSeat});
    std::optional<Json> reconnect;
    while (auto message = bob.mClient->NextOf(IN_GAME)) {
        if ((*message)["clientAction"]["data"].value("Action", "") == "ReconnectAction") {
            reconnect = message;
            break;
        }
    }
    ASSERT_TRUE(reconnect);
    const Json& content = (*reconnect)["clientAction"]["data"]["Content"];
    ASSERT_EQ(content["PlayerList"].size(), 2u) << content.dump();
    for (const Json& seat : content["PlayerList"]) {
        const bool own = std::to_string(seat["playerID"].get<int64_t>()) == bob.mUID;
        // Falls back to an empty array, so a seat without a cardList is skipped instead of raising
        // an exception.
        for (const Json& card : seat.value("cardList", Json::array())) {
            EXPECT_EQ(card["Type"] == "DefaultCard", !own) << card.dump();
        }
    }
    // Asking again gets nothing more: a seat that plays on is never handed a reconnect.
    bob.mClient->SendAction(8, bob.mSeat, nullptr, {bob.mSeat});
    // The room info request sent after the repeat must still be answered, which shows that asking
    // twice does not cost Bob his connection.
    bob.mClient->SendAction(5, bob.mSeat, "");
    ASSERT_TRUE(bob.mClient->NextOf(REGAIN_ROOM_INFO));

    // Bob drops again and stays away: after the grace time the match ends for the others.
    bob.mClient->Close();
    // The wait is given explicitly because the server first holds the seat for the 200 ms set in
    // SetUp before it ends the match.
    EXPECT_TRUE(alice.mClient->NextOf(DC_FORCE_QUIT, std::chrono::milliseconds(5000)));
}

} // namespace
