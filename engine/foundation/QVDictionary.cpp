#include "engine/foundation/QVDictionary.h"

// QVDictionary is a template and lives in its header; this unit only checks that the header stands on
// its own.
