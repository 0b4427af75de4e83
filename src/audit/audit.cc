/*
 * Audits a directory by replaying corvane's runs read-only and turning what each run would do into
 * reports and findings. audit_current_directory installs the inspecting host and runs audit_run
 * once per settings file. audit_run reads that file's settings, checks them, and walks its days
 * with a fresh pairing state, feeding a Collector. The Collector gets day_begins, then per hour
 * either hour_skipped or the hour's pairs followed by hour_combined, then day_ends. From these it
 * builds the hour and day reports, checks the day file against the lines corvane would write,
 * passes reports to the sinks, and files findings in the book. The run's first stop is shared
 * through a reference: once it is set, later days, hours and lines are counted as past the stop.
 */
#include "audit/audit.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "audit/day_file_check.h"
#include "audit/findings/findings_book.h"
#include "audit/hour/file_copy.h"
#include "audit/hour/losses.h"
#include "audit/hour/mend.h"
#include "combine/record_stamps.h"
#include "combine/day_line.h"
#include "combine/run_observer.h"
#include "files/condition.h"
#include "files/connection.h"
#include "files/connection_numbers.h"
#include "fields/output_line.h"
#include "run/file_names.h"
#include "run/settings.h"
#include "run/traversal.h"

namespace corvane::audit {
namespace {

// Data lines left on a connection, read to the end of its file.
std::int64_t lines_left(int connection) {
  char line[kRecordLength];
  std::int64_t count = 0;
  while (read_text_line(connection, line, kRecordLength, Recovery::returned) == ReadResult::line) ++count;
  return count;
}


Subject stream_subject(int connection) {
  // Every connection other than the secondary maps to the primary file.
  return connection == kSecondaryConnection ? Subject::secondary_file : Subject::primary_file;
}

Finding stop_finding(const Stop& stop, bool first, Subject subject) {
  Finding f;
  // Only the run's first stop is a stop finding; any further one is marked as a later stop.
  f.kind = first ? FindingKind::stop : FindingKind::later_stop;
  f.day = stop.day;
  f.hour = stop.hour;
  f.subject = subject;
  f.file = stop.file;
  f.condition = stop.condition;
  f.line = stop.line;
  f.column = stop.column;
  f.text = stop.text;
  return f;
}

Finding not_a_file(Subject subject, std::string file, FileKind kind) {
  Finding f;
  f.kind = FindingKind::not_a_file;
  f.subject = subject;
  f.file = std::move(file);
  f.file_kind = static_cast<std::uint8_t>(kind);
  return f;
}

// Takes in what the run does, turns each hour and day into reports and
// findings, and hands them on.
class Collector final : public RunObserver {
 public:
  // The walk state is read at once to seed hour_start_, so `walk_state` must point to a live state
  // for the Collector's whole life.
  Collector(const RunSettings& settings, const Options& options, InspectHost& host, std::span<Sink* const> sinks,
            FindingsBook& book, Totals& totals, std::optional<Stop>& stop, int run, bool label_year,
            const PairingState* walk_state)
      : settings_(settings), options_(options), host_(host), sinks_(sinks), book_(book), totals_(totals),
        stop_(stop), run_(run), label_year_(label_year), walk_state_(walk_state), hour_start_(*walk_state) {
    zero_filled(settings.year, 2, year_text_);
    pairs_.reserve(kPairLimit);
  }

  void day_begins(std::int32_t day, std::string_view day_file, int condition) override {
    day_ = DayReport{};
    day_.year = settings_.year;
    day_.day = day;
    day_.day_file = std::string(day_file);
    day_findings_.clear();
    zero_filled(day, 3, day_text_);
    hourly_files_today_ = false;
    day_read_only_ = false;
    read_only_stop_noted_ = false;
    current_hour_ = 0;
    // Tells whether this day begins after the run has already stopped; day_ends then counts all
    // its lines as past the stop.
    stop_before_day_ = stop_.has_value();
    // The host's last refusal kind applies to the day file's open that preceded this call.
    const FileKind kind = host_.refused_kind();
    bool opened = condition == 0;
    if (kind != FileKind::regular) {
      Finding f = not_a_file(Subject::day_file, day_.day_file, kind);
      f.day = day;
      day_findings_.push_back(std::move(f));
      // corvane cannot open a socket; anything else it opens and writes into.
      if (kind == FileKind::socket) note_stop(day_stop(condition), Subject::day_file);
    } else if (condition == kFileNotFound) {
      // corvane creates a missing day file, where it may.
      if (!InspectHost::writable(day_.day_file)) note_stop(day_stop(kPermissionDenied), Subject::day_file);
    } else if (condition != 0) {
      note_stop(day_stop(condition), Subject::day_file);
    } else {
      // Opened for reading only, corvane ends the run at the day's first line.
      day_read_only_ = !InspectHost::writable(day_.day_file);
      FileIdentity identity;
      // When the file's identity is known, the key is device and inode, so two names of one file
      // share a key for the shared_day_file check.
      day_key_ = host_.identity(day_.day_file, &identity)
                     ? "file " + std::to_string(identity.device) + ":" + std::to_string(identity.inode)
                     : "name " + day_.day_file;
    }
    if (!opened) day_key_ = "name " + day_.day_file;
    day_file_kind_ = kind;
    // Marks the stop point only when the stop was set by this day's own day-file checks.
    check_.begin(day_.day_file, opened);
    // Stopped at the day file: corvane writes none of the day's lines.
    if (!stop_before_day_ && stop_) check_.stop_here();
    stop_before_hour_ = stop_.has_value();
  }

