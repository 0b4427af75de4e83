// corvane-audit's walk: the settings file and the hourly files read exactly as
// corvane reads them (its own settings reader, traversal and pairing, with an
// observer), and the day files compared with what that run would write.
#ifndef CORVANE_AUDIT_AUDIT_H_
#define CORVANE_AUDIT_AUDIT_H_

#include "audit/report.h"

namespace corvane::audit {

class CruisePicture;

struct Options {
  double max_skew_s = 1.0;  // the largest time-stamp difference within a pair that counts as aligned
  CruisePicture* picture = nullptr;  // when set, given every day line of the pass
};

// Audits the run directory that is the current directory. Creates no file,
// writes nothing and holds no lock: from the first call on, every open of the
// process only looks. Failures of the hourly files themselves that corvane
// has no condition for (a read error, a line too long for memory) end the
// process as they end corvane.
Report audit_current_directory(const Options& options);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_AUDIT_H_
