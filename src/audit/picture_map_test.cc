#include "audit/picture_map.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace corvane::audit
