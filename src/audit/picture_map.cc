#include "audit/picture_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audit/exports/quality_flag.h"

namespace corvane::audit {

namespace {

constexpr double kWidth = 720, kHeight = 480, kMargin = 10;
constexpr const char* kTrackColour = "#0072B2";    // blue
constexpr const char* kFlaggedColour = "#D55E00";  // vermillion

// Every `stride`-th point into `into`; when it is full, every other one dropped and the stride doubled.
void thin_in(std::vector<TrackPoint>& into, std::int64_t& stride, std::int64_t seen, std::size_t limit,
             const TrackPoint& point) {
  if (seen % stride != 0) return;
  into.push_back(point);
  if (into.size() < limit) return;
  std::size_t kept = 0;
  for (std::size_t k = 0; k < into.size(); k += 2) into[kept++] = into[k];
  into.resize(kept);
  stride *= 2;
}

void append_number(std::string& out, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  out += text;
}

}  // namespace

void Track::add(const TrackPoint& point) {
  thin_in(points_, stride_, seen_++, limit_, point);
  if (point.flagged) thin_in(flagged_, flagged_stride_, seen_flagged_++, limit_, point);
}

exports::ExportOutcome TrackMap::record(const exports::ExportRecord& record) {
  if (record.latitude && record.longitude) track_.add({*record.latitude, *record.longitude, record.flags != 0});
  return std::nullopt;
}

void append_track_section(std::string& page, const Track& track) {
  page += "<section id=\"track\"><h2>Track</h2>";
  if (track.points().empty()) {
    page += "<p>No day line holds a position that can be read.</p></section>";
    return;
  }
  double south = 90, north = -90, west = 180, east = -180;
  for (const TrackPoint& p : track.points()) {
    south = std::min(south, p.latitude), north = std::max(north, p.latitude);
    west = std::min(west, p.longitude), east = std::max(east, p.longitude);
  }
  for (const TrackPoint& p : track.flagged()) {
    south = std::min(south, p.latitude), north = std::max(north, p.latitude);
    west = std::min(west, p.longitude), east = std::max(east, p.longitude);
  }
  const double squeeze = std::max(0.01, std::cos((south + north) / 2 * M_PI / 180));
  const double span = std::max({(east - west) * squeeze, north - south, 1e-6});
  const double scale = std::min(kWidth, kHeight) / span;
  const auto x = [&](double lon) { return kMargin + (lon - west) * squeeze * scale; };
  const auto y = [&](double lat) { return kMargin + (north - lat) * scale; };
  const double width = (east - west) * squeeze * scale + 2 * kMargin;
  const double height = (north - south) * scale + 2 * kMargin;
  page += "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"";
  append_number(page, width);
  page += "\" height=\"";
  append_number(page, height);
  page += "\"><title>The ship's track; flagged day lines marked</title><polyline fill=\"none\" stroke=\"";
  page += kTrackColour;
  page += "\" stroke-width=\"1.5\" points=\"";
  for (const TrackPoint& p : track.points()) {
    append_number(page, x(p.longitude));
    page += ',';
    append_number(page, y(p.latitude));
    page += ' ';
  }
  page += "\"/>";
  for (const TrackPoint& p : track.flagged()) {
    page += "<circle r=\"2.5\" fill=\"";
    page += kFlaggedColour;
    page += "\" cx=\"";
    append_number(page, x(p.longitude));
    page += "\" cy=\"";
    append_number(page, y(p.latitude));
    page += "\"/>";
  }
  char text[256];
  std::snprintf(text, sizeof text,
                "</svg><p>The track (blue): %lld positions, latitude %.4f to %.4f, longitude %.4f to %.4f. "
                "Day lines with a quality flag (vermillion dots): %lld.</p></section>",
                static_cast<long long>(track.seen()), south, north, west, east,
                static_cast<long long>(track.seen_flagged()));
  page += text;
}

}  // namespace corvane::audit
