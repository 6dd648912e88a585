/*
 * Checks the room scene from its plain rules up to whole visits: seating, ready states, host
 * actions, resyncs, leaving and the call for bots. The scene tests enter a room against the
 * in-process server, then either click and wait for the server's echo or feed a raw message text
 * to alice's client. Seats have two numberings: PlayerState, UserInRoomData and candidates go by
 * the seat number of the wire, while Players goes by the view, with the own seat first. Effects
 * are read from the shared DataCtr, from the scene objects and from the number of actions the
 * server counted. Those counts run on, so a test notes the value before it acts and compares
 * afterwards.
 */
#include "client/lobby/RoomSceneManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/net/QVSocketCtr.h"
#include "client/net/QVSocketMessages.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/UILabel.h"
#include "tests/client/lobby/RoomSceneFixture.h"
#include <mutex>

namespace {

using namespace PalaceClient;
using PalaceClientTests::RoomSceneFixture;
using PalaceClientTests::RoomServerText;
using S = RoomDataContent;

// The action by which the client asks for the seats again; its count at the server shows whether a
// resync went out.
constexpr int REGAIN = static_cast<int>(SocketAction::regaininfo);

TEST(RoomRulesTest, TheOwnSeatIsAlwaysDrawnFirst) {
    // With the own seat 2: seat 2 in the first view, 3 in the second, 0 in the third, 1 in the fourth.
    const int views[] = {2, 3, 0, 1};
    // The expected values follow (seat - own + 4) % 4: seat 0 seen from own seat 2 gives 2, and
    // seat 3 gives 1.
    for (int seat = 0; seat < 4; ++seat)
        EXPECT_EQ(RoomRules::ViewIndexOf(seat, 2), views[seat]) << seat;
    for (int seat = 0; seat < 4; ++seat)
        EXPECT_EQ(RoomRules::ViewIndexOf(seat, 0), seat);
    // The exception worker keeps state shared by the whole process, so it is reset before the
    // expected throws and again after them, to keep other tests unaffected.
    GameplayEngine::QVExceptionWorker::RestException();
    EXPECT_THROW(RoomRules::ViewIndexOf(0, 4), GameplayEngine::QVException);
    EXPECT_THROW(RoomRules::ViewIndexOf(0, -1), GameplayEngine::QVException);
    GameplayEngine::QVExceptionWorker::RestException();
}

// An empty seat does not count, and a disconnected one does not hold the others up: host, ready
// and disconnected is enough to start. A host alone is not, and a single seat that is not ready
// blocks the room.
TEST(RoomRulesTest, EverybodyReadyNeedsTwoValidSeatsAllReadyOrHost) {
    struct Row {
        std::array<int, 4> mStates;
        bool mReady;
    };
    const Row rows[] = {
        {{S::HOST, S::INVALID, S::INVALID, S::INVALID}, false},
        {{S::HOST, S::READY, S::INVALID, S::INVALID}, true},
        {{S::HOST, S::HOST, S::INVALID, S::INVALID}, true},
        {{S::READY, S::READY, S::INVALID, S::INVALID}, true},
        {{S::HOST, S::READY, S::NOT_READY, S::INVALID}, false},
        {{S::HOST, S::READY, S::DISCONNECTED, S::INVALID}, true},
        {{S::INVALID, S::INVALID, S::INVALID, S::INVALID}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RoomRules::EverybodyReady(row.mStates), row.mReady)
            << row.mStates[0] << row.mStates[1] << row.mStates[2] << row.mStates[3];
}

TEST(RoomRulesTest, TheBotWaitGrowsFiveSecondsPerPlayer) {
    // The wait is 5 + 5 * players seconds, so three players give 20.
    const std::pair<int, double> rows[] = {{1, 10}, {2, 15}, {3, 20}};
    for (const auto& [players, seconds] : rows)
        EXPECT_DOUBLE_EQ(RoomRules::BotWaitSeconds(players), seconds);
}

TEST(RoomRulesTest, WireSeatsAreZeroToThree) {
    EXPECT_EQ(RoomRules::WireSeat(nlohmann::json(0)), 0);
    EXPECT_EQ(RoomRules::WireSeat(nlohmann::json(3)), 3);
    // Nothing is converted: the text "1" and the number 1.5 are turned down just like 4 or -1. The
    // answer is an empty optional and not an exception.
    for (const char* bad : {"7", "-1", "4", "\"1\"", "1.5", "null"})
        EXPECT_FALSE(RoomRules::WireSeat(nlohmann::json::parse(bad)).has_value()) << bad;
}

TEST(RoomPlayerTest, EqualityLeavesTheImageStringOut) {
    RoomPlayer a{1, "17", "Lin", "icon3", "AAAA", false, true};
    RoomPlayer b = a;
    b.PlayerImageString = "BBBB";
    EXPECT_EQ(a, b);
    // The image strings still differ here, which was just shown not to matter, so the inequality
    // comes from isReady.
    b.isReady = false;
    EXPECT_FALSE(a == b);
}

class RoomSceneTest : public RoomSceneFixture {
protected:
    RoomSceneManager* Room() const { return Controller<RoomSceneManager>(); }
    const RoomDataContent& Data() const { return DataCtr::Instance().RoomData; }
    // Sends messages and steps until the last one has been handled (the room asks nothing for them).
    void Feed(const std::vector<std::string>& texts) {
        ToAlice(texts);
        ASSERT_TRUE(AliceHasMail());
        // The room takes one message every fourth frame, so n messages need 4 * n frames, plus
        // four because the first may arrive just after a turn. One message gets 8 frames and three
        // get 16.
        StepFrames(4 * static_cast<int>(texts.size()) + 4);
    }
    // Builds one seat record as the server writes it. The host mark is separate from the status,
    // so a record can say "quited" and still name the host.
    std::string Seat(int seat, const std::string& player, const std::string& status, bool master = false) {
        return R"({"seatID":)" + std::to_string(seat) + R"(,"playerID":")" + player + R"(","status":")" +
               status + R"(","isMaster":)" + (master ? "true" : "false") + "}";
    }
    // Joins the records with commas into a JSON array; no records give "[]".
    std::string Records(const std::vector<std::string>& seats) {
        std::string text = "[";
        for (std::size_t i = 0; i < seats.size(); ++i)
            text += (i ? "," : "") + seats[i];
        return text + "]";
    }
    bool ShownObject(Platform::SceneObject* object) const { return object && object->ActiveInHierarchy(); }
};

