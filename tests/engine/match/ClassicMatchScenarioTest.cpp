// Scripted Classic matches over the envelope relay: every client runs its own Classic manager from the
// set-up the server sends it, and the test plays the server's part for the draws.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/match/ClassicGameplayManager.h"
#include "engine/turns/ClassicModePlayer.h"
#include "engine/turns/PlayerTurnBase.h"
#include "engine/turns/classic/ClassicTurns.h"
#include "tests/engine/match/ClassicMatchTestSupport.h"
#include "tests/support/EnvelopeRelay.h"
#include "tests/support/HeadlessInstance.h"

namespace {

using namespace GameplayEngine;
using ClassicMatchTest::ordered_json;

// Plays a Classic match between several client instances on the calling thread and records the
// tips each of them raises. The constructor builds one client per seat, joins them to a relay and
// sends each its own view of the set-up, with the other hands face-down. Run then moves the match
// in rounds: clients step a frame, draws asked for in the round before are answered, and the
// clients' messages are relayed. Draws are answered from mDraws, so a test fills it before the
// draw is asked for. The test at the end follows one turn through draw, present and hand-over.
class ClassicMatchScenario {
public:
    ClassicMatchScenario(const std::vector<std::string>& seatIDs,
                         const std::vector<std::vector<std::pair<std::string, int>>>& hands) {
        ClassicMatchTest::LoadShippedTables();
        // The observer is set through a static call and captures this scenario, so it must be
        // taken away again before the scenario dies; the destructor does that first.
        ClassicRules::SetTipObserver(
            [this](IGameplayInstance* instance, const std::string& key, const QVArgList& args) {
                // A tip becomes one comparable string: the key alone without arguments, otherwise
                // the arguments in brackets, as in STRING_PLAYER_TURN_START(200), with commas
                // between several.
                std::string line = key;
                if (!args.empty()) {
                    line += "(";
                    for (std::size_t i = 0; i < args.size(); ++i) {
                        line += (i > 0 ? "," : "") + args[i].ToString();
                    }
                    line += ")";
                }
                mTips[instance->GetID()].push_back(line);
            });
        for (std::size_t owner = 0; owner < seatIDs.size(); ++owner) {
            PalaceTest::HeadlessOptions options;
            options.mID = seatIDs[owner];
            // Without an engine thread a client moves on only when Run steps it, which keeps the
            // order of events the same in each run.
            options.mStartThread = false;
            options.mManagerFactory = [](IGameplayInstance* instance) {
                return std::unique_ptr<GameplayManagerBase>(
                    std::make_unique<ClassicGameplayManager>(instance));
            };
            mClients.push_back(PalaceTest::CreateHeadlessInstance(options));
            mRelay.AddClient(mClients.back().get());
        }
        for (std::size_t owner = 0; owner < seatIDs.size(); ++owner) {
            std::vector<ClassicMatchTest::Seat> seats;
            for (std::size_t i = 0; i < seatIDs.size(); ++i) {
                // Seat 0 is the starter in every client's set-up, while the owner flag moves with
                // the receiving client. The IDs must be numeric, since MatchInitContent puts them
                // through std::stoi.
                ClassicMatchTest::Seat seat{seatIDs[i], static_cast<int>(i), i == owner, i == 0, {}};
                for (const auto& [type, index] : hands[i]) {
                    // Another seat's card keeps its index but loses its type, so all clients can
                    // refer to card 4 while only its holder knows it as the Eunuch.
                    seat.mCards.emplace_back(i == owner ? type : std::string("DefaultCard"), index);
                }
                seats.push_back(seat);
            }
            mRelay.Deliver(seatIDs[owner],
                           ClassicMatchTest::Envelope("MatchInitAction", ClassicGameplayManager::NAME,
                                                      ClassicMatchTest::MatchInitContent(seats)));
        }
    }
    ~ClassicMatchScenario() {
        ClassicRules::SetTipObserver(nullptr);
        mClients.clear();
        PalaceTest::DeleteHeadlessInstances();
    }

