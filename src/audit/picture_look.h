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
};

inline constexpr CellLook kCellLooks[kCellKinds] = {
    {"none", "not in the report", "not in the report", "white", "#FFFFFF", "?"},
    {"clean", "combined, clean", "combined clean", "bluish green", "#009E73", ""},
    {"findings", "combined, with findings", "combined with findings", "yellow", "#F0E442", "!"},
    {"skipped-primary", "skipped: primary file not opened", "skipped for the primary file", "blue", "#0072B2",
     "P"},
    {"skipped-secondary", "skipped: secondary file not opened", "skipped for the secondary file",
     "reddish purple", "#CC79A7", "S"},
    {"stop", "corvane stops here", "where corvane stops", "vermillion", "#D55E00", "X"},
    {"after-stop", "after the stop: corvane never gets here", "after the stop", "grey", "#999999", "-"},
};

inline const CellLook& look(Cell cell) { return kCellLooks[static_cast<int>(cell)]; }

struct SeriesLook {
  const char* key;  // CSS class
  const char* meaning;
  const char* colour_name;
  const char* colour;
};

inline constexpr SeriesLook kHeadingLook = {"heading", "heading (secondary field 2)", "blue", "#0072B2"};
inline constexpr SeriesLook kCourseLook = {"course", "course over ground (primary field 9)", "orange",
                                           "#E69F00"};
inline constexpr SeriesLook kSpeedLook = {"speed", "speed over ground (primary field 8)", "black", "#000000"};
inline constexpr SeriesLook kSkewLook = {
    "skew", "secondary time stamp less primary time stamp, in seconds", "black", "#000000"};
inline constexpr SeriesLook kLimitLook = {"limit", "--max-skew, both ways (dashed)", "vermillion",
                                          "#D55E00"};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_PICTURE_LOOK_H_