TEST_F(RoomSceneTest, TheHostOfANewRoomSeesTheHostButtons) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    RoomSceneManager* room = Room();
    EXPECT_FALSE(DataCtr::Instance().QuickMatch);
    // PlayerState is indexed by the wire seat, so the own position is looked up. The checks on
    // Players further down use index 0, which is the own view whatever the seat.
    EXPECT_EQ(Data().PlayerState[static_cast<std::size_t>(Data().GetMyPosition())], S::HOST);
    for (auto* shown : {room->KickPlayerButton, room->SwitchRoomOwnerButton, room->NotifyButton,
                        room->ChooseToNotHideCard, room->GenerateRoomURLButton})
        EXPECT_TRUE(ShownObject(shown)) << shown->Name();
    for (auto* hidden : {room->ReadyButton, room->CancelReadyButton, room->StartGameButton,
                         room->CloseRoomButton, room->ChooseToHideCard, room->HideCardNotification})
        EXPECT_FALSE(ShownObject(hidden)) << hidden->Name();
    EXPECT_EQ(room->Players[0]->Player->PlayerName, "Alice");
    EXPECT_TRUE(room->Players[0]->Player->isRoomOwner);
    // One player alone never counts as everybody ready.
    StepFrames(20);
    EXPECT_FALSE(ShownObject(room->StartGameButton));
}

