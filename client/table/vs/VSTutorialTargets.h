#pragma once

#include <string>
#include <vector>

namespace Platform {
class Runtime;
}

namespace PalaceClient::VS {

// What a tutorial lesson on the VS table may do to the table's own controls. The story layer's overlay
// (which plays the lesson) calls these; the table knows no story player. The controls are found in the
// VS table's scene tree as VSSceneManager::Build makes it.
class VsPlotActions {
public:
    enum class ActionTypes {
        expandCards = 0,
        shrinkCards = 1,
        skip2Next = 2,
        cardsFolderAction = 3,
        nextButtonState = 4,
        chargeButtonState = 5,
        triggerButtonState = 6,
        interactiveState = 7,
        cardDropsInScene = 8,
        remainCardsState = 9,
    };
    // The member named by a lesson's "action" text; false for an unknown name.
    static bool Parse(const std::string& name, ActionTypes* type);
};

class VSTutorialTargets {
public:
    // Runs one cards action of a lesson with its state and, for cardDropsInScene, the hand card indices.
    // The trigger button and the interactive panel belong to the overlay itself, and this table has no
    // remaining-cards control: those answer false and change nothing, as does an action whose control is
    // not on the table now. Hand card indices beyond the hand are skipped.
    static bool CardsAction(Platform::Runtime& runtime, VsPlotActions::ActionTypes action, bool state,
                            const std::vector<int>& cardsIndex = {});
    // Every owner's hand card takes taps again, then the listed ones do not; an index beyond the hand is
    // logged as an error ("<index> is not in myCards!"). Returns the number of hand cards.
    static int SetInvalidCards(Platform::Runtime& runtime, const std::vector<int>& cards);
    // The owner's hand cards in the order the hand shows them.
    static int HandCardCount(Platform::Runtime& runtime);
};

} // namespace PalaceClient::VS
