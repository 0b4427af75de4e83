// The page of a small cruise with every kind of hour, as headless Chromium
// reads and draws it. Skipped, with the reason, where Chromium is missing.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "audit/picture.h"
#include "fields/output_line.h"
#include "temp_dir.h"

namespace corvane {
namespace {

using testing::TempDir;

// CORVANE_CHROMIUM, or chromium on the PATH.
std::string find_chromium() {
  if (const char* named = std::getenv("CORVANE_CHROMIUM"); named != nullptr && *named != '\0') return named;
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin";
  std::size_t start = 0;
  while (start <= directories.size()) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::filesystem::path candidate = std::filesystem::path(directories.substr(start, end - start)) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    start = end + 1;
  }
  return "";
}

// Runs Chromium headless on `url` with a new empty profile; returns its exit status.
int run_chromium(const std::string& chromium, const TempDir& dir, const std::string& what, const std::string& url,
                 const std::string& output) {
  static int runs = 0;
  const std::string profile = dir.file("profile-" + std::to_string(++runs));
  const std::string command = "timeout 120 '" + chromium +
                              "' --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                              " --disable-background-networking --disable-component-update --disable-sync"
                              " --hide-scrollbars --user-data-dir='" + profile + "' " + what + " '" + url +
                              "' >'" + output + "' 2>>'" + dir.file("chromium.log") + "'";
  return std::system(command.c_str());
}

std::string day_line(double primary_time, double secondary_time, double heading, double course, double speed) {
  OutputLine line = begin_line(3);
  line.put_fixed(primary_time, 10, 6);
  line.skip_positions(1);
  line.put_fixed(secondary_time, 10, 6);
  line.skip_positions(1);
  for (double value : {heading, course, speed}) {
    line.put_fixed(value, 6, 1);
    line.skip_positions(1);
  }
  return std::string(line.text());
}

// Days 200 to 202: on day 200 an hour of each kind of finding and both kinds
// of skipped hour; corvane stops on day 201 at hour 7.
void write_page(const std::string& file) {
  PictureSettings settings;
  settings.directory = "/data/cruise";
  settings.primary_prefix = "nav/gps";
  settings.secondary_prefix = "gyro/hdg";
  settings.first_day = 200;
  settings.last_day = 202;
  settings.year = 24;
  CruisePicture picture(settings);
  struct Special {
    int day, hour;
    const char* finding;
  };
  const Special findings[] = {{200, 3, "misaligned"}, {200, 5, "unpaired"}, {200, 6, "pair_limit"},
                              {200, 8, "stale_comma"}, {200, 9, "asterisks"}};
  for (int day = 200; day <= 202; ++day) {
    for (int hour = 0; hour < 24; ++hour) {
      HourSummary summary;
      summary.kind = HourKind::combined;
      summary.primary_records = summary.secondary_records = summary.pairs = 60;
      summary.stop = day == 201 && hour == 7;
      summary.after_stop = day == 202 || (day == 201 && hour > 7);
      if (summary.stop) summary.stop_text = "condition 64, nav/gps2420107.p01 line 32 column 39: '1O.8'";
      for (const Special& special : findings) {
        if (special.day == day && special.hour == hour) summary.has_findings = true;
      }
      const bool skipped = day == 200 && (hour == 11 || hour == 12);
      if (skipped) {
        summary = {};
        summary.kind = HourKind::skipped;
        summary.skipped_stream = hour == 11 ? Stream::primary : Stream::secondary;
        summary.condition = 29;
        summary.file = hour == 11 ? "nav/gps2420011.p01" : "gyro/hdg2420012.p02";
      }
      picture.set_hour(day, hour, summary);
      if (skipped || day == 202 || (day == 201 && hour >= 7)) continue;
      const double skew = day == 200 && hour == 3 ? 61 : 0.2;
      for (int minute = 0; minute < 60; ++minute) {
        const double t = day + hour / 24.0 + (minute + 0.5) / 1440.0;
        picture.add_pair(day, hour, day_line(t, t + skew / 86400, (hour * 60 + minute) % 360, 180 + hour, 8 + hour % 5));
      }
    }
    picture.set_day(day, {"ship24" + std::to_string(day) + ".dat", day == 200 ? "matches" : "incomplete", 1260});
  }
  int rank = 1;
  for (const Special& special : findings) picture.add_finding({rank++, special.finding, special.day, special.hour, "x"});
  picture.add_finding({0, "stop", 201, 7, "corvane stops"});
  std::ofstream out(file);
  picture.render(out);
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

struct PngSize {
  std::uint32_t width = 0, height = 0;
};

// The size from a PNG's header, or zeros when it is none.
PngSize png_size(const std::string& png) {
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) return {};
  const auto big_endian = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(png[at + i]);
    return value;
  };
  return {big_endian(16), big_endian(20)};
}

TEST(PictureBrowser, ChromiumReadsEveryRowAndCellAndDrawsThePage) {
  const std::string chromium = find_chromium();
  if (chromium.empty()) GTEST_SKIP() << "Chromium not found (Debian package chromium, or set CORVANE_CHROMIUM)";
  TempDir dir;
  write_page(dir.file("page.html"));
  const std::string url = "file://" + dir.file("page.html");

  ASSERT_EQ(run_chromium(chromium, dir, "--dump-dom", url, dir.file("dom.html")), 0)
      << testing::read_file(dir.file("chromium.log"));
  const std::string dom = dir.read("dom.html");
  EXPECT_EQ(count(dom, "class=\"day-row\""), 3);
  EXPECT_EQ(count(dom, "<rect class=\"cell "), 72);
  // Each cell with its own tooltip inside it.
  EXPECT_EQ(count(dom, "</title></rect>"), 72);
  const std::pair<const char*, int> states[] = {{"clean", 17 + 7}, {"findings", 5}, {"skipped-primary", 1},
                                                {"skipped-secondary", 1}, {"stop", 1}, {"after-stop", 16 + 24},
                                                {"none", 0}};
  for (const auto& [state, cells] : states) {
    EXPECT_EQ(count(dom, std::string("data-state=\"") + state + "\""), cells) << state;
  }
  EXPECT_EQ(count(dom, "<section class=\"day\""), 3);
  EXPECT_EQ(count(dom, "<tr class=\"finding\">"), 6);

  // The same window for the page and for an empty one: a page drawn blank
  // would come out as small as the empty one.
  dir.write("empty.html", "<!DOCTYPE html><html><body></body></html>");
  const std::string window = "--window-size=1000,1400";
  ASSERT_EQ(run_chromium(chromium, dir, "--screenshot='" + dir.file("page.png") + "' " + window, url, "/dev/null"), 0);
  ASSERT_EQ(run_chromium(chromium, dir, "--screenshot='" + dir.file("empty.png") + "' " + window,
                         "file://" + dir.file("empty.html"), "/dev/null"),
            0);
  const std::string page_png = dir.read("page.png");
  const std::string empty_png = dir.read("empty.png");
  const PngSize size = png_size(page_png);
  EXPECT_EQ(size.width, 1000u);
  EXPECT_EQ(size.height, 1400u);
  EXPECT_GT(page_png.size(), 10 * empty_png.size()) << "page " << page_png.size() << " bytes, empty " << empty_png.size();
  if (const char* keep = std::getenv("CORVANE_KEEP_SCREENSHOT"); keep != nullptr && *keep != '\0') {
    std::filesystem::copy_file(dir.file("page.png"), keep, std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace corvane
