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
  // Corvane stops here: the file it writes ends after the lines expected so far.
  // Only the first call counts.
  void stop_here();
  // Lines expected after the stop; 0 without one.
  std::int64_t lines_after_stop() const { return stopped_ ? expected_ - stop_at_ : 0; }
  // The state of the file against every line expected since begin(), or up to
  // the stop when there is one.
  DayFileState finish(std::int64_t* first_differing_line);
  // After finish(): the file was there and held no line.
  bool was_empty() const { return open_at_finish_ && ended_ && ended_at_ == 1; }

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
  std::int64_t ended_at_ = 0;    // the expected line the file lacked first
  bool open_at_finish_ = false;
  bool stopped_ = false;
  std::int64_t stop_at_ = 0;     // lines expected when corvane stopped
};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_DAY_FILE_CHECK_H_
