#include "audit/picture.h"

namespace corvane::audit {

CruisePicture::CruisePicture() = default;

CruisePicture::~CruisePicture() = default;

void CruisePicture::add_pair(std::int32_t day, int hour, const DayLineValues& values,
                             std::string_view day_line) {
  // Pairs come day by day: the chart of the last pair is looked at first.
  if (last_index_ >= charts_.size() || charts_[last_index_].day != day) {
    last_index_ = charts_.size();
    for (std::size_t i = 0; i < charts_.size(); ++i) {
      if (charts_[i].day == day) last_index_ = i;
    }
    if (last_index_ == charts_.size()) charts_.push_back({day, std::make_unique<DayColumns>()});
    last_hour_ = -2;
  }
  const bool after_gap = hour != last_hour_ && hour != last_hour_ + 1;
  last_hour_ = hour;
  charts_[last_index_].columns->add(day, as_written(values, day_line), after_gap);
}

const DayColumns* CruisePicture::columns(std::int32_t day) const {
  for (const DayChart& chart : charts_) {
    if (chart.day == day) return chart.columns.get();
  }
  return nullptr;
}

Cell cell_of(const HourReport& hour, bool has_findings) {
  if (hour.after_stop) return Cell::after_stop;
  if (hour.stop) return Cell::stop;
  if (hour.state == HourState::skipped) {
    return hour.skipped_connection == kSecondaryConnection ? Cell::skipped_secondary : Cell::skipped_primary;
  }
  return has_findings ? Cell::findings : Cell::clean;
}

}  // namespace corvane::audit
