/*
 * Registers the actions used by the tests and defines how they read and write their content.
 * Readers take their values out of the envelope's content, and writers fill a content object that
 * is handed to them. Some actions have only one of the two directions here.
 */
#include "tests/engine/actions/TestActions.h"

#include <nlohmann/json.hpp>

REGISTER_ENGINE_ACTION(TestExampleRewardAction)
REGISTER_ENGINE_ACTION(TestNoContentAction)
REGISTER_ENGINE_ACTION(TestClientInternalAction)
REGISTER_ENGINE_ACTION(TestToServerOnlyAction)
REGISTER_ENGINE_ACTION(TestRecieveFromServerAction)
REGISTER_ENGINE_ACTION(TestBroadCastOnlyAction)
REGISTER_ENGINE_ACTION(TestNormalAction)
REGISTER_ENGINE_ACTION(TestServerCheckAction)
REGISTER_ENGINE_ACTION(TestTurnPhaseInfoAction)
REGISTER_ENGINE_ACTION(TestStandInAction)
REGISTER_ENGINE_ACTION(TestListenedBaseAction)
REGISTER_ENGINE_ACTION(TestListenedDerivedAction)
REGISTER_ENGINE_ACTION(TestLooseReaderAction)

namespace GameplayEngine::Actions {

using nlohmann::ordered_json;

void TestExampleRewardAction::InitFromJsonData(const ordered_json& envelope) {
    const ordered_json& content = ContentOf(envelope);
    mPlayerID = ReadString(content, "PlayerID");
    mHPReward = ReadInt(content, "HPReward");
    // The last argument is the value for an absent key: false here and -1 for SourceTick. PlayerID
    // and HPReward are read without one.
    mIsBonus = ReadFlag(content, "IsBonus", false);
    mSourceTick = ReadInt64(content, "SourceTick", -1);
}

void TestExampleRewardAction::ContentWriter(ordered_json& content) const {
    content["PlayerID"] = mPlayerID;
    content["HPReward"] = mHPReward;
    // Written as the number 1 or 0, not as a JSON bool.
    content["IsBonus"] = mIsBonus ? 1 : 0;
    content["SourceTick"] = mSourceTick;
}

void TestToServerOnlyAction::ContentWriter(ordered_json& content) const {
    content["Value"] = mValue;
}

void TestRecieveFromServerAction::InitFromJsonData(const ordered_json& envelope) {
    mValue = ReadInt(ContentOf(envelope), "Value");
}

void TestBroadCastOnlyAction::InitFromJsonData(const ordered_json& envelope) {
    mValue = ReadInt(ContentOf(envelope), "Value");
}
void TestBroadCastOnlyAction::ContentWriter(ordered_json& content) const {
    content["Value"] = mValue;
}

void TestNormalAction::InitFromJsonData(const ordered_json& envelope) {
    mValue = ReadInt(ContentOf(envelope), "Value");
}
void TestNormalAction::ContentWriter(ordered_json& content) const {
    content["Value"] = mValue;
}

void TestServerCheckAction::InitFromJsonData(const ordered_json& envelope) {
    mValue = ReadInt(ContentOf(envelope), "Value");
}
void TestServerCheckAction::ContentWriter(ordered_json& content) const {
    content["Value"] = mValue;
}

void TestTurnPhaseInfoAction::ContentWriter(ordered_json& content) const {
    content["Value"] = 3;
}

void TestStandInAction::ContentWriter(ordered_json& content) const {
    // Uses two keys of TestExampleRewardAction and leaves out IsBonus and SourceTick, the two for
    // which that reader has fallbacks.
    content["PlayerID"] = "stand-in";
    content["HPReward"] = 4;
}

void TestLooseReaderAction::InitFromJsonData(const ordered_json& envelope) {
    // Bypasses ContentOf and ReadInt, so errors are nlohmann exceptions: at throws for an absent
    // key and get for a text. A fraction is cut, so 2.7 becomes 2.
    mValue = envelope.at("Content").at("Value").get<int>();
}

} // namespace GameplayEngine::Actions
