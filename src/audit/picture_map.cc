/*
 * Collects the positions of the exported day lines into a Track and draws them as the page's map
 * section. TrackMap::record feeds Track::add, which thins the plain and the flagged points in
 * separate lists through thin_in. append_track_section then reads both lists, uses frame_of to
 * place longitudes from -180 to 180 or from 0 to 360, fits their box into the SVG, and writes the
 * track as polylines and the flagged points as dots. The legend's counts are of every position
 * seen, not only of those kept.
 */
#include "audit/picture_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audit/exports/quality_flag.h"

namespace corvane::audit {

namespace {

// The longer side of the track's box is scaled to min(kWidth, kHeight), 480 pixels, with a 10
// pixel margin all round.
constexpr double kWidth = 720, kHeight = 480, kMargin = 10;
constexpr const char* kTrackColour = "#0072B2";    // blue
constexpr const char* kFlaggedColour = "#D55E00";  // vermillion

// Every `stride`-th point into `into`; when it is full, every other one dropped and the stride doubled.
void thin_in(std::vector<TrackPoint>& into, std::int64_t& stride, std::int64_t seen, std::size_t limit,
             const TrackPoint& point) {
  // Only points whose index is a multiple of the stride are kept. With limit 8, indices 0 to 7
  // fill the list, the halving keeps 0, 2, 4, 6 and the stride becomes 2; then 8, 10, 12, 14 fill
  // it again, 0, 4, 8, 12 remain and the stride is 4. Kept points always sit at multiples of the
  // stride, so they stay evenly spaced, and fewer than `limit` are held after each call.
  if (seen % stride != 0) return;
  into.push_back(point);
  if (into.size() < limit) return;
  std::size_t kept = 0;
  // Keeps indices 0, 2, 4, … in place; the constructor's floor of 2 on the limit makes each
  // halving shrink the list.
  for (std::size_t k = 0; k < into.size(); k += 2) into[kept++] = into[k];
  into.resize(kept);
  stride *= 2;
}

void append_number(std::string& out, double value) {
  char text[32];
  // One decimal: coordinates to a tenth of a pixel.
  std::snprintf(text, sizeof text, "%.1f", value);
  out += text;
}

// Longitudes as the map places them: east of the 180° meridian as given
// (-180 to 180), or, for a track across it, from 0 to 360, whichever spans less.
struct Frame {
  bool from_zero = false;
  double place(double longitude) const { return from_zero && longitude < 0 ? longitude + 360 : longitude; }
};

// Measures the span of all kept points, plain and flagged, in both frames, and chooses 0 to 360
// only when its span is strictly shorter. For 179, 179.5, -179.8, -179 the spans are 358.3 and,
// with the negatives moved to 180.2 and 181, just 2.
Frame frame_of(const Track& track) {
  double span[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    const Frame frame{k == 1};
    double west = 1e9, east = -1e9;
    for (const auto* points : {&track.points(), &track.flagged()}) {
      for (const TrackPoint& p : *points) {
        west = std::min(west, frame.place(p.longitude));
        east = std::max(east, frame.place(p.longitude));
      }
    }
    span[k] = east - west;
  }
  return Frame{span[1] < span[0]};
}

// A longitude from -180 to 180, as the legend gives it.
double as_given(double longitude) { return longitude >= 180 ? longitude - 360 : longitude; }

}  // namespace

void Track::add(const TrackPoint& point) {
  thin_in(points_, stride_, seen_++, limit_, point);
  // A flagged point also enters the plain list when that list's stride picks it; the flagged list
  // has its own stride and count.
  if (point.flagged) thin_in(flagged_, flagged_stride_, seen_flagged_++, limit_, point);
}

exports::ExportOutcome TrackMap::record(const exports::ExportRecord& record) {
  // Records lacking latitude or longitude are left out, and any nonzero flags mark the point; no
  // outcome is returned for any record.
  if (record.latitude && record.longitude) track_.add({*record.latitude, *record.longitude, record.flags != 0});
  return std::nullopt;
}

void append_track_section(std::string& page, const Track& track) {
  page += "<section id=\"track\"><h2>Track</h2>";
  if (track.points().empty()) {
    page += "<p>No day line holds a position that can be read.</p></section>";
    return;
  }
  const Frame frame = frame_of(track);
  double south = 90, north = -90, west = 360, east = -180;
  for (const auto* points : {&track.points(), &track.flagged()}) {
    for (const TrackPoint& p : *points) {
      south = std::min(south, p.latitude), north = std::max(north, p.latitude);
      west = std::min(west, frame.place(p.longitude)), east = std::max(east, frame.place(p.longitude));
    }
  }
  // Degrees of longitude shrink by the cosine of the middle latitude, floored at 0.01 near the
  // poles. At latitude 60 a 2° span counts as 1; with 0.5° of latitude the span is 1, the scale
  // 480 pixels a degree and the map 500 by 260.
  const double squeeze = std::max(0.01, std::cos((south + north) / 2 * M_PI / 180));
  // The 1e-6 keeps the scale finite when all points coincide.
  const double span = std::max({(east - west) * squeeze, north - south, 1e-6});
  const double scale = std::min(kWidth, kHeight) / span;
  const auto x = [&](double lon) { return kMargin + (lon - west) * squeeze * scale; };
  // SVG y grows downward, so the northmost latitude lands on the top margin.
  const auto y = [&](double lat) { return kMargin + (north - lat) * scale; };
  const double width = (east - west) * squeeze * scale + 2 * kMargin;
  const double height = (north - south) * scale + 2 * kMargin;
  page += "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"";
  append_number(page, width);
  page += "\" height=\"";
  append_number(page, height);
  page += "\"><title>The ship's track; flagged day lines marked</title>";
  // One line while the track runs on; a new one where it goes round the
  // globe past the map's edge, which no line crosses.
  const auto begin_line = [&] {
    page += "<polyline fill=\"none\" stroke=\"";
    page += kTrackColour;
    page += "\" stroke-width=\"1.5\" points=\"";
  };
  begin_line();
  const TrackPoint* before = nullptr;
  for (const TrackPoint& p : track.points()) {
    // A jump of more than 180° between placed longitudes means the track went round past the map's
    // edge. Longitudes -170, -90, 0, 90, 170, -170, -90, 0 are placed from 0 to 360, and the line
    // breaks at each step from 270 to 0, giving three lines.
    if (before != nullptr && std::fabs(frame.place(p.longitude) - frame.place(before->longitude)) > 180) {
      page += "\"/>";
      begin_line();
    }
    before = &p;
    append_number(page, x(frame.place(p.longitude)));
    page += ',';
    append_number(page, y(p.latitude));
    page += ' ';
  }
  page += "\"/>";
  // The dots come from the flagged list, which is thinned apart from the line's points.
  for (const TrackPoint& p : track.flagged()) {
    page += "<circle r=\"2.5\" fill=\"";
    page += kFlaggedColour;
    page += "\" cx=\"";
    append_number(page, x(frame.place(p.longitude)));
    page += "\" cy=\"";
    append_number(page, y(p.latitude));
    page += "\"/>";
  }
  char text[256];
  std::snprintf(text, sizeof text,
                "</svg><p>The track (blue): %lld positions, latitude %.4f to %.4f, longitude %.4f to %.4f. "
                "Day lines with a quality flag (vermillion dots): %lld.</p></section>",
                static_cast<long long>(track.seen()), south, north, as_given(west), as_given(east),
                static_cast<long long>(track.seen_flagged()));
  page += text;
}

}  // namespace corvane::audit
