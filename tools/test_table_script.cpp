// The round script of the test table: its reader and the checks of a whole script.
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "tools/test_table.h"
#include "tools/test_table_internal.h"

namespace {

// Reads a script line by line into a local TableScript, and hands it to the caller only when the
// whole text holds. Each statement is checked as it is read, with one count of placed tiles shared
// by hands, draws, replacements and indicator. Checks that depend on several statements, such as
// hand sizes against the banker or draws against the dice, wait until the last line, since
// statements may come in any order. The first error stops the reading and gives its line and a
// message.
constexpr int kCopies = 4;
// The wall of 136 tiles less the 53 dealt: the draws from both ends and the wild indicator.
constexpr int kAfterDeal = 136 - 53;

// The gaps 10, 20 and 30 are no kinds. That leaves 34 kinds, which at four copies each make the
// 136 tiles of the wall.
bool IsTileKind(long long k) {
  return (k >= 1 && k <= 9) || (k >= 11 && k <= 19) || (k >= 21 && k <= 29) || (k >= 31 && k <= 37);
}

bool ReadNumber(const std::string& word, long long low, long long high, long long& value) {
  // Twelve characters at most keep the sum below far inside a long long, so it cannot overflow
  // before the range check.
  if (word.empty() || word.size() > 12) return false;
  std::size_t i = word[0] == '-' ? 1 : 0;
  if (i == word.size()) return false;
  long long v = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    v = v * 10 + (word[i] - '0');
  }
  value = word[0] == '-' ? -v : v;
  // value is written even when it is out of range, so callers may use it only after a true return.
  return value >= low && value <= high;
}

struct ClaimWord {
  const char* name;
  int bit;
};
// Discard tests these bits against the engine's claim options, so they must stay the same as the
// engine's. "pung win" gives 1 | 8 = 9.
constexpr ClaimWord kClaimWords[] = {{"pung", 1}, {"kong", 2}, {"chow", 4}, {"win", 8}};

}  // namespace

