#pragma once

// The choice buttons share one header with their base.
#include "engine/turns/controls/TradeAndOtherOptionButton.h"
