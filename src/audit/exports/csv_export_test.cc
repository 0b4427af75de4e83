/*
 * Checks CsvExport by writing to a temporary file and comparing the text read back. The cases are
 * exact rows across a year end with flags and missing values, quoting of value names and day file
 * names, positions, and the quoting rule field by field. Thousands of random rows with arbitrary
 * bytes are parsed back by a small RFC 4180 reader, and a full device checks write failures.
 */
#include "audit/exports/csv_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "combine/time_stamp.h"
#include "temp_dir.h"

namespace corvane::audit::exports {
namespace {

using corvane::testing::TempDir;

// Every call is expected to succeed; the file is closed here because CsvExport leaves that to its
// caller.
std::string csv_of(const ExportMetadata& metadata, const std::vector<ExportRecord>& records) {
  TempDir dir;
  const std::string path = dir.file("cruise.csv");
  std::FILE* out = std::fopen(path.c_str(), "wb");
  EXPECT_NE(out, nullptr);
  CsvExport csv(out);
  EXPECT_EQ(csv.begin(metadata), std::nullopt);
  for (const ExportRecord& record : records) EXPECT_EQ(csv.record(record), std::nullopt);
  EXPECT_EQ(csv.finish(), std::nullopt);
  std::fclose(out);
  return corvane::testing::read_file(path);
}

// The secondary time is 40 ms after the primary. Heading 3599, course -5 and speed 120 tenths
// print as 359.9, -0.5 and 12.0.
ExportRecord line_at(int run_year, std::int32_t day, std::int32_t hour, std::int32_t minute, std::int32_t ms) {
  ExportRecord record;
  record.run_year = run_year;
  // A two-digit year with no full year leaves both times missing, so their fields are empty.
  if (const std::optional<int> year = year_from_two_digits(run_year)) {
    record.time = instant_of_stamp(*year, time_stamp(day, hour, minute, 0, ms));
    record.secondary_time = instant_of_stamp(*year, time_stamp(day, hour, minute, 0, ms + 40));
  }
  record.heading = Tenths{3599};
  record.course = Tenths{-5};
  record.speed = Tenths{120};
  record.day_file = "ship24366.dat";
  record.day = day;
  record.day_file_line = 1;
  record.primary_line = 2;
  record.secondary_line = 3;
  return record;
}

TEST(CsvExport, RowsAcrossTheYearEndWithFlagsAndGaps) {
  // 59'750 ms into the last minute of day 366 of leap year 2024 gives 2024-12-31T23:59:59.750Z.
  ExportRecord last_of_2024 = line_at(24, 366, 23, 59, 59'750);
  last_of_2024.flags = misaligned | value_from_earlier_record;
  last_of_2024.day_file_line = 86400;
  last_of_2024.primary_line = 4001;
  // Equal primary and secondary lines take the copying path in record().
  last_of_2024.secondary_line = 4001;
  ExportRecord first_of_2025 = line_at(25, 1, 0, 0, 0);
  first_of_2025.heading.reset();
  first_of_2025.speed.reset();
  first_of_2025.flags = does_not_fit | not_a_number;
  // A new day file and day make record() rebuild the cached field text.
  first_of_2025.day_file = "ship25001.dat";
  ExportRecord no_year = line_at(124, 1, 0, 0, 0);  // a year corvane writes as asterisks: no instant
  // Back to the first file, so the cache is rebuilt again.
  no_year.day_file = "ship24366.dat";
  // -12345 tenths prints as -1234.5, and flags left at none give an empty flag field.
  no_year.course = Tenths{-12345};

  EXPECT_EQ(csv_of({}, {last_of_2024, first_of_2025, no_year}),
            "time,secondary_time,heading,course,speed,quality_flag,day_file,day,day_file_line,primary_line,"
            "secondary_line\r\n"
            "2024-12-31T23:59:59.750Z,2024-12-31T23:59:59.790Z,359.9,-0.5,12.0,"
            "misaligned|value_from_earlier_record,ship24366.dat,366,86400,4001,4001\r\n"
            "2025-01-01T00:00:00.000Z,2025-01-01T00:00:00.040Z,,-0.5,,does_not_fit|not_a_number,ship25001.dat,"
            "1,1,2,3\r\n"
            ",,359.9,-1234.5,12.0,,ship24366.dat,1,1,2,3\r\n");
}

TEST(CsvExport, QuotedNamesAndPositions) {
  ExportMetadata metadata;
  // The first two names hold a comma or quotes and come out quoted; the third stays bare.
  metadata.names = {"roll, port", "pitch \"bow\"", "heave"};
  metadata.with_position = true;
  ExportRecord record = line_at(24, 2, 0, 0, 0);
  // CR LF and a comma in the name force quotes, and the bytes stay as they are inside them.
  record.day_file = "ship\r\n24,002.dat";
  record.latitude = -54.205;
  // The missing longitude leaves the last field empty, while the latitude prints with seven
  // decimals.
  record.longitude.reset();
  EXPECT_EQ(csv_of(metadata, {record}),
            "time,secondary_time,\"roll, port\",\"pitch \"\"bow\"\"\",heave,quality_flag,day_file,day,"
            "day_file_line,primary_line,secondary_line,lat,lon\r\n"
            "2024-01-02T00:00:00.000Z,2024-01-02T00:00:00.040Z,359.9,-0.5,12.0,,\"ship\r\n24,002.dat\",2,1,2,3,"
            "-54.2050000,\r\n");
}

TEST(CsvExport, FieldsQuotedOnlyWhereNeeded) {
  struct Case {
    const char* field;
    const char* written;
  };
  // An empty field writes nothing, and ';' needs no quotes.
  for (const Case& c : {Case{"plain", "plain"}, Case{"", ""}, Case{"a,b", "\"a,b\""}, Case{"\"", "\"\"\"\""},
                        Case{"cr\r", "\"cr\r\""}, Case{"lf\n", "\"lf\n\""}, Case{"semi;colon", "semi;colon"}}) {
    std::string row;
    append_csv_field(row, c.field);
    EXPECT_EQ(row, c.written);
  }
}

// The fields of each row of an RFC 4180 text whose rows end in CR LF.
std::vector<std::vector<std::string>> rows_of(const std::string& text) {
  // Starts with one row of one empty field; each comma opens a field and each CR LF a row.
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    std::string& field = rows.back().back();
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (k + 1 < text.size() && text[k + 1] == '"') {
        field += '"';
        ++k;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') {
      rows.emplace_back(1);
      ++k;
    } else {
      field += c;
    }
  }
  // The last CR LF opened an empty row that holds no data.
  rows.pop_back();  // after the last CR LF
  return rows;
}

std::string tenths_text(const std::optional<Tenths>& value) {
  if (!value) return "";
  const std::int64_t count = value->count;
  // Taken in 64 bits, so even the lowest int32 has a positive magnitude.
  const std::int64_t magnitude = count < 0 ? -count : count;
  // Built by appending: GCC 12 warns of an overlap in a Release build for a literal plus a temporary.
  std::string text = count < 0 ? "-" : "";
  text += std::to_string(magnitude / 10);
  text += '.';
  text += std::to_string(magnitude % 10);
  return text;
}

// Random rows with hostile day-file names (commas, quotes, CR, LF, any byte),
// values, times and flags read back field by field.
TEST(CsvExport, RandomRowsReadBack) {
  // A fixed seed makes every run draw the same rows.
  std::mt19937_64 random(20261215);
  // Separators, quotes, line ends and bytes above 127, which the writer must quote or pass
  // through.
  const std::string hostile = ",\"\r\n ;|\x80\xff\x01";
  const auto pick = [&](std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
  };
  std::vector<ExportRecord> records;
  std::vector<std::string> names;  // kept alive for the records' day_file
  // The records keep views of these names. Reserving up front means no push_back reallocates the
  // vector and moves the strings out from under those views.
  names.reserve(3000);
  for (int k = 0; k < 3000; ++k) {
    std::string name;
    for (std::int64_t n = pick(0, 12); n > 0; --n) {
      name += pick(0, 1) == 0 ? hostile[static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(hostile.size()) - 1))]
                              : static_cast<char>(pick(0, 255));
    }
    names.push_back(name);
    ExportRecord r;
    // About one record in ten lacks a time; the rest span a wide range of instants, negative ones
    // included.
    if (pick(0, 9) != 0) r.time = UtcInstant{pick(-400'000'000'000'000, 400'000'000'000'000)};
    // Within a millisecond of the primary time, or near zero when that is missing.
    if (pick(0, 9) != 0) r.secondary_time = UtcInstant{pick(-1, 1) + (r.time ? r.time->milliseconds : 0)};
    for (std::optional<Tenths>* value : {&r.heading, &r.course, &r.speed}) {
      // Up to a billion tenths either way, far past real values, to test the digit writing.
      if (pick(0, 5) != 0) *value = Tenths{static_cast<std::int32_t>(pick(-1'000'000'000, 1'000'000'000))};
    }
    r.flags = static_cast<QualityFlags>(pick(0, 15));
    r.day_file = names.back();
    r.day = static_cast<std::int32_t>(pick(-1, 400));
    // Reaches the largest int64 (19 digits) here and the lowest for primary_line, which takes the
    // to_chars path.
    r.day_file_line = pick(-1, std::numeric_limits<std::int64_t>::max());
    r.primary_line = pick(std::numeric_limits<std::int64_t>::min(), 0);
    // The secondary line equals the primary only when both are 0.
    r.secondary_line = pick(0, 99);
    records.push_back(r);
  }
  ExportMetadata metadata;
  metadata.names = {"a,b", "\"c\"", "d\r\ne"};
  const std::vector<std::vector<std::string>> rows = rows_of(csv_of(metadata, records));
  // One header row plus one per record, so no CR LF inside a field split a row.
  ASSERT_EQ(rows.size(), records.size() + 1);
  EXPECT_EQ(rows[0][2], "a,b");
  EXPECT_EQ(rows[0][3], "\"c\"");
  EXPECT_EQ(rows[0][4], "d\r\ne");
  for (std::size_t k = 0; k < records.size(); ++k) {
    const ExportRecord& r = records[k];
    // Expected text built apart from the writer, from quality_flag_names() and tenths_text().
    const std::vector<std::string> expected = {
        r.time ? iso_text(*r.time) : "", r.secondary_time ? iso_text(*r.secondary_time) : "",
        tenths_text(r.heading), tenths_text(r.course), tenths_text(r.speed), quality_flag_names(r.flags, "|"),
        std::string(r.day_file), std::to_string(r.day), std::to_string(r.day_file_line),
        std::to_string(r.primary_line), std::to_string(r.secondary_line)};
    ASSERT_EQ(rows[k + 1], expected) << "row " << k + 1;
  }
}

#if !defined(_WIN32)
// A full device: the failure comes back as a value, by the end at the latest,
// and stays.
TEST(CsvExportDevFull, AWriteErrorIsReported) {
  // Writes to /dev/full fail with no space left on the device.
  std::FILE* out = std::fopen("/dev/full", "wb");
  ASSERT_NE(out, nullptr);
  CsvExport csv(out);
  ExportOutcome outcome = csv.begin({});
  // The error shows only when a block is written out or at the flush in finish(), so rows are
  // added until some call reports it.
  for (int k = 0; k < 5000 && !outcome; ++k) outcome = csv.record(line_at(24, 1, 0, 0, k));
  if (!outcome) outcome = csv.finish();
  ASSERT_TRUE(outcome);
  EXPECT_NE(outcome->message.find("cannot write the CSV file"), std::string::npos) << outcome->message;
  // The failure stays: later calls return it without writing.
  EXPECT_TRUE(csv.record(line_at(24, 1, 0, 0, 0)));
  EXPECT_TRUE(csv.finish());
  std::fclose(out);
}
#endif

}  // namespace
}  // namespace corvane::audit::exports
