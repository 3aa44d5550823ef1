// Round scripts of the test table shared by the table's own tests and the client's round tests.
#pragma once

// The first whole round: the client at chair 1, chair 2 the banker. The banker discards the 9
// the client holds two of; the client pungs it and discards its red dragon, which chair 3 pungs;
// chair 3 and then chair 2 discard, and the client draws the east wind that completes its hand.
// The wild tile is the white dragon (after the indicator 36), which nobody holds.
inline constexpr char kFirstRoundScript[] = R"(# one round, won by the client on its own draw
own 1
banker 2
dice 3 5 2 6
indicator 36
hand 1 9 9 1 2 3 11 12 13 21 22 23 31 35
hand 2 14 15 16 24 25 26 32 32 34 5 6 7 19 9
hand 3 35 35 17 18 27 28 33 33 8 4 29 15 24
draws 34 31
takes 3 pung
claim-seconds 5
)";

// The client passes and loses: the banker discards the 9 the client holds two of, the client
// passes it, draws the north wind and discards its red dragon, on which chair 3 wins (a run of
// the nine characters, a run of the bamboos and the dragon pair).
inline constexpr char kPassRoundScript[] = R"(# one round, won by chair 3 on the client's discard
own 1
banker 2
dice 3 5 2 6
indicator 36
hand 1 9 9 1 2 3 11 12 13 21 22 23 31 35
hand 2 14 15 16 24 25 26 32 32 34 5 6 7 19 9
hand 3 1 2 3 4 5 6 7 8 9 11 12 13 35
draws 34
takes 3 win
claim-seconds 5
)";

// A short round: the banker discards the 19 it was dealt last and chair 3 wins on it at once; the
// client (chair 1) is offered nothing. A table plays it again round after round.
inline constexpr char kQuickRoundScript[] = R"(# chair 3 wins on the banker's first discard
own 1
banker 2
dice 3 5 2 6
indicator 36
hand 1 9 9 1 2 3 11 12 13 21 22 23 31 35
hand 2 14 15 16 24 25 26 32 32 34 5 6 7 33 19
hand 3 1 2 3 4 5 6 7 8 9 11 12 13 19
takes 3 win
claim-seconds 5
)";
