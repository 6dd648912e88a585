#pragma once

#include <string>
#include <vector>

#include "engine/turns/controls/GameResultDialogBase.h"

namespace GameplayEngine {

// The VS result ("VSGameResultDialog"). There are no allies in VS; when every player ends with the same
// HP the summary also says it was a tie.
class VSGameResultDialog : public GameResultDialogBase {
public:
    VSGameResultDialog(const std::string& id, IGameplayInstance* instance);

    void SetResult(const std::vector<PlayerBase*>& players) override;
};

} // namespace GameplayEngine
