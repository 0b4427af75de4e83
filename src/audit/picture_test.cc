// The picture's reduction of the pairs and the structure of its page.
#include "audit/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "audit/picture_chart.h"
#include "audit/picture_columns.h"
#include "audit/picture_html.h"
#include "audit/findings/findings_book.h"
#include "combine/day_line.h"
#include "fields/output_line.h"

namespace corvane::audit {
namespace {

// A day line as the run composes it.
std::string day_line(const DayValues& v) {
  // Composing through the same OutputLine path the run uses means the tests see the day file's
  // exact rounding and column widths, not the raw doubles.
  OutputLine line = begin_line(kDayConnection);
  compose_day_line(line, v);
  return std::string(line.text());
}

// A pair as the audit's pass gives it, with what its day line holds.
void add(DayChart& chart, int day, int hour, const DayValues& values) {
  // Every pair gets number 1, and its third member is what as_written reads back from the pair's
  // own composed line, so the chart is fed values as rounded in the day file.
  chart.add(day, hour, PairFacts{1, values, as_written(values, day_line(values))}, 1.0);
}

// Declared ahead so the chart test can use it; the definition sits after the first page test.
std::vector<std::string> between(const std::string& text, const std::string& open, const std::string& close);

// Counts non-overlapping hits, because the search resumes after the end of each match: "aaaa"
// holds "aa" twice, not three times.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(PictureDayLine, ValuesDrawnWhereTheLineHoldsANumber) {
  const double nan = std::nan("");
  // The second value of each pair is what as_written should give back from the composed line. NaN
  // marks a field the line does not hold as a number, such as 1000.0 and 12345.6 in the last case.
  const DayValues cases[][2] = {
      {{123.316115104, 123.31612, 12.5, -3.2, 7.0}, {123.316115104, 123.31612, 12.5, -3.2, 7.0}},
      // 9999.94 is written 9999.9, 9999.96 rounds to 10000.0, which does not fit
      {{1.0, 0.0000004, 9999.94, -0.04, 9999.96}, {1.0, 0.0000004, 9999.94, -0.04, nan}},
      {{1000.0, -5.5, 12345.6, nan, -1000.0}, {nan, -5.5, nan, nan, nan}},
  };
  for (const auto& [values, expected] : cases) {
    const std::string line = day_line(values);
    const DayValues got = as_written(values, line);
    for (int i = 0; i < kDayColumnCount; ++i) {
      // kDayColumns maps each index to a pointer to a DayValues member, so one loop checks every
      // column by position.
      const double DayValues::*field = kDayColumns[i].value;
      // NaN never compares equal to itself, so an expected NaN is checked with isnan rather than
      // EXPECT_EQ.
      if (std::isnan(expected.*field)) {
        EXPECT_TRUE(std::isnan(got.*field)) << line << " field " << i;
      } else {
        // The comparison is exact: a value the line holds must be read back as the very same
        // double, as 123.316115104 is in the first case.
        EXPECT_EQ(got.*field, expected.*field) << line << " field " << i;
      }
    }
  }
  // A line with only two numbers leaves the later fields unread, so secondary_field2 comes back as
  // NaN.
  EXPECT_TRUE(std::isnan(as_written(cases[0][0], "200.000446 200.0").secondary_field2)) << "a short line";
}

TEST(PictureColumns, EachColumnKeepsTheSmallestAndLargestOfItsPairs) {
  DayChart picture;
  // Column 0 holds 00:00 to 00:02: 120 pairs at 1 Hz with a heading from 10
  // to 21.9 and the secondary record 61 s after the primary one.
  for (int k = 0; k < 120; ++k) {
    // Times are day-of-year plus a fraction of a day, so k/86400 adds k seconds and the 120 pairs
    // span 00:00:00 to 00:01:59.
    const double t = 200 + k / 86400.0;
    // Field order is primary time, secondary time, heading, course, speed. The heading climbs 0.1
    // per pair to 21.9 at k = 119, and the speed alternates between 11 and 12.5.
    add(picture, 200, 0, {t, t + 61 / 86400.0, 10 + k * 0.1, 90, k % 2 ? 12.5 : 11.0});
  }
  // Noon, an unreadable heading, a course over 360.
  add(picture, 200, 12, {200.5, 200.5, 12345.6, 400, 3});
  // Time stamps outside the day, or none: counted, not drawn.
  add(picture, 200, 23, {201.0, 201.0, 1, 1, 1});
  // 201.0 is the first instant of the next day, so the day is taken as the half-open span from 200
  // up to, but not including, 201.
  add(picture, 200, 23, {199.99, 199.99, 1, 1, 1});
  add(picture, 200, 23, {1000.0, 1000.0, 1, 1, 1});

  const DayColumns& columns = picture.columns;
  // All 124 pairs are counted (120 + 1 + 3), including the three that fall outside the day.
  EXPECT_EQ(columns.pairs, 124);
  EXPECT_EQ(columns.outside, 3);
  EXPECT_FLOAT_EQ(columns.series[kHeading][0].low, 10);
  // The column ranges hold floats, hence EXPECT_FLOAT_EQ and the 21.9f literal.
  EXPECT_FLOAT_EQ(columns.series[kHeading][0].high, 21.9f);
  EXPECT_FLOAT_EQ(columns.series[kSpeed][0].low, 11);
  EXPECT_FLOAT_EQ(columns.series[kSpeed][0].high, 12.5);
  // 61 s is recovered from the difference of two day fractions near 200, which loses digits, so
  // only a near match is asked for.
  EXPECT_NEAR(columns.series[kSkew][0].low, 61, 1e-5);
  EXPECT_NEAR(columns.series[kSkew][0].high, 61, 1e-5);
  // Noon lands in column 360: 12 hours at 30 two-minute columns an hour. The unreadable heading
  // leaves that column's heading empty.
  EXPECT_TRUE(columns.series[kHeading][360].empty());
  // A course of 400 is kept as it stands rather than dropped or wrapped.
  EXPECT_FLOAT_EQ(columns.series[kCourse][360].high, 400);
  EXPECT_FLOAT_EQ(columns.series[kSkew][360].high, 0);
  int drawn = 0;
  for (int s = 0; s < kSeriesCount; ++s) {
    for (const ColumnRange& column : columns.series[s]) drawn += !column.empty();
  }
  // Column 0 has heading, course, speed and skew. Noon has course, speed and a skew of 0 but no
  // heading, so 4 + 3 columns are drawn.
  EXPECT_EQ(drawn, 4 + 3);
  // The pairs 61 s apart are misaligned; outside the day they are not marked.
  EXPECT_EQ(columns.misaligned.count(), 1u);
  EXPECT_TRUE(columns.misaligned[0]);
}

// Column 0 at 50, column 1 from 40 to 60, column 5 at 60, on a 0-100 axis
// drawn 100 pixels high from x 56.
DayColumns three_columns() {
  DayColumns columns;
  auto& heading = columns.series[kHeading];
  // Each add widens the column's low and high, so column 1 ends up spanning 40 to 60.
  heading[0].add(50);
  heading[1].add(40);
  heading[1].add(60);
  heading[5].add(60);
  return columns;
}

TEST(PicturePath, StepsThroughTheColumnsAndBreaksAtAGap) {
  // Fields are low, high and step. With the panel 100 high from y 0, a value v lands at y = 100 −
  // v.
  const ValueAxis axis = {0, 100, 25};
  DayColumns columns = three_columns();
  // Tracing the path: column 0 at x 56, y 50; column 1 at x 57 draws its span from y 40 to y 60;
  // h4 carries the level across the empty columns 2–4 to column 5 at x 61.
  EXPECT_EQ(series_path(columns, kHeading, axis, 56, 0, 100), "M56 50h1V40V60h4V40h1");
  // Bit 3 lies in the empty run 2–4, so the path stops after column 1 and restarts with a move to
  // x 61 instead of stepping across.
  columns.gap_before.set(3);  // a gap before column 5, even where this series has nothing
  EXPECT_EQ(series_path(columns, kHeading, axis, 56, 0, 100), "M56 50h1V40V60h1M61 40h1");
  // A series with no values in any column yields an empty path.
  EXPECT_EQ(series_path(columns, kSpeed, axis, 56, 0, 100), "");
  // Values off the axis stay on the panel's edge.
  columns.series[kHeading][9].add(-20);
  EXPECT_EQ(series_path(columns, kHeading, axis, 56, 0, 100), "M56 50h1V40V60h1M61 40h4V100h1");
}

TEST(PicturePath, HoursWithoutPairsLeaveAGapAndFollowingHoursDoNot) {
  DayChart picture;
  // Mid-minute time stamps keep each pair well inside its hour and its two-minute column.
  const auto at = [](int hour, int minute) { return 200 + hour / 24.0 + (minute + 0.5) / 1440.0; };
  for (int hour : {5, 6, 8}) {
    for (int minute = 0; minute < 60; ++minute) {
      add(picture, 200, hour, {at(hour, minute), at(hour, minute), 100, 100, 10});
    }
  }
  const DayColumns& columns = picture.columns;
  const ValueAxis axis = {0, 360, 90};
  const std::string path = series_path(columns, kHeading, axis, 0, 0, 100);
  // One move starts hour 5 and one starts hour 8. Hour 6 follows a filled hour and continues the
  // line, while the empty hour 7 breaks it.
  EXPECT_EQ(count(path, "M"), 2) << path;
  EXPECT_TRUE(columns.gap_before[5 * kColumnsPerHour]);
  EXPECT_FALSE(columns.gap_before[6 * kColumnsPerHour]);
  EXPECT_TRUE(columns.gap_before[8 * kColumnsPerHour]);
}

// An angle is not joined across its wrap between 359 and 0; other series
// and angles that do not wrap are.
TEST(PicturePath, AnglesBreakWhereTheyWrap) {
  // The panel is 360 high, so a value v lands at y = 360 − v.
  const ValueAxis axis = {0, 360, 90};
  struct Case {
    std::vector<std::pair<float, float>> columns;  // low and high of columns 0, 1, ...
    bool wraps;
    const char* path;
  };
  // On these cases, neighbours more than 180 apart are split when wraps is set (359→1, 10→200),
  // while jumps of 170 and 160 stay joined.
  const Case cases[] = {
      {{{350, 350}, {359, 359}, {1, 1}, {10, 10}}, true, "M56 10h1V1h1M58 359h1V350h1"},
      {{{350, 350}, {359, 359}, {1, 1}, {10, 10}}, false, "M56 10h1V1h1V359h1V350h1"},
      // A column that holds both sides of the wrap is left out.
      {{{350, 350}, {2, 358}, {10, 10}}, true, "M56 10h1M58 350h1"},
      {{{170, 170}, {340, 340}, {180, 180}}, true, "M56 190h1V20h1V180h1"},
      {{{10, 10}, {200, 200}}, true, "M56 350h1M57 160h1"},
  };
  for (const Case& c : cases) {
    DayColumns columns;
    // Adding both the low and the high gives each column exactly the span listed in the case.
    for (std::size_t i = 0; i < c.columns.size(); ++i) {
      columns.series[kHeading][i].add(c.columns[i].first);
      columns.series[kHeading][i].add(c.columns[i].second);
    }
    EXPECT_EQ(series_path(columns, kHeading, axis, 56, 0, 360, c.wraps), c.path) << c.path;
  }
}

// The misaligned stretch runs on over columns without pairs, and ends at a
// column of aligned pairs.
TEST(PictureChart, MisalignedStretchJoinedAcrossColumnsWithoutPairs) {
  DayColumns columns;
  for (const int column : {10, 14, 20, 22}) {
    columns.series[kSkew][column].add(column == 20 ? 0.f : 61.f);
    if (column != 20) columns.misaligned.set(column);
  }
  Cell cells[24] = {};
  std::string chart;
  // One zero-initialised cell per hour. The column for a value is drawn at x 56 plus its index,
  // matching the rects below.
  append_day_chart(chart, {24, 200}, &columns, cells, 1.0);
  // Columns 10 to 14 form one bar, x 66 and 5 wide, because the empty 11–13 lie between two
  // misaligned columns. Column 20's aligned pair ends the stretch, so 15–19 are not covered and
  // column 22 stands alone at x 78.
  EXPECT_EQ(between(chart, "<rect class=\"misaligned bar\" ", "/>"),
            (std::vector<std::string>{"x=\"66\" y=\"259\" width=\"5\" height=\"4\"",
                                      "x=\"78\" y=\"259\" width=\"1\" height=\"4\""}));
}

TEST(PictureAxis, WholeStepsOfOneTwoOrFive) {
  struct Case {
    double low, high;
    ValueAxis expected;
  };
  // Bounds are pushed outward to multiples of the step: −61.2 to 3 with step 20 becomes −80 to 20.
  // A zero-width range such as 5 to 5 is still given a span of 5 to 6.
  const Case cases[] = {
      {0, 13.7, {0, 15, 5}},   {0, 1.5, {0, 1.5, 0.5}}, {-61.2, 3, {-80, 20, 20}},
      {5, 5, {5, 6, 0.5}},     {0, 3601, {0, 4000, 1000}},
  };
  for (const Case& c : cases) {
    const ValueAxis axis = nice_axis(c.low, c.high);
    EXPECT_NEAR(axis.low, c.expected.low, 1e-9) << c.low << " " << c.high;
    EXPECT_NEAR(axis.high, c.expected.high, 1e-9) << c.low << " " << c.high;
    EXPECT_NEAR(axis.step, c.expected.step, 1e-9) << c.low << " " << c.high;
  }
}

TEST(PictureText, EscapesMarkupAndBytesThatAreNotUtf8) {
  std::string out;
  // The five markup characters become entities, while valid UTF-8 sequences and the newline pass
  // through unchanged. The control byte 0x01 is written as \x01, and so is each byte of an invalid
  // sequence: the lone 0xFF, the 0xC3 cut short by '(', and ED A0 80.
  append_escaped(out, "a<b>&\"'\xC3\xA9\n\x01\xFF\xC3(\xED\xA0\x80\xF0\x9F\x9A\xA2");
  EXPECT_EQ(out, "a&lt;b&gt;&amp;&quot;&#39;\xC3\xA9\n\\x01\\xFF\\xC3(\\xED\\xA0\\x80\xF0\x9F\x9A\xA2");
  out.clear();
  // The expected text shows −0.0004 at three places printed without a minus sign, 2.5 at no places
  // printed as 2, NaN printed as "-", and −7 zero-filled as −007, with the sign outside the three
  // digits.
  append_fixed(out, -0.0004, 3);
  out += ' ';
  append_fixed(out, 2.5, 0);
  out += ' ';
  append_fixed(out, std::nan(""), 1);
  out += ' ';
  append_zero_filled(out, 7, 3);
  out += ' ';
  append_zero_filled(out, -7, 3);
  EXPECT_EQ(out, "0.000 2 - 007 -007");
}

HourReport combined_hour(int hour) {
  // A full hour at 1 Hz: 3600 records on each side, all paired.
  HourReport h;
  h.hour = hour;
  h.state = HourState::combined;
  h.primary_file = "nav/gps";
  h.secondary_file = "gyro/hdg";
  h.primary_records = h.secondary_records = h.pairs = 3600;
  return h;
}

// The page a CruisePicture writes for the events of a pass: the pairs of
// each hour, the days with their findings, the findings book at the end.
class PageWriter {
 public:
  // file_ is declared before picture_, so it is already open when picture_ is built from it.
  // Swapping the two declarations would hand the picture an unset pointer.
  explicit PageWriter(const RunHead& head) : file_(std::tmpfile()), picture_(file_) { picture_.begin(head); }
  // A std::tmpfile is removed when it is closed, so nothing is left on disk.
  ~PageWriter() { std::fclose(file_); }
  void begin(const RunHead& head) { picture_.begin(head); }
  void hour(std::int32_t day, const HourReport& hour, const std::vector<PairFacts>& pairs) {
    picture_.hour(day, hour, pairs);
  }
  // Findings reach the picture for their day and are also kept in book_, which finish hands to the
  // picture as the run's whole list.
  void day(const DayReport& day, const std::vector<Finding>& findings) {
    picture_.day(day, findings);
    for (const Finding& f : findings) book_.add(f);
  }
  // For findings tied to no day, such as the directory warning, which enter only the book.
  void add(const Finding& finding) { book_.add(finding); }
  // The page is written to the temporary file, so it is read back from the start in 64 KiB blocks
  // after finish reports success.
  std::string finish(const std::optional<Stop>& stop) {
    Totals totals;
    EXPECT_TRUE(picture_.finish(RunEnd{book_, totals, stop}));
    std::string page;
    std::rewind(file_);
    char block[65536];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file_)) > 0;) page.append(block, got);
    return page;
  }

 private:
  std::FILE* file_;
  CruisePicture picture_;
  FindingsBook book_{1000};
};

