// Where the audit's events go: the text report, the JSON document, the page
// (and later exports). Every sink gets the same calls, in the order of the
// pass, and writes as it goes; what only the end can tell comes at finish().
#ifndef CORVANE_AUDIT_SINKS_SINK_H_
#define CORVANE_AUDIT_SINKS_SINK_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "audit/findings/finding.h"
#include "audit/findings/findings_book.h"
#include "audit/report.h"
#include "combine/run_observer.h"

namespace corvane::audit {

// The start of one settings file's run; a cruise is one or more runs.
struct RunHead {
  std::string settings_file;               // as given, relative to the run directory
  std::optional<SettingsValues> settings;  // none when the settings file could not be read
  double max_skew_s = 1.0;
  std::string directory;  // the run directory as shown
};

// A day line corvane writes (none after the run's stop), with its pair.
struct DayLineFacts {
  const PairObservation& pair;
  std::int32_t day;
  std::string_view day_file;
  std::int64_t line;  // in the day file, from 1
  std::string_view text;  // the line as composed, without its CR LF
};

struct RunEnd {
  FindingsBook& findings;
  const Totals& totals;
  const std::optional<Stop>& stop;  // the first place corvane would end the run
};

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void begin(const RunHead& head) = 0;
  // The run begun last is done: where corvane would end it, if anywhere.
  virtual void run_ends(const std::optional<Stop>&) {}
  // An hour of the day under way, with its pairs (none for a skipped hour).
  virtual void hour(std::int32_t day, const HourReport& hour, std::span<const PairFacts> pairs) = 0;
  // Each day line as it is made, before its hour; for the sinks that hand the lines on.
  virtual void day_line(const DayLineFacts&) {}
  // A day done, with its hours and the findings placed on it.
  virtual void day(const DayReport& day, std::span<const Finding> findings) = 0;
  // False when anything could not be written.
  virtual bool finish(const RunEnd& end) = 0;
};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_SINKS_SINK_H_
