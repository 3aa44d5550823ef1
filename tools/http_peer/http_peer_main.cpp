// Serves files over HTTP on 127.0.0.1 for people and scripts: qubo_http_peer [--port N]
// [--portfile FILE] [--seconds S] PATH=FILE... Each PATH (as the request sends it, e.g.
// "//notify/game/7.txt") answers with the bytes of FILE (a path ending in .htm or .html as a UTF-8
// web page); others get 404. Prints the port, then every request line, and stops after S seconds
// (60 by default).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/base/clock.h"
#include "tools/http_peer/http_peer.h"

int main(int argc, char** argv) {
  int port = 0;
  int seconds = 60;
  std::string portFile;
  CHttpPeer peer;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
    } else if (arg == "--portfile" && i + 1 < argc) {
      portFile = argv[++i];
    } else if (arg.find('=') != std::string::npos) {
      const std::size_t eq = arg.find('=');
      std::ifstream in(arg.substr(eq + 1), std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "cannot read %s\n", arg.substr(eq + 1).c_str());
        return 2;
      }
      HttpPeerReply reply;
      reply.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // A page a browser is to show says so; anything else goes without a type, as the notice does.
      const std::string path = arg.substr(0, eq);
      for (const char* page : {".htm", ".html"}) {
        const std::size_t n = std::strlen(page);
        if (path.size() >= n && path.compare(path.size() - n, n, page) == 0)
          reply.extraHeaders.push_back("Content-Type: text/html; charset=utf-8");
      }
      peer.SetReply(arg.substr(0, eq), reply);
    } else {
      std::fprintf(stderr, "usage: qubo_http_peer [--port N] [--portfile FILE] [--seconds S] PATH=FILE...\n");
      return 2;
    }
  }
  if (!peer.Start(port)) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("listening on 127.0.0.1:%d\n", peer.Port());
  std::fflush(stdout);
  if (!portFile.empty()) {
    std::ofstream out(portFile);
    out << peer.Port() << "\n";
  }
  std::size_t shown = 0;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < static_cast<DWORD>(seconds) * 1000u) {
    peer.WaitForRequests(shown + 1, 200);
    const auto requests = peer.Requests();
    for (; shown < requests.size(); ++shown) {
      std::printf("%s %s (Host: %s)\n", requests[shown].method.c_str(), requests[shown].target.c_str(),
                  requests[shown].host.c_str());
    }
    std::fflush(stdout);
  }
  peer.Stop();
  return 0;
}
