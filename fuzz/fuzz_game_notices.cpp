// Arbitrary bytes as game notices: the first byte picks the id, the rest is the notice. Every
// parser of net/base/game_notices.h runs on it; a parser takes exactly the notices the length
// table accepts, and what it took writes back into a notice that parses again to the same length.
#include <cstdint>
#include <vector>

#include "net/base/game_notices.h"
#include "net/base/zfk_log.h"

namespace {

constexpr std::int32_t kIds[] = {
    NTF_ROUND_START,       NTF_ROUND_END,    NTF_DEAL_HAND,     NTF_DRAW,          NTF_DISCARD,
    NTF_TURN_TIMEOUT,      NTF_FLOWER,       NTF_PUNG,          NTF_CHOW,          NTF_KONG_EXPOSED,
    NTF_KONG_FROM_HAND,    NTF_KONG_ON_PUNG, NTF_PUNG_ANNOUNCE, NTF_CHOW_ANNOUNCE, NTF_WIN_CHANCE,
    NTF_LOOKON_PERMISSION, NTF_PLAYER_STATE};

// Parses as the id's record, writes it back and parses that again; -1 when the first parse
// refused, else the written length (0 when writing or the second parse failed).
template <typename R, typename Parse, typename Write>
long RoundTrip(const std::uint8_t* data, std::size_t size, Parse parse, Write write) {
  R rec{};
  if (!parse(data, size, &rec)) return -1;
  std::vector<std::uint8_t> out(size + 4096);
  const std::size_t n = write(rec, out.data(), out.size());
  R again{};
  return n && parse(out.data(), n, &again) ? static_cast<long>(n) : 0;
}

long ParseAs(std::int32_t id, const std::uint8_t* d, std::size_t n) {
  switch (id) {
    case NTF_ROUND_START:
      return RoundTrip<RoundStartRecord>(d, n, ParseRoundStart, WriteRoundStart);
    case NTF_ROUND_END:
      return RoundTrip<RoundEndRecord>(d, n, ParseRoundEnd, WriteRoundEnd);
    case NTF_DEAL_HAND:
      return RoundTrip<DealHandNotice>(d, n, ParseDealHand, WriteDealHand);
    case NTF_DRAW:
      return RoundTrip<TileDrawnNotice>(d, n, ParseTileDrawn, WriteTileDrawn);
    case NTF_DISCARD:
      return RoundTrip<DiscardNotice>(d, n, ParseDiscardNotice, WriteDiscardNotice);
    case NTF_FLOWER:
      return RoundTrip<FlowerNotice>(d, n, ParseFlowerNotice, WriteFlowerNotice);
    case NTF_PUNG_ANNOUNCE:
    case NTF_CHOW_ANNOUNCE:
      return RoundTrip<ActionNotice>(
          d, n,
          [id](const void* b, std::size_t l, ActionNotice* o) { return ParseActionNotice(id, b, l, o); },
          WriteActionNotice);
    case NTF_WIN_CHANCE:
      return RoundTrip<WinChanceNotice>(d, n, ParseWinChance, WriteWinChance);
    case NTF_LOOKON_PERMISSION:
      return RoundTrip<LookOnPermissionNotice>(d, n, ParseLookOnPermission, WriteLookOnPermission);
    case NTF_PLAYER_STATE:
      return RoundTrip<PlayerStateNotice>(d, n, ParsePlayerState, WritePlayerState);
    case NTF_TURN_TIMEOUT:
      return CheckGameNoticeLength(id, d, n) ? 0 : -1;
    default:  // the five melds
      return RoundTrip<MeldNotice>(
          d, n, [id](const void* b, std::size_t l, MeldNotice* o) { return ParseMeldNotice(id, b, l, o); },
          WriteMeldNotice);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (ZfkLogInit(nullptr, ZFK_LOG_CRLF), true);  // refusals go to no file
  (void)quiet;
  if (size == 0) return 0;
  const std::int32_t id = kIds[data[0] % std::size(kIds)];
  const std::uint8_t* notice = data + 1;
  const std::size_t length = size - 1;
  const bool fits = length >= GameNoticeMinLength(id, notice, length);
  if (fits != CheckGameNoticeLength(id, notice, length)) __builtin_trap();
  const long written = ParseAs(id, notice, length);
  if ((written >= 0) != fits) __builtin_trap();                  // a parser takes what the table accepts
  if (written == 0 && id != NTF_TURN_TIMEOUT) __builtin_trap();  // what was taken writes back
  if (written > static_cast<long>(length)) __builtin_trap();     // and never grows
  // Every other parser on the same bytes: refusals only, no reads past the end.
  for (std::int32_t other : kIds)
    if (other != id) (void)ParseAs(other, notice, length);
  return 0;
}
