// Every finding's words, in one place.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "audit/findings/finding.h"
#include "audit/pass/audit_host.h"
#include "files/condition.h"
#include "files/host.h"
#include "files/connection_numbers.h"
#include "combine/hour.h"

namespace corvane::audit {
namespace {

// look() reads this table by the kind's integer value, so the rows must stay in FindingKind's
// order and number kFindingKinds. The number in each row is the harm FindingsBook orders by, lower
// first: the two stops at 0 lead every list, and day_file_missing at 5 comes last.
constexpr FindingLook kLooks[kFindingKinds] = {
    {"stop", 0, "places where corvane would end the run"},
    {"later_stop", 0, "places where corvane would end the run after the first"},
    {"not_a_file", 1, "FIFOs, sockets or devices where files are expected"},
    {"settings_missing", 1, "missing settings files"},
    {"year_out_of_range", 1, "years outside 0 to 99"},
    {"empty_range", 1, "empty day ranges"},
    {"day_out_of_range", 1, "day ranges outside 0 to 999"},
    {"day_in_two_runs", 1, "day ranges named by two settings files"},
    {"missing_directory", 4, "missing stream directories"},
    {"day_without_hourly_files", 4, "days without hourly files"},
    {"shared_day_file", 1, "days whose day file is another day's"},
    {"day_file_differs", 1, "day files that differ"},
    {"day_file_incomplete", 1, "day files that are incomplete"},
    {"day_file_stale", 1, "day files with stale content"},
    {"day_file_missing", 5, "day files missing"},
    {"hour_skipped", 4, "skipped hours"},
    {"pair_limit_unpaired", 4, "hours with records past the pair limit"},
    {"unpaired", 4, "hours with unpaired records"},
    {"misaligned", 2, "hours with misaligned pairs"},
    {"stale_comma_fields", 3, "hours with fields read between earlier comma columns"},
    {"unwritten_values", 3, "hours with values written as asterisks or NaN"},
};

std::string number(std::int64_t value) { return std::to_string(value); }

// printf of one double, however long it comes out.
std::string real(const char* pattern, double value) {
  // A first call with no buffer only measures. snprintf returns the characters the pattern would
  // produce, without the terminating NUL, or a negative number on an encoding error.
  const int length = std::snprintf(nullptr, 0, pattern, value);
  // A failed or empty formatting shows as a question mark rather than an empty field.
  if (length <= 0) return "?";
  // The buffer is one byte longer than the text because snprintf writes a terminating NUL;
  // pop_back drops it again. For real("%.3f", 1.5) the length is 5, the buffer 6 and the result
  // "1.500".
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), pattern, value);
  text.pop_back();
  return text;
}

// Only the two hourly streams have a word; any other subject gives empty text.
const char* stream_word(Subject subject) {
  switch (subject) {
    case Subject::primary_file: return "primary";
    case Subject::secondary_file: return "secondary";
    default: return "";
  }
}

// Each phrase ends in a space so the file name can follow directly. With no subject, the sentence
// starts at the file name.
const char* subject_words(Subject subject) {
  switch (subject) {
    case Subject::settings_file: return "the settings file ";
    case Subject::primary_file: return "the primary file ";
    case Subject::secondary_file: return "the secondary file ";
    case Subject::day_file: return "the day file ";
    case Subject::none: return "";
  }
  // Reached only when the subject holds a value outside the listed enumerators.
  return "";
}

std::string stop_words(const Finding& f) {
  std::string text = "corvane would end the run with condition " + number(f.condition) + " (" +
                     condition_text(f.condition) + "): " + f.file;
  // A line or column of 0 or less means none is known, and that part is left out. The column part
  // also quotes the finding's text.
  if (f.line > 0) text += " line " + number(f.line);
  if (f.column > 0) text += " column " + number(f.column) + ": '" + f.text + "'";
  return text;
}

