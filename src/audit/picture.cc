#include "audit/picture.h"

#include <utility>

namespace corvane {

CruisePicture::CruisePicture(PictureSettings settings) : settings_(std::move(settings)) {}

CruisePicture::~CruisePicture() = default;

PictureDay& CruisePicture::find_day(int day) {
  for (PictureDay& known : days_) {
    if (known.day == day) return known;
  }
  PictureDay& added = days_.emplace_back();
  added.day = day;
  return added;
}

void CruisePicture::add_pair(int day, int hour, std::string_view day_line) {
  // Pairs come day by day: the day of the last pair is looked up first.
  const bool same_day = last_day_index_ < days_.size() && days_[last_day_index_].day == day;
  if (!same_day) {
    PictureDay& found = find_day(day);
    last_day_index_ = static_cast<std::size_t>(&found - days_.data());
    last_hour_ = -2;
  }
  PictureDay& current = days_[last_day_index_];
  if (!current.columns) current.columns = std::make_unique<DayColumns>();
  const bool after_gap = hour != last_hour_ && hour != last_hour_ + 1;
  last_hour_ = hour;
  current.columns->add(day, read_day_line(day_line), after_gap);
}

void CruisePicture::set_day(int day, DaySummary summary) {
  PictureDay& found = find_day(day);
  found.summarised = true;
  found.summary = std::move(summary);
}

void CruisePicture::set_hour(int day, int hour, HourSummary summary) {
  if (hour < 0 || hour >= 24) return;
  find_day(day).hours[static_cast<std::size_t>(hour)] = std::move(summary);
}

void CruisePicture::add_finding(PictureFinding finding) { findings_.push_back(std::move(finding)); }

const PictureDay* CruisePicture::day(int day) const {
  for (const PictureDay& known : days_) {
    if (known.day == day) return &known;
  }
  return nullptr;
}

void CruisePicture::render(std::ostream& out) const { render_picture(out, settings_, days_, findings_); }

HourState hour_state(const HourSummary& hour) {
  if (hour.stop) return HourState::stop;
  if (hour.after_stop) return HourState::after_stop;
  switch (hour.kind) {
    case HourKind::combined: return hour.has_findings ? HourState::findings : HourState::clean;
    case HourKind::skipped:
      return hour.skipped_stream == Stream::primary ? HourState::skipped_primary : HourState::skipped_secondary;
    case HourKind::unknown: break;
  }
  return HourState::none;
}

}  // namespace corvane