  void hour_skipped(std::int32_t, int hour, int connection, int condition, std::string_view file) override {
    HourReport& h = hour_;
    h.hour = hour;
    h.state = HourState::skipped;
    h.after_stop = stop_before_hour_;
    h.skipped_connection = connection;
    h.condition = condition;
    h.file = std::string(file);
    const FileKind kind = host_.refused_kind();
    if (kind != FileKind::regular) h.file_kind = name_of(kind);
    // Before the loop, only a missing file leads to a check of the directory it would be in.
    if (condition == kFileNotFound) check_directory(connection, h.file);
    // corvane looks for the secondary file only once the primary one is open.
    bool found = condition != kFileNotFound || connection == kSecondaryConnection;
    // Example: a missing primary file whose secondary file opens still counts as hourly files
    // present for the day.
    if (connection == kPrimaryConnection) found = found || probe(kSecondaryConnection, hour) != kFileNotFound;
    hourly_files_today_ = hourly_files_today_ || found;
    if (found) {
      const int other = connection == kPrimaryConnection ? kSecondaryConnection : kPrimaryConnection;
      // When the hour's files exist, the losses come from the other stream's records for that
      // hour.
      h.losses = losses_of_skipped_hour(records_in(other, hour), h.after_stop);
    }
    if (kind != FileKind::regular) {
      Finding f = not_a_file(stream_subject(connection), h.file, kind);
      place(f, hour);
      day_findings_.push_back(std::move(f));
    }
    finish_hour();
  }

  void pair(const PairObservation& pair) override {
    // A file that could not be read on: corvane ends before this pair.
    if (host_.any_fault() && past_fault(pair.pair + 1)) return;
    // A read-only day file stops the run at the day's first line written. This is noted once per
    // day, at the line the pair would take.
    if (day_read_only_ && !read_only_stop_noted_) {
      read_only_stop_noted_ = true;
      Stop stop = day_stop(kWriteReadOnly);
      stop.line = static_cast<std::int32_t>(day_.lines + 1);
      stop.hour = current_hour_;
      if (!hour_.stop) hour_.stop = stop;
      if (!stop_) check_.stop_here();
      note_stop(stop, Subject::day_file);
    }
    const DayValues& values = pair.values;
    char image[kDayImageRoom];
    OutputLine line(kDayConnection);
    const std::string_view text = day_line_text(image, line, values);
    // Sinks see only lines written before the run's first stop.
    if (!stop_) {
      const DayLineFacts facts{pair, day_.day, day_.day_file, day_.lines + 1, text};
      for (Sink* sink : sinks_) sink->day_line(facts);
    }
    for (const DayColumn& c : kDayColumns) {
      // A NaN field is counted as NaN only, never also as asterisks, because asterisks are looked
      // for only when the value is a number.
      if (std::isnan(values.*c.value)) {
        ++hour_.nan_fields;
      } else if (text.substr(static_cast<std::size_t>(c.offset), static_cast<std::size_t>(c.width)).find('*') !=
                 std::string_view::npos) {
        ++hour_.asterisk_fields;
      }
    }
    // The bytes of the line as written: its characters, then CR LF.
    char record[kDayLineBytes];
    std::memcpy(record, text.data(), text.size());
    std::memcpy(record + text.size(), "\r\n", 2);
    // The expected bytes, CR LF included, are what the day-file check compares against the file on
    // disk.
    check_.expect({record, text.size() + 2});
    ++day_.lines;
    ++kept_pairs_;
    pairs_.push_back({pair.pair, values, as_written(values, text)});

    // The stamps are in days, so multiplying by 86400 gives seconds: stamps 0.0001 day apart
    // differ by 8.64 s.
    const double skew = std::fabs(pair.values.primary_stamp - pair.values.secondary_stamp) * 86400.0;
    if (skew > hour_.max_skew_s) hour_.max_skew_s = skew;
    if (skew > options_.max_skew_s) {
      // Only the first misaligned pair of the hour is recorded; the post-increment still counts
      // every misaligned pair. Both of its records lie on line pair+1.
      if (hour_.misaligned_pairs++ == 0) hour_.first_misaligned = Misaligned{pair.pair, pair.pair + 1, pair.pair + 1, skew};
    }
    const int stale = pair.stale_secondary_field2 + pair.stale_primary_field9 + pair.stale_primary_field8;
    // Only the hour's first pair with stale comma fields is described; later ones only add to the
    // count.
    if (stale > 0 && hour_.stale_comma_fields == 0) note_short_line(pair, values, text);
    hour_.stale_comma_fields += stale;
  }

