#include "combine/general_pair-inl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "combine/time_stamp.h"
#include "combine/usual_pair-inl.h"

namespace corvane {
namespace {

// A line as the line reader leaves it, in a padded field: blank-filled or cut
// to the record length.
std::string line_of(std::string_view text) {
  std::string bytes(text.substr(0, std::min(text.size(), kRecordLength)));
  bytes.resize(kRecordLength, ' ');
  bytes.reserve(128);
  return bytes;
}

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

const HourStamps kHour = {hour_start(100, 7), hour_start(100, 6), 30, 59};

// The field-by-field reading of a pair, the reference: times, the primary's
// scan and fields 8 and 9, the secondary's scan and field 2.
struct ByFields {
  bool valid;
  DayValues values;
};
ByFields by_fields(const std::string& primary, const std::string& secondary, CommaTable& table) {
  const RecordTimes times = read_record_times(primary.data(), secondary.data());
  const PrimaryWindows windows = scan_primary_line(primary.data(), find_commas(primary.data()), table);
  const RealField field8 = read_real_field(windows.field8, 6, 1);
  const RealField field9 = read_real_field(windows.field9, 6, 1);
  const RealField field2 =
      read_real_field(scan_secondary_line(secondary.data(), find_commas(secondary.data()), table), 6, 1);
  ByFields read{times.first.valid && times.second.valid && field8.valid && field9.valid && field2.valid, {}};
  read.values.primary_stamp = stamp_in_hour(kHour.primary_start, kHour.primary_minute + times.first.minute_offset,
                                        times.first.milliseconds);
  read.values.secondary_stamp = stamp_in_hour(kHour.secondary_start, kHour.secondary_minute + times.second.minute_offset,
                                        times.second.milliseconds);
  read.values.secondary_field2 = field2.value;
  read.values.primary_field9 = field9.value;
  read.values.primary_field8 = field8.value;
  return read;
}

// How the pair loop took a pair.
enum class Way { usual, general, by_fields };

// The pair loop's reading (read_usual_pair, then read_general_pair) against
// the reference from the same table: the same numbers and the same table
// when one of them takes the pair; the table untouched when neither does.
Way check_pair(const std::string& primary, const std::string& secondary, CommaTable& table, CommaPrefix& prefix) {
  SCOPED_TRACE("primary '" + primary + "' secondary '" + secondary + "'");
  CommaTable reference = table;
  const CommaTable::Entries before = table.entries();
  const LineCommas primary_commas = {find_commas(primary.data()).low, 0};  // as the pair loop marks them
  const LineCommas secondary_commas = find_commas(secondary.data());
  DayValues values{};
  Way way = Way::usual;
  if (!read_usual_pair(primary.data(), primary_commas, secondary.data(), secondary_commas, kHour, table, prefix,
                       values)) {
    EXPECT_EQ(table.entries(), before);
    way = read_general_pair(primary.data(), primary_commas, secondary.data(), secondary_commas, kHour, table, values)
              ? Way::general
              : Way::by_fields;
  }
  const ByFields expected = by_fields(primary, secondary, reference);
  if (way == Way::by_fields) {
    EXPECT_EQ(table.entries(), before);
    table = reference;
    return way;
  }
  EXPECT_TRUE(expected.valid);
  EXPECT_EQ(bits(values.primary_stamp), bits(expected.values.primary_stamp));
  EXPECT_EQ(bits(values.secondary_stamp), bits(expected.values.secondary_stamp));
  EXPECT_EQ(bits(values.secondary_field2), bits(expected.values.secondary_field2));
  EXPECT_EQ(bits(values.primary_field9), bits(expected.values.primary_field9));
  EXPECT_EQ(bits(values.primary_field8), bits(expected.values.primary_field8));
  EXPECT_EQ(table.entries(), reference.entries());
  return way;
}

TEST(GeneralPair, TakesOtherShapesAsReadingFieldByFieldDoes) {
  const std::string secondary = line_of("0000008,270.30263997,T,-0.7829,+1.1315");
  struct Case {
    const char* primary;
    const char* secondary;
    Way way;
  };
  const Case cases[] = {
      // The 11th comma past column 64: the usual reading's while comma 9
      // stands before it.
      {"0000000,5419.0200563,N,01008.9950069,E,4,12,11.7,271.1,0.76,18.7559,M,-24.512,M,7.3,0377*0C",
       "0000171,269.7,T,+1.61", Way::usual},
      {"0000000,5419.0200563,N,01008.99500691234567,E,4,12,11.7,271.1,0.76,18.7559,M,-24.512,M", "0000171,,", Way::usual},
      {" 5  1 2,5419.0200563,N,01008.9950069,E,4,12,11.7,271.1,0.76,18.7559,M,-24.512,M,7.3,0377*0C",
       "0000171,269.7,T,+1.61", Way::general},
      // Past column 64: commas 10 and 11, the 10th alone, commas 9 to 11.
      {"0000000,a,b,c,d,e,f,1.5,2.5,xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx,y,z", "0000171,3,", Way::usual},
      {"0000000,a,b,c,d,e,f,1.5,2.5,xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx,y", "0000171,3,", Way::general},
      {"0000000,a,b,c,d,e,wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww,1.5,2.5,y,z,q", "0000171,3,", Way::general},
      // 9 or 10 commas: entries 10 and 11 stay as they were.
      {"0000000,a,b,c,d,e,f,1.5,-2.5,rest", "0000171,3,", Way::general},
      {"0000000,a,b,c,d,e,f,1.5,-2.5,x,", "0000171,3,", Way::general},
      // Value fields of 7-12 characters, signs and blanks.
      {"0000900,54.317,N,10.150,E,1,11,10.34897967,271.015,1.0,18,M,-24.5,M,0000*0B", secondary.c_str(), Way::usual},
      {"0000900,a,b,c,d,e,f,  -1.5, +12,x,y,z", "0000171, -89.7,T", Way::usual},
      // Fields wider than 6 whose first 6 the three-at-once reading refuses.
      {"0000900,a,b,c,d,e,f,1.5E2345,-2.5e-1,x,y,z", "0000171,  -1.5e17,T", Way::usual},
      {"0000900,a,b,c,d,e,f,1.5E2345,-2.5e-1,x", "0000171,  -1.5e17,T", Way::general},
      // Time columns with blanks for leading zeros (the usual reading takes
      // them), and of other layouts.
      {" 0    0,a,b,c,d,e,f,11.7,271.1,x,y,z", " 0 1020,270.1,T", Way::usual},
      {" 5  1 2,a,b,c,d,e,f,11.7,271.1,x,y,z", "-1 1020,270.1,T", Way::general},
      {"0000000,a,b,c,d,e,f,1,1,x,y,", "000000,,1.0,", Way::general},  // a comma in column 7
      {" 5  250,a,b,c,d,e,f,1.5,1.0,x,y,", "59  1 1,1.0,", Way::general},
      {"0000000,a,b,c,d,e,f,1.5,1.0,x,y,", "5 -1 10,1.0,", Way::general},
      {",,,,,,0,a,b,c,d,e,f,1.5,1.0,x,y,", "0000000,1.0,", Way::general},  // commas before column 7 don't count
      // Left field by field: too few commas, a field that is no number.
      {"0000000,a,b,c,d,e,f,1.5", "0000171,3,", Way::by_fields},
      {"0000000,a,b,c,d,e,f,1.5,-2.5,x,", "0000171,3", Way::by_fields},
      {"0000000,a,b,c,d,e,f,1.5,1x,x,y,z", "0000171,3,", Way::by_fields},
      {"00x0000,a,b,c,d,e,f,1.5,1,x,y,z", "0000171,3,", Way::by_fields},
  };
  for (const Case& c : cases) {
    CommaTable table(CommaTable::Entries{9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39});
    CommaPrefix prefix;
    EXPECT_EQ(check_pair(line_of(c.primary), line_of(c.secondary), table, prefix), c.way) << c.primary;
  }
}

// Random pairs of every shape, one after another over one table, so that
// the entries earlier pairs left are read too.
TEST(GeneralPair, AgreesOnRandomPairs) {
  std::mt19937_64 random(11);
  auto pick = [&](std::uint64_t n) { return random() % n; };
  auto digits = [&](std::size_t n) {
    std::string text;
    for (std::size_t k = 0; k < n; ++k) text += static_cast<char>('0' + pick(10));
    return text;
  };
  auto time = [&]() {
    std::string text = digits(7);
    switch (pick(6)) {
      case 0: std::fill_n(text.begin(), pick(3), ' '); std::fill_n(text.begin() + 2, pick(6), ' '); break;
      case 1: text[pick(7)] = " -+x,"[pick(5)]; break;
      default: break;
    }
    return text;
  };
  auto field = [&]() {
    std::string text;
    switch (pick(8)) {
      case 0: text = digits(pick(4)) + "." + digits(1); break;
      case 1: text = digits(pick(13)); break;
      case 2: text = digits(pick(6)) + "." + digits(pick(8)); break;
      case 3: text = std::string(pick(4), ' ') + (pick(2) ? "-" : "+") + digits(pick(4)) + "." + digits(pick(3)); break;
      case 4: text = std::string(pick(3), ' ') + digits(pick(4)) + (pick(2) ? " " : "") + digits(pick(2)); break;
      case 5: text = pick(4) == 0 ? "1E2" : pick(2) ? "x" : "-.5e1"; break;
      default: text = digits(1 + pick(3)) + "." + digits(1); break;
    }
    return text;
  };
  auto filler = [&]() { return std::string(pick(8), "AbT-+ 9"[pick(7)]); };
  CommaTable table;
  CommaPrefix prefix;
  int ways[3] = {0, 0, 0};
  for (int i = 0; i < 100000; ++i) {
    std::string primary = time() + ",";
    const int commas = 5 + static_cast<int>(pick(10));
    for (int k = 1; k < commas; ++k) primary += (k == 7 || k == 8 ? field() : filler()) + ",";
    primary += filler();
    std::string secondary = time();
    const int secondary_commas = static_cast<int>(pick(5));
    for (int k = 0; k < secondary_commas; ++k) {
      // Appended, not joined with +: GCC 12 warns of an overlap in a Release build.
      secondary += ',';
      secondary += k == 0 ? field() : filler();
    }
    const Way way = check_pair(line_of(primary), line_of(secondary), table, prefix);
    ++ways[static_cast<int>(way)];
    if (HasFailure()) break;
  }
  // Each way taken often enough that the comparison means something.
  EXPECT_GT(ways[static_cast<int>(Way::usual)], 2000);
  EXPECT_GT(ways[static_cast<int>(Way::general)], 10000);
  EXPECT_GT(ways[static_cast<int>(Way::by_fields)], 2000);
}

// Primary lines that share their columns up to the 6th comma, now and then
// not, with fields 7 on of varying widths (as loggers write satellites and
// values): the 6 commas the pair loop keeps from line to line stay right.
TEST(GeneralPair, KeptCommasFollowLinesThatShareTheirFirstSix) {
  std::mt19937_64 random(23);
  auto pick = [&](std::uint64_t n) { return random() % n; };
  auto digits = [&](std::size_t n) {
    std::string text;
    for (std::size_t k = 0; k < n; ++k) text += static_cast<char>('0' + pick(10));
    return text;
  };
  const char* starts[] = {"0000900,54.317,N,10.150,E,1,", "0001800,54.3171,N,10.15,E,1,", "0002700,5,N,1,E,",
                          "0003600,54.317,N,10.150,E,12,"};
  CommaTable table;
  CommaPrefix prefix;
  int usual = 0;
  for (int i = 0; i < 20000; ++i) {
    // Mostly the first start, as a logger's lines are.
    std::string primary = starts[pick(8) < 5 ? 0 : pick(4)];
    primary += digits(1 + pick(2)) + "," + digits(1 + pick(3)) + "." + digits(pick(7)) + "," + digits(1 + pick(3)) +
               "." + digits(1 + pick(5)) + ",1.0,19,M,-24.5,M,0000*07";
    const std::string secondary = "0000993," + digits(1 + pick(3)) + "." + digits(1 + pick(2)) + ",T,OK";
    usual += check_pair(line_of(primary), line_of(secondary), table, prefix) == Way::usual;
    if (HasFailure()) break;
  }
  EXPECT_GT(usual, 10000);
}

}  // namespace
}  // namespace corvane