// What corvane does with a file that is not one.
std::string not_a_file_words(const Finding& f) {
  // The finding keeps the file kind as a plain integer and it is read back as a FileKind here. Any
  // value outside the four named kinds is worded as not a regular file.
  const auto kind = static_cast<FileKind>(f.file_kind);
  const bool day_file = f.subject == Subject::day_file;
  std::string what;
  switch (kind) {
    case FileKind::fifo: what = "a FIFO"; break;
    case FileKind::socket: what = "a socket"; break;
    case FileKind::character_device: what = "a character device"; break;
    case FileKind::block_device: what = "a block device"; break;
    default: what = "not a regular file"; break;
  }
  std::string text = subject_words(f.subject) + f.file + " is " + what + "; the audit does not open it. ";
  // A socket as an hourly file costs only that hour. As a settings or day file, or with no
  // subject, it ends the run.
  if (kind == FileKind::socket) {
    text += f.subject == Subject::primary_file || f.subject == Subject::secondary_file
                ? "corvane cannot open it (condition 42) and skips the hour"
                : "corvane cannot open it and would end the run with condition 42";
  } else if (kind == FileKind::fifo) {
    // The words depend on the side corvane is on: a day file is written to, and any other FIFO is
    // read from.
    text += day_file ? "corvane would write the day's lines into it, to whatever reads it, and wait once it is full"
                     : "corvane reads it as its writers write it, and with no writer finds it empty and ends the run "
                       "with condition 24";
  } else {
    // Every remaining kind, devices and unnamed kinds alike, gets the device wording: write for a
    // day file, read otherwise.
    text += day_file ? "corvane would write the day's lines into the device" : "corvane would read from the device";
  }
  return text;
}

// A record time (days) as the time of day, hh:mm:ss.s.
std::string time_of_day(double stamp) {
  if (!std::isfinite(stamp)) return "NaN";
  // Only the fraction of the day counts. fmod keeps the stamp's sign, so a negative stamp gives
  // negative seconds, which the next line moves into the day. For example, -0.25 gives -21600 s,
  // then 64800 s, shown as 18:00:00.0.
  double seconds = std::fmod(stamp, 1.0) * 86400.0;
  if (seconds < 0) seconds += 86400.0;
  const int whole = static_cast<int>(seconds);
  char text[32];
  // Hours and minutes come from the whole seconds. The seconds field is the unrounded value less
  // the whole minutes, padded to four characters. For 3725.37 s that is 1 hour, 62 % 60 = 2
  // minutes and 3725.37 - 3720 = 5.37, giving 01:02:05.4.
  std::snprintf(text, sizeof text, "%02d:%02d:%04.1f", whole / 3600, whole / 60 % 60, seconds - whole / 60 * 60);
  return text;
}

std::string lines_of(const std::string& file, std::int64_t first, std::int64_t last) {
  return file + (first == last ? " line " + number(first) : " lines " + number(first) + "-" + number(last));
}

// Words for one hour's misaligned pairs, in up to four parts. First the count, with its day-file
// lines when known. Then the first pair far apart, as numbers[1] to numbers[3] and seconds give
// it. Then the cause found, or a note that none was. Last, a suggested mend when there is one.
// max_skew_s is only printed here, never compared.
std::string misaligned_words(const Finding& f, double max_skew_s) {
  std::string text = "pairs more than " + real("%g", max_skew_s) + " s apart: " + number(f.count);
  // A first day-file line of 0 means the lines are not known, and the range is left out.
  if (f.day_file_first_line > 0) text += " (" + lines_of(f.day_file, f.day_file_first_line, f.day_file_last_line) + ")";
  text += ", the first pair " + number(f.numbers[1]) + " (primary line " + number(f.numbers[2]) + ", secondary line " +
          number(f.numbers[3]) + ": " + real("%.3f", f.seconds) + " s)";
  if (f.misalignment && f.misalignment->cause) {
    const MisalignmentCause& c = *f.misalignment->cause;
    // Only a gap is worded as a gap; every other cause kind is worded as extra records, with their
    // own lines and time span.
    if (c.kind == CauseKind::gap) {
      text += "; " + c.file + " has no records for " + real("%.1f", c.seconds) + " s after its line " +
              number(c.after_line) + " (" + time_of_day(c.from) + " to " + time_of_day(c.to) + ")";
    } else {
      text += "; " + c.file + " has extra records after its line " + number(c.after_line) + ": " +
              lines_of(c.file, c.first_line, c.last_line) + " (" + time_of_day(c.from) + " to " + time_of_day(c.to) +
              ", " + real("%.1f", c.seconds) + " s)";
    }
  } else {
    text += "; no gap or extra records explain it";
  }
  // The suggestion does not depend on the cause: it can follow either wording, or the note that
  // nothing explains the misalignment.
  if (f.misalignment && f.misalignment->suggestion) {
    const Suggestion& m = *f.misalignment->suggestion;
    text += ". Leaving out " + lines_of(m.file, m.first_line, m.last_line) + " realigns the hour: " +
            number(m.pairs_realigned) + " pairs back within " + real("%g", max_skew_s) +
            " s (a mend for the input files; the day files stay what corvane writes)";
  }
  return text;
}