PairFacts pair_at(std::int32_t number, const DayValues& values) {
  // Like add, but with the caller's pair number, and returned for an hour's batch instead of going
  // straight into a chart.
  return {number, values, as_written(values, day_line(values))};
}

Finding finding(FindingKind kind, std::optional<std::int32_t> day, std::optional<int> hour, std::string file = "") {
  // Only kind, day, hour and file are set; every other field keeps its default for the test to
  // fill in.
  Finding f;
  f.kind = kind;
  f.day = day;
  f.hour = hour;
  f.file = std::move(file);
  return f;
}

// Two days: on day 200 one hour with findings, both kinds of skipped hour
// and one hour left out; corvane stops on day 201 at hour 4.
struct TwoDays {
  std::string page;

  TwoDays() {
    RunHead head;
    // The page ids name these days with year 24, as in day-24-200.
    head.settings = SettingsValues{"nav/gps", "gyro/hdg", 200, 201, 24};
    // The directory holds markup so the page can be checked to show it only escaped.
    head.directory = "/data/<cruise>";
    PageWriter writer(head);
    // "<warning>" as a file name checks escaping in the findings table and the summary.
    Finding directory = finding(FindingKind::missing_directory, std::nullopt, std::nullopt, "<warning>");
    directory.subject = Subject::primary_file;
    writer.add(directory);

    DayReport day200;
    day200.day = 200;
    day200.day_file = "ship24200.dat";
    day200.lines = 7200;
    day200.day_file_state = DayFileState::incomplete;
    // Only hours 0 to 22 are reported, so hour 23 shows as not in the report.
    for (int hour = 0; hour < 23; ++hour) day200.hours.push_back(combined_hour(hour));
    HourReport& misaligned = day200.hours[1];
    misaligned.misaligned_pairs = 1740;
    misaligned.max_skew_s = 61;
    misaligned.first_misaligned = Misaligned{21, 22, 22, 61};
    std::vector<Finding> found200;
    Finding skew = finding(FindingKind::misaligned, 200, 1, "nav/gps2420001.p01");
    skew.other_file = "gyro/hdg2420001.p02";
    skew.numbers[0] = 1740;
    found200.push_back(skew);
    // Hour 2 is skipped for the primary connection and hour 3 for the secondary, each with
    // condition 29, which the tooltip renders as "file not found (29)".
    for (int hour : {2, 3}) {
      HourReport skipped;
      skipped.hour = hour;
      skipped.skipped_connection = hour == 2 ? kPrimaryConnection : kSecondaryConnection;
      skipped.condition = 29;
      // The literal is split so that the hex escape \xFF does not swallow the digits that follow
      // it.
      skipped.file = hour == 2 ? "nav/gps2420002.p01" : "gyro/<hdg>\xFF" "2420003.p02";
      day200.hours[hour] = skipped;
      Finding f = finding(FindingKind::hour_skipped, 200, hour, skipped.file);
      f.subject = hour == 2 ? Subject::primary_file : Subject::secondary_file;
      f.condition = 29;
      found200.push_back(f);
    }
    // A day-level finding with no hour, giving the "2@200/" row in the findings order.
    Finding incomplete = finding(FindingKind::day_file_incomplete, 200, std::nullopt, day200.day_file);
    incomplete.numbers[0] = 7200;
    found200.push_back(incomplete);
    std::vector<PairFacts> pairs;
    // Hour 0: pairs at 1 Hz with equal time stamps, so no skew.
    for (int k = 0; k < 3600; ++k) pairs.push_back(pair_at(k + 1, {200 + k / 86400.0, 200 + k / 86400.0, 1, 2, 3}));
    writer.hour(200, day200.hours[0], pairs);
    // Hour 01: the secondary records 61 s late from its second half hour on.
    pairs.clear();
    for (int k = 0; k < 3600; ++k) {
      const double t = 200 + (3600 + k) / 86400.0;
      // From k = 1800 on, the secondary is 61 s late, which puts the misaligned half hour in
      // columns 45 to 59.
      pairs.push_back(pair_at(k + 1, {t, t + (k >= 1800 ? 61 : 0) / 86400.0, 1, 2, 3}));
    }
    writer.hour(200, day200.hours[1], pairs);
    // A day is written after its hours.
    writer.day(day200, found200);

    // Day 201 gets no hour pairs, so its chart draws no lines.
    DayReport day201;
    day201.day = 201;
    day201.day_file = "ship24201.dat";
    for (int hour = 0; hour < 24; ++hour) {
      day201.hours.push_back(combined_hour(hour));
      // Hours 5 to 23 come after the stop: 19 grey cells.
      day201.hours.back().after_stop = hour > 4;
    }
    // The Stop carries the condition, file, line, column, text, day and hour that the stop finding
    // repeats.
    Stop stop{64, "nav/gps2420104.p01", 1002, 39, "1O.8", 201, 4};
    day201.hours[4].ended_by = HourEnd::stopped;
    day201.hours[4].stop = stop;
    Finding stopped = finding(FindingKind::stop, 201, 4, stop.file);
    stopped.condition = 64;
    stopped.line = 1002;
    stopped.column = 39;
    stopped.text = "1O.8";
    Finding missing = finding(FindingKind::day_file_missing, 201, std::nullopt, day201.day_file);
    writer.day(day201, {stopped, missing});
    // The stop is passed again so the summary can link to the day and hour where corvane stops.
    page = writer.finish(stop);
  }
};

