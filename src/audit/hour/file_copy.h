// An hourly file's bytes, read whole through the host as a look only: for
// the copies an hour is replayed from.
#ifndef CORVANE_AUDIT_HOUR_FILE_COPY_H_
#define CORVANE_AUDIT_HOUR_FILE_COPY_H_

#include <string>

namespace corvane::audit {

// Puts the bytes of the file `resolved_name` (as a connection resolved it)
// into `bytes`, whose room is kept from one hour to the next; false when it
// cannot be opened or a read fails.
bool copy_of_file(const std::string& resolved_name, std::string& bytes);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_HOUR_FILE_COPY_H_
