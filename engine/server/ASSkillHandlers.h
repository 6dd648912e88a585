#pragma once

// The server's handlers of the Classic and VS skill actions and their result messages.

namespace GameplayEngine {} // namespace GameplayEngine