  void hour_combined(std::int32_t day, int hour, const HourResult& result) override {
    HourReport& h = hour_;
    h.hour = hour;
    h.state = HourState::combined;
    h.after_stop = stop_before_hour_;
    h.primary_file = std::string(connection_name(kPrimaryConnection));
    h.secondary_file = std::string(connection_name(kSecondaryConnection));
    h.pairs = kept_pairs_;
    h.ended_by = result.ended_by;
    hourly_files_today_ = true;
    Stop stop;
    stop.day = day;
    stop.hour = hour;
    // After a read fault the record counts cannot come from reading on, so each file is taken to
    // hold only the kept pairs.
    if (const std::optional<std::pair<int, ReadFault>> fault = first_fault()) {
      // The hour's reading ended at the fault: that is where corvane stops.
      stop.condition = fault->second.condition;
      stop.file = std::string(connection_name(fault->first));
      stop.line = fault->second.line;
      h.ended_by = HourEnd::stopped;
      h.primary_records = h.secondary_records = h.pairs;
    } else {
      count_records(result);
      h.unpaired_primary = h.primary_records - h.pairs;
      h.unpaired_secondary = h.secondary_records - h.pairs;
      if (result.ended_by == HourEnd::stopped) {
        stop.condition = result.stop.condition;
        stop.file = std::string(connection_name(result.stop.connection));
        stop.line = result.stop.line;
        stop.column = result.stop.column;
        // A stop without a field pointer carries no text.
        if (result.stop.field.start != nullptr)
          stop.text.assign(result.stop.field.start, static_cast<std::size_t>(result.stop.field.length));
      }
    }
    if (stop.condition != 0) {
      if (!h.stop) h.stop = stop;
      // The run's first stop: the day file corvane writes ends with this hour's lines.
      if (!stop_) check_.stop_here();
      note_stop(stop, Subject::none);
    }
    // The hour's lines are the last `pairs` day lines: 10 day lines and 4 pairs give a first line
    // of 7.
    if (h.pairs > 0) h.first_day_file_line = day_.lines - h.pairs + 1;
    h.losses = losses_of_combined_hour(result, h.primary_records, h.secondary_records, h.after_stop);
    // analyse replays from hour_start_, so it must run before hour_start_ moves on to the next
    // hour's state.
    if (h.misaligned_pairs > 0 && !host_.any_fault()) analyse(day);
    hour_start_ = *walk_state_;
    // Sinks get pairs_ before finish_hour clears it.
    for (Sink* sink : sinks_) sink->hour(day, h, pairs_);
    hour_findings(h);
    finish_hour();
  }

  void day_ends(std::int32_t day) override {
    // Lines past corvane's stop are the audit's reading, not corvane's writing.
    day_.lines_after_stop = check_.lines_after_stop();
    // Lines after the stop were counted as they came in, so they are taken back out of the day's
    // lines.
    day_.lines -= day_.lines_after_stop;
    day_.day_file_state = check_.finish(&day_.first_differing_line);
    if (stop_before_day_) {
      // A day after the stop: corvane never reaches it, and leaves a missing or empty file so.
      day_.lines_after_stop += day_.lines;
      day_.lines = 0;
      if (day_.day_file_state == DayFileState::missing ||
          (day_.day_file_state == DayFileState::incomplete && check_.was_empty()))
        day_.day_file_state = DayFileState::matches_to_stop;
    }
    if (day_file_kind_ != FileKind::regular) day_.day_file_state = DayFileState::not_a_file;
    if (!hourly_files_today_) add_day_finding(FindingKind::day_without_hourly_files);
    if (day_.lines > 0) {
      // corvane cuts a day file at the day's first line: an earlier day's lines in that file are lost.
      auto [at, fresh] = last_writer_.try_emplace(day_key_, day);
      if (!fresh) {
        Finding f;
        f.kind = FindingKind::shared_day_file;
        f.day = day;
        f.file = day_.day_file;
        f.numbers[0] = at->second;
        f.subject = Subject::day_file;
        day_findings_.push_back(std::move(f));
        at->second = day;
      }
    }
    switch (day_.day_file_state) {
      case DayFileState::matches:
      // For these states any difference lies past the stop, and the stop finding reports it.
      case DayFileState::matches_to_stop:  // the stop is the finding
      case DayFileState::not_a_file: break;
      case DayFileState::differs: add_day_finding(FindingKind::day_file_differs, day_.first_differing_line); break;
      case DayFileState::incomplete: add_day_finding(FindingKind::day_file_incomplete, day_.lines); break;
      case DayFileState::stale: add_day_finding(FindingKind::day_file_stale); break;
      case DayFileState::missing: add_day_finding(FindingKind::day_file_missing, day_.lines); break;
    }
    ++totals_.days;
    totals_.lines += day_.lines;
    totals_.lines_after_stop += day_.lines_after_stop;
    if (day_.day_file_state != DayFileState::matches && day_.day_file_state != DayFileState::matches_to_stop)
      ++totals_.day_files_not_matching;
    for (Finding& f : day_findings_) {
      if (label_year_) f.year = settings_.year;
      f.run = run_;
      // Findings with an hour get step day*24+hour, so day 5 hour 3 gives 123; the others take the
      // day.
      f.step = f.hour ? std::int64_t{day} * 24 + *f.hour : day;
    }
    // Sinks see the findings before they are moved into the book.
    for (Sink* sink : sinks_) sink->day(day_, day_findings_);
    for (Finding& f : day_findings_) book_.add(std::move(f));
    day_findings_.clear();
  }

