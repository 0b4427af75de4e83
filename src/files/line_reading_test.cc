#include "files/padded_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Bytes in memory, handed out at most `limit` at a time when that is nonzero.
class Bytes final : public ByteSource {
 public:
  Bytes(const std::string& bytes, std::size_t limit) : bytes_(bytes), limit_(limit) {}
  long read(char* into, std::size_t count, std::uint32_t*) override {
    if (limit_ && count > limit_) count = limit_;
    count = std::min(count, bytes_.size() - offset_);
    bytes_.copy(into, count, offset_);
    offset_ += count;
    return static_cast<long>(count);
  }

 private:
  const std::string& bytes_;
  std::size_t limit_;
  std::size_t offset_ = 0;
};

// Every line the bytes give with field length `n`, as field texts. Read
// twice, by next_line with copy_to_field and by next_line_to_field, and for
// lengths of 16 to 96 a third time by next_line_to_padded_field (the line
// pass where it can), whose marks of ',' must be those of their field: all
// must agree line by line and on the outcome that ends them.
std::vector<std::string> lines_of(const std::string& bytes, std::size_t n, std::size_t read_limit = 0) {
  static char first_block[kFirstBlock];
  const int ways = n >= 16 && n <= 96 ? 3 : 2;
  std::vector<std::string> lines[3];
  LineOutcome ends[3];
  for (int way = 0; way < ways; ++way) {
    LineBuffer buffer;
    buffer.reset(first_block);
    Bytes source(bytes, read_limit);
    std::string field(kPaddedFieldRoom, '?');
    const char* line;
    std::size_t count;
    std::uint32_t error = 0;
    auto next = [&] {
      if (way == 1) return next_line_to_field(buffer, source, field.data(), n, &error);
      if (way >= 2) {
        ByteMarks marks = {~std::uint64_t{0}, ~std::uint64_t{0}};
        const LineOutcome outcome = next_line_to_padded_field(buffer, source, field.data(), n, ',', &marks, &error);
        if (outcome == LineOutcome::line) {
          const ByteMarks expected = kernels::chosen::mark_bytes(field.data(), n, ',');
          EXPECT_EQ(marks.low, expected.low) << "line " << lines[way].size() << ", field length " << n;
          EXPECT_EQ(marks.high, expected.high) << "line " << lines[way].size() << ", field length " << n;
        }
        return outcome;
      }
      const LineOutcome outcome = next_line(buffer, source, &line, &count, &error);
      if (outcome == LineOutcome::line) copy_to_field(line, count, field.data(), n);
      return outcome;
    };
    while ((ends[way] = next()) == LineOutcome::line) lines[way].push_back(field.substr(0, n));
    buffer.reset(first_block);
  }
  for (int way = 0; way < ways; ++way) {
    EXPECT_EQ(ends[way], LineOutcome::end_of_file) << "way " << way;
    EXPECT_EQ(lines[way], lines[0]) << "way " << way << " against next_line, field length " << n;
  }
  return lines[0];
}

std::string padded(std::string text, std::size_t n) {
  text.resize(n, ' ');
  return text;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // before padding to the field length
};

TEST(LineReading, ByteSequencesGiveTheseLines) {
  const std::string long_line(20000, 'x');
  const std::vector<LineCase> cases = {
      {"crlf and lf", "AB\r\nC\n", {"AB", "C"}},
      {"empty file", "", {}},
      {"last line without lf", "A\nlast", {"A", "last"}},
      {"only the cr before lf is dropped", "A\r\r\n", {"A\r"}},
      {"a cr inside stays", "A\rB\n", {"A\rB"}},
      {"empty lines are lines", "\n\r\n\n", {"", "", ""}},
      {"ctrl-z line ends the file", "A\n\x1a\nB\n", {"A"}},
      {"ctrl-z cr lf ends the file", "A\n\x1a\r\nB\n", {"A"}},
      {"lone ctrl-z at the very end", "A\n\x1a", {"A"}},
      {"ctrl-z with another byte is a line", "\x1a\x1a\nB\n", {"\x1a\x1a", "B"}},
      {"tab, nul and high bytes pass", std::string("a\tb\0c\xff\n", 7), {std::string("a\tb\0c\xff", 6)}},
      {"control bytes early in a long line", "a\x01" + std::string(80, 'b') + "\tc\n" + std::string(70, 'd') + "\n",
       {"a\x01" + std::string(80, 'b') + "\tc", std::string(70, 'd')}},
      {"long line cut at n, next line whole", std::string(120, 'L') + "\nnext\n",
       {std::string(90, 'L'), "next"}},
      {"20000-byte line without lf", long_line, {std::string(90, 'x')}},
      {"20000-byte line then more", long_line + "\nB", {std::string(90, 'x'), "B"}},
  };
  for (const LineCase& c : cases) {
    std::vector<std::string> expected;
    for (const std::string& line : c.lines) expected.push_back(padded(line, 90));
    EXPECT_EQ(lines_of(c.bytes, 90), expected) << c.name;
  }
}

