// The line pass in 64-bit words: eight bytes a step, on any machine.
#ifndef CORVANE_KERNELS_LINE_PASS_PORTABLE_INL_H_
#define CORVANE_KERNELS_LINE_PASS_PORTABLE_INL_H_

#include <bit>
#include <cstring>

#include "kernels/line_feed.h"
#include "kernels/line_pass.h"
#include "kernels/words.h"

namespace corvane::kernels::portable {

inline ByteMarks mark_bytes(const char* field, std::size_t length, char mark) {
  if (length > 128) length = 128;
  ByteMarks found = {0, 0};
  auto put = [&](std::uint64_t bits, std::size_t at) {
    if (at < 64) {
      found.low |= bits << at;
      if (at + 8 > 64) found.high |= bits >> (64 - at);
    } else {
      found.high |= bits << (at - 64);
    }
  };
  if (length < 8) {
    for (std::size_t i = 0; i < length; ++i)
      if (field[i] == mark) found.low |= std::uint64_t{1} << i;
    return found;
  }
  std::size_t at = 0;
  for (; at + 8 <= length; at += 8) put(byte_bits(bytes_equal(load_word(field + at), mark)), at);
  // The last word ends with the field.
  if (at != length) put(byte_bits(bytes_equal(load_word(field + length - 8), mark)), length - 8);
  return found;
}

// Inlined into its caller in every build, so that the field's length and
// the marks the caller keeps are known there.
[[gnu::always_inline]] inline bool pass_line(const char* from, std::size_t pending, char* field, std::size_t length,
                                             char mark, PassedLine* line) {
  static_assert(kPaddedFieldRoom >= kPassBytes + 32);
  constexpr std::size_t kWords = kPassBytes / 8;
  std::uint64_t word[kWords];
#pragma GCC unroll 12
  for (std::size_t i = 0; i < kWords; ++i) word[i] = load_word(from + 8 * i);
  // The usual line, of 64 bytes or more, has no byte of the line feed's value
  // or below in its first eight words; otherwise those are looked at too.
  std::uint64_t low_bytes = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < 8; ++i) low_bytes |= bytes_below(word[i], '\n' + 1);
  std::size_t feed = kPassBytes;
  std::size_t first = low_bytes != 0 ? 0 : 8;
  for (std::size_t i = first; i < kWords; ++i) {
    if (const std::uint64_t hits = first_bytes_equal(word[i], '\n')) {
      feed = 8 * i + lowest_byte(hits);
      break;
    }
  }
  if (feed >= pending) return false;
  if (feed == kPassBytes) {
    // A line longer than the pass, whose line feed is pending: the field is
    // its first bytes.
    const char* end = pending > kPassBytes ? find_line_feed(from + kPassBytes, pending - kPassBytes) : nullptr;
    if (end == nullptr) return false;
    for (std::size_t at = 0; at < length; at += 8) store_word(field + at, word[at / 8]);
    feed = static_cast<std::size_t>(end - from);
    const std::size_t count = feed - (from[feed - 1] == '\r');
    if (count < length) std::memset(field + count, ' ', length - count);  // a CR at byte 95
    *line = {feed, count, mark_bytes(field, count < length ? count : length, mark)};
    return true;
  }
  std::size_t count = feed;
  count -= static_cast<std::size_t>(from[count - (count != 0)] == '\r');
  if (count == 1 && from[0] == '\x1a') [[unlikely]]
    return false;
  if (count + 32 >= length) [[likely]] {
#pragma GCC unroll 12
    for (std::size_t at = 0; at < length; at += 8) store_word(field + at, word[at / 8]);
    for (std::size_t at = 0; at < 32; at += 8) store_word(field + count + at, kBlanks);
  } else {
    for (std::size_t at = 0; at < length; at += 8) {
      const std::size_t kept = count <= at ? 0 : count - at;
      store_word(field + at, kept >= 8 ? word[at / 8] : (word[at / 8] & low_bytes_mask(kept)) |
                                                             (kBlanks & ~low_bytes_mask(kept)));
    }
  }
  ByteMarks found = {0, 0};
#pragma GCC unroll 8
  for (std::size_t i = 0; i < 8; ++i) found.low |= std::uint64_t{byte_bits(bytes_equal(word[i], mark))} << (8 * i);
#pragma GCC unroll 4
  for (std::size_t i = 8; i < kWords; ++i)
    found.high |= std::uint64_t{byte_bits(bytes_equal(word[i], mark))} << (8 * (i - 8));
  *line = {feed, count, marks_below(found, count < length ? count : length)};
  return true;
}

}  // namespace corvane::kernels::portable

#endif  // CORVANE_KERNELS_LINE_PASS_PORTABLE_INL_H_
