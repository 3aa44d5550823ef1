// A proxy for tests that follows a script, for what real proxies cannot show: refusals of every
// kind, replies dribbled one byte at a time, names it would resolve itself, a proxy that never
// answers. It listens on 127.0.0.1 (port 0: the system picks one, Port() tells), takes one
// connection after another, and runs the whole script on each. What it received is kept for the
// test to check. It stops when it is destroyed.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/net/socket.h"
#include "platform/thread/sync.h"

class CScriptedProxy {
 public:
  struct Step {
    enum Kind {
      Expect,      // read exactly `count` bytes
      ExpectHead,  // read until an empty line ("\r\n\r\n"), as an HTTP request head
      Send,        // send `bytes` (one byte at a time when `dribble`)
      Close,       // close the connection now
      Stall,       // read nothing and send nothing until the proxy stops
    };
    Kind kind;
    std::size_t count = 0;
    std::string bytes;
    bool dribble = false;
  };

  explicit CScriptedProxy(std::vector<Step> script);
  ~CScriptedProxy();
  CScriptedProxy(const CScriptedProxy&) = delete;
  CScriptedProxy& operator=(const CScriptedProxy&) = delete;

  // FALSE when it could not listen.
  BOOL Start();
  int Port() const { return m_port; }
  // Everything the connections sent to the proxy so far, in order.
  std::string Received() const;
  int Connections() const;

  static Step ExpectBytes(std::size_t n) { return Step{Step::Expect, n, {}, false}; }
  static Step ExpectHead() { return Step{Step::ExpectHead, 0, {}, false}; }
  static Step SendBytes(std::string b, bool dribble = false) {
    return Step{Step::Send, 0, std::move(b), dribble};
  }
  static Step CloseNow() { return Step{Step::Close, 0, {}, false}; }
  static Step StallForever() { return Step{Step::Stall, 0, {}, false}; }

 private:
  void Run();
  void Serve(SOCKET s);
  bool ReadExactly(SOCKET s, std::size_t n);
  bool ReadHead(SOCKET s);

  std::vector<Step> m_script;
  SOCKET m_listener = INVALID_SOCKET;
  int m_port = 0;
  CSocketWakeup m_stop;
  mutable std::mutex m_mutex;
  std::string m_received;
  int m_connections = 0;
  CThread m_thread;
};
