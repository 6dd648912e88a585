#pragma once

#include <memory>
#include <string>
#include <vector>

namespace GameplayEngine {
class GameplayInstance;
} // namespace GameplayEngine

namespace Platform {
class SceneObject;
} // namespace Platform

namespace PalaceClient {

class GameplaySceneBase;

// Replay mode of the two tables: the recorded match the player chose is played into the table by the
// engine's offline-match host (no server, no computer seats: the recording holds what they sent), and the
// table takes no input from the player while it plays. A shade lies over the table and its dialogs and
// takes every touch; only the exit and the game-speed control lie above it. The result screen, which the
// shade does not cover once it shows, leads back to the menu.
//
// Main thread only. At most one replay plays at a time.
class ReplayTable {
public:
    // The panel depths of the shade and of the controls above it, per table: above the table's own
    // dialogs, below the result screen (Classic) and the shared notices.
    static constexpr int CLASSIC_SHADE_DEPTH = 15;
    static constexpr int VS_SHADE_DEPTH = 1100;

    // Starts the replay of a folder (its "CommandList.txt") and returns the recording seat's instance,
    // started. A replay still playing is stopped first. The game speed is the setting REPLAY_SPEED. A
    // folder that cannot be played raises QVException with the engine's message.
    static std::shared_ptr<GameplayEngine::GameplayInstance> Start(const std::string& folder);
    // Stops the replay and deletes its instance; nothing without one. Safe to call twice.
    static void Stop();
    // Whether a replay was started and its log is still playing.
    static bool IsPlaying();
    // Whether a replay (playing or played to its end) has an instance.
    static bool HasReplay();
    // Makes Start the VS table's replay starter. Called once where the tables are registered.
    static void InstallOnTables();

    // Builds the hidden shade of a table under its camera: a screen-covering tap catcher with the
    // replay caption at height `captionY` (where the table leaves room for it), at panel depth `depth`,
    // and an empty "ReplayControls" layer at depth + 1.
    static Platform::SceneObject* BuildShade(Platform::SceneObject* camera, int depth, float captionY);
    static constexpr float CLASSIC_CAPTION_Y = 470;
    // The VS table's tip strip runs along the top; the caption sits at the foot of the board.
    static constexpr float VS_CAPTION_Y = -500;
    // Replay mode begins on a table: the controls named (children of the camera) move into the layer
    // above the shade, and the quit confirmation's "UILabel" under `ensureDialogue` (when given) reads
    // the replay's text. The scene shows its shade and speed button itself.
    static void EnterReplayMode(GameplaySceneBase& scene, const std::vector<std::string>& controls,
                                Platform::SceneObject* ensureDialogue);
};

} // namespace PalaceClient
