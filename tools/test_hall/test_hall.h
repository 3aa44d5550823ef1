// A hall for tests and people: it listens on the endpoint of a window id of its choice, writes
// the command line a client is started with, answers the client's ready message (and can send the
// room data from inside that answer, as the real hall does), sends the records of kinds 1, 4, 6
// and 7 enciphered and padded to whole blocks, records everything it receives, and can go silent
// (take messages without answering) or vanish (its endpoint goes). It stops when the object goes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "net/client/hall_records.h"
#include "platform/hall/hall_channel.h"
#include "platform/thread/sync.h"

// A seated player's record as the hall sends it in room data: "新手", silver 1000 per chair from 1.
PlayerRecord SeatedPlayer(std::int32_t userId, std::int32_t chair, const char* name);

class CTestHall {
 public:
  CTestHall() = default;
  ~CTestHall();
  CTestHall(const CTestHall&) = delete;
  CTestHall& operator=(const CTestHall&) = delete;

  // Listens on the endpoint of windowId (0: an id of the process's own choosing).
  bool Start(std::uint32_t windowId = 0);
  std::uint32_t WindowId() const { return m_endpoint.WindowId(); }
  // The client's command line for this hall (the hall window field is this hall's id).
  std::string CommandLine(HallCommandLine line) const;

  // Room data to send from inside the answer to the next ready message (kind 1).
  void SendRoomDataOnReady(const HallRoomData& data);
  // While silent the hall takes messages but runs none of them: sends to it get no result.
  void SetSilent(bool silent);
  // The endpoint goes: every client's stream ends and the window id answers no more.
  void Vanish();

  // Records sent to the client's window (the wParam of its ready message, else the given one).
  // The client's result in *result; false when no client or no answer within timeoutMs.
  bool SendRoomData(const HallRoomData& data, LRESULT* result = nullptr, DWORD timeoutMs = 5000);
  bool SendLooker(const PlayerRecord& record, LRESULT* result = nullptr);
  bool SendTableUser(const HallTableUser& user, LRESULT* result = nullptr);
  bool SendDetails(const PlayerRecord& record, LRESULT* result = nullptr);
  // Any kind with any bytes (enciphered and padded unless raw).
  bool SendCopyData(std::uint32_t kind, const std::vector<std::uint8_t>& bytes, bool raw, LRESULT* result,
                    DWORD timeoutMs = 5000);
  std::uint32_t ClientWindow() const { return m_clientWindow.load(); }

  // The messages received, in order, each once: the next within timeoutMs.
  bool WaitMessage(platform::HallMessage& message, DWORD timeoutMs);
  // A closed record from a WM_COPYDATA message (dwData 2 or 5, 188 bytes).
  static bool ClosedRecordOf(const platform::HallMessage& message, HallGameClosedRecord& record);

 private:
  LRESULT OnMessage(platform::HallChannel& channel, const platform::HallMessage& message);
  std::shared_ptr<platform::HallChannel> Client();
  void Dispatch();

  platform::HallEndpoint m_endpoint;
  std::mutex m_lock;
  std::condition_variable m_cv;
  std::vector<std::shared_ptr<platform::HallChannel>> m_channels;
  std::deque<platform::HallMessage> m_received;
  std::optional<HallRoomData> m_roomOnReady;
  std::atomic<bool> m_silent{false};
  std::atomic<bool> m_stop{false};
  std::atomic<std::uint32_t> m_clientWindow{0};
  CEvent m_wake{false};
  CThread m_dispatcher;
};
