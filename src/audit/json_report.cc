/*
 * Writes the audit report as one JSON document in which every text is valid UTF-8. valid_utf8
 * keeps well-formed sequences and writes any other byte as a backslash, x and two hex digits.
 * stop_json and hour_json turn a stop and an hour into objects whose absent values are null.
 * write_json puts out the settings, max skew, warnings and stop, then each day on its own line,
 * then the totals, and writes nothing more after the first failed write.
 */
#include <nlohmann/json.hpp>

#include <cstdio>

#include "audit/render.h"

namespace corvane::audit {
namespace {

using Json = nlohmann::ordered_json;

// Length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
std::size_t sequence_length(std::string_view bytes) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned low = 0x80, high = 0xBF;  // the allowed range of the second byte
  // Leads C0 and C1 could only start overlong two-byte forms, so two-byte leads begin at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // With lead F0, a second byte below 0x90 would make an overlong four-byte form.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut short by the end of the input is rejected whole. valid_utf8 then escapes only
  // its lead and starts again at the next byte: a trailing E2 82 becomes \xE2 then \x82.
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  // Only the second byte has a narrowed range; the later bytes need only be continuation bytes.
  for (std::size_t k = 2; k < length; ++k)
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  return length;
}

// Every text taken from files passes through here, because nlohmann's dump throws on invalid UTF-8
// under its default error handling.
Json text(std::string_view bytes) { return valid_utf8(bytes); }

Json stop_json(const Stop& stop) {
  Json j;
  j["condition"] = stop.condition;
  j["file"] = text(stop.file);
  // A line or column of zero or less means none is known, and it is written as null.
  j["line"] = stop.line > 0 ? Json(stop.line) : Json(nullptr);
  j["column"] = stop.column > 0 ? Json(stop.column) : Json(nullptr);
  j["text"] = text(stop.text);
  j["day"] = stop.day ? Json(*stop.day) : Json(nullptr);
  j["hour"] = stop.hour ? Json(*stop.hour) : Json(nullptr);
  return j;
}

Json hour_json(const HourReport& h) {
  // A skipped hour carries its skipped stream, condition and file, while a combined hour carries
  // its counts; in each case the other state's fields are null.
  const bool combined = h.state == HourState::combined;
  const auto when_combined = [&](Json value) { return combined ? value : Json(nullptr); };
  Json j;
  j["hour"] = h.hour;
  j["state"] = combined ? "combined" : "skipped";
  j["after_stop"] = h.after_stop;
  j["skipped_stream"] = combined ? Json(nullptr) : Json(stream_name(h.skipped_connection));
  j["condition"] = combined ? Json(nullptr) : Json(h.condition);
  j["file"] = combined ? Json(nullptr) : text(h.file);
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
  // first_misaligned is null unless the hour has one, whatever the hour's state.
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
  return j;
}

}  // namespace

std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    if (std::size_t length = sequence_length(bytes)) {
      out.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
      continue;
    }
    // An invalid byte becomes a backslash, x and two uppercase hex digits, so 0xFF gives \xFF.
    // Bytes are taken one at a time, so the next byte gets its own chance to start a sequence.
    static const char kHex[] = "0123456789ABCDEF";
    const unsigned byte = static_cast<unsigned char>(bytes[0]);
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
    bytes.remove_prefix(1);
  }
  return out;
}

bool write_json(const Report& report, std::FILE* out) {
  // One part at a time, each on its own line, so that the document is never
  // held whole: the days come last but one, the totals last.
  const auto put = [&](const char* text) { return std::fputs(text, out) >= 0; };
  const auto part = [&](const char* key, const Json& value, const char* after) {
    // Each part is the quoted key, a colon, the value's compact dump and then `after`. The &&
    // chain stops at the first fputs that fails.
    return put("\"") && put(key) && put("\":") && put(value.dump().c_str()) && put(after);
  };
  Json settings = nullptr;
  if (report.settings) {
    const SettingsValues& s = *report.settings;
    settings = {{"primary_prefix", text(s.primary_prefix)},
                {"secondary_prefix", text(s.secondary_prefix)},
                {"first_day", s.first_day},
                {"last_day", s.last_day},
                {"year", s.year}};
  }
  Json warnings = Json::array();
  for (const Warning& w : report.warnings) warnings.push_back({{"kind", w.kind}, {"message", text(w.message)}});
  // The opening brace and the first four parts must all succeed, in order, before any day is
  // written.
  bool good = put("{") && part("settings", settings, ",\n") && part("max_skew_s", report.max_skew_s, ",\n") &&
              part("warnings", warnings, ",\n") &&
              part("stop", report.stop ? stop_json(*report.stop) : Json(nullptr), ",\n") && put("\"days\":[");
  for (std::size_t k = 0; good && k < report.days.size(); ++k) {
    const DayReport& day = report.days[k];
    Json d;
    d["day"] = day.day;
    d["day_file"] = text(day.day_file);
    d["lines"] = day.lines;
    d["day_file_state"] = name_of(day.day_file_state);
    // A value of zero or less means no line differs, and it is written as null.
    d["first_differing_line"] = day.first_differing_line > 0 ? Json(day.first_differing_line) : Json(nullptr);
    d["hours"] = Json::array();
    for (const HourReport& hour : day.hours) d["hours"].push_back(hour_json(hour));
    // The first day follows the opening bracket after a newline; each later day is preceded by a
    // comma, so the array never gets a trailing comma.
    good = put(k == 0 ? "\n" : ",\n") && put(d.dump().c_str());
  }
  const Totals& t = report.totals;
  const Json totals = {{"days", t.days},
                       {"hours_combined", t.hours_combined},
                       {"hours_skipped", t.hours_skipped},
                       {"lines", t.lines},
                       {"unpaired_primary", t.unpaired_primary},
                       {"unpaired_secondary", t.unpaired_secondary},
                       {"misaligned_pairs", t.misaligned_pairs},
                       {"stale_comma_fields", t.stale_comma_fields},
                       {"asterisk_fields", t.asterisk_fields},
                       {"nan_fields", t.nan_fields},
                       {"day_files_not_matching", t.day_files_not_matching},
                       {"findings", t.findings}};
  // Closes the days array even when there were no days, giving "days":[], then writes the totals
  // and the closing brace.
  return good && put("],\n") && part("totals", totals, "}\n");
}

}  // namespace corvane::audit
