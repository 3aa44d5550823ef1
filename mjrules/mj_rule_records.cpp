// CMJRuleTable: the table-state record, the meld block, the table summary and the round result.
#include <algorithm>
#include <cstring>

#include "mjrules/claims.h"
#include "mjrules/mj_rule_table.h"
#include "mjrules/table_helpers.h"
#include "mjrules/win_checks.h"
#include "platform/base/clock.h"

// ---- Records ----

int CMJRuleTable::FillStateRecord(std::int32_t* record, int size, int viewer, int noTiles) {
  RecordWriter w(record, size);
  // Refuses a short buffer before anything is written, so on this path the caller's record is
  // unchanged.
  if (!w.Holds(STATE_RECORD_SIZE)) return 0;
  // The base must run first: it clears the record, and would wipe the words written below if it
  // came later.
  if (!CTileDealTable::FillStateRecord(record, size, viewer, noTiles)) return 0;
  int i = STATE_WORDS_START;
  // The two literal zeros hold their places in the layout; dropping them would shift each later
  // word by two.
  const std::int32_t head[12] = {m_claimTimeoutSecs,
                                 m_auxValue,
                                 static_cast<std::int32_t>(m_patternFlags),
                                 static_cast<std::int32_t>(m_patternFlags2),
                                 0,
                                 0,
                                 m_anyChairMarked,
                                 m_bankerRunCount,
                                 m_secondWildTile,
                                 m_headDrawCount,
                                 m_tailDrawCount,
                                 m_headPosition};
  w.Words(i, head, 12);
  i += 12;
  // Arrays are written at the full CHAIRS length, not m_chairCount, so every offset stays the same
  // at a table with fewer players.
  w.Words(i, m_claimOptions.data(), CHAIRS);
  i += CHAIRS;
  w.Words(i, m_claimFlags.data(), CHAIRS);
  i += CHAIRS;
  w.Word(i++, m_kongTile);
  w.Word(i++, m_kongChair);
  w.Word(i++, m_kongFromChair);
  w.Words(i, m_wildDiscards.data(), CHAIRS);
  i += CHAIRS;
  w.Word(i++, m_wildDiscardChair);
  w.Word(i++, m_wildDiscardRun);
  w.Word(i++, m_replacementRun);
  for (const TakenTable* t : {&m_pungsTaken, &m_chowsTaken, &m_kongsTaken}) {
    w.Words(i, t->data(), CHAIRS * CHAIRS);
    i += CHAIRS * CHAIRS;
  }
  // i counts 32-bit words while size is in bytes, hence the factor of 4 when passing on the
  // remaining room.
  FillMeldState(record + i, size - i * 4);
  // The four words after the meld block stay 0 (the base cleared the record).
  return 1;
}

// Each meld list takes CHAIRS * MELD_SLOTS entries of seven words, followed by one count per
// chair. The discards and then the flowers follow in the same pattern with one word per tile. A
// change to the entry width or a slot count changes MELD_BLOCK_WORDS too.
int CMJRuleTable::FillMeldState(std::int32_t* block, int size) {
  RecordWriter w(block, size);
  if (!w.Holds(MELD_BLOCK_WORDS * 4)) return 0;
  // Lists longer than their slots are cut at the slots, and so are their counts, so that a reader
  // that trusts the count never reads past the block.
  int i = 0;
  for (int list = 0; list < MELD_LIST_COUNT; ++list) {
    for (int c = 0; c < CHAIRS; ++c) {
      const std::vector<MeldEntry>& melds = m_melds[c][list];
      const bool used = c < m_chairCount;
      for (int s = 0; s < MELD_SLOTS; ++s) {
        // Built anew for each slot, so an empty slot or an unused chair gets the default entry and
        // not the meld of the slot before.
        MeldEntry e;
        if (used && s < static_cast<int>(melds.size())) e = melds[static_cast<std::size_t>(s)];
        w.Words(i, e.tiles, 4);
        w.Word(i + 4, e.fromChair);
        w.Words(i + 5, e.spare, 2);
        // Four tiles, the source chair and two spare words make seven.
        i += 7;
      }
    }
    for (int c = 0; c < CHAIRS; ++c)
      w.Word(i++, c < m_chairCount ? std::min(static_cast<int>(m_melds[c][list].size()), MELD_SLOTS) : 0);
  }
  for (const auto* lists : {&m_discards, &m_flowers}) {
    for (int c = 0; c < CHAIRS; ++c) {
      const std::vector<std::int32_t>& tiles = (*lists)[c];
      for (int s = 0; s < TILE_SLOTS; ++s) {
        const bool set = c < m_chairCount && s < static_cast<int>(tiles.size());
        // Empty slots are filled with -1, the same mark for no tile that the rest of the table
        // uses, since 0 is accepted as a tile id.
        w.Word(i++, set ? tiles[static_cast<std::size_t>(s)] : -1);
      }
    }
    for (int c = 0; c < CHAIRS; ++c)
      w.Word(i++, c < m_chairCount ? std::min(static_cast<int>((*lists)[c].size()), TILE_SLOTS) : 0);
  }
  return 1;
}

