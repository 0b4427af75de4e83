// An hourly file's bytes, read whole through the host as a look only: for
// the copies an hour is replayed from.
#ifndef CORVANE_AUDIT_HOUR_FILE_COPY_H_
#define CORVANE_AUDIT_HOUR_FILE_COPY_H_

#include <optional>
#include <string>

namespace corvane::audit {

// The bytes of the file `resolved_name` (as a connection resolved it); none
// when it cannot be opened or a read fails.
std::optional<std::string> copy_of_file(const std::string& resolved_name);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_HOUR_FILE_COPY_H_
