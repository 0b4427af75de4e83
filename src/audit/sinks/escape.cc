/*
 * Rewrites bytes as valid UTF-8 text, turning each byte that is not part of a well-formed
 * sequence, or that the caller's test marks as a control, into the four characters \xHH in
 * upper-case hex. escaped walks the input one sequence at a time with sequence_length. valid_utf8
 * escapes only malformed bytes, while printable also escapes C0 controls, DEL and C1 controls,
 * optionally keeping line feeds.
 */
#include "audit/sinks/escape.h"

namespace corvane::audit {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// For byte 0x1B: 0x1B >> 4 is 1 and 0x1B & 15 is 11, giving \x1B.
void append_hex(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// Length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
std::size_t sequence_length(std::string_view bytes) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned low = 0x80, high = 0xBF;  // the allowed range of the second byte
  // Lead bytes C0, C1 and F5 to FF, and lone continuation bytes 80 to BF, fall to the final branch
  // and give 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut short by the end of input is malformed, so only its lead is escaped and each
  // following byte is judged again.
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  return length;
}

template <typename Control>
std::string escaped(std::string_view bytes, Control is_control) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = sequence_length(bytes);
    if (length != 0 && !is_control(bytes.substr(0, length))) {
      out.append(bytes.substr(0, length));
    } else {
      // A control sequence escapes all its bytes, so C2 85 becomes \xC2\x85; a malformed byte
      // escapes alone.
      for (std::size_t k = 0; k < (length != 0 ? length : 1); ++k) append_hex(out, static_cast<unsigned char>(bytes[k]));
    }
    // Advancing by at least one byte each pass makes the loop end.
    bytes.remove_prefix(length != 0 ? length : 1);
  }
  return out;
}

}  // namespace

std::string valid_utf8(std::string_view bytes) {
  return escaped(bytes, [](std::string_view) { return false; });
}

std::string printable(std::string_view bytes, bool keep_line_feed) {
  return escaped(bytes, [keep_line_feed](std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    // With keep_line_feed only '\n' passes; tab and every other byte below 0x20 are still escaped.
    if (sequence.size() == 1) return (lead < 0x20 && !(keep_line_feed && lead == '\n')) || lead == 0x7F;
    // U+0080 to U+009F: C1 controls, which some terminals act on.
    return sequence.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0;
  });
}

}  // namespace corvane::audit
