/*
 * Feeds hand-made result sets to the classic and the VS result dialog and checks what they derive:
 * win tag, summary sentence, status and HP text of the rows, visibility, and validation against
 * expected attributes. The fixture loads the message table and then puts in client services that
 * name the players. A test first gives the seats their results, then creates the dialog and passes
 * it the seats, since the dialog reads the results from them. The classic cases know allies; the
 * VS cases have winners and losers only.
 */
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/controls/ClassicGameResultDialog.h"
#include "engine/turns/controls/VSGameResultDialog.h"
#include "tests/engine/turns/DialogTestSupport.h"
#include "tests/support/FakeClientServices.h"
#include "tests/support/FakeInstance.h"

namespace {

using namespace GameplayEngine;
using DialogTest::DialogTable;
using Status = GameResultDialogBase::WinningStatus;

// The shipped texts: "You win!", "Your partner {0} wins!", "{0} wins." and the tie sentence. Display
// names come from the client services.
class ResultDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Client services are installed for the whole process, so a later test finds them in place
        // and keeps them.
        if (!ClientServices::IsInstalled()) {
            ClientServices::Install(
                std::make_shared<LoaderClientServices>(std::make_shared<DataFolderLoadCtr>(PALACE_DATA_DIR)));
        }
        // The table is read before the naming services below take over, so its text comes from the
        // services installed at this point.
        MessageReader::InitStringResources(
            ClientServices::LoadRequiredTextFile(std::string(MessageReader::MESSAGE_TABLE_PATH)));
        mNames = std::make_unique<PalaceTest::ScopedClientServices>(std::make_shared<SeatNamedServices>());
    }
    void TearDown() override { mNames.reset(); }

    // Every player shows as "Seat" and its ID.
    class SeatNamedServices : public PalaceTest::FakeClientServices {
    public:
        std::string PlayerDisplayName(const std::string& id) const override { return "Seat" + id; }
    };
    std::unique_ptr<PalaceTest::ScopedClientServices> mNames;

    // Gives each seat its result: result HP, own HP, winner flag.
    static void SetResult(PlayerBase* seat, int resultHP, int selfHP, bool isWinner) {
        // Result HP goes in through the constructor and own HP through the field. The gap between
        // them is what the dialog reports as settlement bonus, for example 12 against 7 gives 5.
        auto result = std::make_shared<ResultSetProperty>(resultHP, 0, isWinner);
        result->mSelfHP = selfHP;
        seat->SetResultSet(result);
    }
    // Keeps the row order, so a test can compare the whole list with its expected statuses
    // position by position.
    static std::vector<Status> StatusesOf(const GameResultDialogBase& dialog) {
        std::vector<Status> statuses;
        for (const auto& row : dialog.GetPlayerResults()) {
            statuses.push_back(row.mWinningStatus);
        }
        return statuses;
    }
    static std::vector<PlayerBase*> SeatsOf(const DialogTable& table) {
        return std::vector<PlayerBase*>(table.mSeats.begin(), table.mSeats.end());
    }
};

// ---- Classic ----

struct ClassicCase {
    const char* mName;
    // The winner's position in seat order; -1 for none. The owner sits at 0, its ally at 2.
    int mWinner;
    // True when the owner or its ally wins, so for a winner at position 0 or 2.
    bool mExpectedWinTag;
    const char* mExpectedSummary;
    std::vector<Status> mExpectedStatuses;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const ClassicCase& value, std::ostream* out) {
    *out << value.mName;
}

class ClassicResultTest : public ResultDialogTest, public ::testing::WithParamInterface<ClassicCase> {};