TEST_F(RoomSceneTest, InitTakesTheSeatsTheRoomNumberAndTheHideCardRule) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    struct Row {
        const char* mMeta;
        bool mHideCard;
    };
    // The shipped default of the hide-card rule is off.
    ASSERT_EQ(WordParser::Instance().getMetadata("ifHideCard"), "false");
    // A message without the key falls back to the shipped default, here off. The row with 1 stands
    // before the row with 0, so the switch really has to be turned back.
    const Row rows[] = {{"{}", false},
                        {R"({"ifHideCard":1})", true},
                        {R"({"ifHideCard":0})", false},
                        {R"({"other":1})", false}};
    for (const Row& row : rows) {
        // This message moves alice from seat 0 to seat 1 and makes seat 2 the host, so the own
        // seat, the host and the views all have to change with it.
        Feed({RoomServerText(0, R"({"roomID":321,"content":)" +
                                    Records({Seat(0, "17", "ready"), Seat(1, ALICE, "notReady"),
                                             Seat(2, "42", "master", true), Seat(3, "", "notInited")}) +
                                    R"(,"roomMetaData":)" + row.mMeta + "}")});
        EXPECT_EQ(Room()->hideCard, row.mHideCard) << row.mMeta;
    }
    EXPECT_EQ(Room()->RoomNumber->GetComponent<Platform::UI::UILabel>()->Text(), "321");
    EXPECT_EQ(DataCtr::Instance().RecentRoomNumber, "321");
    EXPECT_EQ(Data().GetMyPosition(), 1);
    // "master" becomes HOST, and the "notInited" record without a player becomes INVALID.
    const std::array<S::RoomPlayerState, 4> states{S::READY, S::NOT_READY, S::HOST, S::INVALID};
    EXPECT_EQ(Data().PlayerState, states);
    ASSERT_TRUE(Data().UserInRoomData[0].has_value());
    EXPECT_EQ(Data().UserInRoomData[0]->UID(), "17");
    // The own seat is not the host any more: ready instead of the host's buttons, and the hide-card
    // notice in place of the switch.
    EXPECT_TRUE(ShownObject(Room()->ReadyButton));
    EXPECT_FALSE(ShownObject(Room()->KickPlayerButton));
    EXPECT_TRUE(ShownObject(Room()->HideCardNo));
    // The other seats follow the own one: seat 2 is drawn in the second view.
    EXPECT_EQ(Room()->candidates[1], Room()->Players[0]);
    EXPECT_EQ(Room()->candidates[2], Room()->Players[1]);
    // Seat 0 comes last when seen from seat 1: (0 - 1 + 4) % 4 = 3.
    EXPECT_EQ(Room()->candidates[0], Room()->Players[3]);
    // A non-host sees a hide-card change of the host as the notice.
    Feed({RoomServerText(22, R"({"ifHideCard":1})")});
    EXPECT_TRUE(Room()->hideCard);
    EXPECT_TRUE(ShownObject(Room()->HideCardYes));
    EXPECT_FALSE(ShownObject(Room()->HideCardNo));
}

TEST_F(RoomSceneTest, RegainTakesEveryStatusAndEmptiesTheSeatsItDoesNotName) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    struct Row {
        std::vector<std::string> mSeats;
        std::array<S::RoomPlayerState, 4> mStates;
    };
    // "inGame" and "reconnecting" both count as ready, and the host mark outweighs the status
    // "quited". The rows build on each other: seat 3 is filled by the first and left out of the
    // second, so it has to be emptied although no record mentions it. Seat 1 is emptied in the
    // same way by the third.
    const Row rows[] = {
        {{Seat(0, ALICE, "master"), Seat(1, "17", "ready"), Seat(2, "42", "notReady"),
          Seat(3, "43", "inGame")},
         {S::HOST, S::READY, S::NOT_READY, S::READY}},
        {{Seat(0, ALICE, "reconnecting"), Seat(1, "17", "disconnected"), Seat(2, "42", "quited", true)},
         {S::READY, S::DISCONNECTED, S::HOST, S::INVALID}},
        {{Seat(0, ALICE, "master"), Seat(2, "42", "notInited")},
         {S::HOST, S::INVALID, S::INVALID, S::INVALID}},
    };
    for (const Row& row : rows) {
        Feed({RoomServerText(14, R"({"content":)" + Records(row.mSeats) + "}")});
        EXPECT_EQ(Data().PlayerState, row.mStates) << row.mSeats.size();
    }
}

