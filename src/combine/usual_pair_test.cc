#include "combine/usual_pair-inl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "combine/time_stamp.h"

namespace corvane {
namespace {

// A line as the line reader leaves it: blank-filled or cut to the record length.
std::string line_of(std::string_view text) {
  std::string bytes(text.substr(0, std::min(text.size(), kRecordLength)));
  bytes.resize(kRecordLength, ' ');
  return bytes;
}

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// What reading field by field gives, as the pair loop's general way reads.
struct ByFields {
  bool valid;
  DayValues values;
};
ByFields by_fields(const std::string& primary, const std::string& secondary, const HourStamps& hour,
                   CommaTable& table) {
  const RecordTimes times = read_record_times(primary.data(), secondary.data());
  const PrimaryWindows windows = scan_primary_line(primary.data(), find_commas(primary.data()), table);
  const RealFieldPair values = read_value_fields(windows.field8, windows.field9);
  const RealField field2 =
      read_value_field(scan_secondary_line(secondary.data(), find_commas(secondary.data()), table), 6);
  ByFields read{times.first.valid && times.second.valid && values.first.valid && values.second.valid && field2.valid,
                {}};
  read.values.primary_stamp = stamp_in_hour(hour.primary_start, hour.primary_minute + times.first.minute_offset,
                                            times.first.milliseconds);
  read.values.secondary_stamp = stamp_in_hour(hour.secondary_start, hour.secondary_minute + times.second.minute_offset,
                                              times.second.milliseconds);
  read.values.secondary_field2 = field2.value;
  read.values.primary_field9 = values.second.value;
  read.values.primary_field8 = values.first.value;
  return read;
}

// read_usual_pair against by_fields from the same table: the same numbers
// and the same table when it takes the pair, the table untouched when not.
// Returns whether it took the pair.
bool agrees(const std::string& primary, const std::string& secondary, const HourStamps& hour, CommaTable& table,
            CommaPrefix& prefix) {
  CommaTable reference = table;
  const CommaTable::Entries before = table.entries();
  DayValues values{};
  const bool usual =
      read_usual_pair(primary.data(), find_commas(primary.data()), secondary.data(), find_commas(secondary.data()),
                      hour, table, prefix, values);
  const ByFields expected = by_fields(primary, secondary, hour, reference);
  SCOPED_TRACE("primary '" + primary + "' secondary '" + secondary + "'");
  if (!usual) {
    EXPECT_EQ(table.entries(), before);
    table = reference;
    return false;
  }
  EXPECT_TRUE(expected.valid);
  for (const DayColumn& c : kDayColumns) EXPECT_EQ(bits(values.*c.value), bits(expected.values.*c.value));
  EXPECT_EQ(table.entries(), reference.entries());
  return true;
}

const HourStamps kHour = {hour_start(100, 7), hour_start(100, 6), 0, 59};
const std::string kPrimary = line_of("0512345,5419.0201,N,01008.9950,E,1,07,11.7,271.1,1.0,19.0,M,-24.5,M,350912,0000*07");
const std::string kSecondary = line_of("5907001,270.3,T,+1.46,-1.12,+1.493,HEHDT,GYRO-1,OK,090.3,ROT,9858,T+32.1C");

// The usual pair and the pairs read in one pass beside it or not: field
// lengths 0 to 12, blanks, signs, other points, a field that is no number,
// too few commas in the first 64 columns, time columns of other layouts.
TEST(UsualPair, TakesTheUsualPairAsReadingFieldByFieldDoes) {
  struct Case {
    std::string primary;
    std::string secondary;
    bool usual;
  };
  const Case cases[] = {
      {kPrimary, kSecondary, true},
      {"0000000,a,b,c,d,e,f,0.0,9999.9,x,y,", "9999999,0.1,", true},
      {"0000000,a,b,c,d,e,f,12345.6,1.0,x,y,", "0000000,1.0,", true},    // field 8 of 7 characters
      {"0000000,a,b,c,d,e,f,1.23456789,-12.3456789,x,y,", "0000000,+271.1234567,", true},  // of 10-12
      {"0000000,a,b,c,d,e,f,1.5,1.0,x,y,", "0000000,1234567.,", true},  // its first 6 a whole number
      {"0000000,a,b,c,d,e,f,.5,7,x,y,", "0000000,,", true},              // of 2, 1 and 0
      {"0000000,a,b,c,d,e,f,,1.,x,y,", "0000000,1.0,", true},           // field by field
      {"0000000,a,b,c,d,e,f,1,1,x,y,", "0000000,12,", true},
      {"0000000,a,b,c,d,e,f,1,1,x,y,", "000000,,1.0,", false},         // a comma in column 7
      {"0000000,a,b,c,d,e,f,1.5,1.0,x,y,", "0000000,10.,", true},        // field 2 with the point last
      {"0000000,a,b,c,d,e,f, 1.5,1.0,x,y,", "0000000,1.0,", true},       // a blank
      {"0000000,a,b,c,d,e,f,-1.5,1.0,x,y,", "0000000,1.0,", true},       // a sign
      {"0000000,a,b,c,d,e,f,1.5,1.0,x,y,", "0000000,-1.0,", true},
      {"0000000,a,b,c,d,e,f,1.5,1.0,x,y,", "0000000,a.0,", false},      // not a number
      {"0000000,a,b,c,d,e,f,1.5,1.0,x,y", "0000000,1.0,", false},       // 10 commas
      {"0000000,a,b,c,d,e,f,1.5,1.0,x,y" + std::string(40, ' ') + ",", "0000000,1.0,", true},  // the 11th past 64
      {"0000000,a,b,c,d,e,f,1.5,1.0,x,y,", "0000000,1.0" + std::string(60, ' ') + ",", false},
      {"00000x0,a,b,c,d,e,f,1.5,1.0,x,y,", "0000000,1.0,", false},      // a time column
      {"0000000,a,b,c,d,e,f,1.5,1.0,x,y,", "000000 ,1.0,", false},      // other time layouts: read_general_pair's
      {" 5  250,a,b,c,d,e,f,1.5,1.0,x,y,", "59  1 1,1.0,", false},
      {"0000000,a,b,c,d,e,f,1.5,1.0,x,y,", "5 -1 10,1.0,", false},
      {"0000000,a,b,c,d,e,f,1.5,1.0,x,y,", "00+0.00,1.0,", false},
      {"0000000,a,b,c,d,e,f,1x5,1.0,x,y,", "0000000,1.0,", false},       // no point
      {",,,,,,0,a,b,c,d,e,f,1.5,1.0,x,y,", "0000000,1.0,", false},       // a time layout too
  };
  for (const Case& c : cases) {
    CommaTable table;
    table.fill(5);
    CommaPrefix prefix;
    EXPECT_EQ(agrees(line_of(c.primary), line_of(c.secondary), kHour, table, prefix), c.usual)
        << c.primary << " / " << c.secondary;
  }
}

// A primary line whose commas 9, 10 and 11 stand at bytes `comma9` (27 or
// more) and `comma10` and `comma11` (none where 0), fields 8 and 9 "1.5" and
// "1.0" before comma 9.
std::string primary_with_commas(std::size_t comma9, std::size_t comma10, std::size_t comma11) {
  std::string line = "0000000," + std::string(comma9 - 27 + 1, 'a') + ",b,c,d,e,f,1.5,1.0,";
  for (std::size_t comma : {comma10, comma11}) {
    if (comma == 0) continue;
    line.resize(comma, 'x');
    line += ',';
  }
  return line_of(line);
}

// The 11th comma in the first 64 columns, at their edge and past them (to
// the last column), commas 9 and 10 at the edge, too few commas.
TEST(UsualPair, TakesTheEleventhCommaAnywhere) {
  struct Case {
    std::size_t comma9;
    std::size_t comma10;
    std::size_t comma11;
    bool usual;
  };
  const Case cases[] = {
      {27, 62, 63, true},  {27, 63, 64, true},  {27, 64, 65, true}, {27, 70, 89, true},
      {63, 64, 65, true},  {62, 63, 89, true},  {27, 64, 0, false},  {27, 89, 0, false},
      {27, 63, 0, false},  {64, 65, 66, false},  // comma 9 past the first 64: read_general_pair's
  };
  for (const Case& c : cases) {
    const std::string primary = primary_with_commas(c.comma9, c.comma10, c.comma11);
    ASSERT_EQ(primary.find(",1.0,") + 4, c.comma9);
    CommaTable table;
    table.fill(5);
    CommaPrefix prefix;
    // As the pair loop marks them: the primary's first 64 columns only.
    DayValues values{};
    const bool usual = read_usual_pair(primary.data(), {find_commas(primary.data()).low, 0}, kSecondary.data(),
                                       find_commas(kSecondary.data()), kHour, table, prefix, values);
    EXPECT_EQ(usual, c.usual) << primary;
    // And against reading field by field, from the whole marks.
    table.fill(5);
    EXPECT_EQ(agrees(primary, kSecondary, kHour, table, prefix), c.usual) << primary;
  }
}

// The columns from the n-th comma that counts (from 1) to the one after the
// m-th, as indexes.
std::vector<std::size_t> columns_between(const std::string& line, int n, int m) {
  std::vector<std::size_t> commas;
  for (std::size_t i = 6; i < line.size(); ++i)
    if (line[i] == ',') commas.push_back(i);
  std::vector<std::size_t> columns;
  for (std::size_t i = commas[static_cast<std::size_t>(n - 1)]; i <= commas[static_cast<std::size_t>(m - 1)] + 1; ++i)
    columns.push_back(i);
  return columns;
}

// Every byte value in each of columns 1-8 of both lines and in each column of
// the three value fields and their commas: taken or not, never different.
TEST(UsualPair, AgreesForEveryByteInTheColumnsItReads) {
  std::vector<std::size_t> columns[2] = {columns_between(kPrimary, 7, 9), columns_between(kSecondary, 1, 2)};
  int taken = 0;
  int left = 0;
  CommaTable table;
  CommaPrefix prefix;
  for (int which = 0; which < 2; ++which) {
    for (std::size_t column = 0; column < 8; ++column) columns[which].push_back(column);
    for (std::size_t column : columns[which]) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string lines[2] = {kPrimary, kSecondary};
        lines[which][column] = static_cast<char>(byte);
        (agrees(lines[0], lines[1], kHour, table, prefix) ? taken : left) += 1;
      }
    }
  }
  EXPECT_GT(taken, 100);
  EXPECT_GT(left, 5000);
}

