// Base64 of RFC 4648 (alphabet A-Z a-z 0-9 + /, "=" padding), for the HTTP proxy's credentials.
#pragma once

#include <string>
#include <string_view>

class CBase64 {
 public:
  CBase64() = default;
  virtual ~CBase64() = default;

  // Builds the decoding table; the decoders call it on first use.
  virtual void BuildTable();
  // Decoding skips blanks, tabs, CR and LF; the first "=" ends it. A character outside the
  // alphabet gives 0 and an empty output; input that stops inside a group of four gives 0 and
  // keeps the bytes decoded so far.
  virtual int DecodeText(std::string_view text, std::string& bytes);
  virtual int DecodeBytes(std::string_view input, std::string& bytes);
  // Encoding pads the last group to four characters; EncodeText breaks the output with CR LF after
  // every 72 characters (mail style), EncodeBytes writes one unbroken line (for headers).
  virtual int EncodeText(std::string_view bytes, std::string& text);
  virtual int EncodeBytes(std::string_view bytes, std::string& output);

 private:
  signed char m_table[256] = {};
  bool m_built = false;
};