TEST_F(RoomSceneTest, OneMessageIsHandledEveryFourthFrame) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    // Lets messages left over from entering the room be handled first, so that they do not take a
    // turn between the three below.
    StepFrames(8);
    // The three texts go out in one write and name seats 1, 2 and 3, so the seat whose emoji
    // appears tells which message was handled.
    ToAlice({RoomServerText(1, R"({"initUser":[1],"content":"2"})"),
             RoomServerText(1, R"({"initUser":[2],"content":"3"})"),
             RoomServerText(1, R"({"initUser":[3],"content":"4"})")});
    ASSERT_TRUE(AliceHasMail());
    // Holds the frame in which a seat's emoji was first seen, or -1 before that.
    std::array<int, 4> shownAt{-1, -1, -1, -1};
    for (int frame = 0; frame < 20; ++frame) {
        mRuntime->Step(1.0 / 60);
        for (int seat = 1; seat < 4; ++seat) {
            // The emoji stays visible for a while, so just the first sighting is kept.
            if (shownAt[static_cast<std::size_t>(seat)] < 0 &&
                Room()->candidates[static_cast<std::size_t>(seat)]->EmojiDisplay->ActiveSelf())
                shownAt[static_cast<std::size_t>(seat)] = frame;
        }
    }
    ASSERT_GE(shownAt[1], 0);
    // The frame of the first message depends on where the room is in its count of four, so the
    // distances between messages are compared and not the frame numbers.
    EXPECT_EQ(shownAt[2] - shownAt[1], 4);
    EXPECT_EQ(shownAt[3] - shownAt[2], 4);
}

TEST_F(RoomSceneTest, AResyncGoesOutEvery600FrameTimesAndAtOnceAfterAMatch) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    const int before = Sent(ALICE, REGAIN);
    // Two waits of 600 frames, with ten more for the second request to reach the server and be
    // counted.
    StepFrames(1210);
    EXPECT_EQ(Sent(ALICE, REGAIN) - before, 2);
    // Back from a match: the room asks at once.
    DataCtr::Instance().RoomData.RoomState = -3;
    // The limit of 100 frames below is far shorter than the 600 of the regular resync, so a
    // request within it comes from the return to the room.
    const int again = Sent(ALICE, REGAIN);
    mRuntime->Scenes().LoadScene(SceneControllerBase::ROOM);
    ASSERT_TRUE(StepUntil([&] { return Sent(ALICE, REGAIN) > again; }, 100));
}

TEST_F(RoomSceneTest, AFailingHandlerLogsItsPrefixAndResyncs) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    StepFrames(8);
    // A failing message must leave the seats as they were; each row is compared with this copy,
    // even the init and regain messages that would replace the seats.
    const auto states = Data().PlayerState;
    struct Row {
        std::string mMessage;
        const char* mPrefix;
    };
    // Every text is valid JSON in the right frame, but holds a value its handler cannot use: a
    // seat outside 0 to 3, a number where a text belongs, an empty seat list or a missing key.
    const Row rows[] = {
        {RoomServerText(2, R"({"initUser":[7]})"), "Handle player ready failed: "},
        {RoomServerText(3, R"({"initUser":[-1]})"), "Handle player cancel ready failed: "},
        {RoomServerText(1, R"({"initUser":[7],"content":"3"})"), "Display emoji failed: "},
        {RoomServerText(6, R"({"initUser":[1],"content":9})"), "Handle other player left room failed: "},
        {RoomServerText(21, R"({"kickedPlayerSeatId":-1})"), "Handle owner kicks out a player failed: "},
        {RoomServerText(20, R"({"assignedRoomMasterSeatId":7,"originalRoomMasterSeatId":0})"),
         "Handle room owner has been changed failed because: "},
        {RoomServerText(14,
                        R"({"content":[{"seatID":5,"playerID":"17","status":"ready","isMaster":false}]})"),
         "Handle room owner failed because: "},
        {RoomServerText(0, R"({"content":[]})"), "Handle game init failed: "},
        {RoomServerText(22, R"({})"), "Room meta-data fail to change: "},
    };
    std::mutex lock;
    std::string log;
    // Log lines may come from socket threads as well as from the stepped scene, so the lock guards
    // the text for both the sink and the search.
    GameplayEngine::QVLogger::SetConsoleSink([&](const std::string& line) {
        std::lock_guard guard(lock);
        log += line + "\n";
    });
    // The log is not emptied between rows. That works because no prefix is contained in another,
    // so an earlier row cannot satisfy a later one.
    auto logged = [&](const std::string& piece) {
        std::lock_guard guard(lock);
        return log.find(piece) != std::string::npos;
    };
    for (const Row& row : rows) {
        // Noted before the message goes out, because Feed steps frames itself and the resync may
        // already be sent in them.
        const int before = Sent(ALICE, REGAIN);
        Feed({row.mMessage});
        ASSERT_TRUE(StepUntil([&] { return Sent(ALICE, REGAIN) > before; }, 60)) << row.mPrefix;
        EXPECT_TRUE(logged(row.mPrefix)) << row.mPrefix;
        EXPECT_EQ(Scene(), "roomScene");
        EXPECT_EQ(Data().PlayerState, states) << row.mPrefix;
    }
    GameplayEngine::QVLogger::SetConsoleSink(nullptr);
}

