// The findings of a run, bounded: the most serious ones in full (at most a
// given number), every other one counted by kind.
#ifndef CORVANE_AUDIT_FINDINGS_FINDINGS_BOOK_H_
#define CORVANE_AUDIT_FINDINGS_FINDINGS_BOOK_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "audit/findings/finding.h"

namespace corvane::audit {

class FindingsBook {
 public:
  explicit FindingsBook(std::size_t listed_at_most) : limit_(listed_at_most) {}

  // Day files missing are one finding (corvane has not run for those days),
  // with their count, their lines to write and the first and last day.
  void add(Finding finding);
  // The findings kept in full, the most serious first, then in the order
  // found. Once asked for, the book takes no more findings.
  const std::vector<Finding>& listed();
  std::int64_t total() const { return total_; }
  std::int64_t not_listed() const { return not_listed_; }
  // Those not listed, by kind.
  const std::array<std::int64_t, kFindingKinds>& not_listed_by_kind() const { return by_kind_; }

 private:
  std::size_t limit_;
  void keep(Finding finding);

  // Merges `finding` into an open group of its cause; false when it starts one or stands alone.
  bool merged(Finding& finding);

  std::vector<Finding> kept_;
  std::vector<Finding> open_;  // groups still growing: one per cause at most
  std::optional<Finding> missing_;  // the day files missing, as one finding  // a heap, the least serious on top; sorted once listed
  bool closed_ = false;
  std::int64_t total_ = 0;
  std::int64_t not_listed_ = 0;
  std::array<std::int64_t, kFindingKinds> by_kind_ = {};
};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_FINDINGS_FINDINGS_BOOK_H_
