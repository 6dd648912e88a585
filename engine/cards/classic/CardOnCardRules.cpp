/*
 * Turns the attack and recovery of a played card and the record of the card it hits into hit-point
 * changes, and checks reported changes against the same rule. The functions share no state and
 * depend on their arguments alone. A threshold or sign changed in an outcome function needs the
 * same change in its acceptance function, or clients will refuse the server's results.
 */
#include "engine/cards/classic/CardOnCardRules.h"

namespace GameplayEngine::CardOnCardRules {

bool IsKing(const ClassicCardBaseInfo& record) {
    return record.GetCardClassName() == KING_CARD_CLASS;
}

Outcome BeheadOutcome(int attack, int recover, const ClassicCardBaseInfo& beheaded) {
    Outcome outcome;
    // With attack 3 and recovery 2, a non-king of 6 hit points gives target -3 and source 2, and
    // one of 4 gives target 0 and source 2.
    outcome.mTargetChange = beheaded.mHP >= BEHEAD_HITS_FROM_HP ? -attack : 0;
    outcome.mSourceChange = IsKing(beheaded) ? -(attack + beheaded.mAttack) : recover;
    return outcome;
}

bool IsAcceptedBehead(int attack, int recover, const ClassicCardBaseInfo& beheaded, int sourceChange,
                      int targetChange) {
    const int hp = beheaded.mHP;
    const bool hits = hp >= BEHEAD_HITS_FROM_HP && targetChange == -attack;
    const bool recovers = hp < BEHEAD_HITS_FROM_HP && targetChange == 0 && sourceChange == recover;
    const int kingChange = IsKing(beheaded) ? -(attack + beheaded.mAttack) : 0;
    const bool kingOutcome = hp == BEHEAD_KING_HP && sourceChange == kingChange;
    return hits || recovers || kingOutcome;
}

Outcome InspectOutcome(int attack, int recover, const ClassicCardBaseInfo& inspected) {
    const bool hits = inspected.mHP >= INSPECT_HITS_FROM_HP;
    return Outcome{hits ? recover : 0, hits ? -attack : 0};
}

bool IsAcceptedInspect(int attack, const ClassicCardBaseInfo& inspected, int targetChange) {
    return inspected.mHP >= INSPECT_HITS_FROM_HP ? targetChange == -attack : targetChange == 0;
}

} // namespace GameplayEngine::CardOnCardRules
