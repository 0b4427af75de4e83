// Asks the system to start writing a file's data to its disk while the
// export goes on, so that the sync before the file is put in place has
// little left to wait for. Only a request: where it cannot be made (not
// Linux, not a regular file) nothing happens.
#ifndef CORVANE_AUDIT_EXPORTS_WRITE_BACK_H_
#define CORVANE_AUDIT_EXPORTS_WRITE_BACK_H_

#include <cstdio>
#include <string>

namespace corvane::audit::exports {

// What has reached the file's descriptor so far.
void start_write_back(std::FILE* file);

// Writes the file's data to its disk now and waits for it, as the export
// finishes (the CSV while the NetCDF file's last chunk is compressed on its
// thread), so that the sync before the file is put in place (which still
// comes, and reports any error) finds nothing left. Only a request, too.
void write_back_now(std::FILE* file);
// The file at `path`, after it has been written and closed.
void write_back_now(const std::string& path);

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_WRITE_BACK_H_
