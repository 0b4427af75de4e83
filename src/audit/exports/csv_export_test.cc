#include "audit/exports/csv_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "combine/time_stamp.h"
#include "temp_dir.h"

namespace corvane::audit::exports {
namespace {

using corvane::testing::TempDir;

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

ExportRecord line_at(int run_year, std::int32_t day, std::int32_t hour, std::int32_t minute, std::int32_t ms) {
  ExportRecord record;
  record.run_year = run_year;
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
  ExportRecord last_of_2024 = line_at(24, 366, 23, 59, 59'750);
  last_of_2024.flags = misaligned | value_from_earlier_record;
  last_of_2024.day_file_line = 86400;
  last_of_2024.primary_line = 4001;
  last_of_2024.secondary_line = 4001;
  ExportRecord first_of_2025 = line_at(25, 1, 0, 0, 0);
  first_of_2025.heading.reset();
  first_of_2025.speed.reset();
  first_of_2025.flags = does_not_fit | not_a_number;
  first_of_2025.day_file = "ship25001.dat";
  ExportRecord no_year = line_at(124, 1, 0, 0, 0);  // a year corvane writes as asterisks: no instant
  no_year.day_file = "ship24366.dat";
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
  metadata.names = {"roll, port", "pitch \"bow\"", "heave"};
  metadata.with_position = true;
  ExportRecord record = line_at(24, 2, 0, 0, 0);
  record.day_file = "ship\r\n24,002.dat";
  record.latitude = -54.205;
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
  for (const Case& c : {Case{"plain", "plain"}, Case{"", ""}, Case{"a,b", "\"a,b\""}, Case{"\"", "\"\"\"\""},
                        Case{"cr\r", "\"cr\r\""}, Case{"lf\n", "\"lf\n\""}, Case{"semi;colon", "semi;colon"}}) {
    std::string row;
    append_csv_field(row, c.field);
    EXPECT_EQ(row, c.written);
  }
}

#if !defined(_WIN32)
// A full device: the failure comes back as a value, by the end at the latest,
// and stays.
TEST(CsvExportDevFull, AWriteErrorIsReported) {
  std::FILE* out = std::fopen("/dev/full", "wb");
  ASSERT_NE(out, nullptr);
  CsvExport csv(out);
  ExportOutcome outcome = csv.begin({});
  for (int k = 0; k < 5000 && !outcome; ++k) outcome = csv.record(line_at(24, 1, 0, 0, k));
  if (!outcome) outcome = csv.finish();
  ASSERT_TRUE(outcome);
  EXPECT_NE(outcome->message.find("cannot write the CSV file"), std::string::npos) << outcome->message;
  EXPECT_TRUE(csv.record(line_at(24, 1, 0, 0, 0)));
  EXPECT_TRUE(csv.finish());
  std::fclose(out);
}
#endif

}  // namespace
}  // namespace corvane::audit::exports
