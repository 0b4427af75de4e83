// The page's map of the ship's track (with --position): the positions of
// the day lines, fed as the exports are, drawn as one SVG with the flagged
// lines marked. Memory stays flat: past a bound, every other point is dropped
// and only every second later one is kept.
#ifndef CORVANE_AUDIT_PICTURE_MAP_H_
#define CORVANE_AUDIT_PICTURE_MAP_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audit/exports/export_record.h"

namespace corvane::audit {

struct TrackPoint {
  double latitude;
  double longitude;
  bool flagged;
};

// Keeps at most `limit` points of a track, evenly thinned, and apart from
// them at most `limit` of its flagged points.
class Track {
 public:
  explicit Track(std::size_t limit) : limit_(limit < 2 ? 2 : limit) {}
  void add(const TrackPoint& point);
  const std::vector<TrackPoint>& points() const { return points_; }
  const std::vector<TrackPoint>& flagged() const { return flagged_; }
  std::int64_t seen() const { return seen_; }
  std::int64_t seen_flagged() const { return seen_flagged_; }

 private:
  std::size_t limit_;
  std::vector<TrackPoint> points_, flagged_;
  std::int64_t stride_ = 1, flagged_stride_ = 1;
  std::int64_t seen_ = 0, seen_flagged_ = 0;
};

// An export of the positions into a Track, for the page.
class TrackMap final : public exports::ExportSink {
 public:
  static constexpr std::size_t kPoints = 4000;
  TrackMap() : track_(kPoints) {}
  exports::ExportOutcome begin(const exports::ExportMetadata&) override { return std::nullopt; }
  exports::ExportOutcome record(const exports::ExportRecord& record) override;
  exports::ExportOutcome finish() override { return std::nullopt; }
  const Track& track() const { return track_; }

 private:
  Track track_;
};

// The page's section: the track as SVG (x east, y north, degrees of longitude
// shortened by the cosine of the middle latitude), its legend, and a line
// saying how many positions there were. A track across the 180° meridian is
// drawn on across it (its westmost longitude then is east of its eastmost).
void append_track_section(std::string& page, const Track& track);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_PICTURE_MAP_H_