// Result HP and own HP are both 10 plus the seat index, so the last row must total 13. With
// mWinner at -1 no seat gets the winner flag, and that is the one case in which the missing-winner
// line must be logged.
TEST_P(ClassicResultTest, WinnerAndAllyRowsAndTheSummaryFollowTheOwnersSide) {
    const ClassicCase& c = GetParam();
    DialogTable table({"100", "200", "300", "400"});
    for (int i = 0; i < 4; ++i) {
        SetResult(table.Seat(i), 10 + i, 10 + i, i == c.mWinner);
    }
    auto* dialog =
        KeyDictHandler::Create<ClassicGameResultDialog>("ClassicGameResultDialog", table.Instance());
    PalaceTest::LogLineCapture log;

    dialog->SetResult(SeatsOf(table));

    EXPECT_EQ(dialog->GetWinTag(), c.mExpectedWinTag);
    EXPECT_EQ(dialog->GetSummaryString(), c.mExpectedSummary);
    EXPECT_EQ(StatusesOf(*dialog), c.mExpectedStatuses);
    EXPECT_EQ(log.Has("winnerPlayer is null! Something wrong with ResultSet"), c.mWinner < 0);
    ASSERT_EQ(dialog->GetPlayerResults().size(), 4u);
    EXPECT_EQ(dialog->GetPlayerResults()[3].mPlayerID, "400");
    EXPECT_EQ(dialog->GetPlayerResults()[3].mTotalHP, 13);
}

// ALLY_WINNER is relative to the winner, not to the owner. When position 1 wins, its partner at 3
// is the ally winner although the owner's win tag is false. Without a winner the summary stays
// empty and the rows are all losers.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassicResultTest,
    ::testing::Values(
        ClassicCase{"OwnerWins",
                    0,
                    true,
                    "You win!",
                    {Status::WINNER, Status::LOSER, Status::ALLY_WINNER, Status::LOSER}},
        ClassicCase{"AllyWins",
                    2,
                    true,
                    "Your partner Seat300 wins!",
                    {Status::ALLY_WINNER, Status::LOSER, Status::WINNER, Status::LOSER}},
        ClassicCase{"OpponentWins",
                    1,
                    false,
                    "Seat200 wins.",
                    {Status::LOSER, Status::WINNER, Status::LOSER, Status::ALLY_WINNER}},
        ClassicCase{"NoWinner", -1, false, "", {Status::LOSER, Status::LOSER, Status::LOSER, Status::LOSER}}),
    [](const ::testing::TestParamInfo<ClassicCase>& info) { return std::string(info.param.mName); });

// The bonus is result HP minus own HP, and the text shows own HP, a slash and the bonus: 12 and 7
// give "7/5", 4 and 4 give "4/0".
TEST_F(ResultDialogTest, RowsCarryTheSettlementBonusAndTheDetailedHPText) {
    DialogTable table({"100", "200"});
    SetResult(table.Seat(0), 12, 7, true);
    SetResult(table.Seat(1), 4, 4, false);
    auto* dialog =
        KeyDictHandler::Create<ClassicGameResultDialog>("ClassicGameResultDialog", table.Instance());
    dialog->SetResult(SeatsOf(table));

    const auto& rows = dialog->GetPlayerResults();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].mSettlementBonusHP, 5);
    EXPECT_EQ(rows[0].GetDetailedHPResult(), "7/5");
    EXPECT_EQ(rows[1].GetDetailedHPResult(), "4/0");
}

TEST_F(ResultDialogTest, DialogWaitsHiddenWithItsDismissButtonReadyUntilTheManagerShowsIt) {
    DialogTable table({"100", "200"});
    SetResult(table.Seat(0), 5, 5, false);
    SetResult(table.Seat(1), 9, 9, true);
    auto* dialog = KeyDictHandler::Create<VSGameResultDialog>("VSGameResultDialog", table.Instance());
    // The button is registered under the dialog's ID plus a suffix, and the lookup must give the
    // same object as the dialog's getter.
    auto* dismiss = table.Instance()->GetKeyDictHandler()->GetComponent<DialogDismissButton>(
        "VSGameResultDialog_dismissbtn");
    ASSERT_EQ(dismiss, dialog->GetDismissButton());
    EXPECT_FALSE(dismiss->GetShow());

    dialog->SetResult(SeatsOf(table));
    EXPECT_TRUE(dismiss->GetShow());
    EXPECT_FALSE(dialog->GetShow());

    dialog->SetShow(true);
    table.Step();
    dismiss->OnClick();
    EXPECT_FALSE(dialog->GetShow());
    EXPECT_FALSE(dismiss->GetShow());
    EXPECT_TRUE(table.Pending().Empty());
}

// ---- VS ----