TEST(LineReading, LinesCrossingBlockBoundariesStayWhole) {
  std::string bytes;
  for (int k = 0; k < 3000; ++k) bytes += "line " + std::to_string(k) + "\r\n";
  auto whole = lines_of(bytes, 90);
  ASSERT_EQ(whole.size(), 3000u);
  for (int k = 0; k < 3000; k += 1)
    ASSERT_EQ(whole[static_cast<std::size_t>(k)], padded("line " + std::to_string(k), 90)) << k;
}

// Lines of every length up to 100 in one file, read into fields of lengths on
// both sides of sixteen-byte steps: each field is its line, cut or filled up
// with blanks, whatever lies around it in the file.
TEST(LineReading, EveryLineLengthFillsEveryFieldLength) {
  std::string bytes;
  std::vector<std::string> lines;
  for (std::size_t length = 0; length <= 100; ++length) {
    std::string line;
    for (std::size_t i = 0; i < length; ++i) line += static_cast<char>('!' + (length * 7 + i) % 90);
    lines.push_back(line);
    bytes += line + (length % 3 == 0 ? "\r\n" : "\n");
  }
  for (std::size_t n : {1, 15, 16, 17, 31, 32, 33, 90, 95, 96, 97}) {
    std::vector<std::string> expected;
    for (const std::string& line : lines) expected.push_back(padded(line.substr(0, n), n));
    EXPECT_EQ(lines_of(bytes, n), expected) << "field length " << n;
  }
}

// Bytes past the pending ones are old ones of the block: a line feed among
// them ends no line.
TEST(LineReading, OldBytesPastThePendingOnesEndNoLine) {
  static char block[kFirstBlock];
  const std::string old = "abc\nold\n";
  old.copy(block, old.size());
  LineBuffer buffer;
  buffer.reset(block);
  buffer.end = buffer.next + 3;  // "abc", the rest of its line still to come
  const std::string rest = "def\n";
  Bytes source(rest, 0);
  char field[90];
  std::uint32_t error = 0;
  ASSERT_EQ(next_line_to_field(buffer, source, field, sizeof field, &error), LineOutcome::line);
  EXPECT_EQ(std::string(field, sizeof field), padded("abcdef", 90));
  buffer.reset(block);
}

// The marks are those of the filled field: a comma past the field's end or
// past the line's end (in the bytes of the next line) is none.
TEST(LineReading, MarksAreThoseOfTheFilledField) {
  const std::string line = "a,b,," + std::string(80, 'x') + ",y,";  // commas at 1, 3, 4, 85, 87
  auto lines = lines_of(line + "\r\n,,,,\n" + line + "\n", 86);
  ASSERT_EQ(lines.size(), 3u);
  static char block[kFirstBlock];
  LineBuffer buffer;
  buffer.reset(block);
  const std::string bytes = line + "\n,,\n";
  Bytes source(bytes, 0);
  char field[kPaddedFieldRoom];
  ByteMarks marks;
  std::uint32_t error = 0;
  ASSERT_EQ(next_line_to_padded_field(buffer, source, field, 86, ',', &marks, &error), LineOutcome::line);
  EXPECT_EQ(marks.low, 0b11010u);
  EXPECT_EQ(marks.high, std::uint64_t{1} << (85 - 64));
  ASSERT_EQ(next_line_to_padded_field(buffer, source, field, 86, ',', &marks, &error), LineOutcome::line);
  EXPECT_EQ(marks.low, 0b11u);
  EXPECT_EQ(marks.high, 0u);
  EXPECT_EQ(std::string(field, 4), ",,  ");
  buffer.reset(block);
}

// Random lines around the long line's bounds (line feeds from column 50 to
// 100, CRs and tabs anywhere, commas near the line's and the field's end),
// over many block boundaries.
TEST(LineReading, RandomLinesNearTheLongLinesBounds) {
  std::mt19937 random(13);
  const char kinds[] = {'a', 'a', 'a', ',', ',', '\r', '\t', ' '};
  std::string bytes;
  for (int k = 0; k < 3000; ++k) {
    const std::size_t length = 50 + random() % 51;
    for (std::size_t i = 0; i < length; ++i) {
      const bool rare = random() % 16 == 0;
      bytes += rare ? kinds[random() % 8] : kinds[random() % 5];
    }
    bytes += random() % 2 ? "\r\n" : "\n";
  }
  for (std::size_t n : {16, 63, 64, 65, 80, 90, 94, 95, 96}) EXPECT_EQ(lines_of(bytes, n).size(), 3000u) << n;
}

TEST(LineReading, FieldLengthHundredKeepsHundredBytes) {
  std::string line(130, 'p');
  auto lines = lines_of(line + "\n", 100);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(100, 'p'));
}

}  // namespace
}  // namespace corvane
