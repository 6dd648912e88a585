#pragma once

#include <cstddef>

namespace PalaceTest {

// The number of threads the process runs now, for tests that show a piece of work leaves no thread
// behind. A thread whose join has returned can stay listed for a moment until the kernel reaps it, so
// the count is taken again until it has stopped falling (within a fraction of a second); a thread that
// really stays is still counted.
size_t ProcessThreadCount();

} // namespace PalaceTest