int CMJRuleTable::FillTableSummary(std::int32_t* summary, int size) {
  RecordWriter w(summary, size);
  if (!w.Holds(SUMMARY_WORDS * 4)) return 0;
  // Clearing has to come before the first field; words not set below then read 0.
  w.Clear();
  // The 32 bytes of text fill words 0 to 7, which is why the numbers start at word 8.
  w.Text(0, m_gameId, 32);
  w.Word(8, m_gamesStarted);
  // Stakes are clamped to the 32-bit range instead of being cut: 3,000,000,000 is sent as
  // 2,147,483,647, not as a negative number.
  w.Word(9, static_cast<std::int32_t>(std::clamp<std::int64_t>(m_stake, INT32_MIN, INT32_MAX)));
  w.Word(10, static_cast<std::int32_t>(std::clamp<std::int64_t>(m_baseStake, INT32_MIN, INT32_MAX)));
  w.Word(11, m_banker);
  w.Word(12, m_bankerRunCount);
  w.Word(13, m_currentChair);
  w.Word(14, static_cast<std::int32_t>(m_stateBits));
  // The win word the client reads: 8 when the running banker's dealt hand already wins.
  int win = 0;
  // The playing bit is tested first, so outside a running round the win test is skipped and the
  // word stays 0.
  if ((m_stateBits & TABLE_PLAYING) && CanWinWith(m_banker, FirstHeldTile(m_banker)) > 0) win = 8;
  w.Word(15, win);
  w.Word(16, m_firstDealChair);
  w.Word(17, m_firstActor);
  w.Word(18, m_turnTimeLimit);
  w.Word(19, m_summaryValue2);
  w.Word(20, m_summaryValue1);
  w.Word(21, m_all4);
  w.Word(22, m_all4000);
  w.Words(23, m_dice.data(), 4);
  w.Word(27, m_anyChairMarked);
  // The sense is inverted: the rule bit forbids chows, while the word is 1 when they are allowed.
  w.Word(28, (m_rules & RULE_NO_CHOWS) ? 0 : 1);
  w.Word(29, (m_rules & 0x20000000u) ? 1 : 0);
  w.Word(30, (m_rules & 0x40000000u) ? 1 : 0);
  w.Word(31, (m_rules & 0x80000000u) ? 1 : 0);
  w.Word(32, m_wallPosition);
  w.Word(33, m_wildPosition);
  w.Word(34, m_wildTile);
  w.Word(35, m_secondWildTile);
  // A negative position means there is no indicator tile to look up, so -1 is sent without
  // touching the wall.
  w.Word(36, m_wildPosition >= 0 ? WallTileAt(m_wildPosition) : -1);
  w.Word(37, m_tailDrawCount);
  w.Word(38, m_headPosition);
  w.Word(39, m_claimTimeoutSecs);
  w.Word(40, 2);
  return 1;
}

// Adds the kong and flower counts, scores and win details, then hands the record to the base,
// whose result is returned. Nothing is cleared here, because the payer word may have to keep the
// caller's value.
int CMJRuleTable::BuildRoundResult(std::int32_t* record, int size, int a, int b) {
  RecordWriter w(record, size);
  if (!w.Holds(RESULT_RECORD_SIZE)) return 0;
  int i = RESULT_WORDS_START;
  for (MeldList list : {EXPOSED_KONGS, CONCEALED_KONGS, ADDED_KONGS}) {
    for (int c = 0; c < CHAIRS; ++c) w.Word(i++, static_cast<std::int32_t>(Melds(c, list).size()));
  }
  for (int c = 0; c < CHAIRS; ++c) w.Word(i++, static_cast<std::int32_t>(Flowers(c).size()));
  w.Words(i, m_winScore.data(), CHAIRS);
  i += CHAIRS;
  // One flag per chair, 1 only for a positive score; zero and negative scores both give 0.
  for (int c = 0; c < CHAIRS; ++c) w.Word(i++, m_winScore[c] > 0 ? 1 : 0);
  w.Word(i++, m_winFromChair);
  w.Word(i++, m_firstWinner);
  w.Word(i++, m_winTile);
  w.Word(i++, m_bankerRunCount);
  w.Word(RESULT_WINNER_COUNT, m_winnerCount);
  // NextBanker is given the record itself, so it is called after the score and winner words are in
  // place.
  w.Word(RESULT_NEXT_BANKER, NextBanker(record, size));
  // The payer word stays as the caller's record held it unless the settlement finds a payer.
  return CTileDealTable::BuildRoundResult(record, size, a, b);
}