TEST(PicturePage, RowsCellsLegendSummaryAndTooltips) {
  const std::string page = TwoDays().page;
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(count(page, "class=\"day-row\""), 2);
  // 2 days × 24 hours = 48 cells, including the hour left out of the report.
  EXPECT_EQ(count(page, "<rect class=\"cell "), 48);
  EXPECT_EQ(count(page, "<title>"), 1 + 1 + 48 + 2);  // the page, the grid, its cells, the charts
  // The misaligned hour has a mark of its own, not the yellow of other findings.
  const std::pair<const char*, int> cells[] = {{"clean", 24},     {"findings", 0},          {"misaligned", 1},
                                               {"skipped-primary", 1}, {"skipped-secondary", 1}, {"stop", 1},
                                               {"after-stop", 19}, {"none", 1}};
  // Clean hours are day 200's hour 0 and hours 4–22 (20) plus day 201's hours 0–3 (4), which makes
  // 24.
  for (const auto& [cell, number] : cells) {
    EXPECT_EQ(count(page, std::string("data-state=\"") + cell + "\""), number) << cell;
  }
  EXPECT_NE(page.find("<text class=\"glyph g-misaligned\" aria-hidden=\"true\" x=\"125\" y=\"35\">M</text>"),
            std::string::npos);
  // Each colour is named in the legend beside what it means.
  for (const char* entry : {"bluish green: combined, clean", "yellow: combined, with findings",
                            "black: combined, with misaligned pairs", "black bar: misaligned pairs",
                            "blue: skipped: primary file not opened",
                            "reddish purple: skipped: secondary file not opened", "vermillion: corvane stops here",
                            "grey: after the stop", "white: not in the report", "blue line: heading",
                            "orange line: course over ground", "black line: speed over ground",
                            "vermillion line: --max-skew"}) {
    EXPECT_NE(page.find(entry), std::string::npos) << entry;
  }
  // Seven findings: the directory warning, the misaligned hour, two skipped hours, the incomplete
  // day file, the stop and the missing day file.
  EXPECT_NE(page.find("<p>2 days. Hours: 24 combined clean, 1 combined with misaligned pairs, 1 skipped for the "
                      "primary file, 1 skipped for the secondary file, 1 where corvane stops, 19 after the stop, 1 "
                      "not in the report. <a href=\"#findings\">Findings: 7</a>. corvane stops on <a "
                      "href=\"#day-24-201\">Day 201 of year 24</a>, hour 04.</p>"),
            std::string::npos);
  // Tooltips: the hour's numbers and its findings, escaped.
  EXPECT_NE(page.find("<title>Day 200 of year 24, hour 01: combined, with misaligned pairs (further apart than "
                      "--max-skew)\nrecords: primary 3600, secondary 3600\n"
                      "pairs 3600, ended by the end of the primary file\nunpaired records: primary 0, secondary 0\n"
                      "largest time-stamp difference 61.000 s, pairs over the limit 1740\n"
                      "fields from earlier comma columns 0, asterisks 0, NaN 0\n- day 200 hour 01: "),
            std::string::npos);
  EXPECT_NE(page.find("<title>Day 200 of year 24, hour 03: skipped: secondary file not opened\n- day 200 hour 03: skipped: "
                      "the secondary file gyro/&lt;hdg&gt;\\xFF2420003.p02: file not found (29)</title>"),
            std::string::npos);
  EXPECT_NE(page.find("\n- day 201 hour 04: corvane would end the run with condition 64"), std::string::npos);
  // The single quotes around the stop's text are escaped as &#39;.
  EXPECT_NE(page.find("column 39: &#39;1O.8&#39;"), std::string::npos);
  EXPECT_NE(page.find("Run directory /data/&lt;cruise&gt;"), std::string::npos);
  // The raw markup from the directory and the file name must appear nowhere unescaped.
  EXPECT_EQ(page.find("<cruise>"), std::string::npos);
  EXPECT_EQ(page.find("<warning>"), std::string::npos);
}

