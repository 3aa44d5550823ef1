/*
 * Plays the hall's side of the message link to a game client. The endpoint hands over a channel
 * for each client that connects, and a dispatcher thread runs what those channels bring in:
 * OnMessage queues each message for WaitMessage and answers 1, first sending any room data that
 * was set beforehand. The Send methods work on the caller's thread and meet in SendCopyData.
 * m_lock guards the channel list, the received queue and the pending room data; the flags and the
 * client's window are atomics.
 */
#include "tools/test_hall/test_hall.h"

#include <unistd.h>

#include <chrono>

namespace {
// Window ids of test halls: high enough to be nobody's real window, different per process.
std::atomic<std::uint32_t> g_nextId{0};
// The low 16 bits of the process id fill the middle bytes and a counter the last one: process
// 0x1234 gets 0x40123400, then 0x40123401. After 256 ids the counter wraps and they repeat. The
// result is never 0, which Start takes as a request to choose an id.
std::uint32_t NextWindowId() {
  return 0x40000000u + (static_cast<std::uint32_t>(::getpid()) & 0xFFFFu) * 0x100u +
         (g_nextId.fetch_add(1) & 0xFFu);
}
}  // namespace

PlayerRecord SeatedPlayer(std::int32_t userId, std::int32_t chair, const char* name) {
  PlayerRecord p;
  p.userId = userId;
  p.chair = chair;
  p.userName = PlayerRecord::Gbk(name);
  p.levelName = PlayerRecord::Gbk("新手");
  p.silver = 1000 * (chair + 1);
  return p;
}

CTestHall::~CTestHall() {
  // The flag must be set before the wake, so that the woken dispatcher sees it and leaves its
  // loop. Join comes before the members go, because the thread uses m_channels and m_lock.
  m_stop.store(true);
  m_wake.Set();
  m_dispatcher.Join();
  m_endpoint.Close();
}

bool CTestHall::Start(std::uint32_t windowId) {
  if (windowId == 0) windowId = NextWindowId();
  // The handler captures the bare channel pointer, since a shared one stored in the channel itself
  // would keep it alive for ever.
  const bool listening = m_endpoint.Listen(windowId, [this](std::shared_ptr<platform::HallChannel> channel) {
    channel->SetHandler(
        [this, c = channel.get()](const platform::HallMessage& message) { return OnMessage(*c, message); });
    channel->SetSignal([this] { m_wake.Set(); });
    std::lock_guard lock(m_lock);
    m_channels.push_back(channel);
  });
  if (!listening) return false;
  return m_dispatcher.Start([this] { Dispatch(); });
}

// The hall's own thread: it runs what its clients send, one message at a time, unless silent.
void CTestHall::Dispatch() {
  while (!m_stop.load()) {
    // The signal brings a message through at once; the 50 ms limit makes the loop look at the
    // flags and channels even without one.
    m_wake.Wait(50);
    if (m_silent.load()) continue;
    std::vector<std::shared_ptr<platform::HallChannel>> channels;
    {
      // The list is copied so that the lock is free while messages run: OnMessage takes m_lock
      // again, and a std::mutex cannot be locked twice by one thread. The copied pointers also
      // keep the channels alive if Vanish clears the list meanwhile.
      std::lock_guard lock(m_lock);
      channels = m_channels;
    }
    for (auto& channel : channels) channel->RunIncoming();
  }
}

std::string CTestHall::CommandLine(HallCommandLine line) const {
  line.hallWindow = WindowId();
  return FormatHallCommandLine(line, 0);
}

void CTestHall::SendRoomDataOnReady(const HallRoomData& data) {
  std::lock_guard lock(m_lock);
  m_roomOnReady = data;
}

void CTestHall::SetSilent(bool silent) {
  m_silent.store(silent);
  m_wake.Set();
}

void CTestHall::Vanish() {
  m_endpoint.Close();
  std::lock_guard lock(m_lock);
  m_channels.clear();
}

