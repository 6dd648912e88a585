#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/cards/CardBase.h"

namespace GameplayEngine {
namespace Cards {

// The face-down placeholder: it stands, under the real card's property ID, for every card that this
// instance may not see (the deck, the other seats' hands). It carries the default record
// (ClassicCardBaseInfo::DEFAULT_CARD) until a move or a discard tells the instance what the card is.
class DefaultCard : public CardBase {
public:
    static constexpr int DEFAULT_LEVEL = 1;
    static constexpr int DEFAULT_TYPE_ID = -1;
    static constexpr std::string_view DEFAULT_NAME = "DefaultCard";

    using CardBase::CardBase;
    ~DefaultCard() override;

    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
};

} // namespace Cards
} // namespace GameplayEngine