 private:
  Stop day_stop(int condition) const {
    Stop stop;
    stop.condition = condition;
    stop.file = day_.day_file;
    stop.day = day_.day;
    return stop;
  }

  void note_stop(const Stop& stop, Subject subject) {
    // Findings tied to a day wait in the day list, so day_ends can add run, step and year; the
    // rest go straight into the book.
    Finding f = stop_finding(stop, !stop_.has_value(), subject);
    if (!stop_) {
      stop_ = stop;
      stop_->year = settings_.year;
    }
    if (f.day) {
      day_findings_.push_back(std::move(f));
    } else {
      book_.add(std::move(f));
    }
  }

  void place(Finding& f, int hour) const {
    f.day = day_.day;
    f.hour = hour;
  }

  void add_day_finding(FindingKind kind, std::int64_t number = 0) {
    Finding f;
    f.kind = kind;
    f.day = day_.day;
    f.file = day_.day_file;
    f.subject = Subject::day_file;
    f.numbers[0] = number;
    day_findings_.push_back(std::move(f));
  }

  // Whether line `line` of the hour's files lies at or past a fault of either.
  bool past_fault(std::int32_t line) const {
    for (int connection : {kPrimaryConnection, kSecondaryConnection}) {
      const ReadFault* fault = host_.fault(connection_name(connection));
      // A fault on line L of either file makes every line from L onwards unreadable.
      if (fault != nullptr && line >= fault->line) return true;
    }
    return false;
  }

  // The fault corvane meets first in the hour: the earlier line, the primary file on the same line.
  std::optional<std::pair<int, ReadFault>> first_fault() const {
    if (!host_.any_fault()) return std::nullopt;
    std::optional<std::pair<int, ReadFault>> first;
    for (int connection : {kPrimaryConnection, kSecondaryConnection}) {
      const ReadFault* fault = host_.fault(connection_name(connection));
      if (fault != nullptr && (!first || fault->line < first->second.line)) first = {connection, *fault};
    }
    return first;
  }

  void hour_findings(const HourReport& hour) {
    const auto add = [&](FindingKind kind, std::int64_t a = 0, std::int64_t b = 0, std::int64_t c = 0) {
      Finding f;
      f.kind = kind;
      place(f, hour.hour);
      f.file = hour.primary_file;
      f.other_file = hour.secondary_file;
      f.numbers[0] = a;
      f.numbers[1] = b;
      f.numbers[2] = c;
      day_findings_.push_back(std::move(f));
    };
    // Leftover records are reported as plain unpaired only when the hour neither hit the pair
    // limit nor stopped.
    if (hour.ended_by == HourEnd::pair_limit && (hour.unpaired_primary > 0 || hour.unpaired_secondary > 0))
      add(FindingKind::pair_limit_unpaired, hour.unpaired_primary, hour.unpaired_secondary);
    else if (!hour.stop && (hour.unpaired_primary > 0 || hour.unpaired_secondary > 0)) {
      add(FindingKind::unpaired, hour.unpaired_primary, hour.unpaired_secondary, hour.pairs + 2);
      // Named by the file whose records are left over, from its first one.
      Finding& f = day_findings_.back();
      f.subject = hour.unpaired_primary > 0 ? Subject::primary_file : Subject::secondary_file;
      if (hour.unpaired_primary == 0) std::swap(f.file, f.other_file);
      f.line = hour.pairs + 2;
      f.count = hour.unpaired_primary + hour.unpaired_secondary;
    }
    if (hour.first_misaligned) {
      add(FindingKind::misaligned, hour.misaligned_pairs, hour.first_misaligned->pair);
      Finding& f = day_findings_.back();
      f.numbers[2] = hour.first_misaligned->primary_line;
      f.numbers[3] = hour.first_misaligned->secondary_line;
      f.seconds = hour.first_misaligned->skew_s;
      f.count = hour.misaligned_pairs;
      f.line = hour.first_misaligned->primary_line;
      f.day_file = day_.day_file;
      // With no wider span from the analysis, the finding points to the one day line of the first
      // misaligned pair.
      f.day_file_first_line = hour.first_day_file_line + hour.first_misaligned->pair - 1;
      f.day_file_last_line = f.day_file_first_line;
      if (hour.misaligned) {
        f.day_file_first_line = hour.misaligned->first_day_file_line;
        f.day_file_last_line = hour.misaligned->last_day_file_line;
      }
      if (hour.cause || hour.suggestion)
        f.misalignment = std::make_shared<const MisalignmentDetail>(MisalignmentDetail{hour.cause, hour.suggestion});
      // When a cause is found, the finding names the file it lies in and the line it follows.
      if (hour.cause) {
        f.file = hour.cause->file;
        f.other_file = hour.cause->stream == HourStream::primary ? hour.secondary_file : hour.primary_file;
        f.line = hour.cause->after_line;
      }
    }
    if (hour.stale_comma_fields > 0) {
      // The finding from note_short_line is copied, then given the hour's full count and place.
      day_findings_.push_back(short_line_);
      Finding& f = day_findings_.back();
      f.numbers[0] = f.count = hour.stale_comma_fields;
      place(f, hour.hour);
    }
    if (hour.asterisk_fields > 0 || hour.nan_fields > 0) {
      add(FindingKind::unwritten_values, hour.asterisk_fields, hour.nan_fields);
      day_findings_.back().count = hour.asterisk_fields + hour.nan_fields;
    }
  }

