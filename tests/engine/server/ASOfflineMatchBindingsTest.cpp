// The property IDs the table screens bind their dialogs and buttons to: with the shipped tables, every one
// of them is registered on the human's instance once an offline match has been set up, for the Classic
// and the VS rules alike. The skill dialogs take the skill IDs of the skill table into their IDs, so a
// renamed or missing skill row shows here as an unbound dialog.

#include "engine/server/ASOfflineMatch.h"

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "tests/engine/match/VSMatchTestSupport.h"
#include "tests/support/HeadlessInstance.h"
#include "tests/support/OfflineMatch.h"

namespace GameplayEngine {
namespace {

// The buttons every owner seat makes, under the owner's player ID.
std::vector<std::string> OwnerButtons(const std::string& owner) {
    std::vector<std::string> ids;
    for (const char* button : {"TurnEndButton", "TradeButton", "ReturnCardButton", "PresentCardButton",
                               "ChooseDrawOrTradeButton", "ChoosePresentOrTradeButton", "AISupportButton"}) {
        ids.push_back(owner + "_" + button);
    }
    return ids;
}

// A dialog with the buttons it registers under its own ID.
void AddDialog(std::vector<std::string>& ids, const std::string& dialog,
               const std::vector<std::string>& buttons) {
    ids.push_back(dialog);
    for (const std::string& button : buttons) {
        ids.push_back(dialog + "_" + button);
    }
}

const std::vector<std::string> OK_AND_DISMISS{"DialogOKButton", "DialogDismissButton"};
const std::vector<std::string> SCENE_TARGET_BUTTONS{"DialogDismissButton", "SceneTargetSkipButton"};

std::vector<std::string> ClassicBindings(const std::vector<std::string>& players) {
    std::vector<std::string> ids = OwnerButtons(players.front());
    for (const std::string& player : players) {
        ids.push_back("Player" + player + "_RevealSkillDialog");
        AddDialog(ids, "Player" + player + "_ReviveDialog", {"dismissBtn"});
    }
    AddDialog(ids, "ClassicGameResultDialog", {"dismissbtn"});
    for (const char* category : {"PeopleCat", "SlaveCat", "OfficialCat", "MilitaryCat", "RoyalCat"}) {
        ids.push_back(std::string(category) + "_Icon");
    }
    AddDialog(ids, "Behead_BeheadDialog", {"DialogDismissButton", "BeheadOKBtn"});
    AddDialog(ids, "Informer_InformerDialog", OK_AND_DISMISS);
    AddDialog(ids, "Informer_InformerDiscardCardButtonSet", OK_AND_DISMISS);
    AddDialog(ids, "Inspect_InspectDialog", {"dismissBtn", "inspectOKBtn"});
    AddDialog(ids, "Inspect_InspectResultDialog", {"inspectConfirmBtn"});
    AddDialog(ids, "RectifySkill_RectifySkillResultDialog", {"rectifydismissbtn"});
    AddDialog(ids, "Rob_RobDialog", {"dismissBtn", "robOKBtn", "returnBtn"});
    AddDialog(ids, "Slut_SlutDialog", {"dismissBtn", "slutOKBtn"});
    AddDialog(ids, "StrongSlut_StrongSlutDialog", {"dismissBtn", "slutOKBtn"});
    return ids;
}

std::vector<std::string> VSBindings(const std::string& owner) {
    std::vector<std::string> ids = OwnerButtons(owner);
    ids.push_back("SeizePowerButton");
    AddDialog(ids, "SeizePowerConfirmationDialog", OK_AND_DISMISS);
    ids.push_back("SceneSettlementConfirmButton");
    AddDialog(ids, "VSGameResultDialog", {"dismissbtn"});
    AddDialog(ids, "VSAuditSkill_VSAuditDialog", OK_AND_DISMISS);
    AddDialog(ids, "VSAuditSkill_DiscardCardButtonSet", OK_AND_DISMISS);
    std::vector<std::string> behead = SCENE_TARGET_BUTTONS;
    behead.push_back("VSBeheadOKBtn");
    AddDialog(ids, "VSBeheadSkill_VSBeheadDialog", behead);
    std::vector<std::string> court = SCENE_TARGET_BUTTONS;
    court.push_back("VSCourtCardSelectOKBtn");
    AddDialog(ids, "CourtSettlementSkill_VSCourtSettlementCardDiscardDialog", court);
    std::vector<std::string> rectify = SCENE_TARGET_BUTTONS;
    rectify.push_back("VSRectifyOKBtn");
    AddDialog(ids, "VSRectifyDialog_VSRectifySkill", rectify);
    std::vector<std::string> slut = SCENE_TARGET_BUTTONS;
    slut.push_back("VSSlutOKBtn");
    AddDialog(ids, "VSSlutDialog_VSSlutSkill", slut);
    AddDialog(ids, "VSRobSkill_RobDialog", {"dismissBtn", "robOKBtn", "returnBtn"});
    AddDialog(ids, "VSInspectRandomSkill_InspectResultDialog", {"inspectConfirmBtn"});
    AddDialog(ids, "VSInspectMaxSkill_InspectResultDialog", {"inspectConfirmBtn"});
    return ids;
}

// The IDs of the list that nothing is registered under on the human's instance, read under the engine
// state lock once the owner seat exists (the set-up has been digested).
std::vector<std::string> UnboundOnHumansInstance(ASOfflineMatch& match, const std::vector<std::string>& ids) {
    std::shared_ptr<GameplayInstance> human = match.GetInstance(match.GetPlayerIDs().front());
    EXPECT_NE(human, nullptr);
    if (human == nullptr) {
        return ids;
    }
    const bool setUp = PalaceTest::SpinUntil([&] {
        GameplayEngine::EngineStateGuard lock(human->GetEngineStateLock());
        return human->GetGameplayManager() != nullptr && human->GetGameplayManager()->GetOwner() != nullptr;
    });
    EXPECT_TRUE(setUp) << match.Describe();
    std::vector<std::string> unbound;
    GameplayEngine::EngineStateGuard lock(human->GetEngineStateLock());
    for (const std::string& id : ids) {
        if (human->GetKeyDictHandler()->GetRegisteredComponent(id, true) == nullptr) {
            unbound.push_back(id);
        }
    }
    return unbound;
}

class ASOfflineMatchBindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QVExceptionWorker::RestException();
        // A slow match: the set-up is all this test needs, and it is read long before the match ends.
        SettingsReader::AddExtraSettings("AI_LOOK_AHEAD_COUNT,0\n");
    }
    void TearDown() override {
        SettingsReader::CleanExtraSettings();
        QVExceptionWorker::RestException();
    }
};

