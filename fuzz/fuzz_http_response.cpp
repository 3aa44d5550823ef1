// Arbitrary bytes as an HTTP response head, fed whole and (when short) grown a byte at a time the
// way a slow server sends it, and as a web address. The head parser must answer the same for the whole
// bytes as for the last step, never report a head longer than its bytes or over its limit, and an
// address it accepts must have a host and a path that begins with '/'.
#include <cstdint>
#include <string_view>

#include "platform/net/http_get.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::HttpResponseHead whole;
  const platform::HttpHeadResult result = platform::ParseHttpResponseHead(bytes, whole);
  if (result == platform::HttpHeadResult::kDone) {
    if (whole.headBytes > size || whole.headBytes > platform::HTTP_MAX_HEAD + 2) __builtin_trap();
    if (whole.status < 100 || whole.status > 999) __builtin_trap();
  }
  // Growing: once a prefix is done or bad, the answer stays.
  platform::HttpHeadResult last = platform::HttpHeadResult::kNeedMore;
  for (std::size_t n = 0; n <= size && n <= 600; ++n) {
    platform::HttpResponseHead head;
    last = platform::ParseHttpResponseHead(bytes.substr(0, n), head);
    if (last != platform::HttpHeadResult::kNeedMore) break;
  }
  if (last != result && size <= 600) __builtin_trap();
  platform::HttpUrl url;
  if (platform::ParseHttpUrl(bytes, url)) {
    if (url.host.empty() || url.path.empty() || url.path[0] != '/') __builtin_trap();
    if (url.port < 1 || url.port > 65535) __builtin_trap();
  }
  return 0;
}
