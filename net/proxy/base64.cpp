/*
 * Turns bytes into Base64 text and back. Both encoders clear their output and run the shared
 * Encode helper, differing in line length alone; both decoders end in DecodeBytes, which fills the
 * object's lookup table on first use. That table is the one state kept between calls.
 */
#include "net/proxy/base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr signed char kSkip = -2;
constexpr signed char kInvalid = -1;

// Three bytes become one 24-bit number, cut into four 6-bit indexes: "Man" is 0x4D616E, giving 19,
// 22, 5, 46 and so "TWFu".
void Encode(std::string_view bytes, std::string& out, size_t lineLength) {
  size_t column = 0;
  auto put = [&](char c) {
    // The break goes in front of the character that would overflow the line, so the output never
    // ends in CR LF; a length of 0 turns breaking off.
    if (lineLength && column == lineLength) {
      out += "\r\n";
      column = 0;
    }
    out += c;
    ++column;
  };
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    put(kAlphabet[v >> 18]);
    put(kAlphabet[(v >> 12) & 63]);
    put(kAlphabet[(v >> 6) & 63]);
    put(kAlphabet[v & 63]);
  }
  const size_t left = bytes.size() - i;
  if (left == 0) return;
  // The missing bytes count as zero bits: "M" alone gives 19 and 16, then two pads, "TQ==".
  unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
  if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
  put(kAlphabet[v >> 18]);
  put(kAlphabet[(v >> 12) & 63]);
  put(left == 2 ? kAlphabet[(v >> 6) & 63] : '=');
  put('=');
}

}  // namespace

void CBase64::BuildTable() {
  for (auto& e : m_table) e = kInvalid;
  for (int i = 0; i < 64; ++i)
    m_table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  for (char c : {' ', '\t', '\r', '\n'}) m_table[static_cast<unsigned char>(c)] = kSkip;
  m_built = true;
}

int CBase64::DecodeText(std::string_view text, std::string& bytes) { return DecodeBytes(text, bytes); }

int CBase64::DecodeBytes(std::string_view input, std::string& bytes) {
  if (!m_built) BuildTable();
  bytes.clear();
  unsigned group = 0;
  int count = 0;
  for (const char c : input) {
    if (c == '=') return 1;  // padding: the bytes so far are the whole text
    const signed char v = m_table[static_cast<unsigned char>(c)];
    if (v == kSkip) continue;
    if (v == kInvalid) {
      bytes.clear();
      return 0;
    }
    group = group << 6 | static_cast<unsigned>(v);
    // A byte is written as soon as its 8 bits are in: "TW" is 19 and 22, group 1238, and 1238 >> 4
    // is 77, "M".
    if (++count == 2) bytes += static_cast<char>(group >> 4);
    if (count == 3) bytes += static_cast<char>((group >> 2) & 0xFF);
    if (count == 4) {
      bytes += static_cast<char>(group & 0xFF);
      group = 0;
      count = 0;
    }
  }
  // Without padding the text must end on a whole group of four.
  return count == 0 ? 1 : 0;
}

int CBase64::EncodeText(std::string_view bytes, std::string& text) {
  text.clear();
  Encode(bytes, text, 72);
  return 1;
}

int CBase64::EncodeBytes(std::string_view bytes, std::string& output) {
  output.clear();
  Encode(bytes, output, 0);
  return 1;
}