TEST_F(ASOfflineMatchBindingsTest, EveryClassicDialogAndButtonTheScreenBindsIsRegistered) {
    PalaceTest::OfflineMatchTables tables(PalaceTest::OfflineMatchTables::Kind::SHIPPED);
    ASOfflineMatch::Options options;
    options.mGameSpeed = 1;
    ASOfflineMatch match(options);
    const auto ids = PalaceTest::SeatIDs(4);
    match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(4), 3), ids);
    EXPECT_EQ(UnboundOnHumansInstance(match, ClassicBindings(ids)), std::vector<std::string>());
    match.Stop();
}

TEST_F(ASOfflineMatchBindingsTest, EveryVSDialogAndButtonTheScreenBindsIsRegistered) {
    VSMatchTest::LoadVSTables();
    ASOfflineMatch::Options options;
    options.mGameSpeed = 1;
    ASOfflineMatch match(options);
    const std::vector<std::string> ids{"100", "200"};
    match.StartFromJson(
        ASOfflineMatch::VSSetUpEnvelope(ASOfflineMatch::VSSeats(), ASOfflineMatch::DefaultVSScenes(), 3),
        ids);
    EXPECT_EQ(UnboundOnHumansInstance(match, VSBindings(ids.front())), std::vector<std::string>());
    match.Stop();
}

} // namespace
} // namespace GameplayEngine
