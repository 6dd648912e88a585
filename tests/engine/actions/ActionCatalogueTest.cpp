/*
 * Pins down how engine actions are created, routed, written and read. Two tables drive much of it:
 * one gives each class its routing kind, the other gives contents in the exact text the writer
 * produces. Actions are made from a class name, from an envelope or by their constructors, then
 * read and written against the fixture's match instance, and the resulting text, fields or error
 * messages are compared. Where reading an action has an effect on the match, a test installs its
 * own ActionObjectHooks for its scope and checks what arrived there. The last test covers the
 * component that turn and phase reports are addressed to.
 */
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/BroadCastOnlyAction.h"
#include "engine/actions/CardActions.h"
#include "engine/actions/ClassicSkillActions.h"
#include "engine/actions/ClientInternalAction.h"
#include "engine/actions/EngineActionAPIs.h"
#include "engine/actions/MatchInitAction.h"
#include "engine/actions/NormalAction.h"
#include "engine/actions/RecieveFromServerAction.h"
#include "engine/actions/ResultActions.h"
#include "engine/actions/SceneActions.h"
#include "engine/actions/ServerCheckAction.h"
#include "engine/actions/TimeoutActions.h"
#include "engine/actions/ToServerOnlyAction.h"
#include "engine/actions/TurnActions.h"
#include "engine/actions/TurnPhaseInfoActionBase.h"
#include "engine/actions/VSSkillActions.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/turns/TurnPhaseInfoComponent.h"
#include "tests/engine/actions/CatalogueTestSupport.h"

namespace {

using namespace CatalogueTest;

// ---------------------------------------------------------------------------------------------------
// Every class of the catalogue is created from its simple name and has its routing kind.

enum class Kind {
    // Actions of this kind stay inside the client: asking for a send target or for the JSON form
    // throws, and they carry no content codec.
    ClientInternal,
    // These can be written but not read back: CreateActionFromJson refuses their envelopes. Their
    // send target is "TO_INVALID", so they are not meant for another client.
    ToServerOnly,
    // A narrower form of ToServerOnly with the same "TO_INVALID" target. HasKind keeps the two
    // apart, so a class listed under the wrong one of them fails.
    TurnPhaseInfo,
    // The mirror of ToServerOnly: an envelope of this kind is read, but ToJson and
    // GetSendToClientID throw. The content alone can still be written through the codec.
    RecieveFromServer,
    // This kind and the two below all answer "TO_OTHERS" as their send target. They differ in base
    // class, which is what HasKind looks at.
    BroadCastOnly,
    Normal,
    ServerCheck
};

// The name serves three times: as the key for creation, as the expected class name and as the
// expected action type. It must therefore match the class's simple name letter for letter.
struct ClassCase {
    const char* mName;
    Kind mKind;
};

// The list is kept by hand, so a class is covered only once it has a row here. The kind is the
// routing base the class derives from, and changing that base changes who may send and read the
// action.
const std::vector<ClassCase> kCatalogue = {
    // Match set-up and reconnect.
    {"MatchInitAction", Kind::RecieveFromServer},
    {"ReconnectAction", Kind::RecieveFromServer},
    // Turns, phases and players.
    {"TurnStartAction", Kind::TurnPhaseInfo},
    {"TurnEndAction", Kind::TurnPhaseInfo},
    {"PhaseStartAction", Kind::TurnPhaseInfo},
    {"PhaseEndAction", Kind::TurnPhaseInfo},
    {"OwnerTurnReportAction", Kind::ToServerOnly},
    {"PlayerTurnProcessAction", Kind::ClientInternal},
    {"PlayerTurnStartAction", Kind::ServerCheck},
    {"PlayerTurnEndAction", Kind::ServerCheck},
    {"PlayerDirectTurnEndAction", Kind::Normal},
    {"PlayerDrawCardAction", Kind::ToServerOnly},
    {"PlayerChooseTradeAction", Kind::Normal},
    {"PlayerChooseDrawCardAction", Kind::Normal},
    {"PlayerChoosePresentAction", Kind::Normal},
    {"PlayerSkipTradeAction", Kind::Normal},
    {"PlayerSkipSkillAction", Kind::Normal},
    {"PlayerReviveAction", Kind::Normal},
    {"PlayerHighlight", Kind::BroadCastOnly},
    {"PlayerTargeted", Kind::Normal},
    {"EnterStarterPrepareAction", Kind::Normal},
    {"PlayerConnectionChangeAction", Kind::Normal},
    {"ResetPlayerCardStateAction", Kind::ToServerOnly},
    {"SeizePowerAction", Kind::ServerCheck},
    {"GameArchiveAction", Kind::ToServerOnly},
    // Cards and piles.
    {"CardDiscardAction", Kind::ServerCheck},
    {"CardPileMoveAction", Kind::ServerCheck},
    {"CardSelected", Kind::BroadCastOnly},
    {"CardUnSelected", Kind::BroadCastOnly},
    {"AddCardAction", Kind::RecieveFromServer},
    {"HideCardAction", Kind::RecieveFromServer},
    {"PlayerMoveCardAction", Kind::ServerCheck},
    {"PlayerMoveHandCardRequest", Kind::Normal},
    {"HPChangeAction", Kind::ClientInternal},
    {"CardPilePreLeaveAction", Kind::ClientInternal},
    {"CardPilePostEnterEndAction", Kind::ClientInternal},
    // Classic skills.
    {"BeheadProcessAction", Kind::ToServerOnly},
    {"BeheadResultAction", Kind::RecieveFromServer},
    {"InspectProcessAction", Kind::ToServerOnly},
    {"InspectResultAction", Kind::RecieveFromServer},
    {"RectifyProcessAction", Kind::ToServerOnly},
    {"RectifyResultAction", Kind::RecieveFromServer},
    {"InformerProcessAction", Kind::Normal},
    {"InformerResultAction", Kind::Normal},
    {"ProtectSkillStartAction", Kind::Normal},
    {"ShameSkillStartAction", Kind::Normal},
    {"RobEndsAction", Kind::Normal},
    {"SlutEndsAction", Kind::Normal},
    // VS skills.
    {"VSAuditProcessAction", Kind::Normal},
    {"VSAuditResultAction", Kind::Normal},
    {"VSAuditEndAction", Kind::Normal},
    {"VSBeheadProcessAction", Kind::Normal},
    {"VSExpeditionResultAction", Kind::Normal},
    {"VSInspectResultAction", Kind::Normal},
    {"VSInspectResultConfirmedAction", Kind::Normal},
    {"VSPileCardRemoveAction", Kind::Normal},
    {"VSRectifyResultAction", Kind::Normal},
    {"VSReviveResultAction", Kind::Normal},
    {"VSSlutResultAction", Kind::Normal},
    // Scenes and settlements.
    {"ScenePileTargeted", Kind::Normal},
    {"SceneTargetCancelled", Kind::Normal},
    {"SceneSettlementAction", Kind::Normal},
    {"SceneSettlementConfirmAction", Kind::Normal},
    {"SettlementActivatorRewardAction", Kind::Normal},
    {"SceneEndGameRewardAction", Kind::Normal},
    {"VSCourtSettlementProcessAction", Kind::Normal},
    {"VSSceneFinalRewardAction", Kind::Normal},
    {"ScenePileEndGameSkillFinishAction", Kind::Normal},
    // Countdown, reveal and results.
    {"CountDownStartAction", Kind::Normal},
    {"AssignCountdownLastPlayer", Kind::ToServerOnly},
    {"ClassicGameStateChange", Kind::ToServerOnly},
    {"ClassicGameResultQueryAction", Kind::ToServerOnly},
    {"RevealPlayerCardAction", Kind::ToServerOnly},
    {"RevealPlayerCardResultAction", Kind::RecieveFromServer},
    {"ClassicGameResultAction", Kind::RecieveFromServer},
    // Time-out, highlight and tutorial.
    {"TimeoutStartAction", Kind::RecieveFromServer},
    {"TimeoutTriggeredAction", Kind::RecieveFromServer},
    {"TimeoutConfirmAction", Kind::ToServerOnly},
    {"TimeoutDisableAction", Kind::Normal},
    {"HighlightAction", Kind::BroadCastOnly},
    {"UIInstructorEndAction", Kind::Normal},
    {"AIPredictionRequestAction", Kind::ToServerOnly},
    {"AIPredictionStartAction", Kind::RecieveFromServer},
};

// The kind is read from the object's dynamic type and not from any name or field, so a class that
// moves to another routing base is noticed even if its text form stays the same.
bool HasKind(const EngineActionBase& action, Kind kind) {
    switch (kind) {
    case Kind::ClientInternal:
        return dynamic_cast<const ClientInternalAction*>(&action) != nullptr;
    case Kind::ToServerOnly:
        // The second condition excludes turn and phase reports. Without it a TurnPhaseInfo class
        // that also passes the first cast would satisfy a row marked ToServerOnly, and a wrong row
        // would go unnoticed.
        return dynamic_cast<const ToServerOnlyAction*>(&action) != nullptr &&
               dynamic_cast<const TurnPhaseInfoActionBase*>(&action) == nullptr;
    case Kind::TurnPhaseInfo:
        return dynamic_cast<const TurnPhaseInfoActionBase*>(&action) != nullptr;
    case Kind::RecieveFromServer:
        return dynamic_cast<const RecieveFromServerAction*>(&action) != nullptr;
    case Kind::BroadCastOnly:
        return dynamic_cast<const BroadCastOnlyAction*>(&action) != nullptr;
    case Kind::Normal:
        return dynamic_cast<const NormalAction*>(&action) != nullptr;
    case Kind::ServerCheck:
        return dynamic_cast<const ServerCheckAction*>(&action) != nullptr;
    }
    // Reached only if the value matches none of the enumerators; the cases above all return.
    return false;
}

using ActionCatalogue = CatalogueFixture;

TEST_F(ActionCatalogue, EveryClassIsCreatedFromItsSimpleNameWithItsRoutingKind) {
    for (const ClassCase& c : kCatalogue) {
        SCOPED_TRACE(c.mName);
        // The name is checked and the pointer asserted before any field is read, so an unknown
        // class ends the test with its name in the trace instead of dereferencing null.
        ASSERT_TRUE(EngineActionAPIs::IsActionClass(c.mName));
        EngineActionPtr action = Create(c.mName, "SomeTarget");
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->GetClassName(), c.mName);
        EXPECT_EQ(action->GetActionType(), c.mName);
        EXPECT_EQ(action->mTargetID, "SomeTarget");
        // An action made by name has not been given a tick yet, and −1 marks that. The same −1
        // appears as "Tick" when such an action is written.
        EXPECT_EQ(action->mGameTick, -1);
        EXPECT_TRUE(HasKind(*action, c.mKind));

        // The kinds fall into three groups by send target: two throw, two answer "TO_INVALID", and
        // the remaining three, handled by default, answer "TO_OTHERS". A newly added kind would
        // land in the default group unless it gets its own case.
        switch (c.mKind) {
        case Kind::ClientInternal:
        case Kind::RecieveFromServer:
            EXPECT_THROW(action->GetSendToClientID(), QVNotImplementedException);
            break;
        case Kind::ToServerOnly:
        case Kind::TurnPhaseInfo:
            EXPECT_EQ(action->GetSendToClientID(), "TO_INVALID");
            break;
        default:
            EXPECT_EQ(action->GetSendToClientID(), "TO_OTHERS");
        }
    }
    // Called after the provoked exceptions so that nothing they leave behind in QVExceptionWorker
    // is carried into a later test.
    QVExceptionWorker::RestException();
}