// Every text between `open` and the next `close` in `text`.
std::vector<std::string> between(const std::string& text, const std::string& open, const std::string& close) {
  // The search restarts one character past each hit, so overlapping openings are all found. If
  // `close` is missing, substr takes the rest of the text.
  std::vector<std::string> found;
  for (auto at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const auto start = at + open.size();
    found.push_back(text.substr(start, text.find(close, start) - start));
  }
  return found;
}

TEST(PicturePage, SelfContainedWithLinksThatLand) {
  const std::string page = TwoDays().page;
  // The page must need nothing from outside itself: no scripts, images, style imports or external
  // links.
  for (const char* outside : {"<script", "src=", "url(", "@import", "<link", "href=\"http", "<img"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  std::set<std::string> ids;
  // A repeated id is reported once for each extra occurrence.
  for (const std::string& id : between(page, " id=\"", "\"")) EXPECT_TRUE(ids.insert(id).second) << "id twice: " << id;
  const std::vector<std::string> links = between(page, "href=\"#", "\"");
  for (const std::string& link : links) EXPECT_TRUE(ids.count(link)) << "link to nowhere: " << link;
  // The rows, the findings on a day, the stop and the findings in the summary, the three parts.
  EXPECT_EQ(links.size(), 2u + 6u + 2u + 3u);
}

TEST(PicturePage, FindingsMostSeriousFirstEachLinkingToItsDay) {
  const std::string page = TwoDays().page;
  std::string order, texts;
  for (const std::string& row : between(page, "<tr class=\"finding\">", "</tr>")) {
    const std::vector<std::string> cells = between(row, "<td>", "</td>");
    // Each finding row has four cells: rank, day link, hour and text.
    ASSERT_EQ(cells.size(), 4u) << row;
    // The directory warning has no day link, giving "4@/" in the order string.
    const std::vector<std::string> link = between(cells[1], "<a href=\"#day-24-", "\"");
    order += cells[0] + "@" + (link.empty() ? "" : link[0]) + "/" + cells[2] + " ";
    texts += cells[3] + "|";
  }
  // The stop, the incomplete day file, the misaligned hour, the warning, the skipped hours, the missing day file.
  EXPECT_EQ(order, "1@201/04 2@200/ 3@200/01 4@/ 5@200/02 6@200/03 7@201/ ");
  EXPECT_NE(texts.find("directory &lt;warning&gt; does"), std::string::npos) << texts;
}

// What a person reads first comes first: the summary, the findings, the
// hours, then the charts.
TEST(PicturePage, SummaryAndFindingsBeforeTheGridAndTheCharts) {
  const std::string page = TwoDays().page;
  const auto summary = page.find("<p>2 days.");
  const auto findings = page.find("<section id=\"findings\">");
  // rfind picks the last finding row, so the whole table is checked to come before the hours.
  const auto last_finding = page.rfind("<tr class=\"finding\">");
  const auto hours = page.find("<section id=\"hours\">");
  const auto chart = page.find("<svg class=\"chart\"");
  ASSERT_NE(chart, std::string::npos);
  EXPECT_LT(summary, findings);
  EXPECT_LT(findings, last_finding);
  EXPECT_LT(last_finding, hours);
  EXPECT_LT(hours, chart);
}

// A cruise across the year end: each run's head names its days' year, and
// two years' day 1 are two sections.
TEST(PicturePage, DaysKeyedByYearAcrossTheYearEnd) {
  PageWriter writer([] {
    RunHead head;
    // The first run covers days 1 to 366 of year 24.
    head.settings = SettingsValues{"nav/gps", "gyro/hdg", 1, 366, 24};
    return head;
  }());
  const auto day = [&](std::int32_t number, std::vector<Finding> found) {
    DayReport report;
    report.day = number;
    report.day_file = "ship.dat";
    for (int hour = 0; hour < 24; ++hour) report.hours.push_back(combined_hour(hour));
    writer.day(report, found);
  };
  day(1, {});
  day(366, {finding(FindingKind::day_file_stale, 366, std::nullopt, "ship24366.dat")});
  RunHead next;
  next.settings = SettingsValues{"nav/gps", "gyro/hdg", 1, 2, 25};
  // A second begin switches the year for the days that follow, so day 1 of year 25 gets its own
  // id.
  writer.begin(next);
  day(1, {});
  day(2, {finding(FindingKind::day_file_stale, 2, std::nullopt, "ship25002.dat")});
  const std::string page = writer.finish(std::nullopt);
  for (const char* id : {"day-24-1", "day-24-366", "day-25-1", "day-25-2"}) {
    EXPECT_EQ(count(page, std::string(" id=\"") + id + "\""), 1) << id;
  }
  EXPECT_EQ(between(page, "<g class=\"day-row\" data-day=\"", "\""),
            (std::vector<std::string>{"24-001", "24-366", "25-001", "25-002"}));
  EXPECT_NE(page.find("<h3>Day 366 of year 24: "), std::string::npos);
  EXPECT_NE(page.find("<a href=\"#day-25-2\">25-002</a>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"#day-24-366\">24-366</a>"), std::string::npos);
}

TEST(PicturePage, DayChartShadesHoursNotCombinedAndDrawsTheSkewLimit) {
  const std::string page = TwoDays().page;
  const auto day200 = page.find("id=\"day-24-200\"");
  const auto day201 = page.find("id=\"day-24-201\"");
  ASSERT_LT(day200, day201);
  // The slice runs from day 200's id to day 201's, holding only day 200's part.
  const std::string chart = page.substr(day200, day201 - day200);
  EXPECT_NE(chart.find("ship24200.dat incomplete, 7200 lines"), std::string::npos);
  // One band for each of the skipped hours 2 and 3.
  EXPECT_EQ(count(chart, "<rect class=\"band "), 2);  // the skipped hours
  // Four lines, one per series, with a single skew-limit line.
  EXPECT_EQ(count(chart, "<path class=\"line "), 4);
  EXPECT_EQ(count(chart, "<line class=\"limit\""), 1);
  // The misaligned half hour, 01:30 to 02:00, in columns 45 to 59.
  EXPECT_NE(chart.find("<rect class=\"misaligned band\" x=\"101\" y=\"198\" width=\"15\" height=\"60\"/>"),
            std::string::npos);
  EXPECT_EQ(count(chart, "<rect class=\"misaligned "), 2);
  // Course first and wide, heading over it.
  EXPECT_LT(chart.find("<path class=\"line course\""), chart.find("<path class=\"line heading\""));
  const std::string stopped_day = page.substr(day201);
  // The stop hour and the 19 hours after it are each shaded.
  EXPECT_EQ(count(stopped_day, "<rect class=\"band "), 1 + 19);
  EXPECT_EQ(count(stopped_day, "<path class=\"line "), 0);
  EXPECT_NE(stopped_day.find("no pairs drawn on this day"), std::string::npos);
}

// 30 days at 1 Hz: every hour of 3600 pairs with values that move in every
// column. The page stays under 3 MB.
TEST(PicturePage, ThirtyDaysAtOneHertzStayUnderThreeMegabytes) {
  RunHead head;
  head.settings = SettingsValues{"nav/gps", "gyro/hdg", 100, 129, 24};
  head.directory = "/data";
  PageWriter writer(head);
  long pairs = 0;
  std::vector<PairFacts> hour_pairs;
  for (int day = 100; day < 130; ++day) {
    DayReport day_report;
    day_report.day = day;
    day_report.day_file = "ship24" + std::to_string(day) + ".dat";
    day_report.lines = 86400;
    day_report.day_file_state = DayFileState::matches;
    std::vector<Finding> found;
    for (int hour = 0; hour < 24; ++hour) {
      day_report.hours.push_back(combined_hour(hour));
      // One stale-comma finding per day at hour 11, giving 30 finding rows.
      if (hour == 11) {
        day_report.hours.back().stale_comma_fields = 1;
        Finding f = finding(FindingKind::stale_comma_fields, day, hour, "nav/gps");
        f.numbers[0] = 1;
        found.push_back(f);
      }
      hour_pairs.clear();
      for (int second = 0; second < 3600; ++second) {
        const int k = hour * 3600 + second;
        const double t = day + k / 86400.0;
        // fmod keeps the heading within 0–360, so it wraps many times over a day.
        const double heading = std::fmod(k * 0.37 + 40 * std::sin(k / 500.0) + 360, 360);
        // The skew steps from 0 to 1.8 s and jumps by 60 s after k = 40000, so late hours carry
        // misaligned pairs.
        const double skew = (k % 7) * 0.3 + (k > 40000 ? 60 : 0);
        hour_pairs.push_back(pair_at(second + 1, {t, t + skew / 86400, heading, std::fmod(heading + 3, 360),
                                                  10 + 3 * std::sin(k / 900.0) + (k % 11) * 0.1}));
        ++pairs;
      }
      writer.hour(day, day_report.hours.back(), hour_pairs);
    }
    writer.day(day_report, found);
  }
  const std::string page = writer.finish(std::nullopt);
  EXPECT_EQ(pairs, 30L * 86400);
  EXPECT_LT(page.size(), 3u * 1000 * 1000) << page.size();
  // Each of the 30 days draws its four lines once.
  EXPECT_EQ(count(page, "<path class=\"line "), 30 * 4);
  EXPECT_EQ(count(page, "<tr class=\"finding\">"), 30);
  // The page size is recorded in the test output so its growth can be followed.
  RecordProperty("page_bytes", static_cast<int>(page.size()));
}

}  // namespace
}  // namespace corvane::audit
