// The hour grid: a row per day, a cell per hour coloured by what happened to
// the hour, with the hour's numbers and findings as the cell's tooltip.
#ifndef CORVANE_AUDIT_PICTURE_GRID_H_
#define CORVANE_AUDIT_PICTURE_GRID_H_

#include <string>
#include <vector>

#include "audit/picture.h"
#include "audit/report.h"

namespace corvane::audit {

struct DayView {
  const DayReport* report;
  const DayColumns* columns;
  const HourReport* hours[24] = {};
  std::vector<const Finding*> findings[24];
  Cell cells[24] = {};
};

// The report's days with their cells and each hour's findings.
std::vector<DayView> day_views(const Report& report, const std::vector<Finding>& findings,
                               const CruisePicture& picture);

// The legend of the cells' colours; the cell for hours not in the report
// only `with_none`.
void append_cell_legend(std::string& out, bool with_none);

// The grid's SVG.
void append_grid(std::string& out, const std::vector<DayView>& days);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_PICTURE_GRID_H_