TEST_F(ActionCatalogue, ClientInternalActionsHaveNoWireForm) {
    for (const char* name : {"PlayerTurnProcessAction", "HPChangeAction", "CardPilePreLeaveAction",
                             "CardPilePostEnterEndAction"}) {
        SCOPED_TRACE(name);
        EngineActionPtr action = Create(name, "1001");
        EXPECT_THROW(action->ToJson(), QVNotImplementedException);
        // The failed cast shows that these classes do not offer the content interface at all, so
        // there is nothing for a reader or writer to work on.
        EXPECT_EQ(dynamic_cast<IActionContent*>(action.get()), nullptr);
    }
}

// ---------------------------------------------------------------------------------------------------
// Round trips: a content read and written again is the same text, key for key. Contents are given as
// the writer writes them, so each case is a write, read, write.

struct RoundTripCase {
    // A row holds the class name, the ID of the component the action is addressed to, and the
    // content. The content is compared as text, so it must have no spaces and must list its keys
    // in the writer's order; an equal JSON value in another order would fail.
    const char* mName;
    const char* mTarget;
    const char* mContent;
};

// Three tests below walk this table, so a new row is tested for its round trip, its envelope and
// concurrent writing at once. A class has several rows where its content can take several shapes,
// such as a flag of 0 and 1, an empty ID, or an optional key left out. The seed 4294967295 is 2^32
// − 1, the largest 32-bit unsigned value, and would come back wrong if it passed through a signed
// int.
const std::vector<RoundTripCase> kRoundTrips = {
    {"TurnStartAction", "TurnPhaseInfo", R"({"CurrentTurn":"ClassicNormalTurn"})"},
    {"TurnEndAction", "TurnPhaseInfo", R"({"CurrentTurn":"WaitForClassicNormalTurn"})"},
    {"PhaseStartAction", "TurnPhaseInfo", R"({"CurrentPhase":"PresentCardPhase"})"},
    {"PhaseStartAction", "TurnPhaseInfo", R"({"CurrentPhase":""})"},
    {"PhaseEndAction", "TurnPhaseInfo", R"({"CurrentPhase":"DrawCardPhase"})"},
    {"OwnerTurnReportAction", "1001",
     R"({"RandSeeds":[1,2,3,4294967295],"StatsComp":{"Players":[{"ID":"1001","Seen":[2,3]}],"Rate":0.25}})"},
    {"OwnerTurnReportAction", "1001", R"({"RandSeeds":[5,0,0,0],"StatsComp":[]})"},
    {"PlayerDrawCardAction", "1001", R"({"CardCount":2})"},
    {"PlayerSkipSkillAction", "1001", R"({"CurrentPhase":"SkillInformerStartPhase"})"},
    {"PlayerReviveAction", "1001",
     R"({"DiscardCardList":[{"ID":"Card_3","Type":"KingCard","Level":2},{"ID":"Card_4","Type":"MaidCard","Level":1}]})"},
    {"PlayerTargeted", "1002", R"({"IsTargeted":1,"SourcePlayerID":"1001"})"},
    {"PlayerTargeted", "1002", R"({"IsTargeted":0,"SourcePlayerID":"1001"})"},
    {"PlayerConnectionChangeAction", "1001", R"({"NewStatus":4})"},
    {"ResetPlayerCardStateAction", "VSGameplayManager", R"({"TargetPlayerID":"1001","StateResetPoint":3})"},
    {"SeizePowerAction", "VSGameplayManager", R"({"PlayerID":"1001","HPReward":12})"},

    {"CardDiscardAction", "Card_1", R"({"CardType":"QueenCard","Level":2})"},
    {"CardDiscardAction", "Card_2", R"({})"},
    {"CardPileMoveAction", "HandCardPile_1001",
     R"({"MoveInfoList":[{"TargetPile":"Court_1001","CardList":[{"Type":"KingCard","Level":3,"Index":1},)"
     R"({"Type":"DefaultCard","Level":1,"Index":2}]},{"TargetPile":"DiscardPile_1001","CardList":[)"
     R"({"Type":"MaidCard","Level":1,"Index":5}]}]})"},
    {"CardSelected", "Card_1", R"({"TargetPlayerID":"1001"})"},
    {"CardUnSelected", "Card_1", R"({"TargetPlayerID":"1002"})"},
    {"AddCardAction", "1001",
     R"({"FromTargetID":"1002","CardList":[{"Type":"QueenCard","Level":1,"Index":7}]})"},
    {"AddCardAction", "1001",
     R"({"CardList":[{"Type":"DefaultCard","Level":1,"Index":8},)"
     R"({"Type":"KingCard","Level":1,"Index":9}]})"},
    {"HideCardAction", "ClassicGameplayManager", R"({"HiddenCard":"Card_9"})"},
    {"HideCardAction", "ClassicGameplayManager", R"({"HiddenCard":""})"},
    {"PlayerMoveCardAction", "1001", R"({"TargetPlayerID":"1002","MovedCardList":[3,4]})"},
    {"PlayerMoveHandCardRequest", "1001", R"({"TargetCardID":"Card_1","TargetPile":"Court_1001"})"},

    {"BeheadProcessAction", "Behead_1",
     R"({"SourceCardID":"Card_1","TargetCardID":"Card_2","SourcePlayerID":"1001","TargetPlayerID":"1002"})"},
    {"InspectProcessAction", "Inspect_1",
     R"({"SourceCardID":"Card_1","TargetCardID":"Card_3","SourcePlayerID":"1002","TargetPlayerID":"1001"})"},
    {"BeheadResultAction", "Behead_1",
     R"({"SourcePlayerID":"1001","TargetPlayerID":"1002","SourceHPChange":3,"TargetHPChange":-4,)"
     R"("DiscardCard":"Card_2","DiscardCardType":"QueenCard","DiscardCardLevel":2})"},
    {"InspectResultAction", "Inspect_1",
     R"({"SourcePlayerID":"1001","TargetPlayerID":"1002","SourceHPChange":0,"TargetHPChange":0,)"
     R"("InspectCard":"","InspectCardType":"","InspectCardLevel":-1})"},
    {"RectifyProcessAction", "Rectify_1", R"({"SourcePlayerID":"1001","SourceCardID":"Card_1"})"},
    {"RectifyResultAction", "Rectify_1",
     R"({"List":[{"PlayerID":"1001","IsSourcePlayer":1,"DiscardCardList":[{"ID":"Card_3","Type":"KingCard",)"
     R"("Level":1}]},{"PlayerID":"1002","IsSourcePlayer":0,"DiscardCardList":[]}]})"},
    {"InformerProcessAction", "Informer",
     R"({"TargetCardCat":"PeopleCat","SourceCardID":"Card_1","SourcePlayerID":"1001","TargetPlayerID":"1002"})"},
    {"InformerResultAction", "Informer",
     R"({"Success":1,"SourcePlayerID":"1001","TargetPlayerID":"1002","DiscardCard":"Card_4",)"
     R"("DiscardCardType":"MaidCard","DiscardCardLevel":1,"SourceHP":2,"TargetHP":-2})"},
    {"ProtectSkillStartAction", "ProtectSkill",
     R"({"SourcePlayerID":"1001","TargetPlayerID":"1002","TargetCardID":"Card_2","DiscardCard":"Card_5",)"
     R"("DiscardCardType":"MaidCard","DiscardCardLevel":1})"},
    {"ShameSkillStartAction", "ShameSkill",
     R"({"SourcePlayerID":"1002","TargetPlayerID":"1001","TargetCardID":"Card_6","DiscardCard":"Card_7",)"
     R"("DiscardCardType":"KingCard","DiscardCardLevel":2})"},
    {"RobEndsAction", "Rob_1",
     R"({"SourcePlayerID":"1001","TargetPlayerID":"1002","SelectedCardID":"Card_3","ReturnCardID":"Card_4",)"
     R"("SourceHPChange":1,"TargetHPChange":-1})"},
    {"SlutEndsAction", "Slut_1",
     R"({"SourcePlayerID":"1001","TargetPlayerID":"1002","SourceHPChange":2,"TargetHPChange":-2})"},
    {"SlutEndsAction", "Slut_1",
     R"({"SourcePlayerID":"1001","TargetPlayerID":"","SourceHPChange":2,"TargetHPChange":0})"},

    {"VSAuditProcessAction", "VSAudit_1",
     R"({"TargetCardCat":"RoyalCat","SourceCardID":"Card_1","SourcePlayerID":"1001","TargetPlayerID":"1002"})"},
    {"VSAuditResultAction", "VSAudit_1",
     R"({"Success":2,"SourcePlayerID":"1001","TargetPlayerID":"1002","DiscardCard":"","DiscardCardType":"",)"
     R"("DiscardCardLevel":-1})"},
    {"VSBeheadProcessAction", "VSBehead_1", R"({"DiscardCardID":"Card_2","SourcePlayerID":"1001"})"},
    {"VSBeheadProcessAction", "VSBehead_1", R"({"DiscardCardID":"","SourcePlayerID":"1001"})"},
    {"VSExpeditionResultAction", "VSExpedition_1", R"({"Success":1})"},
    {"VSInspectResultAction", "VSInspect_1",
     R"({"InspectCard":"Card_6","InspectCardType":"KingCard","InspectCardLevel":3})"},
    {"VSInspectResultAction", "VSInspect_1", R"({})"},
    {"VSPileCardRemoveAction", "VSAssassinate_1",
     R"({"TargetPile":"Court_1001","RemovedCardList":[{"ID":"Card_1"},{"ID":"Card_2"}]})"},
    {"VSPileCardRemoveAction", "VSAssassinate_1", R"({"RemovedCardList":[]})"},
    {"VSRectifyResultAction", "VSRectify_1",
     R"({"TargetScene":"Court_1001","RectifiedCardList":[{"ID":"Card_1"}]})"},
    {"VSReviveResultAction", "VSRevive_1", R"({"RevivedCardID":"Card_3"})"},
    {"VSReviveResultAction", "VSRevive_1", R"({})"},
    {"VSSlutResultAction", "VSSlut_1",
     R"({"TargetScene":"Harem_1002","TargetCard":"Card_2","NewOwner":"1001"})"},

    {"ScenePileTargeted", "Court_1001", R"({"IsTargeted":1,"SourcePlayerID":"1001"})"},
    {"ScenePileTargeted", "Court_1001", R"({"IsTargeted":0})"},
    {"SceneSettlementAction", "Court_1001", R"({"HPReward":5,"PlayerID":"1001","SceneID":"Court_1001"})"},
    {"SceneSettlementAction", "Court_1001", R"({"HPReward":0,"SceneID":"Court_1001"})"},
    {"SettlementActivatorRewardAction", "HaremSettlement_1",
     R"({"HPReward":3,"PlayerID":"1002","TargetSceneID":"Harem_1002"})"},
    {"SceneEndGameRewardAction", "CourtEndGame_1",
     R"({"RewardType":1,"TargetPlayerID":"1001","TargetSceneID":"Court_1001"})"},
    {"VSCourtSettlementProcessAction", "CourtSettlementSkill_1",
     R"({"DiscardCardID":"Card_2","SourcePlayerID":"1001"})"},
    {"VSSceneFinalRewardAction", "VSGameplayManager",
     R"({"PlayerList":[{"PlayerID":"1001","SceneRewardList":[{"ID":"Court_1001","Value":6},)"
     R"({"ID":"Harem_1002","Value":2}]},{"PlayerID":"1002","SceneRewardList":[]}]})"},

    {"CountDownStartAction", "ClassicGameplayManager", R"({"VeryLastPlayerID":"1002"})"},
    {"AssignCountdownLastPlayer", "ClassicGameplayManager", R"({"CountdownLastPlayer":"1002"})"},
    {"ClassicGameStateChange", "ClassicGameplayManager", R"({"CurrentState":"RevealStage"})"},
    {"RevealPlayerCardAction", "ClassicGameplayManager", R"({"PlayerIDList":["1001","1002"]})"},
    {"RevealPlayerCardResultAction", "ClassicGameplayManager",
     R"({"HiddenCardID":"Card_9","HiddenCardType":"QueenCard","HiddenCardLevel":1,"PlayerList":[{"playerID":"1001",)"
     R"("cardList":[{"Index":1,"Type":"KingCard","Level":2},{"Index":2,"Type":"MaidCard","Level":1}]}]})"},
    {"RevealPlayerCardResultAction", "ClassicGameplayManager",
     R"({"PlayerList":[{"playerID":"1002","cardList":[]}]})"},
    {"ClassicGameResultAction", "ClassicGameplayManager",
     R"({"PlayerList":[{"playerID":"1001","totalHP":18,"totalTP":4,"isWinner":1},)"
     R"({"playerID":"1002","totalHP":9,"totalTP":2,"isWinner":0}]})"},

    {"TimeoutStartAction", "1001_CountdownTimer", R"({"SecondToCount":30})"},
    {"TimeoutTriggeredAction", "1001_CountdownTimer", R"({"CurrentPhase":"PresentCardPhase"})"},
    {"TimeoutConfirmAction", "1001_CountdownTimer",
     R"({"CurrentPhase":"PresentCardPhase","IsConfirmed":true})"},
    {"TimeoutConfirmAction", "1001_CountdownTimer",
     R"({"CurrentPhase":"DrawCardPhase","IsConfirmed":false})"},
    {"HighlightAction", "1002", R"({"mIsHighlighted":1})"},
    {"AIPredictionRequestAction", "AIServer", R"({"PredictionCount":4})"},
    {"AIPredictionStartAction", "1001", R"({"PredictionDataList":[{"Turn":1},[1,2],"x",2.5,null]})"},
};