TEST_F(RoomSceneTest, EmojiAndTextsOnTheirSeatsAndTheOwnEchoIsNotShownAgain) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    BobJoins();
    RoomSceneManager* room = Room();
    // Alice made the room and holds seat 0, so bob gets the next one.
    const int bobSeat = 1;
    ASSERT_EQ(Data().GetMyPosition(), 0);
    // Bob's emoji and preset text reach alice on his seat's view.
    mBob->Talk(QVSocketMessageGenerator::GenerateActionMessage(ActionMessage(1, {bobSeat}, {0, 1, 2, 3}, "5"),
                                                               BOB, "unused"));
    ASSERT_TRUE(StepUntil([&] { return room->candidates[bobSeat]->EmojiDisplay->ActiveSelf(); }, 200));
    // Emoji and preset texts share action 1 and are told apart by the content: "5" above was an
    // emoji, while "101" is shown in the text display.
    Feed({RoomServerText(1, R"({"initUser":[1],"content":"101"})")});
    EXPECT_TRUE(room->candidates[bobSeat]->TextDisplay->ActiveSelf());
    EXPECT_EQ(room->candidates[bobSeat]
                  ->TextDisplay->FindChild("Text")
                  ->GetComponent<Platform::UI::UILabel>()
                  ->Text(),
              WordParser::Instance().getTextingPreset("101"));
    // Alice's own emoji shows at once; the server's echo of it is not drawn a second time.
    const int sent = Sent(ALICE, 1);
    Click("Canvas/EmojiPanel/Emoji3");
    EXPECT_TRUE(room->Players[0]->EmojiDisplay->ActiveSelf());
    // Hidden by hand, so that a drawn echo would make it visible again within the 30 frames that
    // follow the server's count.
    room->Players[0]->HideEmoji();
    ASSERT_TRUE(StepUntil([&] { return Sent(ALICE, 1) > sent; }, 100));
    StepFrames(30);
    EXPECT_FALSE(room->Players[0]->EmojiDisplay->ActiveSelf());
    // The host's call to ready: nothing for the host, the notice for bob.
    Click("Canvas/Buttons/NotifyButton");
    EXPECT_FALSE(ShownObject(room->Notification));
    bool bobToldToReady = false;
    ASSERT_TRUE(StepUntil(
        [&] {
            // BobHeard returns everything received so far, so each poll looks through the old
            // texts again and the flag keeps an earlier hit.
            for (const std::string& text : BobHeard())
                bobToldToReady = bobToldToReady || text.find(R"("content":"99")") != std::string::npos;
            return bobToldToReady;
        },
        200));
    // The same call arriving from another seat is not shown to alice either while she is the host.
    Feed({RoomServerText(1, R"({"initUser":[1],"content":"99"})")});
    EXPECT_FALSE(ShownObject(room->Notification));
}

TEST_F(RoomSceneTest, ReadyChangesTheOwnButtonsAtOnceAndTheSeatOnlyOnTheEcho) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    BobJoins();
    // Alice hands the host role to bob, so that she readies herself.
    Click("Canvas/Buttons/SwitchRoomOwnerButton");
    EXPECT_TRUE(ShownObject(Room()->Notification));
    // Choosing a new host marks the other seat as a target and leaves the own one unmarked.
    EXPECT_TRUE(Room()->candidates[1]->TargetableIcon->ActiveSelf());
    EXPECT_FALSE(Room()->candidates[0]->TargetableIcon->ActiveSelf());
    Room()->candidates[1]->OnSelected();
    EXPECT_TRUE(ShownObject(Room()->OwnerDialog));
    const int switches = Sent(ALICE, 20);
    Click("Canvas/OwnerDialog/Ok");
    // The handover changes two seats, so the wait asks for both: bob as host and alice as not
    // ready.
    ASSERT_TRUE(
        StepUntil([&] { return Data().PlayerState[1] == S::HOST && Data().PlayerState[0] == S::NOT_READY; }));
    EXPECT_EQ(Sent(ALICE, 20), switches + 1);
    EXPECT_FALSE(ShownObject(Room()->OwnerDialog));
    // The dialog is closed by now, but the kind of its last question is still kept.
    EXPECT_EQ(Room()->dialogType, RoomSceneManager::DialogType::Switch);
    ASSERT_TRUE(StepUntil([&] { return ShownObject(Room()->ReadyButton); }));

    Click("Canvas/Buttons/ReadyButton");
    // The buttons change at once; the seat waits for the server's echo.
    EXPECT_TRUE(ShownObject(Room()->CancelReadyButton));
    EXPECT_FALSE(ShownObject(Room()->ReadyButton));
    // Read before another frame is stepped, since the echo is taken in by a frame. This is what
    // separates the quick change of the buttons from the state the server confirms.
    EXPECT_EQ(Data().PlayerState[0], S::NOT_READY);
    ASSERT_TRUE(StepUntil([&] { return Data().PlayerState[0] == S::READY; }, 200));
    EXPECT_TRUE(Room()->Players[0]->Ready->ActiveSelf());
    Click("Canvas/Buttons/CancelReadyButton");
    EXPECT_TRUE(ShownObject(Room()->ReadyButton));
    ASSERT_TRUE(StepUntil([&] { return Data().PlayerState[0] == S::NOT_READY; }, 200));
}

