#pragma once

#include <memory>

namespace PalaceClient {

// Installs what the client supplies to the engine, once at start-up: tables and texts through the
// resource loader, the replay and guide flags of the client data, a player's display name from the
// room's seats (the id itself when nobody holds it; guide mode's scripted names), and the signed-in
// player's default card group as the collection that fills a guide battle's human deck. Returns false
// when this engine has no such interface yet (the loader alone is installed then).
bool InstallClientEngineServices();

} // namespace PalaceClient
