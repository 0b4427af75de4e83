#include "audit/picture_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace corvane::audit {
namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Track, StaysWithinItsBoundEvenlyAndInOrder) {
  Track track(8);
  for (int k = 0; k < 1000; ++k) track.add({k * 0.001, 0.0, k % 100 == 0});
  EXPECT_EQ(track.seen(), 1000);
  EXPECT_EQ(track.seen_flagged(), 10);
  ASSERT_LT(track.points().size(), 8u);
  ASSERT_GE(track.points().size(), 4u);
  // Evenly: the same step between all kept points, the first one kept.
  EXPECT_EQ(track.points()[0].latitude, 0.0);
  const double step = track.points()[1].latitude - track.points()[0].latitude;
  for (std::size_t k = 1; k < track.points().size(); ++k)
    EXPECT_NEAR(track.points()[k].latitude - track.points()[k - 1].latitude, step, 1e-9);
  EXPECT_LT(track.flagged().size(), 8u);
  for (const TrackPoint& p : track.flagged()) EXPECT_TRUE(p.flagged);
}

TEST(TrackSection, DrawsTheTrackAndMarksTheFlaggedLines) {
  TrackMap map;
  exports::ExportRecord record;
  for (int k = 0; k < 5; ++k) {
    record.latitude = 54.0 + k * 0.01;
    record.longitude = k < 3 ? -10.0 : std::optional<double>();  // the last two without a position
    record.flags = k == 1 ? exports::misaligned : 0;
    ASSERT_EQ(map.record(record), std::nullopt);
  }
  std::string page;
  append_track_section(page, map.track());
  EXPECT_EQ(count_of(page, "<polyline"), 1u) << page;
  EXPECT_EQ(count_of(page, "<circle"), 1u) << page;
  EXPECT_NE(page.find("3 positions, latitude 54.0000 to 54.0200, longitude -10.0000 to -10.0000"),
            std::string::npos)
      << page;

  std::string empty;
  append_track_section(empty, TrackMap().track());
  EXPECT_NE(empty.find("No day line holds a position"), std::string::npos) << empty;
}

// The x of every point of each polyline, in order.
std::vector<std::vector<double>> line_xs(const std::string& page) {
  std::vector<std::vector<double>> lines;
  const std::string mark = "<polyline fill=\"none\" stroke=\"#0072B2\" stroke-width=\"1.5\" points=\"";
  for (std::size_t at = page.find(mark); at != std::string::npos; at = page.find(mark, at + 1)) {
    std::vector<double>& xs = lines.emplace_back();
    const std::size_t end = page.find('"', at + mark.size());
    std::size_t p = at + mark.size();
    while (p < end) {
      xs.push_back(std::stod(page.substr(p)));
      p = page.find(' ', p) + 1;
    }
  }
  return lines;
}

double width_of(const std::string& page) {
  const std::size_t at = page.find("width=\"");
  return at == std::string::npos ? -1 : std::stod(page.substr(at + 7));
}

// A track across the 180° meridian is drawn on across it, not back across
// the whole map; one that goes round the globe breaks its line at the edge.
TEST(TrackSection, AcrossTheDateLine) {
  struct Case {
    std::vector<double> longitudes;
    std::size_t lines;
    const char* legend;
  };
  const Case cases[] = {
      {{179.0, 179.5, -179.8, -179.0}, 1, "longitude 179.0000 to -179.0000"},
      {{-179.0, -179.8, 179.5, 179.0}, 1, "longitude 179.0000 to -179.0000"},
      {{-10.0, -0.5, 0.5, 10.0}, 1, "longitude -10.0000 to 10.0000"},  // Greenwich: as given
      // Round the globe, placed from 0 to 360 (the shorter span): a new line at each pass of the edge.
      {{-170, -90, 0, 90, 170, -170, -90, 0}, 3, "longitude 0.0000 to -90.0000"},
  };
  for (const Case& c : cases) {
    TrackMap map;
    exports::ExportRecord record;
    for (std::size_t k = 0; k < c.longitudes.size(); ++k) {
      record.latitude = -20.0 + 0.1 * static_cast<double>(k);
      record.longitude = c.longitudes[k];
      record.flags = k == 2 ? exports::misaligned : 0;
      ASSERT_EQ(map.record(record), std::nullopt);
    }
    std::string page;
    append_track_section(page, map.track());
    EXPECT_NE(page.find(c.legend), std::string::npos) << page;
    const std::vector<std::vector<double>> lines = line_xs(page);
    ASSERT_EQ(lines.size(), c.lines) << page;
    std::size_t points = 0;
    const double width = width_of(page);
    for (const std::vector<double>& xs : lines) {
      points += xs.size();
      for (std::size_t k = 1; k < xs.size(); ++k) EXPECT_LT(std::fabs(xs[k] - xs[k - 1]), width / 2) << page;
    }
    EXPECT_EQ(points, c.longitudes.size());
    if (c.lines == 1) {
      // The line runs one way, as the ship did.
      const std::vector<double>& xs = lines[0];
      const bool east = c.longitudes[1] > c.longitudes[0];
      for (std::size_t k = 1; k < xs.size(); ++k) EXPECT_EQ(xs[k] > xs[k - 1], east) << page;
    }
    // The flagged point lies on the track's line.
    const std::size_t circle = page.find("cx=\"");
    ASSERT_NE(circle, std::string::npos);
    const double cx = std::stod(page.substr(circle + 4));
    bool on_line = false;
    for (const std::vector<double>& xs : lines) {
      for (const double x : xs) on_line = on_line || std::fabs(x - cx) < 0.05;
    }
    EXPECT_TRUE(on_line) << page;
  }
}

}  // namespace
}  // namespace corvane::audit
