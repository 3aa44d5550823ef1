// A hall for the tests of the hall link: its endpoint on a window id (in the endpoint folder the
// test chose), every message it gets recorded and then answered by the test's handler (which may
// send back on the channel from inside it), and a dispatcher thread of its own that runs what
// arrives. Link it with platform/hall and platform/thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/hall/hall_channel.h"
#include "platform/thread/sync.h"

namespace testsupport {

class LocalHall {
 public:
  using Handler =
      std::function<LRESULT(platform::HallChannel& channel, const platform::HallMessage& message)>;

  explicit LocalHall(Handler handler) : m_handler(std::move(handler)) {}
  ~LocalHall() {
    StopDispatching();
    Close();
  }
  LocalHall(const LocalHall&) = delete;
  LocalHall& operator=(const LocalHall&) = delete;

  // Listens on the window id and starts the dispatcher; false when the endpoint cannot listen.
  bool Start(std::uint32_t windowId) {
    const bool listening =
        m_endpoint.Listen(windowId, [this](std::shared_ptr<platform::HallChannel> channel) {
          channel->SetHandler(
              [this, c = channel.get()](const platform::HallMessage& m) { return OnMessage(*c, m); });
          channel->SetSignal([this] { m_wake.Set(); });
          std::lock_guard lock(m_lock);
          m_channels.push_back(channel);
        });
    if (!listening) return false;
    m_dispatcher.Start([this] {
      while (!m_stop.load()) {
        m_wake.Wait(20);
        m_wake.Reset();
        for (auto& c : Channels()) c->RunIncoming();
      }
    });
    return true;
  }
  // Nothing runs the hall's messages any more: a hall that takes messages and never answers.
  void StopDispatching() {
    m_stop.store(true);
    m_dispatcher.Join();
  }
  // The hall vanishes: its endpoint and channels close.
  void Close() { m_endpoint.Close(); }

  std::vector<platform::HallMessage> Received() {
    std::lock_guard lock(m_lock);
    return m_received;
  }
  std::vector<std::shared_ptr<platform::HallChannel>> Channels() {
    std::lock_guard lock(m_lock);
    return m_channels;
  }
  // Whether `done` holds within 5 s (checked every 20 ms of a bounded wait).
  static bool WaitUntil(const std::function<bool()>& done) {
    CEvent never;
    for (int i = 0; i < 250 && !done(); ++i) never.Wait(20);
    return done();
  }

 private:
  LRESULT OnMessage(platform::HallChannel& channel, const platform::HallMessage& m) {
    {
      std::lock_guard lock(m_lock);
      m_received.push_back(m);
    }
    return m_handler ? m_handler(channel, m) : 0;
  }

  Handler m_handler;
  platform::HallEndpoint m_endpoint;
  std::mutex m_lock;
  std::vector<std::shared_ptr<platform::HallChannel>> m_channels;
  std::vector<platform::HallMessage> m_received;
  CEvent m_wake{true};
  std::atomic<bool> m_stop{false};
  CThread m_dispatcher;
};

}  // namespace testsupport
