#include "audit/findings/findings_book.h"

#include <algorithm>

namespace corvane::audit {
namespace {

// Whether `a` comes before `b` in the list: more serious, or as serious and found first.
bool before(const Finding& a, const Finding& b) {
  const int harm_a = look(a.kind).harm;
  const int harm_b = look(b.kind).harm;
  return harm_a != harm_b ? harm_a < harm_b : a.order < b.order;
}

}  // namespace

void FindingsBook::add(Finding finding) {
  if (closed_) return;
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
  if (!closed_ && missing_) {
    if (missing_->count > 1) missing_->day.reset();
    keep(std::move(*missing_));
    missing_.reset();
  }
  if (!closed_) std::sort_heap(kept_.begin(), kept_.end(), before);
  closed_ = true;
  return kept_;
}

}  // namespace corvane::audit
