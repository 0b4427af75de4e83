// The text report: a line for the settings, one per day, then the findings,
// the most serious first; a clean cruise in one line. The day lines wait in
// a spool until the end tells which of the two it is.
#ifndef CORVANE_AUDIT_SINKS_TEXT_SINK_H_
#define CORVANE_AUDIT_SINKS_TEXT_SINK_H_

#include <cstdio>
#include <string>

#include "audit/sinks/sink.h"
#include "audit/sinks/spool.h"

namespace corvane::audit {

class TextSink final : public Sink {
 public:
  explicit TextSink(std::FILE* out) : out_(out) {}
  void begin(const RunHead& head) override;
  void hour(std::int32_t, const HourReport&, std::span<const PairFacts>) override {}
  void day(const DayReport& day, std::span<const Finding> findings) override;
  bool finish(const RunEnd& end) override;
  // The host's code of the first write that failed, or 0.
  int failure() const { return failure_; }

 private:
  bool put(const std::string& text);

  std::FILE* out_;
  int failure_ = 0;
  Spool lines_;
  double max_skew_s_ = 1.0;
};

// One finding as a line of the text report, without the indent.
std::string finding_line(const Finding& finding, double max_skew_s);

// "... and 12 more not listed: 10 skipped hours, 2 ..." or "" when all are listed.
std::string not_listed_line(const FindingsBook& book);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_SINKS_TEXT_SINK_H_
