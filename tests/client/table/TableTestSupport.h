#pragma once

#include <array>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/table/InGameSceneManager.h"
#include "platform/gfx/PixelImage.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/ui/UISystem.h"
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

// A table on the screen, as the play and replay runs use it: the dummy video driver's window at 1280 x 720,
// the built placeholder art, a UI system on the runtime, a recording sound device, the shipped engine
// tables and the test's own extra settings. TearDown puts the table services and settings back and closes
// the window; a fixture that runs a match stops it first.
class TableScreenFixture : public ClientFixture {
protected:
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 720;

    // Opens the window and the UI, loads the shipped tables (the Classic skills too unless told not to) and
    // adds the settings ("KEY,value" lines) under the name.
    void OpenTableScreen(const std::string& extraSettings, const std::string& origin,
                         bool classicSkills = true);
    void TearDown() override;
    // The next frame's picture (one frame is stepped).
    Platform::Gfx::PixelImage Capture();

    Platform::Gfx::RenderDevice mDevice;
    std::unique_ptr<Platform::UI::UISystem> mUI;
};

// Writes the picture as name.png into the folder (made when missing).
void SaveTablePicture(const std::filesystem::path& folder, const std::string& name,
                      const Platform::Gfx::PixelImage& image);

// The mean colour of a rectangle of the picture (clipped to it), and the distance of two colours (the sum
// of the channel differences).
std::array<double, 3> MeanColour(const Platform::Gfx::PixelImage& image, int x0, int y0, int x1, int y1);
double ColourDistance(const std::array<double, 3>& a, const std::array<double, 3>& b);

} // namespace PalaceClientTests
