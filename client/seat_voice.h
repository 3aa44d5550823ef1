// The seat helper: one entry per view position (player, ready and banker marks, voice folder),
// the voice folder of each seat, the dialect switch, and the redraw of a seat's name plate. The
// GDI-drawn table's plates (fonts, plate rectangles, drawing) are not here: this client draws
// its table with the engine, where the game draws the seats (RedrawSeat asks it).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/game_options.h"
#include "mjgame/game_data.h"

// The sub-folders of the program's "sound" folder whose names begin with '0' (list0) and with
// '1' (list1), sorted by name.
void ListVoiceFolders(std::vector<std::string>* list0, std::vector<std::string>* list1);
// The voice folder of a sub-folder name: "<program folder>sound/<name>/".
std::string VoiceFolderPath(const std::string& name);

// A player at the table as the seat entries take it.
struct SeatPlayer {
  int userId = 0;
  int voiceKind = 0;  // 0 or 1: the first digit of the seat's voice folder
  std::string name;
};

// One view position's entry.
struct SeatEntry {
  int textX = 0, textY = 0, markX = 0, markY = 0;  // where the last plate was drawn
  int userId = 0;
  int chair = 0;
  int voiceKind = 0;
  int ready = 0;
  int banker = 0;
  std::string voiceFolder;
  std::string name;
  std::string displayText;
};

class CSeatVoiceSet : public CSeatMap {
 public:
  CSeatVoiceSet() = default;

  // The application's game data (through the game host); null without one.
  virtual CMJGameData* GetGameData();
  // The entries of the own chair and its next, opposite (four players only) and previous chair
  // get chair, user id, voice kind and name from `players` (false: no player there), then
  // AssignVoiceFolders.
  virtual void LoadSeatPlayers(const std::function<bool(int chair, SeatPlayer* out)>& players);
  // The framework's choice: each chair's folder drawn at random from the sound folders of its
  // voice kind, different seats different folders while they last, then the first of them;
  // nothing when there are no such folders.
  virtual void AssignVoiceFolders();
  virtual void SetAllReady(int v);
  virtual void SetAllBanker(int v);
  // The mark of that chair's view position; nothing for a chair without one.
  virtual void SetBanker(int chair, int v);
  // Draws view position p's plate again: with the engine-drawn table (kind 2) the game draws it
  // (SetSeatRedrawer); the GDI-drawn kind 1 is not built here.
  virtual void RedrawSeat(int p);
  // All banker marks 0, all ready marks 1, the round's banker marked, every used seat redrawn.
  virtual void OnRoundStart();
  virtual void SetReady(int chair);
  virtual void Refresh() { OnRoundStart(); }

  // View position p's entry (p outside 0..3 gives an empty one).
  const SeatEntry& GetSeat(int p) const;
  // What draws a seat of the engine-drawn table (the game's seat label).
  void SetSeatRedrawer(std::function<void(int view)> redraw) { m_redraw = std::move(redraw); }

 protected:
  SeatEntry* Entry(int p) { return p >= 0 && p < 4 ? &m_seats[p] : nullptr; }
  // The view positions in use: all four, or 0, 2 and 3 with three players.
  std::vector<int> UsedViews() const;

  SeatEntry m_seats[4];
  std::function<void(int view)> m_redraw;
};

// This game's seats: the voice folder is fixed by voice kind and the dialect switch ("sound/00/"
// Mandarin and "sound/01/" dialect for kind 0, "10" and "11" for kind 1, "sound/" for any other).
class CQuboSeatHelper : public CSeatVoiceSet {
 public:
  // Reads "fangyan" of section "GAMESET" of the game's ini (none: 0).
  explicit CQuboSeatHelper(const std::string& gameIni = std::string());
  void SetDialect(int flag);
  int GetDialect() const { return m_dialect; }
  void AssignVoiceFolders() override;

 private:
  int m_dialect = 0;
};

// The members of the application that hold the round's data and the seats, with the getters the
// application gives the rest of the program.
class CQuboClientData {
 public:
  explicit CQuboClientData(const std::string& gameIni = std::string()) : m_seats(gameIni) {}
  CQuboGameOptions* GetGameData() { return &m_options; }
  CQuboSeatHelper* GetSeatHelper() { return &m_seats; }
  // Where the connection copies enter-table data, and how many bytes fit there.
  void* GetGameDataBuffer(std::size_t* capacity) {
    if (capacity) *capacity = CQuboGameOptions::kStartBlockBytes;
    return m_options.GetStartBlock();
  }

 private:
  CQuboGameOptions m_options;
  CQuboSeatHelper m_seats;
};