  // The first record of the hour with fields read between an earlier record's comma columns.
  void note_short_line(const PairObservation& pair, const DayValues& values, std::string_view day_line) {
    // A stale primary field sends the record text to the primary line; otherwise the secondary
    // line is used.
    const bool primary = pair.stale_primary_field8 || pair.stale_primary_field9;
    const char* line = primary ? walk_state_->primary_line : walk_state_->secondary_line;
    std::size_t length = 0;
    while (length < kRecordLength && line[length] != '\0' && line[length] != '\r' && line[length] != '\n') ++length;
    while (length > 0 && line[length - 1] == ' ') --length;
    Finding f;
    f.kind = FindingKind::stale_comma_fields;
    f.subject = primary ? Subject::primary_file : Subject::secondary_file;
    f.file = std::string(connection_name(primary ? kPrimaryConnection : kSecondaryConnection));
    f.other_file = std::string(connection_name(primary ? kSecondaryConnection : kPrimaryConnection));
    f.line = pair.pair + 1;
    f.text.assign(line, length);
    f.day_file = day_.day_file;
    // pair() has already counted this pair's day line, so day_.lines is that line's number.
    f.day_file_first_line = f.day_file_last_line = day_.lines;
    // Which fields, and what the day line holds for them.
    std::string fields;
    const auto field = [&](bool stale, const char* name, const DayColumn& column) {
      if (!stale) return;
      std::string_view written = day_line.substr(column.offset, column.width);
      while (!written.empty() && written.front() == ' ') written.remove_prefix(1);
      fields += (fields.empty() ? "" : ", ") + std::string(name) + " " + std::string(written);
    };
    field(pair.stale_primary_field9, "course", kDayColumns[3]);
    field(pair.stale_primary_field8, "speed", kDayColumns[4]);
    field(pair.stale_secondary_field2, "heading", kDayColumns[2]);
    f.other_text = fields;
    (void)values;
    short_line_ = std::move(f);
  }

  // The hour's misaligned pairs laid against both streams' record times: the
  // cause, and a leave-out checked by pairing the hour again in memory.
  void analyse(std::int32_t day) {
    HourReport& h = hour_;
    // Without copies of both files no cause or suggestion is set, and the finding keeps its
    // single-line span.
    if (!copy_of_file(h.primary_file, primary_copy_) || !copy_of_file(h.secondary_file, secondary_copy_)) return;
    const HourCopy copy{primary_copy_, secondary_copy_};
    HourRecordStamps stamps = read_record_stamps(day, copy);
    HourFacts facts;
    facts.primary = {h.primary_file, std::move(stamps.primary)};
    facts.secondary = {h.secondary_file, std::move(stamps.secondary)};
    facts.pairs.reserve(pairs_.size());
    for (const PairFacts& p : pairs_) facts.pairs.push_back({p.pair, p.values.primary_stamp, p.values.secondary_stamp});
    facts.first_day_file_line = h.first_day_file_line;
    facts.max_skew_s = options_.max_skew_s;
    // The hour is paired again from its starting state, so the analysis sees the same comma table
    // the walk had.
    const HourAnalysis analysis = analyse_hour(facts, {day, copy, &hour_start_});
    h.misaligned = analysis.misaligned;
    h.cause = analysis.cause;
    h.suggestion = analysis.suggestion;
  }

