#include <gtest/gtest.h>

#include <string>

#include "audit/sinks/escape.h"

namespace corvane::audit {
namespace {

TEST(ValidUtf8, KeepsWellFormedSequencesAndEscapesEveryOtherByte) {
  struct Case {
    std::string bytes, expected;
  };
  const Case cases[] = {
      {"plain/name", "plain/name"},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},  // 2, 3 and 4 bytes
      {"a\xff" "b", "a\\xFFb"},
      {"\xc0\xaf", "\\xC0\\xAF"},                   // overlong
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},          // a surrogate
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // above U+10FFFF
      {"\xe2\x82", "\\xE2\\x82"},                   // cut short at the end
      {"\xe2\x82z", "\\xE2\\x82z"},                 // cut short by a plain byte
      {std::string("\0x", 2), std::string("\0x", 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(valid_utf8(c.bytes), c.expected) << c.expected;
}

TEST(Printable, EscapesControlCharactersAsWellForATerminal) {
  struct Case {
    std::string bytes, expected;
  };
  const Case cases[] = {
      {"plain \xc3\xa9", "plain \xc3\xa9"},
      {"\x1b[2J\x1b]0;x\x07", "\\x1B[2J\\x1B]0;x\\x07"},  // ESC sequences, BEL
      {"a\nb\rc\td\x7f", "a\\x0Ab\\x0Dc\\x09d\\x7F"},
      {"\xc2\x9b" "1m", "\\xC2\\x9B1m"},  // U+009B, a C1 control introducer
      {"\xc2\xa0\xff", "\xc2\xa0\\xFF"},  // U+00A0 is no control
      {std::string("\0", 1), "\\x00"},
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.bytes), c.expected) << c.expected;
  EXPECT_EQ(printable("a\nb", true), "a\nb");
}

}  // namespace
}  // namespace corvane::audit
