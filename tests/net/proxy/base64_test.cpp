/*
 * Checks CBase64 in both directions against fixed pairs of bytes and text. The encoding cases are
 * decoded again and compared with their input, and the literal text catches a mistake that both
 * directions would share. Return values are checked along with the output, since a failed decode
 * can still leave bytes behind.
 */
#include "net/proxy/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Base64, EncodesAsRfc4648) {
  struct Case {
    std::string bytes, text;
  };
  for (const Case& c : std::vector<Case>{{"", ""},
                                         {"f", "Zg=="},
                                         {"fo", "Zm8="},
                                         {"foo", "Zm9v"},
                                         {"foob", "Zm9vYg=="},
                                         {"fooba", "Zm9vYmE="},
                                         {"foobar", "Zm9vYmFy"},
                                         {"abc", "YWJj"},
                                         {"ab", "YWI="},
                                         {std::string("\0\xff\xfe", 3), "AP/+"},
                                         {"user:密码", "dXNlcjrlr4bnoIE="}}) {
    CBase64 b64;
    // A filled output string shows that the result replaces what was there; with the empty input
    // it must end up empty.
    std::string text = "stale";
    EXPECT_EQ(b64.EncodeBytes(c.bytes, text), 1);
    EXPECT_EQ(text, c.text);
    std::string back;
    EXPECT_EQ(b64.DecodeBytes(text, back), 1) << c.text;
    EXPECT_EQ(back, c.bytes);
  }
}

TEST(Base64, EncodeTextBreaksLongLinesAndEncodeBytesNever) {
  const std::string bytes(60, 'x');  // 80 characters of output
  CBase64 b64;
  std::string text, line;
  b64.EncodeText(bytes, text);
  b64.EncodeBytes(bytes, line);
  EXPECT_EQ(line.size(), 80u);
  EXPECT_EQ(line.find('\r'), std::string::npos);
  // The break comes after 72 characters; the remaining 8 follow it, with no line end behind them.
  EXPECT_EQ(text, line.substr(0, 72) + "\r\n" + line.substr(72));
}

TEST(Base64, DecodingRules) {
  struct Case {
    const char* text;
    int result;
    std::string bytes;
  };
  for (const Case& c : std::vector<Case>{
           {"YW Jj\r\n\t", 1, "abc"},  // blanks and line ends are skipped
           {"YWI=", 1, "ab"},
           {"YWJj=trailing*", 1, "abc"},  // the first '=' ends it
           {"YW*j", 0, ""},               // a character outside the alphabet
           {"YWJjZ", 0, "abc"},           // stops inside a group: fails, keeps the bytes
           {"", 1, ""},
       }) {
    CBase64 b64;
    std::string out = "stale";
    EXPECT_EQ(b64.DecodeText(c.text, out), c.result) << c.text;
    // Compared on failure too: a bad character leaves the output empty, a cut group leaves the 3
    // bytes decoded before it.
    EXPECT_EQ(out, c.bytes) << c.text;
  }
}
