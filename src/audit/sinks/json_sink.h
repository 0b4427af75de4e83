// The JSON document, written part by part as the pass goes: per settings
// file a run (its settings, one line per day, then its stop), and what only
// the end can tell (the findings, the totals) last.
#ifndef CORVANE_AUDIT_SINKS_JSON_SINK_H_
#define CORVANE_AUDIT_SINKS_JSON_SINK_H_

#include <cstdio>

#include "audit/sinks/sink.h"

namespace corvane::audit {

// The document's layout; raised when a field changes meaning or goes.
inline constexpr int kJsonSchemaVersion = 2;

class JsonSink final : public Sink {
 public:
  explicit JsonSink(std::FILE* out) : out_(out) {}
  void begin(const RunHead& head) override;
  void hour(std::int32_t, const HourReport&, std::span<const PairFacts>) override {}
  void day(const DayReport& day, std::span<const Finding> findings) override;
  void run_ends(const std::optional<Stop>& stop) override;
  bool finish(const RunEnd& end) override;
  // The host's code of the first write that failed, or 0.
  int failure() const { return failure_; }

 private:
  bool put(const std::string& text);

  std::FILE* out_;
  int failure_ = 0;
  double max_skew_s_ = 1.0;
  bool first_day_ = true;
  bool first_run_ = true;
  bool good_ = true;
};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_SINKS_JSON_SINK_H_
