// The hour grid: a row per day, a cell per hour coloured by what happened to
// the hour, with the hour's numbers and findings as the cell's tooltip.
#ifndef CORVANE_AUDIT_PICTURE_GRID_H_
#define CORVANE_AUDIT_PICTURE_GRID_H_

#include <span>
#include <string>
#include <vector>

#include "audit/findings/finding.h"
#include "audit/picture.h"
#include "audit/report.h"

namespace corvane::audit {

struct DayView {
  DayKey key;
  const DayReport* report;
  const DayColumns* columns;  // null without a pair
  const HourReport* hours[24] = {};
  std::vector<const Finding*> findings[24];
  Cell cells[24] = {};
};

// A day with its cells and each hour's findings.
DayView day_view(std::int32_t year, const DayReport& day, std::span<const Finding> findings,
                 const DayColumns* columns);

// The legend of the cells' colours; the cell for hours not in the report
// only `with_none`.
void append_cell_legend(std::string& out, bool with_none);

// The grid's SVG: its start for `rows` rows, a row (the `row`th, from 0), its end.
void append_grid_start(std::string& out, std::int64_t rows);
void append_grid_row(std::string& out, const DayView& day, std::int64_t row, double max_skew_s);
void append_grid_end(std::string& out);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_PICTURE_GRID_H_
