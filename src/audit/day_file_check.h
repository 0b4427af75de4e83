// Compares a day file, as it lies on disk, with the lines a run would write
// to it, one line at a time: the file is read once through the host, never
// held whole.
#ifndef CORVANE_AUDIT_DAY_FILE_CHECK_H_
#define CORVANE_AUDIT_DAY_FILE_CHECK_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audit/report.h"
#include "files/host.h"

namespace corvane::audit {

class DayFileCheck {
 public:
  DayFileCheck() = default;
  DayFileCheck(const DayFileCheck&) = delete;
  DayFileCheck& operator=(const DayFileCheck&) = delete;
  ~DayFileCheck();

  // Starts on the file at `path`, or on none when `opened` is false (the run's
  // open refused it); a file that cannot be read counts as missing.
  void begin(const std::string& path, bool opened);
  // The next line the run would write, CR LF included.
  void expect(std::string_view line);
  // The state of the file against every line expected since begin().
  DayFileState finish(std::int64_t* first_differing_line);

 private:
  void close();
  // Up to `count` next bytes of the file at `into`; fewer at its end.
  std::size_t take(char* into, std::size_t count);

  FileHandle file_;
  bool open_ = false;
  std::vector<char> block_;
  std::size_t next_ = 0, end_ = 0;
  bool at_end_ = false;
  std::int64_t expected_ = 0;
  std::int64_t differs_at_ = 0;  // from 1; 0 while every line so far matched
  bool ended_ = false;           // the file ended before the expected lines did
};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_DAY_FILE_CHECK_H_