LRESULT CTestHall::OnMessage(platform::HallChannel& channel, const platform::HallMessage& message) {
  std::optional<HallRoomData> room;
  {
    std::lock_guard lock(m_lock);
    m_received.push_back(message);
    if (message.message == HALL_MSG_GAME_READY) {
      m_clientWindow.store(static_cast<std::uint32_t>(message.wParam));
      // The swap empties m_roomOnReady, so the data goes out once; a later ready message gets none
      // unless it is set again.
      room.swap(m_roomOnReady);
    }
  }
  m_cv.notify_all();
  if (room) {
    // Sent from inside the answer: the client is still waiting for its ready message's result.
    const std::vector<std::uint8_t> plain = room->Write();
    platform::HallMessage out;
    out.target = static_cast<std::uint32_t>(message.wParam);
    out.message = platform::HALL_WM_COPYDATA;
    out.wParam = WindowId();
    out.copyData = true;
    out.dwData = HALL_CD_ROOM_DATA;
    out.data = HallEncipher(plain.data(), plain.size());
    LRESULT ignored = 0;
    channel.Send(out, 5000, &ignored);
  }
  return 1;
}

std::shared_ptr<platform::HallChannel> CTestHall::Client() {
  std::lock_guard lock(m_lock);
  // Newest first, so a client that connects again is found before its older channels.
  for (auto it = m_channels.rbegin(); it != m_channels.rend(); ++it) {
    if ((*it)->IsOpen()) return *it;
  }
  return nullptr;
}

bool CTestHall::SendCopyData(std::uint32_t kind, const std::vector<std::uint8_t>& bytes, bool raw,
                             LRESULT* result, DWORD timeoutMs) {
  const auto client = Client();
  if (!client) return false;
  platform::HallMessage out;
  // This is 0 until a ready message has named the client's window.
  out.target = m_clientWindow.load();
  out.message = platform::HALL_WM_COPYDATA;
  out.wParam = WindowId();
  out.copyData = true;
  out.dwData = kind;
  out.data = raw ? bytes : HallEncipher(bytes.data(), bytes.size());
  LRESULT value = 0;
  if (!client->Send(out, timeoutMs, &value)) return false;
  if (result) *result = value;
  return true;
}

bool CTestHall::SendRoomData(const HallRoomData& data, LRESULT* result, DWORD timeoutMs) {
  return SendCopyData(HALL_CD_ROOM_DATA, data.Write(), false, result, timeoutMs);
}

bool CTestHall::SendLooker(const PlayerRecord& record, LRESULT* result) {
  std::vector<std::uint8_t> bytes(PLAYER_RECORD_BYTES);
  record.Write(bytes.data());
  return SendCopyData(HALL_CD_LOOKER_ENTER, bytes, false, result);
}

bool CTestHall::SendTableUser(const HallTableUser& user, LRESULT* result) {
  const auto bytes = user.Write();
  return SendCopyData(HALL_CD_TABLE_USER, {bytes.begin(), bytes.end()}, false, result);
}

bool CTestHall::SendDetails(const PlayerRecord& record, LRESULT* result) {
  std::vector<std::uint8_t> bytes(PLAYER_RECORD_BYTES);
  record.Write(bytes.data());
  return SendCopyData(HALL_CD_SHOW_DETAILS, bytes, false, result);
}

bool CTestHall::WaitMessage(platform::HallMessage& message, DWORD timeoutMs) {
  std::unique_lock lock(m_lock);
  // The predicate is checked before any waiting, so a message already queued is returned even with
  // a timeout of 0.
  if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_received.empty(); }))
    return false;
  message = std::move(m_received.front());
  m_received.pop_front();
  return true;
}

bool CTestHall::ClosedRecordOf(const platform::HallMessage& message, HallGameClosedRecord& record) {
  if (message.message != platform::HALL_WM_COPYDATA || !message.copyData) return false;
  if (message.dwData != HALL_CD_GAME_CLOSED && message.dwData != HALL_CD_GAME_CLOSED_ALT) return false;
  if (message.data.size() != HALL_CLOSED_RECORD_BYTES) return false;
  return HallGameClosedRecord::Read(message.data.data(), message.data.size(), record);
}
