// corvane-audit on a small run directory made from the input: a settings
// file (prefixes, days and year from the input), the two hourly files of one
// hour and maybe a day file, all on disk. The JSON document must parse, the
// page must hold no markup but its own, the text no control character, and
// nothing in the directory may change.
#include <dirent.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "audit/audit.h"
#include "audit/output/input_guard.h"
#include "audit/pass/audit_host.h"
#include "audit/picture.h"
#include "audit/sinks/json_sink.h"
#include "audit/sinks/text_sink.h"
#include "harness.h"

using namespace corvane;
using namespace corvane::fuzz;

namespace {

// Every input uses one directory, named with "audit" on the first call and removed when the fuzzer
// exits.
const std::string& scratch() { return scratch_directory("audit"); }

// A name the system takes (no NUL, not too long) is written; another is simply not there.
void write(const std::string& name, const std::string& bytes) {
  // A NUL would cut the name at c_str(), so a different file would be written; such a name is
  // skipped instead.
  if (name.find('\0') != std::string::npos) return;
  std::FILE* file = std::fopen((scratch() + "/" + name).c_str(), "wb");
  // When fopen refuses the name, for example because it is too long, nothing is written and the
  // audit finds no such file.
  if (file == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Every entry of the scratch directory with its kind and content.
std::map<std::string, std::string> snapshot() {
  std::map<std::string, std::string> entries;
  DIR* dir = ::opendir(scratch().c_str());
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // An entry that cannot be opened or read still appears under its name with just the "file:"
    // prefix, so entries that appear or vanish are still caught.
    std::string content = "file:";
    std::FILE* file = std::fopen((scratch() + "/" + name).c_str(), "rb");
    char block[4096];
    for (std::size_t got; file != nullptr && (got = std::fread(block, 1, sizeof block, file)) > 0;)
      content.append(block, got);
    if (file != nullptr) std::fclose(file);
    // The map is keyed by name, so comparing two snapshots catches entries that were added,
    // removed or changed.
    entries[name] = content;
  }
  ::closedir(dir);
  return entries;
}

void clear_scratch() {
  // Unlinks what the previous input left, so each input sees only its own settings and hourly
  // files.
  for (const auto& [name, content] : snapshot()) ::unlink((scratch() + "/" + name).c_str());
}

// A prefix or number line: no line feed in it, digit runs of at most two.
std::string line_from(FuzzedDataProvider& provider, std::size_t longest) {
  std::string text = provider.ConsumeRandomLengthString(longest);
  std::string line;
  int digits = 0;
  for (char c : text) {
    if (c == '\n') continue;
    // The counter resets at any non-digit, and only the first two digits of a run are kept:
    // "a12345b" becomes "a12b".
    digits = c >= '0' && c <= '9' ? digits + 1 : 0;
    if (digits <= 2) line += c;
  }
  return line;
}

std::string hourly(const std::string& prefix, int day, int hour, const char* suffix) {
  char text[32];
  // For example, prefix "p", day 7, hour 5 and suffix ".p01" give "p0400705.p01"; the year digits
  // are fixed at 04, matching the 4 on the last line of the plain settings.
  std::snprintf(text, sizeof text, "04%03d%02d%s", day, hour, suffix);
  return prefix + text;
}

std::string captured(char* bytes, std::size_t size) { return std::string(bytes, size); }

// The only tag names the page may open or close.
const char* const kTags[] = {"!DOCTYPE", "html", "head", "meta", "title", "style", "body", "h1", "h2", "h3",
                             "p",        "section", "ul", "li",  "span",  "svg",   "text", "g",  "a",  "rect",
                             "line",     "path", "table", "thead", "tbody", "tr", "th", "td", "nav"};
// The texts allowed after '&'.
const char* const kEntities[] = {"lt;", "gt;", "amp;", "quot;", "#39;"};

// Every '<' opens one of the page's own tags, every '&' one of its entities.
void check_page(const std::string& page) {
  for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
    // The comparison adds 1 when a '/' follows, so the closing tag's slash is skipped: for "</p>"
    // at 0, `from` is 2, `end` is 3 and the tag is "p".
    std::size_t from = at + 1 + (page.compare(at + 1, 1, "/") == 0);
    // When neither a space nor '>' follows, `end` is npos and the tag runs to the end of the page.
    std::size_t end = page.find_first_of(" >", from);
    const std::string tag = page.substr(from, end - from);
    bool known = false;
    for (const char* name : kTags) known |= tag == name;
    if (!known) finding("page: markup not its own", page.substr(at, 40));
  }
  for (std::size_t at = page.find('&'); at != std::string::npos; at = page.find('&', at + 1)) {
    bool known = false;
    // The comparison covers only the entity's own length, so "&amp;" passes and "&ampx" does not.
    for (const char* entity : kEntities) known |= page.compare(at + 1, std::string_view(entity).size(), entity) == 0;
    if (!known) finding("page: a bare &", page.substr(at, 40));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  clear_scratch();
  const bool plain_prefixes = provider.ConsumeBool();
  const std::string primary_prefix = plain_prefixes ? "p" : line_from(provider, 40);
  const std::string secondary_prefix = plain_prefixes ? "s" : line_from(provider, 40);
  // `last_day` can be one below `first_day`, for example 5 then 4, which makes the range of days
  // empty.
  const int first_day = provider.ConsumeIntegralInRange(0, 12);
  const int last_day = first_day + provider.ConsumeIntegralInRange(-1, 2);
  // The plain form reads, for example, "3 5\n4\n"; the other form is two arbitrary lines with
  // short digit runs.
  std::string numbers = provider.ConsumeBool() ? std::to_string(first_day) + " " + std::to_string(last_day) + "\n4\n"
                                               : line_from(provider, 16) + "\n" + line_from(provider, 8) + "\n";
  write("ship.inp", primary_prefix + "\n" + secondary_prefix + "\n" + numbers);
  const int hour = provider.ConsumeIntegralInRange(0, 23);
  const bool with_day_file = provider.ConsumeBool();
  const std::string day_file = provider.ConsumeRandomLengthString(400);
  // The primary file may take all of the remaining bytes, which leaves the secondary file empty.
  const std::string primary = provider.ConsumeRandomLengthString(size);
  const std::string secondary = provider.ConsumeRemainingBytesAsString();
  // Only names in the directory itself are written; others are simply not there.
  const auto in_scratch = [](const std::string& name) { return !name.empty() && name.find('/') == std::string::npos; };
  // Only `first_day` gets hourly files, and only at the one chosen hour.
  if (in_scratch(primary_prefix)) write(hourly(primary_prefix, first_day, hour, ".p01"), primary);
  if (in_scratch(secondary_prefix)) write(hourly(secondary_prefix, first_day, hour, ".p02"), secondary);
  // Cuts the hour digits: for day 7, "ship0400700.dat" becomes "ship04007.dat".
  if (with_day_file) write(hourly("ship", first_day, 0, ".dat").erase(9, 2), day_file);
  // Taken after every file is written, so the later comparison sees only changes made by the
  // audit.
  const std::map<std::string, std::string> before = snapshot();

  char* json_bytes = nullptr;
  char* page_bytes = nullptr;
  char* text_bytes = nullptr;
  std::size_t json_size = 0, page_size = 0, text_size = 0;
  // Each stream grows its own buffer; the pointer and size are final only after fclose.
  std::FILE* json_out = ::open_memstream(&json_bytes, &json_size);
  std::FILE* page_out = ::open_memstream(&page_bytes, &page_size);
  std::FILE* text_out = ::open_memstream(&text_bytes, &text_size);
  {
    audit::JsonSink json(json_out);
    audit::CruisePicture page(page_out);
    audit::TextSink text(text_out);
    audit::Sink* sinks[] = {&json, &page, &text};
    audit::InputGuard guard;
    audit::InspectHost host(corvane::host(), &guard);
    audit::Options options;
    options.max_skew_s = provider.remaining_bytes() % 2 ? 0.5 : 1.0;
    static const std::string home = std::filesystem::current_path().string();
    // The audit reads the current directory, so the scratch directory becomes the current one for
    // the call.
    if (::chdir(scratch().c_str()) != 0) finding("chdir");
    const audit::Outcome outcome = audit::audit_current_directory(options, host, sinks, scratch());
    // Returns to the starting directory so that every input begins from the same place.
    if (::chdir(home.c_str()) != 0) finding("chdir back");
    for (bool written : outcome.written)
      if (!written) finding("a sink could not write to memory");
  }
  std::fclose(json_out);
  std::fclose(page_out);
  std::fclose(text_out);
  // The texts are copied first because the buffers from open_memstream belong to the caller and
  // are freed next.
  const std::string json = captured(json_bytes, json_size);
  const std::string page = captured(page_bytes, page_size);
  const std::string text = captured(text_bytes, text_size);
  std::free(json_bytes);
  std::free(page_bytes);
  std::free(text_bytes);

  if (!nlohmann::json::accept(json)) finding("JSON does not parse", json.substr(0, 200));
  check_page(page);
  for (char c : text) {
    // The cast keeps bytes from 0x80 up from counting as control bytes; of the bytes below 0x20,
    // only the line feed is allowed, so a tab or CR is a finding.
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) finding("text: a control byte", text);
  }
  // The run directory must stay exactly as it was: the audit may only read it.
  if (snapshot() != before) finding("the run directory changed");
  return 0;
}
