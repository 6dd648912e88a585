#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/table/InGameSceneManager.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {

// A room socket that records what the table sends and hands out queued messages.
class FakeTableSocket final : public PalaceClient::ITableSocket {
public:
    bool mDryRun = true;
    bool mConnected = true;
    bool mClosesConnection = false;
    int mDisconnects = 0;
    std::deque<std::string> mIncoming;
    std::vector<std::string> mSent;

    bool DryRun() const override { return mDryRun; }
    void SetDryRun(bool dryRun) override { mDryRun = dryRun; }
    bool IfConnected() const override { return mConnected; }
    void SetIfConnected(bool connected) override { mConnected = connected; }
    std::optional<std::string> TakeMessage() override {
        if (mIncoming.empty())
            return std::nullopt;
        std::string front = mIncoming.front();
        mIncoming.pop_front();
        return front;
    }
    void Talk(const std::string& message) override { mSent.push_back(message); }
    void Disconnect(bool) override { ++mDisconnects; }
    void SetPlayerChoosesToCloseConnection(bool closes) override { mClosesConnection = closes; }
};

// A guide-battle host that only counts.
class CountingOfflineHost final : public PalaceClient::IOfflineMatchHost {
public:
    int mStops = 0;
    std::shared_ptr<GameplayEngine::GameplayInstance> StartGuideBattle(const std::string&, const std::string&,
                                                                       int) override {
        return nullptr;
    }
    void Stop() override { ++mStops; }
};

// A server message as the room server frames it: {"clientAction": {...}}.
std::string ServerMessage(int actionID, const std::string& clientActionMembers);

} // namespace PalaceClientTests