TEST_F(ActionCatalogue, ContentsReadAndWrittenAgainAreByteIdentical) {
    for (const RoundTripCase& c : kRoundTrips) {
        SCOPED_TRACE(std::string(c.mName) + " " + c.mContent);
        EngineActionPtr action = ReadInto(c.mName, c.mTarget, c.mContent);
        // The first writing is compared with the table and the second with the first, so a value
        // that is lost, reordered or reformatted on the way shows up in one of the two checks.
        const std::string first = Written(action);
        EXPECT_EQ(first, c.mContent);
        // And once more from the written text.
        EXPECT_EQ(Written(ReadInto(c.mName, c.mTarget, first)), first);
    }
}

TEST_F(ActionCatalogue, EnvelopesOfSendableClassesComeBackUnchanged) {
    for (const RoundTripCase& c : kRoundTrips) {
        // The probe exists only to learn the routing kind from the dynamic type; its content is
        // not filled. The kind decides below which directions of the envelope are allowed.
        EngineActionPtr probe = Create(c.mName, c.mTarget);
        const bool received = dynamic_cast<RecieveFromServerAction*>(probe.get()) != nullptr;
        const bool toServer = dynamic_cast<ToServerOnlyAction*>(probe.get()) != nullptr;
        // The envelope is put together as text, with the content inserted as a JSON object and not
        // as a quoted string. The key order Action, Tick, TargetID, Content is part of what is
        // compared.
        const std::string envelope = std::string(R"({"Action":")") + c.mName + R"(","Tick":7,"TargetID":")" +
                                     c.mTarget + R"(","Content":)" + c.mContent + "}";
        SCOPED_TRACE(envelope);
        if (toServer) {
            // A client never receives these: the envelope is made by the writer alone.
            EngineActionPtr action = ReadInto(c.mName, c.mTarget, c.mContent);
            // An action made here has no tick from an envelope, so it is set by hand to agree with
            // the 7 in the expected text.
            action->mGameTick = 7;
            EXPECT_EQ(action->ToJson(), envelope);
            // The very text the writer has just produced is refused on reading, which proves the
            // refusal comes from the class's direction and not from a malformed envelope.
            EXPECT_THROW(EngineActionAPIs::CreateActionFromJson(ordered_json::parse(envelope), &mInstance, 7),
                         QVException);
            continue;
        }
        // ordered_json keeps the keys in the order they were written. With plain nlohmann::json
        // they would be sorted by name, and contents that are passed on as JSON could come out in
        // a different order.
        EngineActionPtr action =
            EngineActionAPIs::CreateActionFromJson(ordered_json::parse(envelope), &mInstance, 7);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->mGameTick, 7);
        if (received) {
            // A client never writes these; the server writes their content with the same codec.
            EXPECT_THROW(action->ToJson(), QVNotImplementedException);
            EXPECT_EQ(Written(action), c.mContent);
        } else {
            // Classes that travel both ways must give back the complete envelope, tick and target
            // included, and not just the content.
            EXPECT_EQ(action->ToJson(), envelope);
        }
    }
    QVExceptionWorker::RestException();
}

