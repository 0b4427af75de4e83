#include "combine/stream_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {
namespace {

// A line as the line reader leaves it: blank-filled or cut to the record length.
struct Line {
  explicit Line(std::string_view text) : bytes(text.substr(0, std::min(text.size(), kRecordLength))) {
    bytes.resize(kRecordLength, ' ');
  }
  const char* data() const { return bytes.data(); }
  std::string bytes;
};

std::string text_of(FieldWindow window) { return std::string(window.start, static_cast<std::size_t>(window.length)); }

TEST(StreamRecordTest, HeaderTimes) {
  struct Case {
    std::string_view text;
    std::int32_t hour;
    std::int32_t minute;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"HDR 2024 07:30 x", 7, 30},
      {"999999999 7: 5999", 7, 5},
      {"         -1 +2", -1, 2},
  };
  for (const Case& c : cases) {
    HeaderTime time = read_header_time(Line(c.text).data());
    EXPECT_TRUE(time.valid) << "'" << c.text << "'";
    EXPECT_EQ(time.hour, c.hour) << "'" << c.text << "'";
    EXPECT_EQ(time.minute, c.minute) << "'" << c.text << "'";
  }
}

TEST(StreamRecordTest, DataRecords) {
  const std::string far_commas = "0000000" + std::string(82, ' ') + ",,";  // columns 90 and 91
  struct Case {
    std::string text;
    std::int32_t minute_offset;
    std::int32_t milliseconds;
    std::vector<std::int32_t> commas;                // the table after the scan
    std::vector<std::pair<int, std::string>> fields;  // k, text of field k+1
  };
  const Case cases[] = {
      {"0512345,a,b,c,d,e,f,12.5,-3.2,rest", 5, 12345, {8, 10, 12, 14, 16, 18, 20, 25, 30},
       {{7, "12.5"}, {8, "-3.2"}, {1, "a"}}},
      {"051234,6.5,x", 5, 1234, {7, 11}, {{1, "6.5"}}},  // comma in column 7 ends the count
      {",,,,,,1,2", 0, 0, {8}, {}},                       // commas before column 7 don't count
      {far_commas, 0, 0, {90}, {}},                        // a comma past column 90 is never seen
      {"", 0, 0, {}, {}},
      {"0000000,1,2,3,4,5,6,7,8,9,10,11,12,13,14", 0, 0, {8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 29},
       {{10, "10"}}},
      {"0000000,abcdefgh,", 0, 0, {8, 17}, {{1, "abcdefgh"}}},
      {"0000000,,", 0, 0, {8, 9}, {{1, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    Line line(c.text);
    RecordTime time = read_record_time(line.data());
    EXPECT_TRUE(time.valid);
    EXPECT_EQ(time.minute_offset, c.minute_offset);
    EXPECT_EQ(time.milliseconds, c.milliseconds);
    CommaTable table;
    table.fill(-1);
    scan_commas(line.data(), table);
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(table[i], i < c.commas.size() ? c.commas[i] : -1) << "entry " << i + 1;
    }
    for (const auto& [k, text] : c.fields) {
      EXPECT_EQ(text_of(comma_field_window(line.data(), table, k)), text) << "field " << k + 1;
    }
  }
}

TEST(StreamRecordTest, FieldValuesOfAPrimaryRecord) {
  Line line("0512345,a,b,c,d,e,f,12.5,-3.2,rest");
  CommaTable table{};
  scan_commas(line.data(), table);
  EXPECT_EQ(read_real_field(comma_field_window(line.data(), table, 7)).value, 12.5);
  EXPECT_EQ(read_real_field(comma_field_window(line.data(), table, 8)).value, -3.2);
  Line longer("0000000,1234.56,");
  scan_commas(longer.data(), table);
  EXPECT_EQ(read_real_field(comma_field_window(longer.data(), table, 1)).value, 1234.5);
}

// Entries a scan doesn't reach keep what earlier scans left in them.
TEST(StreamRecordTest, CommaTableCarriesOverBetweenScans) {
  CommaTable table{};
  FieldWindow fresh = comma_field_window(Line("abc").data(), table, 1);
  EXPECT_EQ(fresh.length, 0);

  Line primary("0000000,1,2");  // commas at 8 and 10
  scan_commas(primary.data(), table);
  Line secondary("0000000,9");  // comma 1 only, at 8: field 2 runs to column 9
  scan_commas(secondary.data(), table);
  EXPECT_EQ(text_of(comma_field_window(secondary.data(), table, 1)), "9");

  Line late("0000000000,5");  // comma 1 at column 11, after entry 2
  scan_commas(late.data(), table);
  EXPECT_EQ(table[0], 11);
  EXPECT_EQ(table[1], 10);
  FieldWindow empty = comma_field_window(late.data(), table, 1);
  EXPECT_EQ(empty.length, 0);
  EXPECT_EQ(read_real_field(empty).value, 0.0);

  Line blank("");
  scan_commas(blank.data(), table);
  EXPECT_EQ(table[0], 11);
  EXPECT_EQ(table[1], 10);
}

// A window between entries of an earlier scan may hold commas of this line;
// the first one ends the value.
TEST(StreamRecordTest, StaleWindowStopsAtAComma) {
  CommaTable table{};
  scan_commas(Line("000000,,,,,,,00000000000,").data(), table);  // commas 7..13 and 25
  Line line("0000000,xxxxx2.5,");                                // commas at 8 and 17 only
  scan_commas(line.data(), table);
  FieldWindow window = comma_field_window(line.data(), table, 7);  // columns 14 to 24
  EXPECT_EQ(text_of(window), "2.5,       ");
  EXPECT_EQ(read_real_field(window).value, 2.5);
}

// Either field of a pair being unreadable makes the pair invalid.
TEST(StreamRecordTest, InvalidTimeFields) {
  for (std::string_view text : {"         ab:30", "         07:3x", "         \t7 30"}) {
    EXPECT_FALSE(read_header_time(Line(text).data()).valid) << "'" << text << "'";
  }
  for (std::string_view text : {"05123.5", "x512345", "0512a45,1,2", "0512-34"}) {
    EXPECT_FALSE(read_record_time(Line(text).data()).valid) << "'" << text << "'";
  }
}

// Every byte value in each of columns 1-7 of a data line, and in column 8
// (which is no part of the time): the one-step check of the usual line gives
// what the field reader gives on each column window.
TEST(StreamRecordTest, RecordTimeMatchesTheFieldReaderForEveryByte) {
  for (std::size_t column = 0; column < 8; ++column) {
    for (int byte = 0; byte < 256; ++byte) {
      Line line("0512345,1.5,2.5");
      line.bytes[column] = static_cast<char>(byte);
      const IntegerField offset = numeric_detail::read_any_integer_field({line.data(), 2}, 2);
      const IntegerField millis = numeric_detail::read_any_integer_field({line.data() + 2, 5}, 5);
      const RecordTime time = read_record_time(line.data());
      ASSERT_EQ(time.valid, offset.valid && millis.valid) << "column " << column + 1 << " byte " << byte;
      if (!time.valid) continue;
      EXPECT_EQ(time.minute_offset, offset.value) << "column " << column + 1 << " byte " << byte;
      EXPECT_EQ(time.milliseconds, millis.value) << "column " << column + 1 << " byte " << byte;
    }
  }
}

// The pair reader against the one-line reader: every byte value in each of
// columns 1-8 of either line, the other line a usual one.
TEST(StreamRecordTest, RecordTimesOfAPairAreThoseOfEachLine) {
  for (int which = 0; which < 2; ++which) {
    for (std::size_t column = 0; column < 8; ++column) {
      for (int byte = 0; byte < 256; ++byte) {
        Line lines[2] = {Line("0512345,1.5,2.5"), Line("5907001,3")};
        lines[which].bytes[column] = static_cast<char>(byte);
        const RecordTimes times = read_record_times(lines[0].data(), lines[1].data());
        const RecordTime expected[2] = {read_record_time(lines[0].data()), read_record_time(lines[1].data())};
        int k = 0;
        for (const RecordTime& time : {times.first, times.second}) {
          SCOPED_TRACE("line " + std::to_string(which + 1) + " column " + std::to_string(column + 1) + " byte " +
                       std::to_string(byte));
          EXPECT_EQ(time.valid, expected[k].valid);
          EXPECT_EQ(time.minute_offset, expected[k].minute_offset);
          EXPECT_EQ(time.milliseconds, expected[k].milliseconds);
          ++k;
        }
      }
    }
  }
}

// Every millisecond column value, each with another minute offset, read by
// both readers.
TEST(StreamRecordTest, EveryMillisecondValueReads) {
  for (std::int32_t millis = 0; millis < 100000; ++millis) {
    char text[16];
    const std::int32_t offset = millis % 97;
    std::snprintf(text, sizeof text, "%02d%05d,1", static_cast<int>(offset), static_cast<int>(millis));
    const Line first(text);
    std::snprintf(text, sizeof text, "%02d%05d,1", static_cast<int>(99 - offset), static_cast<int>(99999 - millis));
    const Line second(text);
    const RecordTime one = read_record_time(first.data());
    ASSERT_TRUE(one.valid && one.minute_offset == offset && one.milliseconds == millis) << first.bytes;
    const RecordTimes two = read_record_times(first.data(), second.data());
    ASSERT_TRUE(two.first.valid && two.first.minute_offset == offset && two.first.milliseconds == millis)
        << first.bytes;
    ASSERT_TRUE(two.second.valid && two.second.minute_offset == 99 - offset &&
                two.second.milliseconds == 99999 - millis)
        << second.bytes;
  }
}

// The table keeps scans as bits and settles them late: after any sequence of
// scans, by any of the three ways, its entries and windows are those of a
// table that stores every scan at once.
TEST(StreamRecordTest, CommaTableAgreesWithStoringEveryScanAtOnce) {
  std::mt19937 random(20241215);
  CommaTable::Entries model;
  model.fill(3);
  CommaTable table;
  table.fill(3);
  auto window_text = [](FieldWindow window) { return std::make_pair(window.start, window.length); };
  for (int scan = 0; scan < 20000; ++scan) {
    // Lines with from no comma to commas in most columns, some only past column 64.
    std::string text(kRecordLength, 'x');
    const int density = static_cast<int>(random() % 6);
    const std::size_t from = random() % 4 == 0 ? 60 : 0;
    for (std::size_t i = from; i < text.size(); ++i)
      if (static_cast<int>(random() % 8) < density) text[i] = ',';
    const Line line(text);
    // The model: the columns of the first 11 commas in columns 7-90.
    std::size_t stored = 0;
    for (std::size_t i = 6; i < kRecordLength && stored < model.size(); ++i)
      if (line.bytes[i] == ',') model[stored++] = static_cast<std::int32_t>(i + 1);
    auto expected = [&](int k) {
      const std::int32_t width = model[static_cast<std::size_t>(k)] - model[static_cast<std::size_t>(k - 1)] - 1;
      return std::make_pair(line.data() + model[static_cast<std::size_t>(k - 1)], width < 0 ? 0 : width);
    };
    SCOPED_TRACE("scan " + std::to_string(scan) + ": " + line.bytes);
    EXPECT_EQ(stored_commas(line.data()), static_cast<int>(stored));
    switch (random() % 3) {
      case 0: scan_commas(line.data(), table); break;
      case 1: {
        // The low word only: whatever the high word holds is not looked at.
        const PrimaryWindows windows =
            scan_primary_line(line.data(), {find_commas(line.data()).low, ~std::uint64_t{0}}, table);
        EXPECT_EQ(window_text(windows.field8), expected(7));
        EXPECT_EQ(window_text(windows.field9), expected(8));
        break;
      }
      default:
        EXPECT_EQ(window_text(scan_secondary_line(line.data(), find_commas(line.data()), table)), expected(1));
    }
    ASSERT_EQ(table.entries(), model);
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(window_text(comma_field_window(line.data(), table, k)), expected(k));
  }
}

// A second line scanned from its first 64 columns, its others kept to be
// marked when the table is read, gives the table of its whole scan: read at
// once, after the line's bytes are gone, and after later scans settle it.
TEST(StreamRecordTest, CommaTableMarksAKeptTailAsTheWholeScan) {
  std::mt19937 random(23);
  auto random_line = [&](int density, std::size_t from) {
    std::string text(kRecordLength, 'x');
    for (std::size_t i = from; i < text.size(); ++i)
      if (static_cast<int>(random() % 8) < density) text[i] = ',';
    return Line(text);
  };
  for (int round = 0; round < 5000; ++round) {
    const Line full = random_line(7, 6);
    if (stored_commas(full.data()) < 11) continue;
    Line second = random_line(static_cast<int>(random() % 6), random() % 3 == 0 ? 60 : 0);
    const Line later = random_line(static_cast<int>(random() % 6), 0);
    SCOPED_TRACE(second.bytes);
    CommaTable whole;
    whole.fill(2);
    CommaTable tail = whole;
    whole.scan_full_then(find_commas(full.data()), find_commas(second.data()));
    tail.scan_full_then_low(find_commas(full.data()), find_commas(second.data()).low, second.data());
    second.bytes.assign(kRecordLength, ',');
    ASSERT_EQ(tail.entries(), whole.entries());
    switch (random() % 3) {
      case 0: scan_commas(later.data(), whole); scan_commas(later.data(), tail); break;
      case 1: whole.scan_full(find_commas(full.data())); tail.scan_full(find_commas(full.data())); break;
      default: break;
    }
    ASSERT_EQ(tail.entries(), whole.entries());
  }
}

}  // namespace
}  // namespace corvane
