// The network adapters from sysfs: one folder per interface, holding its link type ("type": 1
// is Ethernet, 772 loopback), its hardware address ("address", "xx:xx:..") and, for an adapter
// backed by hardware, a "device" link.
#include <algorithm>
#include <cstdlib>

#include "platform/base/path.h"
#include "platform/shell/shell.h"

namespace platform {
namespace {

constexpr int kEthernetType = 1;
constexpr int kLoopbackType = 772;

std::string ReadTrimmed(const std::string& path) {
  std::string text = ReadFileBytes(path).value_or("");
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

// "00:1a:ff" to its bytes; empty for anything else (at most 32 bytes, as a hardware address).
std::vector<std::uint8_t> ParseAddress(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  size_t i = 0;
  while (i + 2 <= text.size() && bytes.size() < 32) {
    const std::string pair = text.substr(i, 2);
    if (!std::isxdigit(static_cast<unsigned char>(pair[0])) ||
        !std::isxdigit(static_cast<unsigned char>(pair[1])))
      return {};
    bytes.push_back(static_cast<std::uint8_t>(std::strtoul(pair.c_str(), nullptr, 16)));
    i += 2;
    if (i == text.size()) return bytes;
    if (text[i] != ':') return {};
    ++i;
  }
  return {};
}

}  // namespace

bool ListNetworkAdapters(std::vector<NetworkAdapter>* out, const std::string& root) {
  if (!out || !IsDirectory(root)) return false;
  out->clear();
  std::string folder = root;
  if (folder.back() != '/') folder += '/';
  for (const std::string& name : ListDirectory(folder)) {
    if (name == "." || name == "..") continue;
    const std::string base = folder + name + "/";
    const std::string typeText = ReadTrimmed(base + "type");
    if (typeText.empty()) continue;  // not an interface folder
    NetworkAdapter adapter;
    adapter.name = name;
    const int type = std::atoi(typeText.c_str());
    adapter.loopback = type == kLoopbackType || name == "lo";
    adapter.ethernet = type == kEthernetType && !adapter.loopback;
    adapter.physical = PathExists(base + "device");
    adapter.address = ParseAddress(ReadTrimmed(base + "address"));
    out->push_back(std::move(adapter));
  }
  std::stable_sort(out->begin(), out->end(), [](const NetworkAdapter& a, const NetworkAdapter& b) {
    if (a.physical != b.physical) return a.physical;
    return a.name < b.name;
  });
  return true;
}

}  // namespace platform
