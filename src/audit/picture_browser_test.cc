// corvane-audit --html on a small cruise with every kind of hour, as headless
// Chromium reads and draws the page. Skipped, with the reason, where Chromium
// is missing.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace corvane {
namespace {

using testing::TempDir;

// CORVANE_CHROMIUM, or chromium on the PATH.
std::string find_chromium() {
  if (const char* named = std::getenv("CORVANE_CHROMIUM"); named != nullptr && *named != '\0') return named;
  const char* path = std::getenv("PATH");
  const std::string directories = path != nullptr ? path : "/usr/bin";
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

// Runs `command` in a shell; its exit status, or -1.
int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Chromium headless on `url` with a new empty profile; its exit status.
int run_chromium(const std::string& chromium, const TempDir& dir, const std::string& what, const std::string& url,
                 const std::string& output) {
  static int runs = 0;
  const std::string profile = dir.file("profile-" + std::to_string(++runs));
  return shell("timeout 120 '" + chromium +
               "' --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
               " --disable-background-networking --disable-component-update --disable-sync --hide-scrollbars"
               " --user-data-dir='" + profile + "' " + what + " '" + url + "' >'" + output + "' 2>>'" +
               dir.file("chromium.log") + "'");
}

// The data lines of one hour: `records` of each stream, one a second from
// minute 0 on. `late` seconds are added to secondary records from the 20th
// on; `extra` primary records follow, one a second.
struct Hour {
  int records = 60;
  int late = 0;
  int extra = 0;
  const char* speed = "12.5";  // primary field 8 of the 30th record
  bool short_line = false;     // the 30th primary record ends after its third field
};

void write_hour(const TempDir& dir, int day, int hour, const Hour& shape, bool primary, bool secondary) {
  char name[64], line[160];
  std::string nav, gyro;
  std::snprintf(line, sizeof line, "NAV   24 %02d:00 day %d\n", hour, day);
  nav = line;
  std::snprintf(line, sizeof line, "HDG   24 %02d:00 day %d\n", hour, day);
  gyro = line;
  for (int k = 0; k < shape.records + shape.extra; ++k) {
    const int second = k * 3600 / shape.records;
    const char* speed = k == 30 ? shape.speed : "12.5";
    if (k == 30 && shape.short_line) {
      std::snprintf(line, sizeof line, "%02d%05d,5419.0197,N,01007.9268\n", second / 60, second % 60 * 1000);
    } else {
      std::snprintf(line, sizeof line, "%02d%05d,5419.0197,N,01007.9268,E,1,07,%s,%.1f,1.0\n", second / 60,
                    second % 60 * 1000, speed, hour * 15 + k % 60 * 0.2);
    }
    nav += line;
    if (k >= shape.records) continue;
    const int late = k >= 20 ? second + shape.late : second;
    std::snprintf(line, sizeof line, "%02d%05d,%.1f,T,+1.46\n", late / 60, late % 60 * 1000 + 200,
                  hour * 15 + k % 60 * 0.2);
    gyro += line;
  }
  std::snprintf(name, sizeof name, "nav/gps24%03d%02d.p01", day, hour);
  if (primary) dir.write(name, nav);
  std::snprintf(name, sizeof name, "gyro/hdg24%03d%02d.p02", day, hour);
  if (secondary) dir.write(name, gyro);
}

// Days 200 to 202. Day 200: hour 2 without its primary file, hour 3 without
// its secondary file; findings in hour 5 (a secondary stream 61 s late), 6
// (unpaired primary records), 8 (a short line), 9 (a value too wide for its
// field) and 10 (over the pair limit). corvane stops on day 201 at hour 7 at
// a field that is no number.
void write_cruise(const TempDir& dir) {
  std::filesystem::create_directories(dir.file("nav"));
  std::filesystem::create_directories(dir.file("gyro"));
  dir.write("ship.inp", "nav/gps\ngyro/hdg\n200 202\n24\n");
  for (int day = 200; day <= 202; ++day) {
    for (int hour = 0; hour < 24; ++hour) {
      Hour shape;
      if (day == 200 && hour == 5) shape.late = 61;
      if (day == 200 && hour == 6) shape.extra = 5;
      if (day == 200 && hour == 8) shape.short_line = true;
      if (day == 200 && hour == 9) shape.speed = "12345.6";
      if (day == 200 && hour == 10) shape.records = 4010;
      if (day == 201 && hour == 7) shape.speed = "1O.8";
      write_hour(dir, day, hour, shape, !(day == 200 && hour == 2), !(day == 200 && hour == 3));
    }
  }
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

// The page's name is taken from where the audit starts, not from --dir; a page
// that cannot be written ends the audit with 2.
TEST(PictureCommand, PageNamedFromTheStartingDirectoryAndOneThatCannotBeWritten) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("run"));
  dir.write("run/ship.inp", "nav/gps\ngyro/hdg\n200 200\n24\n");
  const std::string audit = "cd '" + dir.path() + "' && $CORVANE_TEST_WRAPPER '" CORVANE_AUDIT_BINARY "' --dir run ";
  EXPECT_EQ(shell(audit + "--html page.html >report.txt"), 1);
  EXPECT_TRUE(dir.exists("page.html"));
  EXPECT_FALSE(dir.exists("run/page.html"));
  EXPECT_NE(dir.read("page.html").find("<h1>corvane-audit: year 24, days 200 to 200</h1>"), std::string::npos);
  // Without a settings file: a page with no day, and still no ship.inp.
  std::filesystem::create_directories(dir.file("bare"));
  EXPECT_EQ(shell("cd '" + dir.path() + "' && $CORVANE_TEST_WRAPPER '" CORVANE_AUDIT_BINARY
                  "' --dir bare --html bare.html >report.txt"),
            1);
  EXPECT_NE(dir.read("bare.html").find("<p>0 days. <a href=\"#findings\">Findings: 2</a>. corvane stops at its settings file.</p>"),
            std::string::npos);
  EXPECT_FALSE(dir.exists("bare/ship.inp"));
  EXPECT_EQ(shell(audit + "--html no-such-directory/page.html >report.txt 2>error.txt"), 2);
  EXPECT_EQ(dir.read("error.txt"), "corvane-audit: --html " + dir.file("no-such-directory/page.html") +
                                      ": cannot make a file beside it: No such file or directory\n");
  EXPECT_EQ(dir.read("report.txt"), "") << "refused before the pass";
}

TEST(PictureBrowser, ChromiumReadsEveryRowAndCellOfTheAuditsPageAndDrawsIt) {
  const std::string chromium = find_chromium();
  if (chromium.empty()) GTEST_SKIP() << "Chromium not found (Debian package chromium, or set CORVANE_CHROMIUM)";
  TempDir dir;
  write_cruise(dir);
  // The report on standard output stays as it is, the page goes to the file.
  ASSERT_EQ(shell("cd '" + dir.path() + "' && $CORVANE_TEST_WRAPPER '" CORVANE_AUDIT_BINARY
                  "' --html page.html >report.txt"),
            1)
      << dir.read("report.txt");
  ASSERT_EQ(shell("cd '" + dir.path() + "' && $CORVANE_TEST_WRAPPER '" CORVANE_AUDIT_BINARY "' >plain.txt"), 1);
  EXPECT_EQ(dir.read("report.txt"), dir.read("plain.txt"));
  const std::string url = "file://" + dir.file("page.html");

  ASSERT_EQ(run_chromium(chromium, dir, "--dump-dom", url, dir.file("dom.html")), 0)
      << dir.read("chromium.log");
  const std::string dom = dir.read("dom.html");
  EXPECT_EQ(count(dom, "class=\"day-row\""), 3);
  EXPECT_EQ(count(dom, "<rect class=\"cell "), 72);
  EXPECT_EQ(count(dom, "</title></rect>"), 72) << "a tooltip in every cell";
  const std::pair<const char*, int> cells[] = {{"clean", 17 + 7}, {"findings", 4}, {"misaligned", 1},
                                               {"skipped-primary", 1}, {"skipped-secondary", 1}, {"stop", 1},
                                               {"after-stop", 16 + 24}, {"none", 0}};
  for (const auto& [cell, number] : cells) {
    EXPECT_EQ(count(dom, std::string("data-state=\"") + cell + "\""), number) << cell;
  }
  EXPECT_EQ(count(dom, "<section class=\"day\""), 3);
  // The audit goes on past the stop, and so do the charts (under the shading).
  EXPECT_EQ(count(dom, "<path class=\"line "), 3 * 4);
  EXPECT_GT(count(dom, "<tr class=\"finding\">"), 5);
  EXPECT_EQ(count(dom, "<rect class=\"misaligned band\""), 1) << "hour 05 of day 200, from its 21st pair";

  // Where Chromium lays the page out, read by a copy of it with a script that
  // writes the places into the document (the page itself has no script): the
  // findings end above the hour grid, the grid above the first chart, and the
  // charts take the page's width.
  std::string measured = dir.read("page.html");
  const auto body_end = measured.rfind("</body>");
  ASSERT_NE(body_end, std::string::npos);
  measured.insert(body_end,
                  "<script>const r=e=>e.getBoundingClientRect();"
                  "const f=r(document.getElementById('findings')),h=r(document.getElementById('hours')),"
                  "c=r(document.querySelector('svg.chart')),b=r(document.body);"
                  "document.body.setAttribute('data-layout',[f.top,f.bottom,h.top,c.top,c.width,b.width]"
                  ".map(Math.round).join(' '));</script>");
  dir.write("measured.html", measured);
  ASSERT_EQ(run_chromium(chromium, dir, "--window-size=1000,1400 --dump-dom", "file://" + dir.file("measured.html"),
                         dir.file("layout.html")),
            0);
  const std::string layout_dom = dir.read("layout.html");
  const auto layout_at = layout_dom.find("data-layout=\"");
  ASSERT_NE(layout_at, std::string::npos) << layout_dom.substr(0, 400);
  long findings_top = 0, findings_bottom = 0, hours_top = 0, chart_top = 0, chart_width = 0, body_width = 0;
  ASSERT_EQ(std::sscanf(layout_dom.c_str() + layout_at + 13, "%ld %ld %ld %ld %ld %ld", &findings_top,
                        &findings_bottom, &hours_top, &chart_top, &chart_width, &body_width),
            6);
  EXPECT_LT(findings_top, 400) << "the findings begin on the first screen";
  EXPECT_LE(findings_bottom, hours_top);
  EXPECT_LT(hours_top, chart_top);
  EXPECT_GT(body_width, 800);
  EXPECT_EQ(chart_width, body_width);

  // The same window for the page and for an empty one: a page drawn blank
  // would come out as small as the empty one.
  dir.write("empty.html", "<!DOCTYPE html><html><body></body></html>");
  const std::string window = " --window-size=1000,1400";
  ASSERT_EQ(run_chromium(chromium, dir, "--screenshot='" + dir.file("page.png") + "'" + window, url, "/dev/null"), 0);
  ASSERT_EQ(run_chromium(chromium, dir, "--screenshot='" + dir.file("empty.png") + "'" + window,
                         "file://" + dir.file("empty.html"), "/dev/null"),
            0);
  const std::string page_png = dir.read("page.png");
  const std::string empty_png = dir.read("empty.png");
  const PngSize size = png_size(page_png);
  EXPECT_EQ(size.width, 1000u);
  EXPECT_EQ(size.height, 1400u);
  EXPECT_GT(page_png.size(), 10 * empty_png.size())
      << "page " << page_png.size() << " bytes, empty " << empty_png.size();
  // CORVANE_KEEP_SCREENSHOT=FILE keeps the page's screenshot to look at.
  if (const char* keep = std::getenv("CORVANE_KEEP_SCREENSHOT"); keep != nullptr && *keep != '\0') {
    std::filesystem::copy_file(dir.file("page.png"), keep, std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace corvane
