// The seat helper: one entry per view position (player, ready and banker marks, voice folder),
// the voice folder of each seat, the dialect switch, and a seat's name plate: the game draws it on
// the engine-drawn table (RedrawSeat asks it); on the GDI-drawn table (view kind 1) the helper
// draws the plates itself beside the hand areas (seat_plates.cpp).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/game_options.h"
#include "mjgame/game_data.h"
#include "platform/gdi/gdi.h"

class CDC;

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
  CSeatVoiceSet(const CSeatVoiceSet&) = delete;
  CSeatVoiceSet& operator=(const CSeatVoiceSet&) = delete;
  ~CSeatVoiceSet() override;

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
  // (SetSeatRedrawer); on the GDI-drawn table (kind 1) the plate's rectangle of the table view gets
  // the view's background and the plate, and is copied to the window.
  virtual void RedrawSeat(int p);
  // All banker marks 0, all ready marks 1, the round's banker marked, every used seat redrawn.
  virtual void OnRoundStart();
  virtual void SetReady(int chair);
  virtual void Refresh() { OnRoundStart(); }

  // --- The GDI-drawn table's name plates (seat_plates.cpp) -----------------------------------
  // From the default GUI font: per view position a normal font (-16, weight 400) and a bold one
  // (-20, weight 700), turned by 2700, 0, 900, 0 for positions 0-3. Made on first use, as the
  // helper is built before the program's main.
  virtual void CreateFonts();
  // DrawSeatPlate for every used view position (1 is left out with three players).
  virtual void ForEachSeat(CDC* dc);
  // The skin's banker mark "MJ_ZHUANG" (frames of the plate's thickness side by side).
  virtual void LoadBankerMark();
  // The plate of view position p: a strip of the plate length (250) and thickness (24) centred
  // along the outer side of the game's hand area of p. p outside 0-3 leaves out as it is.
  virtual void GetSeatPlateRect(int p, RECT* out);
  // The plate's name (yellow when ready, else white; along the table's edge on the side seats)
  // and the banker mark; only on the GDI-drawn table. The positions drawn are kept in the entry.
  virtual void DrawSeatPlate(CDC* dc, int p);
  HFONT GetSeatFont(int p) const { return p >= 0 && p < 4 ? m_fonts[p] : nullptr; }
  HFONT GetSeatBoldFont(int p) const { return p >= 0 && p < 4 ? m_boldFonts[p] : nullptr; }
  HBITMAP GetBankerMark() const { return m_bankerMark; }

  // View position p's entry (p outside 0..3 gives an empty one).
  const SeatEntry& GetSeat(int p) const;
  // What draws a seat of the engine-drawn table (the game's seat label).
  void SetSeatRedrawer(std::function<void(int view)> redraw) { m_redraw = std::move(redraw); }

 protected:
  SeatEntry* Entry(int p) { return p >= 0 && p < 4 ? &m_seats[p] : nullptr; }
  // The view positions in use: all four, or 0, 2 and 3 with three players.
  std::vector<int> UsedViews() const;
  // Kind 1's redraw of one plate straight onto the table view.
  void RedrawPlateOnView(int p);

  SeatEntry m_seats[4];
  std::function<void(int view)> m_redraw;
  HBITMAP m_bankerMark = nullptr;  // the skin library's: never deleted here
  HFONT m_fonts[4] = {};
  HFONT m_boldFonts[4] = {};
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
