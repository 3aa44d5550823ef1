// Arbitrary hall payloads (as deciphered) into the client's readers, and arbitrary text as the
// command line. The last byte picks the kind (1, 4, 6, 7 by its low bits) and whether the own
// user is a looker-on. Nothing may read past the payload; a stored table answers its lookups.
#include <cstdint>
#include <string>

#include "net/client/hall_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[size - 1];
  --size;
  HallCommandLine line;
  ParseHallCommandLine(std::string(reinterpret_cast<const char*>(data), size), line);
  if (line.host.size() > HALL_HOST_CHARS || line.title.size() > HALL_TITLE_CHARS) __builtin_trap();
  HallTable table;
  switch (options & 3) {
    case 0: {
      const int stored = table.StoreRoomData(data, size, 1001, 0, (options >> 2) & 1);
      if (stored < 0 && table.GetChairUserId(0) != 0) __builtin_trap();  // refused: nothing stored
      for (int chair = -1; chair <= 8; ++chair) (void)table.GetChairPlayerLabel(chair);
      (void)table.IsChatHighlighted(1001);
      (void)table.Data().RoomName();
      break;
    }
    case 1:
    case 3: {
      PlayerRecord p;
      if (ReadHallPlayer(data, size, p)) {
        (void)p.Label();
        table.AddLooker(p);
      }
      break;
    }
    case 2: {
      HallTableUser u;
      HallTableUser::Read(data, size, u);
      break;
    }
  }
  return 0;
}