bool ParseTableScript(const std::string& text, TableScript& out, TableScriptError& error) {
  TableScript s;
  // Indexed by the kind itself, 1 to 37.
  std::array<int, 40> placed{};  // tiles of each kind the script places
  // Lines count from 1, so 0 means that the chair has no such statement.
  std::array<int, test_table_detail::kChairs> handLine{}, takesLine{};
  int drawsLine = 0, replacementsLine = 0;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  // Returns false in every case, so that a check can report and leave in one return.
  const auto fail = [&](int at, std::string message) {
    error.line = at;
    error.message = std::move(message);
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    const std::size_t hash = line.find('#');
    // A '#' cuts the line wherever it stands, even inside a word.
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb)) continue;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    long long v = 0;
    // One number in [low, high] as the statement's only argument.
    const auto single = [&](long long low, long long high, const char* what, int& into) {
      if (args.size() != 1 || !ReadNumber(args[0], low, high, v))
        return fail(number, verb + " wants " + what);
      into = static_cast<int>(v);
      return true;
    };
    // Kinds from args[first] on, counted against the four copies of each kind.
    const auto kinds = [&](std::size_t first, std::vector<int>& into) {
      for (std::size_t i = first; i < args.size(); ++i) {
        // The kind test must come before the count: ReadNumber lets numbers up to 99 through, but
        // placed has only 40 places.
        if (!ReadNumber(args[i], 0, 99, v) || !IsTileKind(v))
          return fail(number, "\"" + args[i] + "\" is not a tile kind");
        // The count runs over the whole script: kind 9 twice in one hand and once in another
        // leaves one more for the draws.
        if (++placed[static_cast<std::size_t>(v)] > kCopies)
          return fail(number, "five tiles of kind " + args[i]);
        into.push_back(static_cast<int>(v));
      }
      return true;
    };
    if (verb == "own") {
      if (!single(0, 3, "a chair 0-3", s.ownChair)) return false;
    } else if (verb == "banker") {
      if (!single(0, 3, "a chair 0-3", s.banker)) return false;
    } else if (verb == "seed") {
      // The limit is the largest 32-bit unsigned value, so the cast below loses nothing.
      if (args.size() != 1 || !ReadNumber(args[0], 0, 4294967295LL, v))
        return fail(number, "seed wants a number 0-4294967295");
      s.seed = static_cast<std::uint32_t>(v);
    } else if (verb == "dice") {
      if (args.size() != 4) return fail(number, "dice wants four dice 1-6");
      for (std::size_t i = 0; i < 4; ++i) {
        if (!ReadNumber(args[i], 1, 6, v)) return fail(number, "dice wants four dice 1-6");
        s.dice[i] = static_cast<int>(v);
      }
    } else if (verb == "hand") {
      if (args.empty() || !ReadNumber(args[0], 0, 3, v))
        return fail(number, "hand wants a chair 0-3 and kinds");
      // Taken out of v now, because kinds reads its numbers into the same v.
      const int chair = static_cast<int>(v);
      if (handLine[static_cast<std::size_t>(chair)] != 0)
        return fail(number, "chair " + args[0] + "'s hand is given twice");
      handLine[static_cast<std::size_t>(chair)] = number;
      if (!kinds(1, s.hands[static_cast<std::size_t>(chair)])) return false;
    } else if (verb == "draws") {
      // Several draws statements add up in order; a later complaint about their number names the
      // last one.
      drawsLine = number;
      if (!kinds(0, s.draws)) return false;
    } else if (verb == "replacements") {
      replacementsLine = number;
      if (!kinds(0, s.replacements)) return false;
    } else if (verb == "indicator") {
      std::vector<int> one;
      if (args.size() != 1) return fail(number, "indicator wants one tile kind");
      // Goes through kinds so that the indicator counts as one of its kind's four copies. The
      // single argument checked above makes one[0] exist.
      if (!kinds(0, one)) return false;
      s.indicator = one[0];
    } else if (verb == "turn-seconds") {
      if (!single(1, 600, "seconds 1-600", s.turnSeconds)) return false;
    } else if (verb == "claim-seconds") {
      // The engine's claim window is these seconds less one: a window needs two.
      if (!single(2, 600, "seconds 2-600", s.claimSeconds)) return false;
    } else if (verb == "full-claim-wait") {
      if (!single(0, 1, "0 or 1", s.fullClaimWait)) return false;
    } else if (verb == "chow") {
      if (!single(0, 1, "0 or 1", s.chowAllowed)) return false;
    } else if (verb == "takes") {
      if (args.size() < 2 || !ReadNumber(args[0], 0, 3, v))
        return fail(number, "takes wants a chair 0-3 and claims");
      const std::size_t chair = static_cast<std::size_t>(v);
      takesLine[chair] = number;
      for (std::size_t i = 1; i < args.size(); ++i) {
        int bit = 0;
        for (const ClaimWord& w : kClaimWords) {
          if (args[i] == w.name) bit = w.bit;
        }
        if (bit == 0) return fail(number, "\"" + args[i] + "\" is not a claim (pung, chow, kong, win)");
        // Claims add up, within a line and over several lines for the same chair; naming one twice
        // changes nothing.
        s.takes[chair] |= bit;
      }
    } else {
      return fail(number, "unknown statement \"" + verb + "\"");
    }
  }

  // The checks of the whole script, named by the line they concern.
  for (int c = 0; c < test_table_detail::kChairs; ++c) {
    const std::size_t n = s.hands[static_cast<std::size_t>(c)].size();
    const std::size_t want = c == s.banker ? 14 : 13;
    // Only a hand that was given is checked, so a chair may be left out. With banker 2, chair 2
    // needs 14 tiles and the others 13.
    if (handLine[static_cast<std::size_t>(c)] != 0 && n != want) {
      return fail(handLine[static_cast<std::size_t>(c)],
                  "chair " + std::to_string(c) + "'s hand holds " + std::to_string(n) +
                      " tiles, the deal gives it " + std::to_string(want));
    }
  }
  if (s.takes[static_cast<std::size_t>(s.ownChair)] != 0) {
    return fail(takesLine[static_cast<std::size_t>(s.ownChair)],
                "chair " + std::to_string(s.ownChair) + " is the client's: it takes no scripted claims");
  }
  // The front draws end where the wild indicator stands, 2 x (third + fourth die) before the wall's
  // start; the tail draws take the places between the indicator and the start.
  const int back = 2 * (s.dice[2] + s.dice[3]);
  // Dice 3 5 2 6 give back = 2 x (2 + 6) = 16, so 83 - 16 = 67 tiles come from the front and 15
  // from the tail. The one left over is the indicator's own place: 67 + 15 + 1 = 83.
  const int front = kAfterDeal - back, tail = back - 1;
  if (static_cast<int>(s.draws.size()) > front) {
    return fail(drawsLine, "more tiles than the wall holds: " + std::to_string(s.draws.size()) +
                               " draws from the front, the wall gives " + std::to_string(front));
  }
  if (static_cast<int>(s.replacements.size()) > tail) {
    return fail(replacementsLine, "more tiles than the wall holds: " + std::to_string(s.replacements.size()) +
                                      " replacements from the tail, the wall gives " + std::to_string(tail));
  }
  // The first write to out: a script that fails leaves the caller's old one as it was.
  out = std::move(s);
  error = {};
  return true;
}