    // The number of rounds is fixed and nothing checks that the match has come to rest; a chain
    // needing more rounds shows up as a failed expectation in the test.
    void Run(int rounds = 6) {
        for (int round = 0; round < rounds; ++round) {
            for (auto& client : mClients) {
                client->StepFrame();
            }
            // Each drawn card goes to every client under the same index, but only the drawing
            // seat's client learns its type.
            for (const auto& [seatID, card] : mAnswers) {
                for (auto& client : mClients) {
                    const bool own = client->GetID() == seatID;
                    ordered_json content = {
                        {"CardList", ordered_json::array({ordered_json{
                                         {"Type", own ? card.first : std::string("DefaultCard")},
                                         {"Level", 1},
                                         {"Index", card.second}}})}};
                    mRelay.Deliver(client->GetID(),
                                   ClassicMatchTest::Envelope("AddCardAction", seatID, content));
                }
            }
            mAnswers.clear();
            // Taken after the answers are delivered, so the scan below sees just what this round's
            // Relay adds to the log and no draw is answered twice.
            const std::size_t before = mRelay.Log().size();
            mRelay.Relay();
            for (std::size_t i = before; i < mRelay.Log().size(); ++i) {
                const auto& delivery = mRelay.Log()[i];
                // A draw asked for while mDraws is empty gets no answer.
                if (delivery.ActionName() == "PlayerDrawCardAction" && !mDraws.empty()) {
                    mAnswers.emplace_back(delivery.TargetID(), mDraws.front());
                    mDraws.erase(mDraws.begin());
                }
            }
        }
    }

    ClassicModePlayer* Owner(std::size_t client) {
        // Null when the manager's owner is not a ClassicModePlayer, which is why the test asserts
        // on the result before using it.
        return dynamic_cast<ClassicModePlayer*>(mClients.at(client)->GetGameplayManager()->GetOwner());
    }
    std::vector<std::string> Tips(const std::string& client) { return mTips[client]; }
    void ClearTips() { mTips.clear(); }

    // Cards for coming draws as (type, index), used from the front whichever seat asks.
    std::vector<std::pair<std::string, int>> mDraws;

private:
    std::vector<std::shared_ptr<PalaceTest::HeadlessInstance>> mClients;
    PalaceTest::EnvelopeRelay mRelay;
    // Drawing seat and its card, held from the round that logged the request to the next one,
    // which delivers it.
    std::vector<std::pair<std::string, std::pair<std::string, int>>> mAnswers;
    std::map<std::string, std::vector<std::string>> mTips;
};

std::string TurnOf(PlayerBase* owner) {
    auto turn = owner->GetCurrentTurn();
    return turn != nullptr ? turn->GetClassName() : std::string("None");
}

TEST(ClassicMatchScenarioTest, TwoClientsPlayTheStartersTurnFromTheSetUpToTheHandOver) {
    ClassicMatchScenario match({"100", "200"}, {{{"DukeCard", 1}, {"BaronCard", 2}, {"MaidCard", 3}},
                                                {{"EunuchCard", 4}, {"PhysicianCard", 5}}});
    match.mDraws = {{"PrinceCard", 6}};
    match.Run();
    ClassicModePlayer* starter = match.Owner(0);
    ClassicModePlayer* other = match.Owner(1);
    ASSERT_NE(starter, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(TurnOf(starter), "ClassicNormalTurn");
    EXPECT_EQ(TurnOf(other), "ClassicWaitTurn");

    starter->ChooseDrawCard();
    match.Run();
    // Three dealt cards and the drawn one. This has to stop the test on failure, because at(6)
    // below throws when card 6 is not in the hand.
    ASSERT_EQ(starter->GetHandCardCount(), 4);
    ASSERT_TRUE(starter->IsCurrentPhase("PresentCardPhase"));
    // The seats are not connected in a headless match, so the present uses no skill.
    starter->GetHandCardDict().at(6)->OnDiscarded(false, nullptr);
    match.Run(10);

    EXPECT_EQ(starter->GetHandCardCount(), 3);
    EXPECT_EQ(TurnOf(other), "ClassicNormalTurn");
    EXPECT_EQ(TurnOf(starter), "ClassicWaitTurn");
    const std::vector<std::string> starterTips = match.Tips("100");
    const std::vector<std::string> expected = {"Clean",
                                               "STRING_YOUR_TURN_START",
                                               "Clean",
                                               "STRING_YOUR_FORCE_PRESENT_CARD_START",
                                               "STRING_CARD_NO_PRESENT_SKILL",
                                               "STRING_PLAYER_TURN_START(200)"};
    // Only the opening tips are compared, so later ones are allowed; the size check keeps begin()
    // plus the expected length inside the vector.
    ASSERT_GE(starterTips.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(starterTips.begin(), starterTips.begin() + expected.size()), expected);
    const std::vector<std::string> otherTips = match.Tips("200");
    const std::vector<std::string> expectedOther = {"STRING_PLAYER_TURN_START(100)",
                                                    "STRING_PLAYER_DRAWCARD_START(100)",
                                                    "STRING_PLAYER_PRESENT_CARD_START(100)"};
    ASSERT_GE(otherTips.size(), expectedOther.size());
    EXPECT_EQ(std::vector<std::string>(otherTips.begin(), otherTips.begin() + expectedOther.size()),
              expectedOther);
}

} // namespace