TEST_F(ResultDialogTest, VSSummaryNamesTheWinnerAndAddsTheTieWhenEveryHPIsEqual) {
    struct Row {
        const char* mName;
        std::vector<int> mHP;
        int mWinner;
        bool mExpectedWinTag;
        const char* mExpectedSummary;
    };
    // The tie sentence is appended with a leading space after whatever the winner part produced.
    // With no winner that part is empty, so the expected text of the last row starts with the
    // space.
    const Row rows[] = {
        {"OwnerWins", {9, 4}, 0, true, "You win!"},
        {"OpponentWins", {4, 9}, 1, false, "Seat200 wins."},
        {"Tie", {6, 6}, 0, true, "You win! Every player ends with the same HP."},
        {"TieWithoutWinner", {6, 6}, -1, false, " Every player ends with the same HP."},
    };
    for (const Row& row : rows) {
        DialogTable table({"100", "200"});
        for (int i = 0; i < 2; ++i) {
            table.Seat(i)->GetPlayerHP()->SetValue(row.mHP[i]);
            SetResult(table.Seat(i), row.mHP[i] + 3, row.mHP[i], i == row.mWinner);
        }
        auto* dialog = KeyDictHandler::Create<VSGameResultDialog>("VSGameResultDialog", table.Instance());
        dialog->SetResult(SeatsOf(table));

        EXPECT_EQ(dialog->GetWinTag(), row.mExpectedWinTag) << row.mName;
        EXPECT_EQ(dialog->GetSummaryString(), row.mExpectedSummary) << row.mName;
        // Both seats start as losers and the winner is then overwritten. The check on mWinner
        // keeps -1 from being used as an index.
        std::vector<Status> expected = {Status::LOSER, Status::LOSER};
        if (row.mWinner >= 0) {
            expected[row.mWinner] = Status::WINNER;
        }
        EXPECT_EQ(StatusesOf(*dialog), expected) << row.mName;
    }
}

// Position 2 wins, the seat that is the owner's ally in the classic dialog. Here the owner is
// still a plain loser, the win tag is false and the summary names the winner as a stranger. The HP
// values 5 to 8 differ, so no tie sentence is added.
TEST_F(ResultDialogTest, VSHasNoAllyWinners) {
    DialogTable table({"100", "200", "300", "400"});
    for (int i = 0; i < 4; ++i) {
        table.Seat(i)->GetPlayerHP()->SetValue(5 + i);
        SetResult(table.Seat(i), 5 + i, 5 + i, i == 2);
    }
    auto* dialog = KeyDictHandler::Create<VSGameResultDialog>("VSGameResultDialog", table.Instance());
    dialog->SetResult(SeatsOf(table));
    EXPECT_EQ(StatusesOf(*dialog),
              (std::vector<Status>{Status::LOSER, Status::LOSER, Status::WINNER, Status::LOSER}));
    EXPECT_FALSE(dialog->GetWinTag());
    EXPECT_EQ(dialog->GetSummaryString(), "Seat300 wins.");
}

// ---- the test bed's check ----

TEST_F(ResultDialogTest, ValidationComparesTheWinTagInAnyTruthForm) {
    DialogTable table({"100", "200"});
    SetResult(table.Seat(0), 5, 5, true);
    SetResult(table.Seat(1), 2, 2, false);
    auto* dialog =
        KeyDictHandler::Create<ClassicGameResultDialog>("ClassicGameResultDialog", table.Instance());
    dialog->SetResult(SeatsOf(table));

    // The owner won, so true, 1 and "True" must all match. The empty object passes because an
    // attribute that is not listed is not compared.
    for (const char* passing :
         {R"({"mWinTag":true})", R"({"mWinTag":1})", R"({"mWinTag":"True"})", R"({})"}) {
        EXPECT_NO_THROW(dialog->ValidateAttributes(nlohmann::ordered_json::parse(passing))) << passing;
    }
    // A try block instead of EXPECT_THROW, because the message has to be checked too. FAIL covers
    // the path on which nothing is thrown.
    try {
        dialog->ValidateAttributes(nlohmann::ordered_json::parse(R"({"mWinTag":false})"));
        FAIL() << "a wrong win tag passed";
    } catch (const LocalTestFailure& failure) {
        EXPECT_STREQ(failure.what(), "Error Component ClassicGameResultDialog Validation Failed, mWinTag, "
                                     "Expected False, Actual True");
    }
}

} // namespace
