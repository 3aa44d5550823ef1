// Arbitrary proxy answers into every handshake. The last byte picks the proxy type, connect or
// bind, credentials and target; the rest is what the proxy sends, fed in the sizes the machine asks for. The
// machine must end ready, failed or waiting, never ask for more than it was given per step, and
// keep an HTTP answer within its bound.
#include <cstdint>
#include <string>

#include "net/proxy/proxy_handshake.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[size - 1];
  --size;
  ProxyTarget target;
  target.port = 8000;
  if (options & 0x10) {
    target.address = 0x0100007F;
  } else {
    target.name = "game.example";
  }
  const auto command = (options & 0x04) ? ProxyHandshake::COMMAND_BIND : ProxyHandshake::COMMAND_CONNECT;
  ProxyHandshake h(1 + (options & 3), target, (options & 0x20) ? "user" : "", "pass", (options & 0x40) != 0,
                   command);
  if (h.Start() != ProxyHandshake::Status::Running) return 0;
  std::size_t pos = 0;
  while (h.GetStatus() == ProxyHandshake::Status::Running && pos < size) {
    (void)h.TakeOutput();
    const std::size_t want = h.BytesWanted();
    if (want == 0) __builtin_trap();  // running but asking for nothing: it would hang
    const std::size_t n = (options & 0x80) ? 1 : (want < size - pos ? want : size - pos);
    h.Feed(data + pos, n);
    pos += n;
  }
  if (h.GetHttpResponse().size() > ProxyHandshake::kMaxHttpResponse) __builtin_trap();
  return 0;
}