  // Data records of a stream's file for `hour` of the current day: 0 when it cannot be opened.
  std::int64_t records_in(int connection, int hour) {
    if (!open_hourly(connection, hour)) return 0;
    const std::int64_t lines = lines_left(kProbeConnection);
    close_connection(kProbeConnection);
    return lines > 0 ? lines - 1 : 0;
  }

  void finish_hour() {
    HourReport& h = hour_;
    day_.losses += h.losses;
    totals_.losses += h.losses;
    if (h.state == HourState::skipped) {
      ++totals_.hours_skipped;
      // What is not a file, corvane does not skip: it is its own finding.
      if (h.file_kind.empty() || h.file_kind == name_of(FileKind::socket)) {
        Finding f;
        f.kind = FindingKind::hour_skipped;
        place(f, h.hour);
        f.subject = stream_subject(h.skipped_connection);
        f.file = h.file;
        f.condition = h.condition;
        // Skipped because the stream's directory is missing: that is the cause to name.
        const std::string& directory = missing_directory_[h.skipped_connection == kPrimaryConnection ? 0 : 1];
        // A missing directory, once known for the stream, is named in place of each missing file
        // in it.
        if (h.condition == kFileNotFound && !directory.empty()) {
          f.kind = FindingKind::missing_directory;
          f.file = directory;
          f.condition = 0;
        }
        day_findings_.push_back(std::move(f));
      }
      for (Sink* sink : sinks_) sink->hour(day_.day, h, {});
    } else {
      ++totals_.hours_combined;
      totals_.unpaired_primary += h.unpaired_primary;
      totals_.unpaired_secondary += h.unpaired_secondary;
      totals_.misaligned_pairs += h.misaligned_pairs;
      totals_.stale_comma_fields += h.stale_comma_fields;
      totals_.asterisk_fields += h.asterisk_fields;
      totals_.nan_fields += h.nan_fields;
    }
    day_.hours.push_back(std::move(hour_));
    hour_ = HourReport{};
    pairs_.clear();
    kept_pairs_ = 0;
    // Hours are numbered by their order in the day, so the next hour's number is the count of
    // hours so far.
    current_hour_ = static_cast<int>(day_.hours.size());
    // A stop met during this hour marks the next hour as after the stop.
    stop_before_hour_ = stop_.has_value();
  }

  // Records in each file: those the hour read and those left behind it.
  void count_records(const HourResult& result) {
    HourReport& h = hour_;
    const std::int64_t pairs = result.pairs;
    const std::int64_t primary_left = lines_left(kPrimaryConnection);
    const std::int64_t secondary_left = lines_left(kSecondaryConnection);
    switch (result.ended_by) {
      case HourEnd::primary_end:
        h.primary_records = pairs;
        // The primary file ran out, so the secondary holds the pairs plus whatever it still had.
        h.secondary_records = pairs + secondary_left;
        return;
      case HourEnd::secondary_end:
        // The pair's primary record was read before the secondary ran out, so it is counted beside
        // the records left.
        h.primary_records = pairs + 1 + primary_left;
        h.secondary_records = pairs;
        return;
      case HourEnd::pair_limit:
        h.primary_records = pairs + primary_left;
        h.secondary_records = pairs + secondary_left;
        return;
      case HourEnd::stopped: break;
    }
    if (result.stop.condition == kEndOfFileDuringRead) {
      // An empty primary file stops the hour before the secondary header is read.
      const bool primary_empty = result.stop.connection == kPrimaryConnection;
      h.primary_records = primary_empty ? 0 : primary_left;
      // The secondary's first line was never read, so it is not counted among its records.
      h.secondary_records = primary_empty ? (secondary_left > 0 ? secondary_left - 1 : 0) : 0;
      return;
    }
    // Both records of the pair were read before any of its fields.
    const std::int64_t read = result.stop.line > 1 ? result.stop.line - 1 : 0;
    h.primary_records = read + primary_left;
    h.secondary_records = read + secondary_left;
  }

  // The open condition of a stream's file for `hour` of the current day.
  int probe(int connection, int hour) {
    const int condition = open_hourly_condition(connection, hour);
    // The probe's file name, taken before closing, places the directory to check.
    if (condition == kFileNotFound) check_directory(connection, std::string(connection_name(kProbeConnection)));
    close_connection(kProbeConnection);
    return condition;
  }

  bool open_hourly(int connection, int hour) {
    if (open_hourly_condition(connection, hour) == 0) return true;
    close_connection(kProbeConnection);
    return false;
  }