TEST_F(RoomSceneTest, TheHostKicksAPlayerNamedByTheChosenSeat) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    BobJoins();
    // Kicking is action 21; the count is compared after the dialog has been confirmed.
    const int kicks = Sent(ALICE, 21);
    Click("Canvas/Buttons/KickPlayerButton");
    EXPECT_EQ(Room()->Notification->FindChild("message_2")->GetComponent<Platform::UI::UILabel>()->Text(),
              WordParser::Instance().getText("NOTICE_KICK_PLAYER"));
    // Tapping the own seat does nothing.
    Room()->Players[0]->OnSelected();
    EXPECT_FALSE(ShownObject(Room()->OwnerDialog));
    Room()->candidates[1]->OnSelected();
    // The wire seat is stored and not the view, because the kick message names the player by seat.
    EXPECT_EQ(Room()->currentSelectedSeatNumber, 1);
    EXPECT_EQ(Room()->OwnerDiaplogLabel->GetComponent<Platform::UI::UILabel>()->Text(),
              WordParser::Instance().getText("NOTICE_ENSURE_KICK"));
    Click("Canvas/OwnerDialog/Ok");
    ASSERT_TRUE(StepUntil([&] { return Data().PlayerState[1] == S::INVALID; }, 300));
    // The seat state changes first and the view loses its player at a redraw, so the two are
    // waited for separately.
    ASSERT_TRUE(StepUntil([&] { return !Room()->candidates[1]->Player.has_value(); }, 300));
    EXPECT_EQ(Sent(ALICE, 21), kicks + 1);
    bool told = false;
    // Texts that bob's client had received can still be read after the kick.
    for (const std::string& text : BobHeard())
        told = told || text.find(R"("kickedPlayerSeatId":1)") != std::string::npos;
    EXPECT_TRUE(told);
}

// The host hands the room to the chosen seat: the room tells every seat, the chosen seat becomes the
// host and the former host a player who is not ready (with the ready button again).
TEST_F(RoomSceneTest, TheHostHandsTheRoomToTheChosenSeat) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    BobJoins();
    const int switches = Sent(ALICE, 20);
    Click("Canvas/Buttons/SwitchRoomOwnerButton");
    EXPECT_EQ(Room()->Notification->FindChild("message_2")->GetComponent<Platform::UI::UILabel>()->Text(),
              WordParser::Instance().getText("NOTICE_SWITCH_OWNER"));
    Room()->candidates[1]->OnSelected();
    EXPECT_EQ(Room()->OwnerDiaplogLabel->GetComponent<Platform::UI::UILabel>()->Text(),
              WordParser::Instance().getText("NOTICE_ENSURE_SWITCH"));
    Click("Canvas/OwnerDialog/Ok");
    // The new host is taken from the room's answer and not from the click, so this can need
    // several frames.
    ASSERT_TRUE(StepUntil([&] { return Data().PlayerState[1] == S::HOST; }, 300));
    EXPECT_EQ(Data().PlayerState[0], S::NOT_READY);
    EXPECT_EQ(Sent(ALICE, 20), switches + 1);
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/Buttons/ReadyButton"); }, 300));
    EXPECT_FALSE(Shown("Canvas/Buttons/KickPlayerButton"));
    bool told = false;
    // Both numbers must stand in the same text: seat 1 as the new host and seat 0 as the former
    // one.
    for (const std::string& text : BobHeard())
        told = told || (text.find(R"("assignedRoomMasterSeatId":1)") != std::string::npos &&
                        text.find(R"("originalRoomMasterSeatId":0)") != std::string::npos);
    EXPECT_TRUE(told);
}

