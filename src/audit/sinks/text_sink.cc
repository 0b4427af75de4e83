/*
 * Builds the text report: begin and day put their lines, made safe by printable, into the lines_
 * spool, and finish decides what is shown. With no findings only the clean line is written and the
 * spool is never copied. Otherwise it copies the spool, then the totals, the listed findings and
 * the not-listed summary. put writes and flushes each piece and keeps the first errno.
 */
#include "audit/sinks/text_sink.h"

#include <cerrno>
#include <string>

#include "audit/sinks/escape.h"

namespace corvane::audit {
namespace {

// Everything after the last '/', or the whole name when it has none.
std::string base_name(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

// `text` right-aligned in `width` characters.
std::string right(std::string text, std::size_t width) {
  // Longer text is kept whole rather than cut: "1234567" at width 6 stays seven characters.
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

std::string finding_line(const Finding& finding, double max_skew_s) {
  return printable(place_of(finding) + describe(finding, max_skew_s));
}

// Kinds with a zero count are left out; the first counted kind follows a space, later ones follow
// ", ", so counts 10 and 2 read "... and 12 more, not listed: 10 <counted>, 2 <counted>".
std::string not_listed_line(const FindingsBook& book) {
  if (book.not_listed() == 0) return "";
  std::string line = "... and " + std::to_string(book.not_listed()) + " more, not listed:";
  const char* separator = " ";
  for (int kind = 0; kind < kFindingKinds; ++kind) {
    const std::int64_t count = book.not_listed_by_kind()[kind];
    if (count == 0) continue;
    line += separator + std::to_string(count) + " " + look(static_cast<FindingKind>(kind)).counted;
    separator = ", ";
  }
  return line;
}

void TextSink::begin(const RunHead& head) {
  max_skew_s_ = head.max_skew_s;
  // A run whose settings could not be read gets no settings line.
  if (!head.settings) return;
  const SettingsValues& s = *head.settings;
  lines_.append(printable("settings " + head.settings_file + ": primary '" + s.primary_prefix + "', secondary '" + s.secondary_prefix +
                          "', days " + std::to_string(s.first_day) + " to " + std::to_string(s.last_day) +
                          ", year " + std::to_string(s.year)) +
                "\n");
}

void TextSink::day(const DayReport& day, std::span<const Finding>) {
  int combined = 0, skipped = 0;
  // Each hour is counted once, as combined or as skipped.
  for (const HourReport& hour : day.hours) ++(hour.state == HourState::combined ? combined : skipped);
  std::string state = name_of(day.day_file_state);
  if (day.day_file_state == DayFileState::differs) state += " from line " + std::to_string(day.first_differing_line);
  if (day.lines_after_stop > 0) state += ", " + std::to_string(day.lines_after_stop) + " lines past the stop not written";
  lines_.append(printable("day " + right(std::to_string(day.day), 3) + "  " + base_name(day.day_file) + "  hours " +
                          right(std::to_string(combined), 2) + " combined, " + right(std::to_string(skipped), 2) +
                          " skipped  " + right(std::to_string(day.lines), 6) + " lines  " + state) +
                "\n");
  // What each hour and the day lost and flagged, where anything.
  bool any = false;
  for (const HourReport& hour : day.hours) {
    const LineCounts counts = counts_of(hour);
    const std::string lost = losses_words(counts);
    // Hours that lost and flagged nothing get no line, and the day's summary line comes only if at
    // least one hour got one.
    if (lost.empty()) continue;
    any = true;
    // Hours are zero-padded to two digits: hour 7 reads "hour 07".
    std::string line = std::string(hour.hour < 10 ? "  hour 0" : "  hour ") + std::to_string(hour.hour) + ": ";
    line += hour.state == HourState::combined ? std::to_string(counts.lines) + " lines; " : "skipped; ";
    lines_.append(line + lost + "\n");
  }
  if (any) {
    std::string line = "  day ";
    line += std::to_string(day.day);
    line += ": ";
    line += losses_words(counts_of(day));
    lines_.append(line + "\n");
  }
}

bool TextSink::finish(const RunEnd& end) {
  const Totals& t = end.totals;
  std::string text;
  // A cruise is clean when there are no findings at all; the spooled day lines are then dropped
  // unread.
  if (end.findings.total() == 0) {
    text = "clean: " + std::to_string(t.days) + " days, " + std::to_string(t.hours_combined) + " hours, " +
           std::to_string(t.lines) +
           " lines; nothing skipped, dropped or misaligned, and every day file holds exactly this run's lines\n";
    return put(text);
  }
  // copy_to can fail without setting errno, in which case EIO is recorded so failure_ is still
  // non-zero.
  if (!lines_.copy_to(out_)) failure_ = errno != 0 ? errno : EIO;
  std::string totals = "totals: ";
  totals += std::to_string(t.days) + " days, " + std::to_string(t.hours_combined) + " hours combined, " +
            std::to_string(t.hours_skipped) + " skipped, " + std::to_string(t.lines) + " lines";
  if (t.lines_after_stop > 0) {
    totals += " (";
    totals += std::to_string(t.lines_after_stop);
    totals += " more past the stop not written)";
  }
  if (const std::string lost = losses_words(counts_of(t)); !lost.empty()) totals += "; " + lost;
  put(totals + "\n");
  const std::int64_t total = end.findings.total();
  put(std::to_string(total) + (total == 1 ? " finding" : " findings") + ", the most serious first:\n");
  for (const Finding& finding : end.findings.listed()) put("  " + finding_line(finding, max_skew_s_) + "\n");
  if (const std::string rest = not_listed_line(end.findings); !rest.empty()) put("  " + rest + "\n");
  // Writes nothing but flushes once more and returns whether every write so far succeeded.
  return put("");
}

// Writes only while no failure has been recorded, and flushes every piece. ferror catches stream
// errors that neither fwrite nor fflush reported, recorded as EIO.
bool TextSink::put(const std::string& text) {
  if (failure_ == 0 && std::fwrite(text.data(), 1, text.size(), out_) != text.size()) failure_ = errno;
  if (std::fflush(out_) != 0 && failure_ == 0) failure_ = errno;
  if (failure_ == 0 && std::ferror(out_)) failure_ = EIO;
  return failure_ == 0;
}

}  // namespace corvane::audit
