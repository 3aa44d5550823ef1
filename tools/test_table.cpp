// The test table: its events' lines, the script's wall on the rules engine and the table's face to
// tests and the program. The round is test_table_round.cpp's, the scripted chairs
// test_table_chairs.cpp's and the client's requests test_table_requests.cpp's.
#include "tools/test_table.h"

#include "tools/test_table_internal.h"

using namespace test_table_detail;

namespace {

// The rooms requests the table answers as the first-run script does, and the game's requests.
constexpr std::int32_t kHandledIds[] = {
    REQ_VERSION_CHECK, REQ_KEEPALIVE,    REQ_LEAVE_TABLE,    REQ_ENTER_TABLE, REQ_READY,      REQ_DISCARD,
    REQ_DRAW,          REQ_PASS,         REQ_CLAIM_PUNG,     REQ_CLAIM_KONG,  REQ_CLAIM_CHOW, REQ_PUNG,
    REQ_CHOW,          REQ_KONG_EXPOSED, REQ_KONG_CONCEALED, REQ_KONG_ADDED,  REQ_FLOWER,     REQ_WIN};

}  // namespace

namespace test_table_detail {

// Lays the whole wall for a round: the scripted hands, draws, replacements and indicator go to the
// places where the engine will take them, and the seeded shuffle fills the others. It works on
// tile ids by wall position and gives the finished list to BuildWall.
void ScriptedRuleTable::LayWall() {
  m_banker = m_script.banker;
  const int start = GetWallStart();
  const int saved = m_wallPosition;
  // GetWildPosition is asked with the wall position at the start of the deal, then the old
  // position is put back so that the question leaves no trace.
  m_wallPosition = start;
  const int wild = GetWildPosition();
  m_wallPosition = saved;

  // Tile id by wall position; -1 marks a place still open.
  std::vector<std::int32_t> at(kWallTiles, -1);
  std::array<bool, kWallTiles> used{};
  // Takes the lowest unused id of the kind and marks it, so no tile is laid twice. A -1 leaves the
  // place open for the shuffle.
  const auto idOf = [&](int kind) {
    for (int id = 0; id < kWallTiles; ++id) {
      if (!used[static_cast<std::size_t>(id)] && GetTileKind(id, 0) == kind) {
        used[static_cast<std::size_t>(id)] = true;
        return id;
      }
    }
    return -1;  // the script's reader allows four of a kind
  };
  // The deal's places, chair by chair in the order they are dealt (the engine's deal).
  std::array<std::vector<int>, kChairs> dealt;
  int p = start;
  // Positions run on past the end of the wall and wrap to 0, hence the modulo at each step.
  const auto deal = [&](int chair, int count) {
    for (int k = 0; k < count; ++k) dealt[static_cast<std::size_t>(chair)].push_back(p++ % kWallTiles);
  };
  for (int round = 0; round < 3; ++round) {
    for (int i = 0, chair = m_banker; i < kChairs; ++i, chair = ChairBefore(chair)) deal(chair, 4);
  }
  // After three rounds of four each chair has 12 tiles; two more give the banker 14 and one more
  // gives the others 13.
  deal(m_banker, 2);
  for (int i = 1, chair = ChairBefore(m_banker); i < kChairs; ++i, chair = ChairBefore(chair)) deal(chair, 1);
  for (int c = 0; c < kChairs; ++c) {
    const std::vector<int>& hand = m_script.hands[static_cast<std::size_t>(c)];
    // A hand may be shorter than the deal, and its missing tiles come from the shuffle. It must
    // not be longer than the chair's dealt places, as the index is not checked.
    for (std::size_t i = 0; i < hand.size(); ++i) at[static_cast<std::size_t>(dealt[c][i])] = idOf(hand[i]);
  }
  // The first place after the deal: 13 tiles a chair and the banker's extra one, so start + 53
  // with four chairs, wrapped.
  const int head = (start + 13 * kChairs + 1) % kWallTiles;
  for (std::size_t i = 0; i < m_script.draws.size(); ++i)
    at[static_cast<std::size_t>((head + static_cast<int>(i)) % kWallTiles)] = idOf(m_script.draws[i]);
  int counter = 0;
  for (int kind : m_script.replacements) {
    int skipped = 0;
    // The counter is carried from one replacement to the next, while skipped starts at 0 for each.
    const int index = WallTailIndex(start, wild, kWallTiles, &counter, &skipped);
    at[static_cast<std::size_t>(index)] = idOf(kind);
  }
  if (m_script.indicator >= 0) at[static_cast<std::size_t>(wild)] = idOf(m_script.indicator);
  // The rest in the order of the seed and the round (the generator's numbers are the same on every
  // system).
  std::vector<std::int32_t> rest;
  // Each id taken by idOf must have its own place, so that the ids left here are as many as the
  // open places filled below.
  for (int id = 0; id < kWallTiles; ++id) {
    if (!used[static_cast<std::size_t>(id)]) rest.push_back(id);
  }
  std::mt19937 random(m_script.seed + static_cast<std::uint32_t>(m_round));
  // A shuffle written out by hand, from the end down, with index i - 1 swapped with one from 0 to
  // i - 1. std::shuffle may use the same random numbers differently from one library to another,
  // which would change the wall.
  for (std::size_t i = rest.size(); i > 1; --i) std::swap(rest[i - 1], rest[random() % i]);
  std::size_t next = 0;
  for (std::int32_t& id : at) {
    if (id < 0) id = rest[next++];
  }
  // Read only after the filling, because a short script leaves the banker's last place open until
  // then.
  m_bankerLast = at[static_cast<std::size_t>(dealt[m_banker].back())];
  m_wall.clear();
  BuildWall(at);
}

}  // namespace test_table_detail

