// The picture's colours and names. The colours are the Okabe-Ito palette,
// told apart with the common forms of colour blindness; the legend names each
// one, and every cell that is not clean also carries a letter.
#ifndef CORVANE_AUDIT_PICTURE_LOOK_H_
#define CORVANE_AUDIT_PICTURE_LOOK_H_

#include "audit/picture.h"

namespace corvane::audit {

struct CellLook {
  const char* key;          // CSS class s-KEY and data-state="KEY"
  const char* meaning;
  const char* counted;      // in the page's summary: "3 hours " + counted
  const char* colour_name;
  const char* colour;
  const char* letter;       // in the cell, beside the colour
  const char* letter_colour;
};

inline constexpr CellLook kCellLooks[kCellKinds] = {
    {"none", "not in the report", "not in the report", "white", "#FFFFFF", "?", "#000"},
    {"clean", "combined, clean", "combined clean", "bluish green", "#009E73", "", "#000"},
    {"findings", "combined, with findings", "combined with findings", "yellow", "#F0E442", "!", "#000"},
    // Misaligned pairs look valid in the day file: the darkest mark.
    {"misaligned", "combined, with misaligned pairs (further apart than --max-skew)",
     "combined with misaligned pairs", "black", "#000000", "M", "#FFF"},
    {"skipped-primary", "skipped: primary file not opened", "skipped for the primary file", "blue", "#0072B2",
     "P", "#FFF"},
    {"skipped-secondary", "skipped: secondary file not opened", "skipped for the secondary file",
     "reddish purple", "#CC79A7", "S", "#000"},
    {"stop", "corvane stops here", "where corvane stops", "vermillion", "#D55E00", "X", "#000"},
    {"after-stop", "after the stop: corvane never gets here", "after the stop", "grey", "#999999", "-", "#000"},
};

inline const CellLook& look(Cell cell) { return kCellLooks[static_cast<int>(cell)]; }

struct SeriesLook {
  const char* key;  // CSS class
  const char* meaning;
  const char* colour_name;
  const char* colour;
};

// Heading is drawn thin over course, which is drawn wide: where they agree
// both show.
inline constexpr SeriesLook kHeadingLook = {"heading", "heading (secondary field 2), thin, drawn over course",
                                            "blue", "#0072B2"};
inline constexpr SeriesLook kCourseLook = {"course", "course over ground (primary field 9), wide", "orange",
                                           "#E69F00"};
inline constexpr SeriesLook kSpeedLook = {"speed", "speed over ground (primary field 8)", "black", "#000000"};
inline constexpr SeriesLook kSkewLook = {
    "skew", "secondary time stamp less primary time stamp, in seconds", "black", "#000000"};
inline constexpr SeriesLook kLimitLook = {"limit", "--max-skew, both ways (dashed)", "vermillion",
                                          "#D55E00"};
// The stretch of pairs further apart than --max-skew, under the chart.
inline constexpr SeriesLook kMisalignedLook = {"misaligned", "misaligned pairs (bar under the chart, shaded in the time-stamp panel)",
                                               "black", "#000000"};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_PICTURE_LOOK_H_