// A player who is not the host and tapped to play again readies at the first redraw back in the room.
TEST_F(RoomSceneTest, BackFromAMatchAPlayerWhoChosePlayAgainReadiesAtOnce) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    BobJoins();
    // Bob becomes the host, so alice sits not ready.
    Click("Canvas/Buttons/SwitchRoomOwnerButton");
    Room()->candidates[1]->OnSelected();
    Click("Canvas/OwnerDialog/Ok");
    ASSERT_TRUE(StepUntil([&] { return Data().PlayerState[0] == S::NOT_READY; }, 300));
    // The count is taken before the reload, so the ready sent on returning is the one that raises
    // it.
    const int readies = Sent(ALICE, static_cast<int>(SocketAction::ready));
    // -3 marks the return from a match, and isPlayingAgain carries the player's choice over to the
    // freshly loaded room.
    DataCtr::Instance().RoomData.RoomState = -3;
    DataCtr::Instance().isPlayingAgain = true;
    mRuntime->Scenes().LoadScene(SceneControllerBase::ROOM);
    ASSERT_TRUE(
        StepUntil([&] { return Sent(ALICE, static_cast<int>(SocketAction::ready)) == readies + 1; }, 600));
    // The choice is used once. If it stayed set, a later redraw could ready the player again,
    // which the 60 frames and the second count below rule out.
    EXPECT_FALSE(DataCtr::Instance().isPlayingAgain);
    ASSERT_TRUE(StepUntil([&] { return Data().PlayerState[0] == S::READY; }, 300));
    StepFrames(60);
    EXPECT_EQ(Sent(ALICE, static_cast<int>(SocketAction::ready)), readies + 1);
}

// The invite link carries the own id and the room number as the room shows it.
TEST_F(RoomSceneTest, TheInviteLinkCarriesTheShownRoomNumber) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    const std::string shown = Room()->RoomNumber->GetComponent<Platform::UI::UILabel>()->Text();
    // The label and the stored room number come by different ways, so they are compared before the
    // label is used to build the expected link.
    EXPECT_EQ(shown, std::to_string(RoomID()));
    Click("Canvas/GenerateRoomURLButton");
    EXPECT_EQ(Platform::UI::DesktopServices::ClipboardText(),
              "https://palace-court.example/invite?uid=1001&roomID=" + shown);
    EXPECT_TRUE(ShownObject(Room()->SuccessfullyCopied));
}

TEST_F(RoomSceneTest, LeavingReachesTheMenuAfterASecond) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    const int32_t id = RoomID();
    const int quits = Sent(ALICE, 7);
    Click("Canvas/LeaveButton");
    // The state falls to -1 with the click itself, well before the scene changes.
    EXPECT_EQ(Data().RoomState, -1);
    // Half a second at 60 frames a second: the player must still be in the room, as the menu
    // follows after one second.
    StepFrames(30);
    EXPECT_EQ(Scene(), "roomScene");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "mainScene"; }, 200));
    EXPECT_FALSE(QVSocketCtr::Instance().IfConnected());
    EXPECT_EQ(Sent(ALICE, 7), quits + 1);
    // Alice was alone, so the server must have dropped the room and not just her seat.
    for (const auto& room : mServer.Rooms().Rooms())
        EXPECT_NE(room.mRoomID, id) << "the room is gone once its last player left";
}

TEST_F(RoomSceneTest, AKickOfTheOwnSeatLeavesThroughTheNormalLeave) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    // The text is fed straight to alice's client and names seat 0, her own, so what follows is the
    // client's reaction and not a kick carried out by the server.
    Feed({RoomServerText(21, R"({"kickedPlayerSeatId":0})")});
    EXPECT_TRUE(DataCtr::Instance().isKickedOutByRoomOwner);
    ASSERT_TRUE(StepUntil([this] { return Scene() == "mainScene"; }, 200));
}