// The meaning of id depends on the kind: a request's or notice's number, the round's number, or
// the winner's chair, negative when nobody won.
std::string TableEvent::Line() const {
  char text[160];
  switch (kind) {
    case Kind::kRequest:
      if (answered) {
        std::snprintf(text, sizeof text, "request %d chair %d -> %d", id, chair, code);
      } else {
        std::snprintf(text, sizeof text, "request %d chair %d (no reply)", id, chair);
      }
      break;
    case Kind::kNotice:
      std::snprintf(text, sizeof text, "notice %d chair %d (%zu bytes)", id, chair, data.size());
      break;
    case Kind::kRoundStart:
      std::snprintf(text, sizeof text, "round %d starts: chair %d deals", id, chair);
      break;
    case Kind::kRoundEnd:
      if (id >= 0) {
        std::snprintf(text, sizeof text, "round end: chair %d wins", id);
      } else {
        std::snprintf(text, sizeof text, "round end: no winner");
      }
      break;
  }
  return text;
}

// ---- CTestTable ----

CTestTable::CTestTable(CTestGameServer& server, const TableScript& script)
    : m_server(server), m_impl(std::make_shared<Impl>(server, script)) {
  for (std::int32_t id : kHandledIds) {
    // Each handler holds its own share of the Impl, so a call still running while the table is
    // destroyed does not lose the object under it.
    std::shared_ptr<Impl> impl = m_impl;
    m_server.SetHandler(id, [impl](const GameServerRequest& r) { impl->OnRequest(r); });
  }
}

CTestTable::~CTestTable() {
  // The handlers are taken off before Close, so that new requests stop being routed to the Impl
  // first.
  for (std::int32_t id : kHandledIds) m_server.SetHandler(id, {});
  m_impl->Close();
}

int CTestTable::Release(int n) { return m_impl->Release(n); }
// Release with a fixed upper bound of eight times kMaxDraws, so the count passed on is finite.
int CTestTable::RunToClientDecision() { return m_impl->Release(kMaxDraws * 8); }
bool CTestTable::WaitingOnClient() const { return m_impl->WaitingOnClient(); }
bool CTestTable::RoundStarted() const { return m_impl->RoundStarted(); }
bool CTestTable::RoundOver() const { return m_impl->RoundOver(); }
int CTestTable::Rounds() const { return m_impl->Rounds(); }
int CTestTable::Winner() const { return m_impl->Winner(); }
std::vector<TableEvent> CTestTable::Events() const { return m_impl->Events(); }
TableChairState CTestTable::ChairState(int chair) const { return m_impl->ChairState(chair); }
int CTestTable::WallTilesLeft() const { return m_impl->WallTilesLeft(); }
int CTestTable::RequestsHandled() const { return m_impl->RequestsHandled(); }
bool CTestTable::WaitRequestsHandled(int n, DWORD timeoutMs) const {
  return m_impl->WaitRequestsHandled(n, timeoutMs);
}
void CTestTable::SetEventSink(std::function<void(const TableEvent&)> sink) {
  m_impl->SetEventSink(std::move(sink));
}
void CTestTable::SendOnEntry(std::vector<GarbledNotice> notices) { m_impl->SendOnEntry(std::move(notices)); }
void CTestTable::StartPacing(DWORD firstMs, DWORD stepMs) { m_impl->StartPacing(firstMs, stepMs); }