std::string short_line_words(const Finding& f) {
  std::string text = "fields read between comma columns of an earlier record: " + number(f.count);
  // A line of 0 means no cut-short line was located, so only the count and the two files are
  // given. Otherwise the character count is the length of the quoted cut line.
  if (f.line == 0) return text + " (" + f.file + ", " + f.other_file + ")";
  return text + "; the first: " + f.file + " line " + number(f.line) + " is cut short (" + number(f.text.size()) +
         " characters: '" + f.text + "'): " + f.other_text + " written from an earlier record's comma columns (" +
         lines_of(f.day_file, f.day_file_first_line, f.day_file_last_line) + ")";
}

}  // namespace

// There is no range check here: the kind must be a real enumerator below kFindingKinds.
const FindingLook& look(FindingKind kind) { return kLooks[static_cast<int>(kind)]; }

// Joins the non-zero counts with semicolons. Losses come first as one part with their causes in
// brackets, then the field counts, each singular or plural. Losses of 3600 hour skipped and 60
// unpaired with 2 misaligned pairs give "3660 records lost (3600 hour skipped, 60 unpaired); 2
// pairs misaligned". All zeros give empty text.
std::string losses_words(const LineCounts& c) {
  std::string text;
  const auto part = [&](std::int64_t count, const char* one, const char* many) {
    if (count == 0) return;
    if (!text.empty()) text += "; ";
    text += number(count) + (count == 1 ? one : many);
  };
  // The loss part is assigned, not appended, because it is always first. Its cause list is never
  // empty when the total is positive, since total() sums these same four counts.
  if (const std::int64_t lost = c.losses.total(); lost > 0) {
    std::string causes;
    const auto cause = [&](std::int64_t count, const char* words) {
      if (count == 0) return;
      if (!causes.empty()) causes += ", ";
      causes += number(count);
      causes += words;
    };
    cause(c.losses.hour_skipped, " hour skipped");
    cause(c.losses.unpaired, " unpaired");
    cause(c.losses.beyond_pair_limit, " beyond the pair limit");
    cause(c.losses.after_stop, " after the stop");
    text = number(lost) + (lost == 1 ? " record lost (" : " records lost (") + causes + ")";
  }
  part(c.misaligned_pairs, " pair misaligned", " pairs misaligned");
  part(c.stale_comma_fields, " field from earlier comma columns", " fields from earlier comma columns");
  part(c.asterisk_fields, " field as asterisks", " fields as asterisks");
  part(c.nan_fields, " field as NaN", " fields as NaN");
  return text;
}

std::string condition_text(int condition) {
  std::string_view text = catalogue_text(static_cast<Condition>(condition));
  // The catalogue text is cut at its first ", unit". When there is none, find returns npos and
  // substr keeps the whole text.
  std::size_t unit = text.find(", unit");
  return std::string(text.substr(0, unit));
}

// The prefix placing a finding in time, ending in ": " whenever it is not empty. The fullest set
// of fields wins: a day and hour range, then a day range, then one hour, then one day. The year
// shows only alongside a day.
std::string place_of(const Finding& f) {
  const std::string year = f.year && f.day ? "year " + number(*f.year) + " " : "";
  const auto hour_text = [](int hour) {
    // Hours 0 to 9 get a leading zero, so 5 gives "05".
    std::string text = hour >= 0 && hour < 10 ? "0" : "";
    text += number(hour);
    return text;
  };
  if (f.day && f.hour && f.last_day && f.last_hour) {
    // A range within one day names the day once: day 359, hours 0 to 23, gives "day 359 hours
    // 00-23: ". Across midnight both days are named.
    if (*f.last_day == *f.day)
      return year + "day " + number(*f.day) + " hours " + hour_text(*f.hour) + "-" + hour_text(*f.last_hour) + ": ";
    return year + "day " + number(*f.day) + " hour " + hour_text(*f.hour) + " to day " + number(*f.last_day) +
           " hour " + hour_text(*f.last_hour) + ": ";
  }
  if (f.day && f.last_day) return year + "days " + number(*f.day) + "-" + number(*f.last_day) + ": ";
  if (f.day && f.hour) {
    std::string text = year + "day ";
    text += number(*f.day);
    text += *f.hour >= 0 && *f.hour < 10 ? " hour 0" : " hour ";
    text += number(*f.hour);
    text += ": ";
    return text;
  }
  if (f.day) return year + "day " + number(*f.day) + ": ";
  // A settings stop has no day and gets a fixed place of its own; every other finding without a
  // day gets none.
  if (f.kind == FindingKind::stop && f.subject == Subject::settings_file) return "settings: ";
  return "";
}

