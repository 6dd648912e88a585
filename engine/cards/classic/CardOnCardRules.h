#pragma once

#include "engine/foundation/ClassicCardBaseInfo.h"

namespace GameplayEngine::CardOnCardRules {

// Behead and Inspect reach into another seat's hand. The server works out what a use does to both seats
// (Outcome); the using client accepts a server result only when it is one the card record allows
// (IsAccepted). Both sides take the rule from here.

// The class name of the card that turns a Behead back on the beheading seat.
inline constexpr const char* KING_CARD_CLASS = "KingCard";
// A beheaded card of at least this many hit points costs its owner the Behead card's attack.
inline constexpr int BEHEAD_HITS_FROM_HP = 5;
// The client also accepts the King's outcome for any beheaded card of exactly this many hit points,
// whatever its class (the King's own record has them): a 10-point card counts as a king there.
inline constexpr int BEHEAD_KING_HP = 10;
// An inspected card of at least this many hit points costs its owner the Inspect card's attack (and the
// inspecting seat recovers the Inspect card's recovery); a weaker one changes nothing.
inline constexpr int INSPECT_HITS_FROM_HP = 4;

// The hit-point changes of one use: the using seat's and the target seat's.
struct Outcome {
    int mSourceChange = 0;
    int mTargetChange = 0;
};

// The record's class is the King's.
bool IsKing(const ClassicCardBaseInfo& record);

// Behead with a card of that attack and recovery on the beheaded card: a strong card costs the target the
// attack; the King costs the source its own and the King's attack, any other card gives the source the
// recovery.
Outcome BeheadOutcome(int attack, int recover, const ClassicCardBaseInfo& beheaded);
// Whether a client accepts the server's changes for a Behead of that attack and recovery.
bool IsAcceptedBehead(int attack, int recover, const ClassicCardBaseInfo& beheaded, int sourceChange,
                      int targetChange);

// Inspect with a card of that attack and recovery on the inspected card.
Outcome InspectOutcome(int attack, int recover, const ClassicCardBaseInfo& inspected);
// Whether a client accepts the server's target change for an Inspect of that attack (the source's
// change is not checked).
bool IsAcceptedInspect(int attack, const ClassicCardBaseInfo& inspected, int targetChange);

} // namespace GameplayEngine::CardOnCardRules
