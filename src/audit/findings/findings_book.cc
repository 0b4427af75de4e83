/*
 * Keeps a bounded list of findings, the most serious first. add() routes each finding one of three
 * ways. Kinds that come in runs of hours merge into one open group per cause while their steps
 * follow each other. Missing day files fold into a single finding. Everything else goes straight
 * to keep(), a heap of at most limit_ that counts displaced findings by kind. listed() flushes the
 * groups and the missing-file finding, sorts the heap and closes the book, so every add() must
 * come before it.
 */
#include "audit/findings/findings_book.h"

#include <algorithm>

namespace corvane::audit {
namespace {

// Whether `a` comes before `b` in the list: more serious, or as serious and found first.
bool before(const Finding& a, const Finding& b) {
  // Lower harm comes first. On equal harm, order decides; add() takes order from total_, so ties
  // keep the order found.
  const int harm_a = look(a.kind).harm;
  const int harm_b = look(b.kind).harm;
  return harm_a != harm_b ? harm_a < harm_b : a.order < b.order;
}

// Findings of one cause: the same kind, run, stream, condition and file kind.
bool same_cause(const Finding& a, const Finding& b) {
  // The file separates only missing directories. hour_skipped ignores the file, which is what lets
  // files p100-5 to p101-2 become one finding.
  return a.kind == b.kind && a.run == b.run && a.subject == b.subject && a.condition == b.condition &&
         a.file_kind == b.file_kind && (a.kind != FindingKind::missing_directory || a.file == b.file);
}

}  // namespace

bool grouped(FindingKind kind) {
  return kind == FindingKind::hour_skipped || kind == FindingKind::missing_directory ||
         kind == FindingKind::day_without_hourly_files || kind == FindingKind::pair_limit_unpaired;
}

bool FindingsBook::merged(Finding& f) {
  for (Finding& group : open_) {
    if (!same_cause(group, f)) continue;
    if (f.kind == FindingKind::missing_directory) {
      // The hours skipped because the directory is missing, wherever they are.
      if (!f.day) return true;
      ++group.numbers[0];
      group.count = group.numbers[0];
      if (!group.day) {
        group.day = f.day;
        group.hour = f.hour;
        group.step = f.step;
      } else {
        group.last_day = f.day;
        group.last_hour = f.hour;
      }
      return true;
    }
    // Steps one apart follow each other, even across midnight. In the tests, day 100 hour 23 and
    // day 101 hour 0 are steps 2423 and 2424.
    if (f.step == group.step + 1) {
      group.count += f.count;
      group.numbers[0] += f.numbers[0];
      group.numbers[1] += f.numbers[1];
      group.last_day = f.day;
      group.last_hour = f.hour;
      group.last_file = f.file;
      group.step = f.step;
      return true;
    }
    // Not next to the group: the group is done, and this one starts another.
    keep(std::move(group));
    group = std::move(f);
    group.order = static_cast<std::uint64_t>(total_++);
    return true;
  }
  return false;
}

void FindingsBook::add(Finding finding) {
  if (closed_) return;
  if (grouped(finding.kind)) {
    if (merged(finding)) return;
    finding.order = static_cast<std::uint64_t>(total_++);
    if (finding.kind == FindingKind::missing_directory && finding.day) finding.numbers[0] = 1;
    open_.push_back(std::move(finding));
    return;
  }
  // Only the first missing day file takes an order number. Each later one adds its lines and moves
  // the last day: days 10 to 12 end as count 3, numbers[1] 10 and numbers[2] 12.
  if (finding.kind == FindingKind::day_file_missing) {
    if (!missing_) {
      finding.order = static_cast<std::uint64_t>(total_++);
      finding.count = 0;
      finding.numbers[1] = finding.day.value_or(0);
      missing_ = std::move(finding);
    } else {
      missing_->numbers[0] += finding.numbers[0];
    }
    ++missing_->count;
    missing_->numbers[2] = finding.day.value_or(0);
    return;
  }
  finding.order = static_cast<std::uint64_t>(total_++);
  keep(std::move(finding));
}

void FindingsBook::keep(Finding finding) {
  if (kept_.size() < limit_) {
    kept_.push_back(std::move(finding));
    std::push_heap(kept_.begin(), kept_.end(), before);
    return;
  }
  // With before as comparator, the heap's front is the finding listed last. At the limit, a new
  // finding either displaces that one or is counted unlisted. A limit of 0 counts every finding.
  if (kept_.empty() || !before(finding, kept_.front())) {
    ++not_listed_;
    ++by_kind_[static_cast<int>(finding.kind)];
    return;
  }
  std::pop_heap(kept_.begin(), kept_.end(), before);
  ++not_listed_;
  ++by_kind_[static_cast<int>(kept_.back().kind)];
  kept_.back() = std::move(finding);
  std::push_heap(kept_.begin(), kept_.end(), before);
}

const std::vector<Finding>& FindingsBook::listed() {
  if (!closed_) {
    for (Finding& group : open_) keep(std::move(group));
    open_.clear();
  }
  if (!closed_ && missing_) {
    // A merged finding loses its day, so place_of gives no prefix and describe names the range
    // instead.
    if (missing_->count > 1) missing_->day.reset();
    keep(std::move(*missing_));
    missing_.reset();
  }
  if (!closed_) std::sort_heap(kept_.begin(), kept_.end(), before);
  closed_ = true;
  return kept_;
}

}  // namespace corvane::audit