// What numbers holds depends on the kind, and each case reads it accordingly. For grouped kinds
// and missing day files, the counts come from FindingsBook's merging. max_skew_s is passed on for
// misaligned pairs only.
std::string describe(const Finding& f, double max_skew_s) {
  const auto& n = f.numbers;
  const std::string files = " (" + f.file + ", " + f.other_file + ")";
  switch (f.kind) {
    case FindingKind::stop: return stop_words(f);
    case FindingKind::later_stop: return stop_words(f) + " (after the first stop)";
    case FindingKind::not_a_file: return not_a_file_words(f);
    case FindingKind::settings_missing: return f.file + " does not exist: corvane would create it empty";
    case FindingKind::year_out_of_range:
      return "the year " + number(n[0]) + " is outside 0 to 99: the file names hold '**'";
    case FindingKind::empty_range:
      return "the last day " + number(n[1]) + " is below the first day " + number(n[0]) + ": no day is processed";
    case FindingKind::day_out_of_range:
      return "days " + number(n[0]) + " to " + number(n[1]) + " reach outside 0 to 999: those days are named '***'";
    case FindingKind::day_in_two_runs:
      return "days " + number(n[0]) + " to " + number(n[1]) + " of year " + number(n[2]) + " are named by both " +
             f.other_file + " and " + f.file + ": the later run writes their day files again";
    case FindingKind::missing_directory: {
      const std::string text = std::string("the ") + stream_word(f.subject) + " stream's directory " + f.file +
                               " does not exist";
      // numbers[0] counts the hours skipped for the directory. 0 leaves only the directory, 1 adds
      // "skipped: ", and more adds their count, as in "5 hours skipped: the secondary stream's
      // directory gyro2 does not exist".
      if (n[0] == 0) return text;
      return n[0] == 1 ? "skipped: " + text : number(n[0]) + " hours skipped: " + text;
    }
    case FindingKind::day_without_hourly_files:
      return f.count > 1 ? number(f.count) + " days without an hourly file of either stream"
                         : "no hourly file of either stream";
    case FindingKind::shared_day_file:
      return f.file + " is also the day file of day " + number(n[0]) + ": this day's lines overwrite those of day " +
             number(n[0]);
    case FindingKind::day_file_differs: return f.file + " differs from line " + number(n[0]) + " on";
    case FindingKind::day_file_incomplete:
      return f.file + " holds only the first part of its " + number(n[0]) + " lines (an interrupted run)";
    case FindingKind::day_file_stale: return f.file + " keeps content of an earlier run; this run writes no line to it";
    case FindingKind::day_file_missing:
      // A count above 1 is the merged finding of FindingsBook::add: numbers[1] is the first day,
      // numbers[2] the last, and numbers[0] the lines of them all.
      if (f.count > 1) {
        return "corvane has not run for these " + number(f.count) + " days (day " + number(n[1]) + " to day " +
               number(n[2]) + "): their day files are missing (" + number(n[0]) + " lines to write)";
      }
      return f.file + " is missing (" + number(n[0]) + " lines to write)";
    case FindingKind::hour_skipped:
      // A merged run of hours names its first and last file; FindingsBook::merged sets last_file.
      if (f.count > 1) {
        return number(f.count) + " hours skipped: the " + stream_word(f.subject) + " files " + f.file + " to " +
               f.last_file + ": " + condition_text(f.condition) + " (" + number(f.condition) + ")";
      }
      return std::string("skipped: the ") + stream_word(f.subject) + " file " + f.file + ": " +
             condition_text(f.condition) + " (" + number(f.condition) + ")";
    case FindingKind::pair_limit_unpaired: {
      // A group of several hours names its count. numbers[0] and numbers[1], the primary and
      // secondary records left, are summed over the group.
      std::string text = "the " + number(kPairLimit) + "-pair limit leaves records unpaired";
      if (f.count > 1) {
        text += " in ";
        text += number(f.count);
        text += " hours";
      }
      return text + ": " + number(n[0]) + " primary, " + number(n[1]) + " secondary" + files;
    }
    case FindingKind::unpaired:
      return "records left unpaired: " + number(n[0]) + " primary, " + number(n[1]) + " secondary, from line " +
             number(n[2]) + " of " + f.file + " (" + f.other_file + " ends first)";
    case FindingKind::misaligned: return misaligned_words(f, max_skew_s);
    case FindingKind::stale_comma_fields: return short_line_words(f);
    case FindingKind::unwritten_values:
      return "fields written as asterisks: " + number(n[0]) + ", as NaN: " + number(n[1]);
  }
  return "";
}

}  // namespace corvane::audit