TEST_F(RoomSceneTest, TheSameAccountElsewhereSendsThePlayerToTheLogin) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    const auto again = mServer.Rooms().Reserve(ALICE, Palace::DevServer::RoomRequestKind::JOIN, RoomID());
    ASSERT_TRUE(again.mOk);
    // A second client joins with alice's own account, as another device would. Its failures must
    // not reload the scene, since the scene belongs to the first client.
    QVSocketCtr other;
    other.TriggerSceneReloadOnFailures = false;
    other.buildCon("127.0.0.1", mWhere.mRoomPort);
    ASSERT_TRUE(StepUntil([&] { return other.IfConnected(); }, 500));
    other.Talk(QVSocketMessageGenerator::GenerateJoinMessage(again.mPlayerKey, ALICE));
    ASSERT_TRUE(StepUntil([this] { return Scene() == "loginScene"; }, 300));
    EXPECT_TRUE(DataCtr::Instance().ifKickedOut);
    EXPECT_EQ(Data().RoomState, -1);
    // Closes the second client before it goes out of scope; alice's own connection is left to the
    // fixture.
    other.Disconnect(false);
}

TEST_F(RoomSceneTest, AServerWarningGoesToTheErrorDialog) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    // The warning can stand beside the data or inside it, and both have to reach the dialog. The
    // second text is longer than the first, so the text left from the first round cannot satisfy
    // the second search.
    for (const bool insideData : {false, true}) {
        const std::string text = insideData ? "the court is closed (inside)" : "the court is closed";
        ASSERT_TRUE(mServer.Rooms().SendServerWarning(ALICE, text, insideData));
        ASSERT_TRUE(AliceHasMail());
        ASSERT_TRUE(
            StepUntil([&] { return Room()->LastExceptionText().find(text) != std::string::npos; }, 60))
            << insideData;
        // A warning also has to take back a pending start, while the player stays in the room.
        EXPECT_FALSE(Room()->IsGameStarting);
        EXPECT_EQ(Scene(), "roomScene");
    }
}

class RoomBotTest : public RoomSceneTest {
protected:
    // Counts over the whole record of requests, which this test does not clear, so the second half
    // relies on the created room having asked for none.
    int BotRequests() {
        const auto names = Requests();
        return static_cast<int>(std::count(names.begin(), names.end(), "getaiuserinfo"));
    }
};

TEST_F(RoomBotTest, OnlyTheQuickMatchHostAsksForBotsAfterItsWait) {
    SignInToMenu();
    EnterRoomBy("CreateRoom");
    // 25 seconds, longer than the longest wait of 20 seconds that the rule gives for three
    // players.
    StepFrames(25 * 60);
    EXPECT_EQ(BotRequests(), 0) << "a created room gets no bots";

    mRuntime->Scenes().LoadScene(SceneControllerBase::MAIN_MENU);
    StepFrames(3);
    // The menu was loaded directly and not through the leave button, so the old connection is
    // closed by hand before the next room is entered.
    QVSocketCtr::Instance().Disconnect(false);
    EnterRoomBy("QuickMatch");
    ASSERT_TRUE(DataCtr::Instance().QuickMatch);
    // Entering the room has already stepped some frames, so the timer is set back to count the
    // wait from here. Nine seconds must bring no request, and the next two must bring the first.
    Room()->AIRequestWaitTimer = 0;
    StepFrames(9 * 60);
    EXPECT_EQ(BotRequests(), 0) << "alone, the host waits 10 s";
    ASSERT_TRUE(StepUntil([this] { return BotRequests() == 1; }, 2 * 60));
    // The bot sits a few seconds later; the next request follows 15 s after the first one, counted
    // from that request and not from the join.
    int frames = 0;
    bool joined = false;
    // The limit of 20 seconds ends the loop if no second request ever comes.
    while (BotRequests() == 1 && frames < 20 * 60) {
        StepFrames(1);
        ++frames;
        // The bot takes its seat at some frame in between, so its arrival is noted along the way.
        joined = joined || RoomDataContent::GetInRoomPlayerCount() == 2;
    }
    EXPECT_TRUE(joined);
    EXPECT_EQ(BotRequests(), 2);
    // With two players the wait is 5 + 5 * 2 = 15 seconds, or 900 frames, give or take three. Had
    // the timer started again at the join, the seconds before the bot sat down would be added and
    // the number would come out too high.
    EXPECT_NEAR(frames, 15 * 60, 3);
}

} // namespace
