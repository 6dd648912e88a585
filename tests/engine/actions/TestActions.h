#pragma once

// Small action classes used only by the action-layer tests. They live in the action namespace so that
// envelopes name them like real ones ("GameplayEngine.Actions." + class name).

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/actions/BroadCastOnlyAction.h"
#include "engine/actions/ClientInternalAction.h"
#include "engine/actions/NormalAction.h"
#include "engine/actions/RecieveFromServerAction.h"
#include "engine/actions/ServerCheckAction.h"
#include "engine/actions/ToServerOnlyAction.h"
#include "engine/actions/TurnPhaseInfoActionBase.h"

namespace GameplayEngine::Actions {

// The worked example of a concrete action: a server-checked reward with two required keys and two
// optional ones. It shows the constructor forms, Init, the content writer and reader, and the
// registration (in TestActions.cpp).
class TestExampleRewardAction : public ServerCheckAction {
public:
    // The form that creation from an envelope uses.
    TestExampleRewardAction(const std::string& targetID, IGameplayInstance* instance)
        : ServerCheckAction(targetID, instance) {}
    // A maker's form.
    void Init(const std::string& playerID, int hpReward) {
        mPlayerID = playerID;
        mHPReward = hpReward;
    }

    void InitFromJsonData(const nlohmann::ordered_json& envelope) override;
    void ContentWriter(nlohmann::ordered_json& content) const override;

    std::string mPlayerID;
    int mHPReward = 0;
    bool mIsBonus = false;
    std::int64_t mSourceTick = -1;
};

// A class without content, counting how often it is asked to read one.
class TestNoContentAction : public NormalAction {
public:
    using NormalAction::NormalAction;
    void InitFromJsonData(const nlohmann::ordered_json& envelope) override {
        ++mInitCalls;
        NormalAction::InitFromJsonData(envelope);
    }
    int mInitCalls = 0;
};

// One class of each routing kind. The ones that may be written carry a single "Value".
class TestClientInternalAction : public ClientInternalAction {
public:
    using ClientInternalAction::ClientInternalAction;
};

class TestToServerOnlyAction : public ToServerOnlyAction {
public:
    using ToServerOnlyAction::ToServerOnlyAction;
    void ContentWriter(nlohmann::ordered_json& content) const override;
    int mValue = 3;
};

class TestRecieveFromServerAction : public RecieveFromServerAction {
public:
    using RecieveFromServerAction::RecieveFromServerAction;
    void InitFromJsonData(const nlohmann::ordered_json& envelope) override;
    int mValue = 0;
};

class TestBroadCastOnlyAction : public BroadCastOnlyAction {
public:
    using BroadCastOnlyAction::BroadCastOnlyAction;
    void InitFromJsonData(const nlohmann::ordered_json& envelope) override;
    void ContentWriter(nlohmann::ordered_json& content) const override;
    int mValue = 3;
};

class TestNormalAction : public NormalAction {
public:
    using NormalAction::NormalAction;
    void InitFromJsonData(const nlohmann::ordered_json& envelope) override;
    void ContentWriter(nlohmann::ordered_json& content) const override;
    int mValue = 3;
};

class TestServerCheckAction : public ServerCheckAction {
public:
    using ServerCheckAction::ServerCheckAction;
    void InitFromJsonData(const nlohmann::ordered_json& envelope) override;
    void ContentWriter(nlohmann::ordered_json& content) const override;
    int mValue = 3;
};

class TestTurnPhaseInfoAction : public TurnPhaseInfoActionBase {
public:
    using TurnPhaseInfoActionBase::TurnPhaseInfoActionBase;
    void ContentWriter(nlohmann::ordered_json& content) const override;
};

// Stands for another class on the wire, as the game server's result actions do.
class TestStandInAction : public NormalAction {
public:
    using NormalAction::NormalAction;
    std::string GetActionType() const override { return "TestExampleRewardAction"; }
    void ContentWriter(nlohmann::ordered_json& content) const override;
};

// A base and a subclass, for exact-class listening.
class TestListenedBaseAction : public NormalAction {
public:
    using NormalAction::NormalAction;
};

class TestListenedDerivedAction : public TestListenedBaseAction {
public:
    using TestListenedBaseAction::TestListenedBaseAction;
};

// Reads its content with the JSON library's own accessors, which throw their own exceptions on a
// wrong type.
class TestLooseReaderAction : public NormalAction {
public:
    using NormalAction::NormalAction;
    void InitFromJsonData(const nlohmann::ordered_json& envelope) override;
    int mValue = 0;
};

} // namespace GameplayEngine::Actions
