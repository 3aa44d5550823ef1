// An HTTP server for tests, on loopback only: it listens on 127.0.0.1 (port 0 by default: the
// system picks one, Port() tells it), reads each request head, records the request line and its
// Host header, and answers from a table keyed on the exact path, with switches that make it
// behave as a broken server would (close in the middle of the body, stall, dribble, send raw
// bytes). Each connection runs on a thread of its own, so a stalled one holds up no other. Every
// thread ends when the object goes (or Stop).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/socket.h"
#include "platform/thread/sync.h"

struct HttpPeerReply {
  int status = 200;
  std::string body;
  bool sendLength = true;                 // a Content-Length header with the body's size
  std::vector<std::string> extraHeaders;  // whole lines without their line end
  // The connection closes after this many bytes of the body (a server that dies mid-body).
  std::size_t closeAfterBodyBytes = static_cast<std::size_t>(-1);
  bool stall = false;       // nothing is sent; the connection stays open until the peer stops
  std::size_t dribble = 0;  // the response goes out in pieces of this many bytes (0: at once)
  std::string raw;          // when not empty, sent as it stands in place of a built response
};

// A request as the peer received it.
struct HttpPeerRequest {
  std::string method;
  std::string target;  // the path as sent
  std::string host;    // the Host header
};

class CHttpPeer {
 public:
  CHttpPeer();
  ~CHttpPeer();
  CHttpPeer(const CHttpPeer&) = delete;
  CHttpPeer& operator=(const CHttpPeer&) = delete;

  // Listens on 127.0.0.1:port (0: any free port) and starts accepting; false when it cannot.
  bool Start(int port = 0);
  // Closes the listener, ends every connection (stalled ones too) and joins the threads.
  void Stop();
  int Port() const { return m_port; }

  // The reply for an exact path; paths without one get 404 with a short body.
  void SetReply(const std::string& path, HttpPeerReply reply);
  std::vector<HttpPeerRequest> Requests() const;
  // Connections accepted so far (also those that sent no request).
  int Connections() const;
  // Waits until at least n requests were read; false after timeoutMs.
  bool WaitForRequests(std::size_t n, DWORD timeoutMs) const;

 private:
  void AcceptLoop();
  void Serve(SOCKET s);
  // Sends everything (in pieces when dribbling); false when the connection broke or the peer stops.
  bool SendAll(SOCKET s, const std::string& bytes, std::size_t piece);

  SOCKET m_listener = INVALID_SOCKET;
  int m_port = 0;
  CSocketWakeup m_stop;
  CThread m_acceptThread;
  mutable std::mutex m_lock;
  mutable std::condition_variable m_changed;
  std::map<std::string, HttpPeerReply> m_replies;
  std::vector<HttpPeerRequest> m_requests;
  int m_connections = 0;
  std::vector<std::unique_ptr<CThread>> m_threads;
};

// The reason phrase of a status the peer sends.
const char* HttpPeerReason(int status);
