#pragma once

namespace PalaceTest {

// Puts back the class hooks that the card and skill classes give the table readers at start-up (class
// exists, class derives, skill object factory, card class exists). Tests that clear them to load tables
// naming classes that do not exist call this when they end, so that later tests read tables the way the
// client does.
void RestoreTableHooks();

// The test binary installs a table loader over the repository's data/ folder before the first test runs,
// so that a test which builds an instance works when it runs alone, in a process of its own. Tests that
// need another loader, or none, install theirs for their own length and put this one back.

} // namespace PalaceTest
