/*
 * Writes the audit as one JSON document, streamed piece by piece in the Sink call order rather
 * than built whole. begin opens the document on the first run, then each run's object and its days
 * array; day appends one day object; run_ends closes the days array and the run. finish closes the
 * runs array, then writes the stop, findings, not-listed counts and totals, and flushes. The
 * separators depend on first_run_ and first_day_, so the calls must come in that order, and finish
 * expects run_ends to have closed the last run. put stops writing at the first short write and
 * keeps its errno.
 */
#include "audit/sinks/json_sink.h"

#include <nlohmann/json.hpp>

#include <cerrno>

#include "audit/pass/audit_host.h"
#include "audit/sinks/escape.h"

namespace corvane::audit {
namespace {

using Json = nlohmann::ordered_json;

// Every byte string from the run directory reaches the document only through here, because
// nlohmann's dump throws on invalid UTF-8 by default and valid_utf8 leaves none.
Json text(std::string_view bytes) { return valid_utf8(bytes); }

Json positive_or_null(std::int64_t value) { return value > 0 ? Json(value) : Json(nullptr); }

// The place a run would stop; day and hour are null when the optionals are empty.
Json stop_json(const Stop& stop) {
  Json j;
  j["condition"] = stop.condition;
  j["file"] = text(stop.file);
  j["line"] = positive_or_null(stop.line);
  j["column"] = positive_or_null(stop.column);
  j["text"] = text(stop.text);
  j["day"] = stop.day ? Json(*stop.day) : Json(nullptr);
  j["hour"] = stop.hour ? Json(*stop.hour) : Json(nullptr);
  return j;
}

// Declared ahead of hour_json, which needs it before its definition below.
Json losses_json(const RecordLosses& l);

// Every hour object carries the same keys whatever its state: combined-only fields are null for a
// skipped hour and skip fields are null for a combined one. first_misaligned, stop,
// first_day_file_line and records_lost are filled in either state.
Json hour_json(const HourReport& h) {
  const bool combined = h.state == HourState::combined;
  // The value arrives already built, so text() and name_of() run even for a skipped hour; only the
  // result is dropped for null.
  const auto when_combined = [&](Json value) { return combined ? value : Json(nullptr); };
  Json j;
  j["hour"] = h.hour;
  j["state"] = combined ? "combined" : "skipped";
  j["after_stop"] = h.after_stop;
  j["skipped_stream"] = combined ? Json(nullptr) : Json(stream_name(h.skipped_connection));
  j["condition"] = combined ? Json(nullptr) : Json(h.condition);
  j["file"] = combined ? Json(nullptr) : text(h.file);
  // A skipped hour with an empty kind also gets null rather than an empty string.
  j["file_kind"] = combined || h.file_kind.empty() ? Json(nullptr) : Json(h.file_kind);
  j["primary_file"] = when_combined(text(h.primary_file));
  j["secondary_file"] = when_combined(text(h.secondary_file));
  j["primary_records"] = when_combined(h.primary_records);
  j["secondary_records"] = when_combined(h.secondary_records);
  j["pairs"] = when_combined(h.pairs);
  j["ended_by"] = when_combined(name_of(h.ended_by));
  j["unpaired_primary"] = when_combined(h.unpaired_primary);
  j["unpaired_secondary"] = when_combined(h.unpaired_secondary);
  j["max_skew_s"] = when_combined(h.max_skew_s);
  j["misaligned_pairs"] = when_combined(h.misaligned_pairs);
  Json first = nullptr;
  if (h.first_misaligned) {
    first = Json::object();
    first["pair"] = h.first_misaligned->pair;
    first["primary_line"] = h.first_misaligned->primary_line;
    first["secondary_line"] = h.first_misaligned->secondary_line;
    first["skew_s"] = h.first_misaligned->skew_s;
  }
  j["first_misaligned"] = first;
  j["stale_comma_fields"] = when_combined(h.stale_comma_fields);
  j["asterisk_fields"] = when_combined(h.asterisk_fields);
  j["nan_fields"] = when_combined(h.nan_fields);
  j["stop"] = h.stop ? stop_json(*h.stop) : Json(nullptr);
  j["first_day_file_line"] = positive_or_null(h.first_day_file_line);
  j["records_lost"] = losses_json(h.losses);
  return j;
}

// Subject::none yields nullptr, which finding_json writes as JSON null; any value outside the enum
// reaches the same return.
const char* subject_name(Subject subject) {
  switch (subject) {
    case Subject::settings_file: return "settings_file";
    case Subject::primary_file: return "primary_file";
    case Subject::secondary_file: return "secondary_file";
    case Subject::day_file: return "day_file";
    case Subject::none: break;
  }
  return nullptr;
}

// harm indexes the table, 0 being the most serious; anything outside 0 to 5, negatives too, is
// reported as "records_lost". For example harm 2 gives "misaligned" and harm 9 gives
// "records_lost".
const char* severity_of(int harm) {
  static const char* const kSeverity[] = {"stop", "day_file", "misaligned", "values", "records_lost", "not_run"};
  return harm >= 0 && harm < 6 ? kSeverity[harm] : "records_lost";
}

// The total comes from RecordLosses::total(), so it is not recomputed from the four parts here.
Json losses_json(const RecordLosses& l) {
  return {{"hour_skipped", l.hour_skipped},
          {"unpaired", l.unpaired},
          {"beyond_pair_limit", l.beyond_pair_limit},
          {"after_stop", l.after_stop},
          {"total", l.total()}};
}

// Every kind other than gap is written as extra_records, and every stream other than primary as
// secondary.
Json cause_json(const MisalignmentCause& c) {
  return {{"kind", c.kind == CauseKind::gap ? "gap" : "extra_records"},
          {"stream", c.stream == HourStream::primary ? "primary" : "secondary"},
          {"file", text(c.file)},
          {"after_line", c.after_line},
          {"first_line", positive_or_null(c.first_line)},
          {"last_line", positive_or_null(c.last_line)},
          {"from", c.from},
          {"to", c.to},
          {"seconds", c.seconds}};
}

// rank counts from 1 in the order listed() returns; max_skew_s_ is passed on so describe() can
// word the message.
Json finding_json(const Finding& f, std::int64_t rank, double max_skew_s) {
  Json j;
  j["rank"] = rank;
  j["kind"] = look(f.kind).key;
  j["severity"] = severity_of(look(f.kind).harm);
  j["count"] = f.count;
  j["file"] = f.file.empty() ? Json(nullptr) : text(f.file);
  j["line"] = positive_or_null(f.line);
  j["year"] = f.year ? Json(*f.year) : Json(nullptr);
  j["day"] = f.day ? Json(*f.day) : Json(nullptr);
  j["hour"] = f.hour ? Json(*f.hour) : Json(nullptr);
  j["last_day"] = f.last_day ? Json(*f.last_day) : Json(nullptr);
  j["last_hour"] = f.last_hour ? Json(*f.last_hour) : Json(nullptr);
  j["day_file"] = f.day_file.empty() ? Json(nullptr) : text(f.day_file);
  // The line range is written as [first, last] only when a first line is known (above 0).
  j["day_file_lines"] = f.day_file_first_line > 0 ? Json::array({f.day_file_first_line, f.day_file_last_line})
                                                  : Json(nullptr);
  // The message joins the place and the description, and the whole is escaped once.
  j["message"] = text(place_of(f) + describe(f, max_skew_s));
  Json suggestion = nullptr;
  Json cause = nullptr;
  // suggestion and cause are null independently unless the misalignment carries each one.
  if (f.misalignment && f.misalignment->suggestion) {
    const Suggestion& m = *f.misalignment->suggestion;
    suggestion = {{"leave_out_file", text(m.file)},
                  {"first_line", m.first_line},
                  {"last_line", m.last_line},
                  {"pairs_realigned", m.pairs_realigned}};
  }
  if (f.misalignment && f.misalignment->cause) cause = cause_json(*f.misalignment->cause);
  j["suggestion"] = suggestion;
  j["cause"] = cause;
  const char* subject = subject_name(f.subject);
  j["subject"] = subject ? Json(subject) : Json(nullptr);
  j["other_file"] = f.other_file.empty() ? Json(nullptr) : text(f.other_file);
  // file_kind is meaningful only for not_a_file findings; for every other kind it is null.
  j["file_kind"] = f.kind == FindingKind::not_a_file ? Json(name_of(static_cast<FileKind>(f.file_kind))) : Json(nullptr);
  j["condition"] = positive_or_null(f.condition);
  j["column"] = positive_or_null(f.column);
  j["text"] = f.text.empty() ? Json(nullptr) : text(f.text);
  // Only shared_day_file findings get an earlier_day key, taken from numbers[0]; other findings
  // leave the key out entirely, not null.
  if (f.kind == FindingKind::shared_day_file) j["earlier_day"] = f.numbers[0];
  return j;
}

}  // namespace

// After the first short write good_ stays false and errno is kept, so later calls write nothing
// and the document simply ends where the failure was.
bool JsonSink::put(const std::string& part) {
  if (good_ && std::fwrite(part.data(), 1, part.size(), out_) != part.size()) {
    good_ = false;
    failure_ = errno;
  }
  return good_;
}

// max_skew_s_ is kept for finish(), where the findings are worded.
void JsonSink::begin(const RunHead& head) {
  max_skew_s_ = head.max_skew_s;
  Json settings = nullptr;
  if (head.settings) {
    const SettingsValues& s = *head.settings;
    settings = {{"primary_prefix", text(s.primary_prefix)},
                {"secondary_prefix", text(s.secondary_prefix)},
                {"first_day", s.first_day},
                {"last_day", s.last_day},
                {"year", s.year}};
  }
  // The document head and the opening of the runs array are written once, before the first run
  // only.
  if (first_run_) {
    put("{\"schema_version\":" + std::to_string(kJsonSchemaVersion) + ",\n\"directory\":" +
        text(head.directory).dump() + ",\n\"max_skew_s\":" + Json(head.max_skew_s).dump() + ",\n\"runs\":[\n");
  }
  // Runs after the first are preceded by ",\n"; resetting first_day_ lets each run's days array
  // start without a comma.
  put(std::string(first_run_ ? "" : ",\n") + "{\"settings_file\":" + text(head.settings_file).dump() +
      ",\"settings\":" + settings.dump() + ",\n\"days\":[");
  first_run_ = false;
  first_day_ = true;
}

// Closes the run's days array and the run object with where that run would stop.
void JsonSink::run_ends(const std::optional<Stop>& stop) {
  put("],\n\"stop\":" + (stop ? stop_json(*stop) : Json(nullptr)).dump() + "}");
}

// The findings placed on the day are not written here; all findings come at finish().
void JsonSink::day(const DayReport& day, std::span<const Finding>) {
  Json d;
  d["year"] = day.year;
  d["day"] = day.day;
  d["day_file"] = text(day.day_file);
  d["lines"] = day.lines;
  d["lines_after_stop"] = day.lines_after_stop;
  d["day_file_state"] = name_of(day.day_file_state);
  d["first_differing_line"] = positive_or_null(day.first_differing_line);
  d["records_lost"] = losses_json(day.losses);
  d["hours"] = Json::array();
  for (const HourReport& hour : day.hours) d["hours"].push_back(hour_json(hour));
  // Each day object goes on its own line, after "\n" for the first and ",\n" for the rest.
  put((first_day_ ? "\n" : ",\n") + d.dump());
  first_day_ = false;
}

// The leading "]" closes the runs array; the stop written after it is the RunEnd's, for the whole
// cruise.
bool JsonSink::finish(const RunEnd& end) {
  put("],\n\"stop\":" + (end.stop ? stop_json(*end.stop) : Json(nullptr)).dump() + ",\n\"findings\":[");
  std::int64_t rank = 0;
  for (const Finding& finding : end.findings.listed()) {
    const char* separator = rank == 0 ? "\n" : ",\n";
    ++rank;
    put(separator + finding_json(finding, rank, max_skew_s_).dump());
  }
  Json by_kind = Json::object();
  // Only kinds with a count above 0 get a key, so when every finding is listed this stays an empty
  // object.
  for (int kind = 0; kind < kFindingKinds; ++kind) {
    const std::int64_t count = end.findings.not_listed_by_kind()[kind];
    if (count > 0) by_kind[look(static_cast<FindingKind>(kind)).key] = count;
  }
  const Totals& t = end.totals;
  const Json totals = {{"days", t.days},
                       {"hours_combined", t.hours_combined},
                       {"hours_skipped", t.hours_skipped},
                       {"lines", t.lines},
                       {"lines_after_stop", t.lines_after_stop},
                       {"unpaired_primary", t.unpaired_primary},
                       {"unpaired_secondary", t.unpaired_secondary},
                       {"misaligned_pairs", t.misaligned_pairs},
                       {"stale_comma_fields", t.stale_comma_fields},
                       {"asterisk_fields", t.asterisk_fields},
                       {"nan_fields", t.nan_fields},
                       {"day_files_not_matching", t.day_files_not_matching},
                       {"records_lost", losses_json(t.losses)},
                       {"findings", t.findings}};
  put("],\n\"findings_not_listed\":" + by_kind.dump() + ",\n\"totals\":" + totals.dump() + "}\n");
  // A flush error is recorded only if no write failed before it. The result is true only when
  // every put succeeded, the flush succeeded and the stream carries no error flag.
  if (std::fflush(out_) != 0 && failure_ == 0) failure_ = errno;
  return good_ && failure_ == 0 && !std::ferror(out_);
}

}  // namespace corvane::audit
