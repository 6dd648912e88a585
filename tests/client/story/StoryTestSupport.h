#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "client/story/GalUICtr.h"
#include "client/story/GuideSceneController.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {

// A story scene controller that does nothing when its scene starts (no record request), so a test can
// host a player in "the story scene" without a server.
class QuietStoryScene : public PalaceClient::GuideSceneController {
protected:
    void StartInternal() override {}
};

// A player built with the story's widgets over a data folder of the test's own, on the stepped clock.
class StoryPlayerFixture : public ClientFixture {
protected:
    void SetUp() override;
    // Writes play/<path>.json with these steps.
    void WriteScript(const std::string& path, const nlohmann::ordered_json& steps);
    // Makes the player, hosted in the quiet story scene when `inStoryScene`.
    PalaceClient::GalUICtr* MakePlayer(bool inStoryScene);
    // Steps the clock by this many seconds in frames of 1/60 s.
    void Run(double seconds);
    // A tap on the player's tap area.
    void Tap();

    PalaceClient::GalUICtr* mPlayer = nullptr;
    QuietStoryScene* mScene = nullptr;
};

} // namespace PalaceClientTests
