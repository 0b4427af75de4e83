// corvane-audit's pass: the settings file and the hourly files read exactly
// as corvane reads them (its own settings reader, traversal and pairing, with
// an observer), the day files compared with what that run would write, and
// every hour and day handed to the sinks as soon as it is done.
#ifndef CORVANE_AUDIT_AUDIT_H_
#define CORVANE_AUDIT_AUDIT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audit/pass/audit_host.h"
#include "audit/sinks/sink.h"

namespace corvane::audit {

struct Options {
  double max_skew_s = 1.0;  // the largest time-stamp difference within a pair that counts as aligned
  std::size_t listed_findings = 1000;  // findings kept in full; the rest are counted by kind
  // The settings files of the cruise, in order, each read as corvane reads ship.inp.
  std::vector<std::string> settings_files = {"ship.inp"};
};

struct Outcome {
  std::int64_t findings = 0;
  std::vector<bool> written;  // by sink: whether it wrote everything
};

// Audits the run directory that is the current directory, shown as
// `directory`. `host` is put in place for the whole pass: every open only
// looks, nothing is created, written or held, and a file that cannot be read
// is the stop of its hour rather than the end of the audit.
Outcome audit_current_directory(const Options& options, InspectHost& host, std::span<Sink* const> sinks,
                                const std::string& directory);

// 0 with no finding, 1 otherwise.
inline int exit_status(const Outcome& outcome) { return outcome.findings == 0 ? 0 : 1; }

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_AUDIT_H_