// Random pairs of many shapes, each from the table and the comma prefix the
// pairs before left; the fields before field 8 often as in the line before.
TEST(UsualPair, AgreesOnRandomPairs) {
  std::mt19937 random(20261215);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::string_view characters = "0123456789.. -+,x";
  auto field = [&]() {
    std::string text;
    if (pick(4) != 0) {  // mostly a number: digits, a point, a digit
      text = std::to_string(pick(4) == 0 ? pick(100000) : pick(1000)) + "." + std::to_string(pick(10));
      if (pick(8) == 0) text = (pick(2) == 0 ? ' ' : '-') + text;
    } else {
      for (int n = pick(8); n > 0; --n) text += characters[static_cast<std::size_t>(pick(static_cast<int>(characters.size())))];
    }
    return text;
  };
  auto time = [&]() {
    std::string text = std::to_string(1000000 + pick(10000000)).substr(0, 7);
    if (pick(20) == 0) text[static_cast<std::size_t>(pick(7))] = "x -+."[pick(5)];
    return text;
  };
  int taken = 0;
  CommaTable table;
  table.fill(3);
  CommaPrefix prefix;
  std::string before;  // the fields before field 8, and their commas
  for (int n = 0; n < 100000; ++n) {
    if (pick(3) == 0) {
      before.clear();
      const int count = pick(12) == 0 ? pick(8) : 6;
      for (int k = 0; k < count; ++k) before += std::string(static_cast<std::size_t>(pick(pick(4) == 0 ? 12 : 5)), 'a') + ",";
    }
    std::string primary = time() + "," + before + field() + "," + field() + "," + (pick(10) == 0 ? "" : "x,y,") +
                          std::string(static_cast<std::size_t>(pick(40)), 'z');
    if (pick(10) == 0) primary += ",";
    std::string secondary = time() + (pick(20) == 0 ? " " : ",") + field() + (pick(10) == 0 ? " " : ",") + "T,+1.46";
    taken += agrees(line_of(primary), line_of(secondary), kHour, table, prefix);
  }
  EXPECT_GT(taken, 5000);
  EXPECT_LT(taken, 95000);
}

}  // namespace
}  // namespace corvane