  // Opens the stream's file for `hour` on the probe connection, as a look only.
  int open_hourly_condition(int connection, int hour) {
    char hour_text[2];
    zero_filled(hour, 2, hour_text);
    const bool primary = connection == kPrimaryConnection;
    const std::string_view prefix(primary ? settings_.primary_prefix : settings_.secondary_prefix,
                                  static_cast<std::size_t>(primary ? settings_.primary_prefix_length
                                                                   : settings_.secondary_prefix_length));
    FileName name = hourly_file_name(prefix, year_text_, day_text_, hour_text, primary ? ".p01" : ".p02");
    // The name uses only the trimmed length of the prefix. The hour's two-digit text is not
    // terminated, and the view passed carries its length.
    return open_connection(kProbeConnection, name.view(), OpenStatus::old, Recovery::returned);
  }

  // Once per stream: whether the directory its files are looked for in exists.
  void check_directory(int connection, const std::string& file) {
    bool& checked = directory_checked_[connection == kPrimaryConnection ? 0 : 1];
    // Each stream's directory is checked once per Collector, that is, once per run.
    if (checked) return;
    checked = true;
    const std::size_t slash = file.rfind('/');
    // A bare name lies in the current directory and is not checked; "/x.p01" gives "/", and
    // "/data/x.p01" gives "/data".
    if (slash == std::string::npos) return;
    const std::string directory = slash == 0 ? "/" : file.substr(0, slash);
    struct stat status;
    if (::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return;
    missing_directory_[connection == kPrimaryConnection ? 0 : 1] = directory;
    Finding f;
    f.kind = FindingKind::missing_directory;
    f.subject = stream_subject(connection);
    f.file = directory;
    f.run = run_;
    if (label_year_) f.year = settings_.year;
    // The finding has no day, so it goes straight to the book with its run and, when labelled, its
    // year.
    book_.add(std::move(f));
  }

  const RunSettings& settings_;
  const Options& options_;
  InspectHost& host_;
  std::span<Sink* const> sinks_;
  FindingsBook& book_;
  Totals& totals_;
  // The run's first stop, shared with audit_run. Once it is set, everything later counts as after
  // the stop.
  std::optional<Stop>& stop_;
  int run_;
  bool label_year_;
  const PairingState* walk_state_;
  PairingState hour_start_;  // the walk's pairing state as the hour under way began
  Finding short_line_;       // the hour's first record with fields from earlier comma columns
  std::string primary_copy_, secondary_copy_;  // the hour's files, for its replay; room kept
  char year_text_[2];
  char day_text_[3] = {'0', '0', '0'};
  DayReport day_;
  std::vector<Finding> day_findings_;
  HourReport hour_;
  std::vector<PairFacts> pairs_;
  std::int32_t kept_pairs_ = 0;
  int current_hour_ = 0;
  bool stop_before_hour_ = false;
  bool stop_before_day_ = false;
  DayFileCheck check_;
  FileKind day_file_kind_ = FileKind::regular;
  bool day_read_only_ = false;
  bool read_only_stop_noted_ = false;
  std::string day_key_;
  // The last day that wrote lines into each day file; at most one entry per
  // day-file name (1000 days and '***').
  std::map<std::string, std::int32_t> last_writer_;
  bool hourly_files_today_ = false;
  bool directory_checked_[2] = {false, false};
  std::string missing_directory_[2];  // by stream, when its directory does not exist
};

// One Finding is reused; the day checks overwrite its kind and numbers after any year finding has
// been added.
void check_settings(FindingsBook& book, const RunSettings& s) {
  Finding f;
  if (s.year < 0 || s.year > 99) {
    f.kind = FindingKind::year_out_of_range;
    f.numbers[0] = s.year;
    book.add(f);
  }
  f.numbers[0] = s.first_day;
  f.numbers[1] = s.last_day;
  // Widened so the comparison cannot overflow; an empty range is reported instead of an
  // out-of-range day.
  if (std::int64_t{s.last_day} < s.first_day) {
    f.kind = FindingKind::empty_range;
    book.add(f);
  } else if (s.first_day < 0 || s.last_day > 999) {
    f.kind = FindingKind::day_out_of_range;
    book.add(f);
  }
}

// The days a settings file names.
struct Named {
  std::string settings_file;
  std::int32_t year, first_day, last_day;
};

// A day that an earlier settings file of the cruise names too: one finding per pair of files.
void check_named_twice(FindingsBook& book, std::vector<Named>& named, const Named& run) {
  for (const Named& earlier : named) {
    // The overlap of the two ranges: 10–20 and 15–30 give days 15 to 20, and no overlap gives
    // first > last.
    const std::int32_t first = std::max(earlier.first_day, run.first_day);
    const std::int32_t last = std::min(earlier.last_day, run.last_day);
    if (earlier.year != run.year || first > last) continue;
    Finding f;
    f.kind = FindingKind::day_in_two_runs;
    f.subject = Subject::settings_file;
    f.file = run.settings_file;
    f.other_file = earlier.settings_file;
    f.numbers[0] = first;
    f.numbers[1] = last;
    f.numbers[2] = run.year;
    book.add(std::move(f));
  }
  // Each run is added after it is checked, so every pair of files is reported once, by the later
  // one.
  named.push_back(run);
}

std::vector<bool> finish_all(std::span<Sink* const> sinks, const RunEnd& end) {
  std::vector<bool> written;
  // Every sink is finished, and its result is kept in sink order.
  for (Sink* sink : sinks) written.push_back(sink->finish(end));
  return written;
}


// One settings file's run: its settings read, its days walked with a fresh
// pairing state; where corvane would end it goes to `stop`.
void audit_run(int run, const std::string& settings_file, const Options& options, InspectHost& host,
               std::span<Sink* const> sinks, RunHead head, FindingsBook& book, Totals& totals,
               std::optional<Stop>& stop_of_run, std::vector<Named>& named) {
  head.settings_file = settings_file;
  const auto settings_stop = [&](Stop stop) {
    book.add(stop_finding(stop, true, Subject::settings_file));
    stop_of_run = std::move(stop);
  };
  const int refused = open_connection(kSettingsConnection, settings_file, OpenStatus::old, Recovery::returned);
  Stop stop;
  stop.file = std::string(connection_name(kSettingsConnection));
  if (refused != 0) {
    const FileKind kind = host.refused_kind();
    if (kind != FileKind::regular) {
      book.add(not_a_file(Subject::settings_file, stop.file, kind));
      if (kind == FileKind::socket) {
        stop.condition = refused;
        settings_stop(stop);
      }
    } else if (refused == kFileNotFound) {
      // corvane creates it empty, then meets its end at once.
      Finding missing;
      missing.kind = FindingKind::settings_missing;
      missing.file = stop.file;
      book.add(missing);
      stop.condition = InspectHost::writable(stop.file) ? kEndOfFileDuringRead : kPermissionDenied;
      stop.line = stop.condition == kEndOfFileDuringRead ? 1 : 0;
      settings_stop(stop);
    } else {
      stop.condition = refused;
      settings_stop(stop);
    }
    // Sinks still get the run's head when the settings never open, so every run has a beginning.
    for (Sink* sink : sinks) sink->begin(head);
    return;
  }

  RunSettings settings = {};
  SettingsRefusal refusal = read_open_settings(settings);
  // A read fault on the settings file replaces whatever read_open_settings reported.
  if (const ReadFault* fault = host.fault(connection_name(kSettingsConnection))) {
    refusal = SettingsRefusal{fault->condition, fault->line, 0, {}};
  }
  close_connection(kSettingsConnection);
  head.settings = SettingsValues{
      std::string(settings.primary_prefix, static_cast<std::size_t>(settings.primary_prefix_length)),
      std::string(settings.secondary_prefix, static_cast<std::size_t>(settings.secondary_prefix_length)),
      settings.first_day, settings.last_day, settings.year};
  for (Sink* sink : sinks) sink->begin(head);
  if (refusal.condition != 0) {
    stop.condition = refusal.condition;
    stop.line = refusal.line;
    stop.column = refusal.column;
    stop.text = refusal.text;
    settings_stop(stop);
    return;
  }
  check_settings(book, settings);
  check_named_twice(book, named, Named{settings_file, settings.year, settings.first_day, settings.last_day});

  PairingState state = {};
  Collector collector(settings, options, host, sinks, book, totals, stop_of_run, run,
                      options.settings_files.size() > 1, &state);
  walk_days(settings, state, &collector);
  close_connection(kPrimaryConnection);  // a missing secondary file leaves it connected
}

}  // namespace

Outcome audit_current_directory(const Options& options, InspectHost& host, std::span<Sink* const> sinks,
                                const std::string& directory) {
  // The previous host is put back before returning, so the inspecting host is in place only during
  // the audit.
  Host* previous = set_host(&host);
  // Every open only looks: read only, nothing created, no lock taken.
  open_for_inspection_only();
  FindingsBook book(options.listed_findings);
  Totals totals;
  std::optional<Stop> first_stop;
  RunHead head;
  head.max_skew_s = options.max_skew_s;
  head.directory = directory;
  std::vector<Named> named;
  for (std::size_t run = 0; run < options.settings_files.size(); ++run) {
    const std::string& settings_file = options.settings_files[run];
    // Each run starts with no stop, so a stop in one run does not mark the next run's days as past
    // a stop.
    std::optional<Stop> stop;
    audit_run(static_cast<int>(run), settings_file, options, host, sinks, head, book, totals, stop, named);
    for (Sink* sink : sinks) sink->run_ends(stop);
    // The first run that stops gives the stop the sinks receive at the end.
    if (!first_stop) first_stop = std::move(stop);
  }
  totals.findings = book.total();
  Outcome outcome;
  outcome.findings = book.total();
  outcome.written = finish_all(sinks, RunEnd{book, totals, first_stop});
  set_host(previous);
  return outcome;
}

}  // namespace corvane::audit