// A class without content sends "Content":"" and not an empty object. That differs from classes
// whose keys are all optional, such as VSInspectResultAction, which write {} when they have
// nothing to name.
TEST_F(ActionCatalogue, ClassesWithoutContentSendTheEmptyText) {
    for (const char* name :
         {"PlayerTurnStartAction", "PlayerTurnEndAction", "PlayerDirectTurnEndAction",
          "PlayerChooseTradeAction", "PlayerChooseDrawCardAction", "PlayerChoosePresentAction",
          "PlayerSkipTradeAction", "PlayerHighlight", "EnterStarterPrepareAction", "VSAuditEndAction",
          "VSInspectResultConfirmedAction", "SceneTargetCancelled", "SceneSettlementConfirmAction",
          "ScenePileEndGameSkillFinishAction", "TimeoutDisableAction", "UIInstructorEndAction"}) {
        SCOPED_TRACE(name);
        const std::string envelope =
            std::string(R"({"Action":")") + name + R"(","Tick":3,"TargetID":"1001","Content":""})";
        EngineActionPtr action =
            EngineActionAPIs::CreateActionFromJson(ordered_json::parse(envelope), &mInstance, 3);
        EXPECT_EQ(action->ToJson(), envelope);
    }
    // These two go only to the server and their envelopes cannot be read, so they are made by name
    // and checked in the writing direction alone. That is why their tick is still −1.
    for (const char* name : {"GameArchiveAction", "ClassicGameResultQueryAction"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Create(name, "GameArchiveAction")->ToJson(),
                  std::string(R"({"Action":")") + name +
                      R"(","Tick":-1,"TargetID":"GameArchiveAction","Content":""})");
    }
}

// The sender writes an action on its thread while the engine thread digests the same object, so a
// writer must not store anything into the action. Two threads writing one action at once show any such
// store under ThreadSanitizer.
using ActionCatalogueConcurrency = CatalogueFixture;

// Comparing the results alone could miss a store that happens to write the same value twice; a
// thread sanitizer reports it regardless of the text.
TEST_F(ActionCatalogueConcurrency, WritersStoreNothingIntoTheAction) {
    for (const RoundTripCase& c : kRoundTrips) {
        SCOPED_TRACE(c.mName);
        EngineActionPtr action = ReadInto(c.mName, c.mTarget, c.mContent);
        // Each thread writes into its own string, so the action is the only object the two share.
        // A reported race can then only come from writing the action.
        std::string other;
        std::thread writer([&action, &other] {
            // Several rounds on both sides make it likelier that the two writers really overlap,
            // since the new thread needs time to start.
            for (int i = 0; i < 20; ++i) {
                other = Written(action);
            }
        });
        std::string mine;
        for (int i = 0; i < 20; ++i) {
            mine = Written(action);
        }
        // The join must come before the comparison: until the thread has ended, reading the other
        // string would itself be a race.
        writer.join();
        EXPECT_EQ(mine, other);
    }
}

// ---------------------------------------------------------------------------------------------------
// Contents of the wrong JSON type are refused with a clear error that names the class and the key.

struct RefusalCase {
    // The expected text is a fragment that is searched for in the message, so rows can name just
    // the key and the reason. Rows for nested values give the full path, with array positions
    // counted from 0.
    const char* mName;
    const char* mContent;
    const char* mExpected;
};

