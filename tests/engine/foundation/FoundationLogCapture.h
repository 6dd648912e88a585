#pragma once

#include "tests/support/LogCapture.h"

namespace GameplayEngine::FoundationTest {

// The foundation tests capture the main log's console lines with the shared capture (the test binary
// already runs in a temporary persistent data folder of its own).
using LogCapture = PalaceTest::LogCapture;

} // namespace GameplayEngine::FoundationTest
