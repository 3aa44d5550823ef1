// The game options: the round data the server sends, kept for the game and the client windows
// (the game-start block with the enter-table data and the round-start record, the round-end
// block and its result entries), with the getters of CMJGameData answering from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mjgame/game_data.h"

class CQuboGameOptions : public CMJGameData {
 public:
  // The game-start block's size: what the connection may copy into GetStartBlock.
  static constexpr std::size_t kStartBlockBytes = MJ_START_BLOCK_WORDS * 4;

  CQuboGameOptions();

  std::int32_t* GetStartBlock() override { return m_start; }
  std::int32_t* GetRoundEndBlock() override { return m_end; }

  // Takes the round-start record (little-endian words): words 0-48, 85-228 to w1057, 229-232 to
  // w1201, 49-52 to w1213 and 53-84 to w1217. A pointer to w1201; null, with nothing changed,
  // for a record shorter than 233 words.
  std::int32_t* StoreRoundStart(const void* record, std::size_t bytes) override;
  // Takes the round-end record: its 413 words, then n result entries of 176 bytes, n being word
  // 181 cut to 0..4 and to the entries the record holds; n is written back to word 181 of the
  // kept block and the entries after n are cleared. Returns n; 0, with nothing changed, for a
  // record shorter than 413 words.
  int StoreRoundEnd(const void* record, std::size_t bytes) override;
  // Copies w1217-w1248; the number of values before the first -1.
  int GetStartList(std::int32_t* out) override;
  // Copies chair i's 32-word list of the round-end block (e212 + 32 i); the number of values
  // before the first -1. i outside 0-3 gives 0 and copies nothing.
  int GetRoundEndHand(int i, std::int32_t* out) override;
  // w(1213 + i); 0 for i outside 0-3.
  int GetChairStartWord(int i) override;
  std::string GetFanLabel() const override { return "番"; }
  // "【第N局】流局。<>\r\n" for a drawn round, else "【第N局】胡：<c=255>A,C <>\r\n" with the names of
  // the chairs whose winner mark (e165 + i) is above 0.
  std::string GetRoundResultText(const char* const names[4]) override;

  // Result entry i (176 bytes) of the last round end; null for i outside 0..3.
  const std::uint8_t* GetResultEntry(int i) const override;
  // The exit requests sent for a chair this game (w1249 + chair); AddExitRequest adds one.
  int GetExitRequests(int chair) const;
  void AddExitRequest(int chair);

 private:
  std::int32_t m_start[MJ_START_BLOCK_WORDS];
  std::int32_t m_end[MJ_END_BLOCK_WORDS];
  std::uint8_t m_results[MJ_RESULT_ENTRIES][MJ_RESULT_ENTRY_BYTES];
};