TEST_F(ActionCatalogue, WrongContentTypesAreRefusedWithTheKeyNamed) {
    // Numbers are judged by their JSON type and not by their value: 12.0 is refused as a double
    // although it is whole, and 5000000000 is refused as a long because it exceeds 2147483647.
    // Flags come in two forms that do not mix: IsTargeted takes the integers 0 and 1 and refuses
    // true, while IsConfirmed takes true or false and refuses 1. Later rows have the right type
    // but an impossible value, such as an unknown category, an enum out of range or a player or
    // pile named twice.
    const std::vector<RefusalCase> cases = {
        {"SeizePowerAction", R"({"PlayerID":"1001","HPReward":"12"})",
         R"("HPReward" must be an int, got string)"},
        {"SeizePowerAction", R"({"PlayerID":"1001","HPReward":12.0})",
         R"("HPReward" must be an int, got double)"},
        {"SeizePowerAction", R"({"PlayerID":"1001","HPReward":5000000000})",
         R"("HPReward" must be an int, got long)"},
        {"SeizePowerAction", R"({"PlayerID":1001,"HPReward":1})", R"("PlayerID" must be a text, got int)"},
        {"SeizePowerAction", R"({"HPReward":1})", R"(the required key "PlayerID" is missing)"},
        {"PlayerTargeted", R"({"IsTargeted":true,"SourcePlayerID":"1001"})",
         R"("IsTargeted" must be a flag (the integer 0 or 1), got bool)"},
        {"TimeoutConfirmAction", R"({"CurrentPhase":"P","IsConfirmed":1})",
         R"("IsConfirmed" must be true or false)"},
        {"HighlightAction", R"({"mIsHighlighted":"1"})", R"("mIsHighlighted" must be a flag)"},
        {"CardPileMoveAction",
         R"({"MoveInfoList":[{"TargetPile":"Court_1001","CardList":[{"Type":"KingCard",)"
         R"("Level":1,"Index":1.5}]}]})",
         R"("MoveInfoList[0].CardList[0].Index" must be an int, got double)"},
        {"CardPileMoveAction", R"({"MoveInfoList":{"TargetPile":"Court_1001"}})",
         R"("MoveInfoList" must be an array, got object)"},
        {"CardPileMoveAction", R"({"MoveInfoList":["Court_1001"]})",
         R"("MoveInfoList[0]" must be an object, got string)"},
        {"PlayerMoveCardAction", R"({"TargetPlayerID":"1002","MovedCardList":[3,"4"]})",
         R"("MovedCardList[1]" must be an int, got string)"},
        {"RevealPlayerCardResultAction",
         R"({"PlayerList":[{"playerID":"1001","cardList":[{"Index":1,"Type":7}]}]})",
         R"("PlayerList[0].cardList[0].Type" must be a text, got int)"},
        {"AIPredictionStartAction", R"({"PredictionDataList":{"a":1}})",
         R"("PredictionDataList" must be an array)"},
        {"OwnerTurnReportAction", R"({"RandSeeds":3,"StatsComp":[]})", R"("RandSeeds" must be an array)"},
        {"InformerProcessAction",
         R"({"TargetCardCat":"GhostCat","SourceCardID":"Card_1","SourcePlayerID":"1001",)"
         R"("TargetPlayerID":"1002"})",
         R"("TargetCardCat" must name a card category, got "GhostCat")"},
        {"VSAuditResultAction",
         R"({"Success":7,"SourcePlayerID":"1001","TargetPlayerID":"1002","DiscardCard":"",)"
         R"("DiscardCardType":"","DiscardCardLevel":-1})",
         R"("Success" must be between 0 and 3, got 7)"},
        {"SceneEndGameRewardAction",
         R"({"RewardType":2,"TargetPlayerID":"1001","TargetSceneID":"Court_1001"})",
         R"("RewardType" must be between 0 and 1, got 2)"},
        {"ClassicGameResultAction",
         R"({"PlayerList":[{"playerID":"1001","totalHP":1,"totalTP":1,"isWinner":1},)"
         R"({"playerID":"1001","totalHP":2,"totalTP":2,"isWinner":0}]})",
         R"(holds two results for the player "1001")"},
        {"CardPileMoveAction",
         R"({"MoveInfoList":[{"TargetPile":"Court_1001","CardList":[]},)"
         R"({"TargetPile":"Court_1001","CardList":[]}]})",
         R"(names the pile "Court_1001" twice)"},
        {"HideCardAction", R"({"HiddenCard":"Card_x"})",
         R"("HiddenCard" must be a card ID of the form Card_<index>)"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(std::string(c.mName) + " " + c.mContent);
        // The target need not exist for these classes: the reading is expected to fail on the
        // content, and FailureOf hands back the message of that failure.
        const std::string message = FailureOf([&] { ReadInto(c.mName, "Target_1", c.mContent); });
        // The class name is looked for separately from the reason, because it depends on the row
        // while the wording around it is the same for all of them.
        EXPECT_NE(message.find(std::string("Malformed ") + c.mName + " envelope: "), std::string::npos)
            << message;
        EXPECT_NE(message.find(c.mExpected), std::string::npos) << message;
    }
}

TEST_F(ActionCatalogue, ReferencesToUnknownComponentsAreRefused) {
    // Here each content is well formed and only the ID it names is unknown to the match. The error
    // tells which key held the ID, what it was and which sort of component was looked for. An
    // empty text where a player is required gets its own message, since there is no ID to report.
    const std::vector<RefusalCase> cases = {
        {"SeizePowerAction", R"({"PlayerID":"9999","HPReward":1})",
         R"("PlayerID" names "9999", which is not a registered player)"},
        {"CardSelected", R"({"TargetPlayerID":""})",
         R"("TargetPlayerID" must name a player, got the empty text)"},
        {"VSRectifyResultAction", R"({"TargetScene":"Court_1001","RectifiedCardList":[{"ID":"Card_77"}]})",
         R"("RectifiedCardList[0].ID" names "Card_77", which is not a registered card)"},
        {"CardPileMoveAction", R"({"MoveInfoList":[{"TargetPile":"NoPile","CardList":[]}]})",
         R"("MoveInfoList[0].TargetPile" names "NoPile", which is not a registered pile)"},
        {"BeheadResultAction",
         R"({"SourcePlayerID":"1001","TargetPlayerID":"1002","SourceHPChange":0,)"
         R"("TargetHPChange":0,"DiscardCard":"Card_50","DiscardCardType":"KingCard",)"
         R"("DiscardCardLevel":1})",
         R"("DiscardCard" names "Card_50", which is not a registered card)"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string message = FailureOf([&] { ReadInto(c.mName, "Target_1", c.mContent); });
        EXPECT_NE(message.find(c.mExpected), std::string::npos) << message;
    }
}

TEST_F(ActionCatalogue, MalformedEnvelopesFailAtCreationWithoutReachingAComponent) {
    // All four texts are valid JSON, so the parse succeeds and the exception has to come from
    // creating the action. The contents are in turn a text, an array and a card record without
    // Level and Index; the last envelope has a well-formed content but is addressed to "4242",
    // which is not registered.
    const std::vector<std::string> envelopes = {
        R"({"Action":"SeizePowerAction","Tick":1,"TargetID":"VSGameplayManager","Content":"PlayerID"})",
        R"({"Action":"SeizePowerAction","Tick":1,"TargetID":"VSGameplayManager","Content":[1,2]})",
        R"({"Action":"AddCardAction","Tick":1,"TargetID":"1001","Content":{"CardList":[{"Type":"KingCard"}]}})",
        R"({"Action":"AddCardAction","Tick":1,"TargetID":"4242","Content":{"CardList":[]}})",
    };
    for (const std::string& envelope : envelopes) {
        SCOPED_TRACE(envelope);
        // A parse error would throw nlohmann's own exception type and fail this check, so a typing
        // mistake in one of the envelopes cannot pass for a refusal.
        EXPECT_THROW(EngineActionAPIs::CreateActionFromJson(ordered_json::parse(envelope), &mInstance, 1),
                     QVException);
    }
    QVExceptionWorker::RestException();
}

// ---------------------------------------------------------------------------------------------------
// Constructors and Init forms write what the rows give.

TEST_F(ActionCatalogue, InitFormsWriteTheirValuesInOrder) {
    // The defaults are part of the wire form: an action sent without Init still writes a complete
    // content.
    auto draw = std::make_shared<PlayerDrawCardAction>("1001", &mInstance);
    EXPECT_EQ(Written(draw), R"({"CardCount":1})") << "a draw made without Init asks for one card";
    draw->Init(3);
    EXPECT_EQ(Written(draw), R"({"CardCount":3})");

    auto targeted = std::make_shared<PlayerTargeted>("1002", &mInstance);
    targeted->Init(false, "1001");
    EXPECT_EQ(Written(targeted), R"({"IsTargeted":0,"SourcePlayerID":"1001"})");

    // Written as a whole envelope to show that IsConfirmed leaves as true and not as 1, unlike the
    // flags of the actions around it.
    auto confirm = std::make_shared<TimeoutConfirmAction>("1001_CountdownTimer", &mInstance);
    confirm->Init("PresentCardPhase", true);
    EXPECT_EQ(confirm->ToJson(),
              R"({"Action":"TimeoutConfirmAction","Tick":-1,"TargetID":"1001_CountdownTimer",)"
              R"("Content":{"CurrentPhase":"PresentCardPhase","IsConfirmed":true}})");

    auto highlight = std::make_shared<HighlightAction>("1002", &mInstance);
    EXPECT_EQ(Written(highlight), R"({"mIsHighlighted":0})") << "a flag never set carries 0";

    // Like the card draw, a prediction request without Init asks for one.
    auto prediction = std::make_shared<AIPredictionRequestAction>("AIServer", &mInstance);
    EXPECT_EQ(Written(prediction), R"({"PredictionCount":1})");

    // Some constructors take no target because the class has a fixed one. The turn report goes to
    // "TurnPhaseInfo", the ID under which TurnPhaseInfoComponent registers, so the two texts must
    // stay the same.
    auto archive = std::make_shared<GameArchiveAction>(&mInstance);
    EXPECT_EQ(archive->mTargetID, "GameArchiveAction");
    auto turnStart = std::make_shared<TurnStartAction>(&mInstance);
    turnStart->Init("ClassicNormalTurn");
    EXPECT_EQ(turnStart->ToJson(), R"({"Action":"TurnStartAction","Tick":-1,"TargetID":"TurnPhaseInfo",)"
                                   R"("Content":{"CurrentTurn":"ClassicNormalTurn"}})");
    EXPECT_EQ(std::make_shared<ProtectSkillStartAction>(&mInstance)->mTargetID, "ProtectSkill");
    EXPECT_EQ(std::make_shared<ShameSkillStartAction>(&mInstance)->mTargetID, "ShameSkill");

    // These two classes take their value in the constructor and need no Init before they are
    // written.
    auto state =
        std::make_shared<ClassicGameStateChange>("ClassicGameplayManager", "CountdownStage", &mInstance);
    EXPECT_EQ(Written(state), R"({"CurrentState":"CountdownStage"})");
    auto last = std::make_shared<AssignCountdownLastPlayer>("VSGameplayManager", "1002", &mInstance);
    EXPECT_EQ(Written(last), R"({"CountdownLastPlayer":"1002"})");

    auto move = std::make_shared<PlayerMoveCardAction>("1001", &mInstance);
    // Init takes card IDs but the content carries bare indices: "Card_12" becomes 12. The reader
    // goes by numbers too, so an ID without a trailing index has no form in which it could be sent
    // and is refused here, before anything is written.
    move->Init("1002", {"Card_4", "Card_12"});
    EXPECT_EQ(Written(move), R"({"TargetPlayerID":"1002","MovedCardList":[4,12]})");
    EXPECT_THROW(move->Init("1002", {"King"}), QVException) << "a card ID must end in its index";
    QVExceptionWorker::RestException();
}

TEST_F(ActionCatalogue, TurnReportSendsTheGeneratorStateAndTheStatisticsAsJson) {
    // The generator is given a known start and its state is then read back. The expected text uses
    // the values that were read, so the test does not depend on how RandInit turns its arguments
    // into the state.
    mInstance.GetMath()->RandInit(11, 22, 33, 44);
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
    uint32_t w = 0;
    mInstance.GetMath()->GetRandSeeds(x, y, z, w);

    // The hook stands in for the match statistics. Its text is a plain field, so the test can
    // change it between two calls of Init.
    struct StatsHooks : ActionObjectHooks {
        std::string mStats;
        std::string GetMatchStatsJson(IGameplayInstance*) override { return mStats; }
    };
    auto hooks = std::make_shared<StatsHooks>();
    // The hooks stay installed until this object goes out of scope at the end of the test. The
    // test keeps its own shared pointer to change or inspect them meanwhile.
    ScopedHooks scope(hooks);

    auto report = std::make_shared<OwnerTurnReportAction>("1001", &mInstance);
    // Init is where the report collects its data. It is called again after each change of the
    // statistics, and the seeds expected stay the same throughout, so collecting them must not
    // advance the generator.
    report->Init();
    const std::string seeds = "[" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) +
                              "," + std::to_string(w) + "]";
    EXPECT_EQ(Written(report), R"({"RandSeeds":)" + seeds + R"(,"StatsComp":[]})")
        << "an empty statistics text is sent as an empty array";

    hooks->mStats = R"({"1001":{"Drawn":3}})";
    report->Init();
    EXPECT_EQ(Written(report), R"({"RandSeeds":)" + seeds + R"(,"StatsComp":{"1001":{"Drawn":3}}})")
        << "the statistics are inserted as JSON, not as a quoted text";

    // A text that is not JSON is caught in Init, so a report with a broken content is not left to
    // fail on the sending side.
    hooks->mStats = "{broken";
    EXPECT_THROW(report->Init(), QVException);
    QVExceptionWorker::RestException();
}

// Nothing is called on the action between the two writings, yet the text changes with the hook.
// The phase is therefore fetched during writing and not stored, in contrast to the turn report,
// whose data is collected in Init.
TEST_F(ActionCatalogue, SkipSkillNamesTheOwnersCurrentPhaseAtTheMomentOfWriting) {
    struct PhaseHooks : ActionObjectHooks {
        std::string mPhase;
        std::string GetOwnerCurrentPhaseName(IGameplayInstance*) override { return mPhase; }
    };
    auto hooks = std::make_shared<PhaseHooks>();
    ScopedHooks scope(hooks);
    auto skip = std::make_shared<PlayerSkipSkillAction>("1001", &mInstance);
    // Set only after the action was constructed, which shows that the constructor does not take a
    // copy of the phase.
    hooks->mPhase = "SkillRobPhase";
    EXPECT_EQ(Written(skip), R"({"CurrentPhase":"SkillRobPhase"})");
    hooks->mPhase = "SkillInformerStartPhase";
    EXPECT_EQ(Written(skip), R"({"CurrentPhase":"SkillInformerStartPhase"})");
}

// ---------------------------------------------------------------------------------------------------
// Card and pile actions.

TEST_F(ActionCatalogue, PileMoveKeepsPilesCardIDsAndRecordsInOrder) {
    auto move = std::make_shared<CardPileMoveAction>("HandCardPile_1001", &mInstance);
    // Neither list is in sorted order: the discard pile comes before the court and Card_5 before
    // Card_2. A container that sorts by key would pass the size checks but fail on the positions
    // below.
    move->Init({{"DiscardPile_1001", {{"Card_5", Card("MaidCard", 1)}, {"Card_2", Card("KingCard", 3)}}},
                {"Court_1001", {{"Card_1", ClassicCardBaseInfo::DEFAULT_CARD()}}}});

    auto read = ReadAs<CardPileMoveAction>("CardPileMoveAction", "HandCardPile_1001", Written(move));
    // The sizes are asserted, not just expected, because the following lines index into the lists.
    ASSERT_EQ(read->mMoveCardDict.size(), 2u);
    EXPECT_EQ(read->mMoveCardDict[0].mTargetPile, "DiscardPile_1001");
    EXPECT_EQ(read->mMoveCardDict[1].mTargetPile, "Court_1001");
    ASSERT_EQ(read->mMoveCardDict[0].mCards.size(), 2u);
    EXPECT_EQ(read->mMoveCardDict[0].mCards[0].mCardID, "Card_5");
    EXPECT_EQ(read->mMoveCardDict[0].mCards[0].mCardInfo, Card("MaidCard", 1));
    EXPECT_EQ(read->mMoveCardDict[0].mCards[1].mCardID, "Card_2");
    EXPECT_EQ(read->mMoveCardDict[0].mCards[1].mCardInfo, Card("KingCard", 3));
    // The default card is written as an ordinary record with a type and a level and compares equal
    // after reading, so a face-down card needs no special key in this action.
    EXPECT_EQ(read->mMoveCardDict[1].mCards[0].mCardInfo, ClassicCardBaseInfo::DEFAULT_CARD());

    // The same rule that the reader enforces on a content also holds in Init, so a content the
    // other side would refuse cannot be built. It applies even though both entries are empty.
    EXPECT_THROW(move->Init({{"Court_1001", {}}, {"Court_1001", {}}}), QVException)
        << "one action names each destination once";
    QVExceptionWorker::RestException();
}

TEST_F(ActionCatalogue, AddedCardsCountAsDealtWithoutAGiverAndReachTheHooks) {
    struct CardHooks : ActionObjectHooks {
        std::vector<std::string> mCalls;
        // Each call is kept as one line with the target, the origin and the number of cards.
        // Comparing the lines at the end checks the order of the calls as well as their arguments.
        void BuildAddedCards(AddCardAction& action) override {
            mCalls.push_back(action.mTargetID + (action.IsAddedFromServer() ? " from server" : " from ") +
                             action.mFromTargetID + " " + std::to_string(action.mCardList.size()));
        }
        void BuildHiddenCard(HideCardAction& action) override {
            mCalls.push_back("hide " + action.mHiddenCardID);
        }
    };
    auto hooks = std::make_shared<CardHooks>();
    ScopedHooks scope(hooks);
    // The log is captured from here on, so this has to stand before the reading whose message is
    // looked for.
    LogLines log;

    auto dealt = ReadAs<AddCardAction>("AddCardAction", "1001",
                                       R"({"CardList":[{"Type":"KingCard","Level":2,"Index":3}]})");
    // Leaving out FromTargetID is allowed: it means that the cards were dealt and not given by a
    // player. It is still mentioned in the log.
    EXPECT_TRUE(dealt->IsAddedFromServer());
    EXPECT_TRUE(log.Has("AddCardAction has no FromTargetID"));
    ASSERT_EQ(dealt->mCardList.size(), 1u);
    // The record has no ID of its own; it is formed from the index, 3 giving "Card_3".
    EXPECT_EQ(dealt->mCardList[0].GetCardID(), "Card_3");
    EXPECT_EQ(dealt->mCardList[0].mCardInfo, Card("KingCard", 2));
    // The record is also kept as the JSON it arrived in, with its keys in the received order.
    EXPECT_EQ(dealt->mCardList[0].mCardJson.Dump(), R"({"Type":"KingCard","Level":2,"Index":3})");

    // A giver with an empty list is a valid content. It still reaches the hook, with a count of 0.
    auto given = ReadAs<AddCardAction>("AddCardAction", "1002", R"({"FromTargetID":"1001","CardList":[]})");
    EXPECT_FALSE(given->IsAddedFromServer());

    auto hidden =
        ReadAs<HideCardAction>("HideCardAction", "ClassicGameplayManager", R"({"HiddenCard":"Card_7"})");
    // The index is taken from the number at the end of the ID, so "Card_7" gives 7.
    EXPECT_TRUE(hidden->HasHiddenCard());
    EXPECT_EQ(hidden->mHiddenCardIndex, 7);
    auto none = ReadAs<HideCardAction>("HideCardAction", "ClassicGameplayManager", R"({"HiddenCard":""})");
    EXPECT_FALSE(none->HasHiddenCard());
    EXPECT_EQ(none->mHiddenCard, nullptr);

    // Four contents were read but only three calls are expected, because the empty HiddenCard asks
    // for nothing to be built.
    EXPECT_EQ(hooks->mCalls,
              (std::vector<std::string>{"1001 from server 1", "1002 from 1001 0", "hide Card_7"}))
        << "an empty hidden card asks for no face-down card";
}

TEST_F(ActionCatalogue, DiscardWithoutRecordReadsAsTheFaceDownDefault) {
    auto faceDown = ReadAs<CardDiscardAction>("CardDiscardAction", "Card_2", "{}");
    // The field stays null when no record was sent, and GetCardInfo puts the default in its place.
    // Code that needs to know whether a card was revealed has to look at the field; code that only
    // draws it can use the getter.
    EXPECT_EQ(faceDown->mCardInfo, nullptr);
    EXPECT_EQ(faceDown->GetCardInfo(), ClassicCardBaseInfo::DEFAULT_CARD());
    // A level alone does not make a record. Without CardType the level 2 is ignored and the result
    // is the same default as for an empty content.
    auto levelOnly = ReadAs<CardDiscardAction>("CardDiscardAction", "Card_2", R"({"Level":2})");
    EXPECT_EQ(levelOnly->GetCardInfo(), ClassicCardBaseInfo::DEFAULT_CARD());
    auto queen =
        ReadAs<CardDiscardAction>("CardDiscardAction", "Card_1", R"({"CardType":"QueenCard","Level":2})");
    EXPECT_EQ(queen->GetCardInfo(), Card("QueenCard", 2));
}

// ---------------------------------------------------------------------------------------------------
// Skill actions.

TEST_F(ActionCatalogue, AuditResultWithoutCardWritesEmptyAndMinusOneAndReadsNoCard) {
    auto result = std::make_shared<VSAuditResultAction>("VSAudit_1", &mInstance);
    // The result is written under "Success" as its enum number: Fail gives 0 here, and further
    // down Success gives 1 and Discard_KingCard is read from 3.
    result->Init(VSAuditResultAction::ResultType::Fail, "1001", "1002", CardRawInfo{});
    const std::string written = Written(result);
    EXPECT_EQ(written, R"({"Success":0,"SourcePlayerID":"1001","TargetPlayerID":"1002","DiscardCard":"",)"
                       R"("DiscardCardType":"","DiscardCardLevel":-1})");
    // The empty ID is what says that there is no card. The −1 and the empty type merely fill their
    // keys, and reading them leaves the record null.
    auto read = ReadAs<VSAuditResultAction>("VSAuditResultAction", "VSAudit_1", written);
    EXPECT_FALSE(read->HasDiscardCard());
    EXPECT_EQ(read->mDiscardCard.mCardInfo, nullptr);

    // The server writes "DefaultCard" and 1 for no card, in its own key order; both are ignored.
    auto server = ReadAs<InformerResultAction>(
        "InformerResultAction", "Informer",
        R"({"Success":3,"SourcePlayerID":"1001","TargetPlayerID":"1002","SourceHP":-1,"TargetHP":0,)"
        R"("DiscardCard":"","DiscardCardType":"DefaultCard","DiscardCardLevel":1})");
    EXPECT_EQ(server->mResult, VSAuditResultAction::ResultType::Discard_KingCard);
    // The type and level are filled in this content, yet no card is reported, since the empty ID
    // decides.
    EXPECT_FALSE(server->HasDiscardCard());
    // The hit point changes stand before the card keys here, whereas the writer puts them last.
    // Reading goes by key and not by position.
    EXPECT_EQ(server->mSourceHP, -1);
}

TEST_F(ActionCatalogue, InformerResultAppendsHitPointChangesAfterTheAuditKeys) {
    auto result = std::make_shared<InformerResultAction>("Informer", &mInstance);
    // Init takes the two hit point changes before the card, while the written text has them after
    // it. The order of the arguments is therefore no guide to the order of the keys.
    result->Init(VSAuditResultAction::ResultType::Success, "1001", "1002", 2, -3,
                 {"Card_4", Card("KingCard", 2)});
    EXPECT_EQ(Written(result), R"({"Success":1,"SourcePlayerID":"1001","TargetPlayerID":"1002",)"
                               R"("DiscardCard":"Card_4","DiscardCardType":"KingCard","DiscardCardLevel":2,)"
                               R"("SourceHP":2,"TargetHP":-3})");
}

TEST_F(ActionCatalogue, HoldSkillStartWithoutDiscardedCardIsRefusedOnWriting) {
    auto protect = std::make_shared<ProtectSkillStartAction>(&mInstance);
    // Init accepts the empty card without complaint; the refusal comes when the action is written.
    // The second action below has not had Init called at all and fails in the same way.
    protect->Init("1001", "1002", CardRawInfo{}, "Card_2");
    // The whole message is compared and it lacks the "Malformed ... envelope" opening used for
    // contents that arrive, since here the action itself was not filled.
    EXPECT_EQ(FailureOf([&] { protect->ToJson(); }),
              "ProtectSkillStartAction failure! mDiscardCard is null!");
    auto shame = std::make_shared<ShameSkillStartAction>(&mInstance);
    EXPECT_EQ(FailureOf([&] { shame->ToJson(); }), "ShameSkillStartAction failure! mDiscardCard is null!");
}

TEST_F(ActionCatalogue, RectifyResultKeepsEveryEntryAndHandsItToTheHooks) {
    struct RectifyHooks : ActionObjectHooks {
        std::vector<DiscardResultRecord> mSeen;
        // The list is copied out because the test does not keep the action that ReadInto returns;
        // a pointer into it would be left dangling.
        void ApplyRectifyResult(RectifyResultAction& action) override { mSeen = action.mDiscardResultList; }
    };
    auto hooks = std::make_shared<RectifyHooks>();
    ScopedHooks scope(hooks);
    // The player order is the reverse of the numerical one and the second card has only an ID, so
    // the checks below cover both the kept order and the record filled in by default.
    ReadInto(
        "RectifyResultAction", "Rectify_1",
        R"({"List":[{"PlayerID":"1002","IsSourcePlayer":0,"DiscardCardList":[{"ID":"Card_3","Type":"QueenCard",)"
        R"("Level":2},{"ID":"Card_4"}]},{"PlayerID":"1001","IsSourcePlayer":1,"DiscardCardList":[]}]})");
    ASSERT_EQ(hooks->mSeen.size(), 2u);
    EXPECT_EQ(hooks->mSeen[0].mPlayerID, "1002");
    EXPECT_FALSE(hooks->mSeen[0].mIsSource);
    ASSERT_EQ(hooks->mSeen[0].mDiscardCards.size(), 2u);
    EXPECT_EQ(hooks->mSeen[0].mDiscardCards[0].mCardInfo, Card("QueenCard", 2));
    EXPECT_EQ(hooks->mSeen[0].mDiscardCards[1].mCardInfo, ClassicCardBaseInfo::DEFAULT_CARD());
    // The source player is found by its flag and not by its place in the list: it stands second
    // here, with no cards discarded, and still has its entry.
    EXPECT_TRUE(hooks->mSeen[1].mIsSource);
}

TEST_F(ActionCatalogue, OptionalVSKeysAreLeftOutWhenThereIsNothingToName) {
    auto inspect = std::make_shared<VSInspectResultAction>("VSInspect_1", &mInstance);
    // Without Init there is nothing to name, and the keys are left out instead of being written
    // empty. The reader accepts the resulting {} and reports no card.
    EXPECT_EQ(Written(inspect), "{}");
    EXPECT_FALSE(
        ReadAs<VSInspectResultAction>("VSInspectResultAction", "VSInspect_1", "{}")->HasInspectCard());

    auto remove = std::make_shared<VSPileCardRemoveAction>("VSAssassinate_1", &mInstance);
    // An empty pile name drops the TargetPile key, while RemovedCardList stays in the text even
    // when it is empty, as the table above shows.
    remove->Init("", {"Card_1"});
    EXPECT_EQ(Written(remove), R"({"RemovedCardList":[{"ID":"Card_1"}]})");

    auto revive = std::make_shared<VSReviveResultAction>("VSRevive_1", &mInstance);
    EXPECT_EQ(Written(revive), "{}");

    auto slut = std::make_shared<SlutEndsAction>("Slut_1", &mInstance);
    // This class does it differently: the missing target is written as an empty TargetPlayerID,
    // and the reader takes the empty text to mean that there is none. The key itself does not go
    // away.
    slut->Init("1001", "", 2, 0);
    auto read = ReadAs<SlutEndsAction>("SlutEndsAction", "Slut_1", Written(slut));
    EXPECT_FALSE(read->HasTarget());

    // An inspect that names an empty card is the writer's fault: logged, and no card.
    LogLines log;
    // Leaving the key out is the way to say that there is no card. An empty value together with a
    // type gives the same result but leaves a line in the log.
    auto empty = ReadAs<VSInspectResultAction>("VSInspectResultAction", "VSInspect_1",
                                               R"({"InspectCard":"","InspectCardType":"KingCard"})");
    EXPECT_FALSE(empty->HasInspectCard());
    EXPECT_TRUE(log.Has("VSInspectResultAction: InspectCard is empty"));
}

// ---------------------------------------------------------------------------------------------------
// Scene, settlement and result actions.

TEST_F(ActionCatalogue, SceneTargetsAndSettlementsNameTheirPlayerOnlyWhenThereIsOne) {
    auto released = std::make_shared<ScenePileTargeted>("Court_1001", &mInstance);
    // Releasing a target needs no source, so the empty ID drops the key from the text.
    released->Init(false, "");
    EXPECT_EQ(Written(released), R"({"IsTargeted":0})");
    // A released target reads no source, even when one is written.
    auto read = ReadAs<ScenePileTargeted>("ScenePileTargeted", "Court_1001",
                                          R"({"IsTargeted":0,"SourcePlayerID":"1001"})");
    EXPECT_TRUE(read->mSourcePlayerID.empty());

    // The capture starts after the released target was set up and read, so the line found below
    // belongs to the targeted one.
    LogLines log;
    auto noSource = std::make_shared<ScenePileTargeted>("Court_1001", &mInstance);
    // A missing source is only logged here and does not throw, unlike the missing card of the hold
    // skills, which stops the writing.
    noSource->Init(true, "");
    EXPECT_TRUE(log.Has("ScenePileTargeted: Court_1001 is targeted without a source player"));

    auto settlement = std::make_shared<SceneSettlementAction>("Court_1001", &mInstance);
    // The reward of 7 is written without a PlayerID when nobody receives it. HasPlayer on the
    // reading side reflects that the key was absent.
    settlement->Init(7, "", "Court_1001");
    EXPECT_EQ(Written(settlement), R"({"HPReward":7,"SceneID":"Court_1001"})");
    EXPECT_FALSE(ReadAs<SceneSettlementAction>("SceneSettlementAction", "Court_1001", Written(settlement))
                     ->HasPlayer());
}

TEST_F(ActionCatalogue, FinalRewardOnlyConfirmsTheRewardsThroughTheSeatsCheck) {
    struct RewardHooks : ActionObjectHooks {
        std::vector<std::string> mPlayers;
        // The hook receives just the check of which players were rewarded, and that list is what
        // the test keeps.
        void CheckFinalReward(VSSceneFinalRewardAction& action) override {
            mPlayers = action.mRewardedPlayerList;
        }
    };
    auto hooks = std::make_shared<RewardHooks>();
    ScopedHooks scope(hooks);
    auto reward = std::make_shared<VSSceneFinalRewardAction>("VSGameplayManager", &mInstance);
    // The second player has no rewards but must still be reported, and the order 1002 before 1001
    // must survive writing and reading.
    reward->Init({{"1002", {{"Harem_1002", 4}}}, {"1001", {}}});
    ReadInto("VSSceneFinalRewardAction", "VSGameplayManager", Written(reward));
    EXPECT_EQ(hooks->mPlayers, (std::vector<std::string>{"1002", "1001"}));
}

TEST_F(ActionCatalogue, RevealWithoutHiddenCardKeysReadsAnEmptyIDAndTheDefaultRecord) {
    struct RevealHooks : ActionObjectHooks {
        int mCalls = 0;
        // Only the number of calls is counted. The content itself is checked on the action that
        // ReadAs returns.
        void ApplyReveal(RevealPlayerCardResultAction&) override { ++mCalls; }
    };
    auto hooks = std::make_shared<RevealHooks>();
    ScopedHooks scope(hooks);
    auto reveal = ReadAs<RevealPlayerCardResultAction>(
        "RevealPlayerCardResultAction", "ClassicGameplayManager",
        R"({"PlayerList":[{"playerID":"1001","cardList":[{"Index":3,"Type":"QueenCard","Level":1}]}]})");
    // The three hidden-card keys are absent, as opposed to present and empty. The ID then reads as
    // empty and the getter supplies the default record, so callers need not test for null before
    // using it.
    EXPECT_TRUE(reveal->mHiddenCardID.empty());
    EXPECT_EQ(reveal->GetHiddenCardInfo(), ClassicCardBaseInfo::DEFAULT_CARD());
    ASSERT_EQ(reveal->mPlayerList.size(), 1u);
    EXPECT_EQ(reveal->mPlayerList[0].mCardList[0].mCardIndex, 3);
    EXPECT_EQ(reveal->mPlayerList[0].mCardList[0].mCardInfo, Card("QueenCard", 1));
    // The missing hidden card does not hold back the reveal: the hook is still called, and exactly
    // once.
    EXPECT_EQ(hooks->mCalls, 1);
}

TEST_F(ActionCatalogue, ClassicResultKeepsOneEntryPerPlayer) {
    auto result = ReadAs<ClassicGameResultAction>(
        "ClassicGameResultAction", "ClassicGameplayManager",
        R"({"PlayerList":[{"playerID":"1002","totalHP":9,"totalTP":2,"isWinner":0},)"
        R"({"playerID":"1001","totalHP":18,"totalTP":4,"isWinner":1}]})");
    // The returned pointer refers to an entry of the action's own list, so the action must be kept
    // alive while it is used. For a player without a result it is null, as the last check shows.
    const ResultSetProperty* winner = result->FindPlayerResult("1001");
    ASSERT_NE(winner, nullptr);
    EXPECT_EQ(winner->mResultHP, 18);
    EXPECT_EQ(winner->mResultTP, 4);
    EXPECT_TRUE(winner->mIsWinner);
    EXPECT_FALSE(result->FindPlayerResult("1002")->mIsWinner);
    // The entries are stored as pairs in the order of the content, with 1002 in front although
    // 1001 is smaller and is the winner. Anything that shows a ranking has to sort for itself.
    EXPECT_EQ(result->mPlayerResultDict.front().first, "1002") << "the content's order is kept";
    EXPECT_EQ(result->FindPlayerResult("1003"), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Client-internal actions and the turn and phase information component.

TEST_F(ActionCatalogue, TurnProcessCarriesItsEventAndArguments) {
    LogLines log;
    // The list holds the address of this variable and not its value. The variable therefore has to
    // outlive each use of the action.
    int argument = 5;
    auto process =
        std::make_shared<PlayerTurnProcessAction>("1001", &mInstance, TurnBindFunctions::OnAddCardAction,
                                                  PlayerTurnProcessAction::ArgumentList{&argument});
    EXPECT_EQ(process->mTurnBindFunction, TurnBindFunctions::OnAddCardAction);
    ASSERT_EQ(process->mArgumentList.size(), 1u);
    // any_cast succeeds only with the exact type that was stored, here int*. Asking for int or
    // const int* would throw std::bad_any_cast, so the sender and the handler of an event must
    // agree on the argument types.
    EXPECT_EQ(*std::any_cast<int*>(process->mArgumentList[0]), 5);
    // The line is logged while the action is constructed; nothing else has been done with it by
    // this point.
    EXPECT_TRUE(log.Has("TurnProcess with OnAddCardAction"));

    auto change = std::make_shared<HPChangeAction>("1001_HP", &mInstance, 7);
    // The action carries the value from before the change, since by the time it is handled the
    // property can already hold the new one.
    EXPECT_EQ(change->mOldValue, 7);
}

TEST(TurnPhaseInfoComponentTest, IsStaticUnderItsFixedIDAndSurvivesSelfDelete) {
    // This test uses an instance of its own and not the fixture's, so the component it registers
    // does not meet any that the fixture sets up.
    ActionTest::ActionTestInstance instance;
    // The cast passes the instance as the interface type. Create is a template, and without the
    // cast it would work with the pointer type of the test class.
    auto* info = KeyDictHandler::Create<TurnPhaseInfoComponent>(static_cast<IGameplayInstance*>(&instance));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetPropertyID(), "TurnPhaseInfo");
    EXPECT_TRUE(info->GetIsStatic());
    EXPECT_TRUE(info->Update());
    // A static component stays for the whole match: SelfDelete leaves it registered, and looking
    // it up under its ID gives the same object. The pointer in info can thus still be used below.
    info->SelfDelete();
    EXPECT_EQ(instance.GetKeyDictHandler()->GetRegisteredComponent("TurnPhaseInfo", true), info);

    // Turn reports addressed to it take the base handling: nothing happens to it.
    auto report = std::make_shared<PhaseStartAction>(static_cast<IGameplayInstance*>(&instance));
    report->Init("PresentCardPhase");
    // The report is delivered under its own target ID, which also proves that a PhaseStartAction
    // made without a target finds this component.
    instance.GetKeyDictHandler()->HandleAction(report->mTargetID, report);
    EXPECT_FALSE(info->GetIsHighlighted());
}

} // namespace
