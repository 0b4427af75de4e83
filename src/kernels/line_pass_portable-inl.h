// The line pass in 64-bit words: eight bytes a step, on any machine.
#ifndef CORVANE_KERNELS_LINE_PASS_PORTABLE_INL_H_
#define CORVANE_KERNELS_LINE_PASS_PORTABLE_INL_H_

#include <bit>
#include <cstring>

#include "kernels/line_feed.h"
#include "kernels/line_pass.h"
#include "kernels/words.h"

namespace corvane::kernels::portable {

namespace line_detail {

inline constexpr std::size_t kWords = kPassBytes / 8;

// `bits` (eight marks) at bit `at` of the marks.
inline void put_bits(std::uint64_t bits, std::size_t at, ByteMarks& marks) {
  if (at < 64) {
    marks.low |= bits << at;
    if (at > 56) marks.high |= bits >> (64 - at);
  } else {
    marks.high |= bits << (at - 64);
  }
}

}  // namespace line_detail

inline ByteMarks mark_bytes(const char* field, std::size_t length, char mark) {
  using line_detail::put_bits;
  if (length > 128) length = 128;
  ByteMarks found = {0, 0};
  if (length < 8) {
    for (std::size_t i = 0; i < length; ++i)
      if (field[i] == mark) found.low |= std::uint64_t{1} << i;
    return found;
  }
  std::size_t at = 0;
  for (; at + 8 <= length; at += 8) put_bits(byte_bits(bytes_equal(load_word(field + at), mark)), at, found);
  // The last word ends with the field; the bits it shares with the one
  // before it are the same.
  if (at != length) put_bits(byte_bits(bytes_equal(load_word(field + length - 8), mark)), length - 8, found);
  return found;
}

// The marks of `mark` in 96 bytes that all lie below 0x80, as does `mark`:
// each word's bytes that are not the mark (fewer steps than those that
// are), its eight bits joined to those above it, taken last to first.
inline ByteMarks ascii_marks(const char* from, char mark) {
  std::uint64_t others_low = 0;
  std::uint64_t others_high = 0;
#pragma GCC unroll 4
  for (std::size_t i = line_detail::kWords; i-- > 8;)
    others_high = join_byte_bits(others_high, ascii_bytes_other(load_word(from + 8 * i), mark));
#pragma GCC unroll 8
  for (std::size_t i = 8; i-- > 0;)
    others_low = join_byte_bits(others_low, ascii_bytes_other(load_word(from + 8 * i), mark));
  return {~others_low, ~others_high & 0xFFFF'FFFF};
}

// The marks of `mark` in bytes 64 to 95 at `from`, any bytes: for the
// lines whose first 64 bytes alone are known to lie below 0x80.
inline std::uint64_t high_marks(const char* from, char mark) {
  std::uint64_t marked = 0;
#pragma GCC unroll 4
  for (std::size_t i = line_detail::kWords; i-- > 8;)
    marked = join_byte_bits(marked, bytes_equal(load_word(from + 8 * i), mark));
  return marked;
}

// The marks of `mark` in 96 bytes whose first 64 lie below 0x80, as does
// `mark`.
inline ByteMarks low_ascii_marks(const char* from, char mark) {
  std::uint64_t others_low = 0;
#pragma GCC unroll 8
  for (std::size_t i = 8; i-- > 0;)
    others_low = join_byte_bits(others_low, ascii_bytes_other(load_word(from + 8 * i), mark));
  return {~others_low, high_marks(from, mark)};
}

// The pass for a line of any length and any bytes, with as few bytes
// pending as there are. When the words that hold the line's part of the
// field all lie below 0x80, as does the mark, their marks take three steps a
// word (a byte of 0x80 or more spoils only the marks above it), the first
// 64 bytes' alone for a line that ends within them.
[[gnu::noinline]] inline bool pass_any_line(const char* from, std::size_t pending, char* field, std::size_t length,
                                            char mark, PassedLine* line) {
  using line_detail::kWords;
  auto word = [from](std::size_t i) { return load_word(from + 8 * i); };
  std::size_t feed = kPassBytes;
#pragma GCC unroll 12
  for (std::size_t i = 0; i < kWords; ++i) {
    if (const std::uint64_t hits = first_bytes_equal(word(i), '\n')) {
      feed = 8 * i + lowest_byte(hits);
      break;
    }
  }
  if (feed >= pending) return false;
  if (feed == kPassBytes) {
    // A line longer than the pass, whose line feed is pending.
    const char* end = pending > kPassBytes ? find_line_feed(from + kPassBytes, pending - kPassBytes) : nullptr;
    if (end == nullptr) return false;
    feed = static_cast<std::size_t>(end - from);
  }
  std::size_t count = feed;
  if (count > 0 && from[count - 1] == '\r') --count;
  if (count == 1 && from[0] == '\x1a') return false;
  // All 96 bytes, then blanks from the line's end to the field's, 32 bytes
  // a step (the field's room holds them all).
  static_assert(kPaddedFieldRoom >= kPassBytes + 32);
  std::memcpy(field, from, kPassBytes);
  for (std::size_t at = count; at < length; at += 32) {
#pragma GCC unroll 4
    for (std::size_t k = 0; k < 32; k += 8) store_word(field + at + k, kBlanks);
  }
  const std::size_t kept = count < length ? count : length;
  const bool ascii_mark = static_cast<unsigned char>(mark) < 0x80;
  std::uint64_t high_bits = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < 8; ++i) high_bits |= word(i);
  if (kept <= 64 && ((high_bits & kHighBits) == 0) & ascii_mark) [[likely]] {
    std::uint64_t others = 0;
#pragma GCC unroll 8
    for (std::size_t i = 8; i-- > 0;) others = join_byte_bits(others, ascii_bytes_other(word(i), mark));
    *line = {feed, count, marks_below({~others, 0}, kept)};
    return true;
  }
#pragma GCC unroll 4
  for (std::size_t i = 8; i < kWords; ++i) high_bits |= word(i);
  ByteMarks found = {0, 0};
  if (((high_bits & kHighBits) == 0) & ascii_mark) {
    found = ascii_marks(from, mark);
  } else {
    for (std::size_t i = 0; 8 * i < kept; ++i) {
      const std::uint64_t bits = byte_bits(bytes_equal(word(i), mark));
      if (i < 8) found.low |= bits << (8 * i);
      else found.high |= bits << (8 * (i - 8));
    }
  }
  *line = {feed, count, marks_below(found, kept)};
  return true;
}

// The rest of the pass for a line whose first 96 bytes hold no line feed,
// all below 0x80 as is the mark.
[[gnu::noinline]] inline bool pass_long_line(const char* from, std::size_t pending, char* field, std::size_t length,
                                             char mark, PassedLine* line) {
  const char* end = pending > kPassBytes ? find_line_feed(from + kPassBytes, pending - kPassBytes) : nullptr;
  if (end == nullptr) return false;
  const auto feed = static_cast<std::size_t>(end - from);
  const std::size_t count = feed - (from[feed - 1] == '\r');
  const ByteMarks marks = ascii_marks(from, mark);
  std::memcpy(field, from, kPassBytes);
  for (std::size_t at = count; at < length; at += 8) store_word(field + at, kBlanks);  // a CR at byte 95
  *line = {feed, count, marks_below(marks, count < length ? count : length)};
  return true;
}

// A usual line's bytes into the field, blanks over the 32 from its end;
// gives its length without the line feed and a CR before it.
[[gnu::always_inline]] inline std::size_t copy_usual_line(const char* from, std::size_t feed, char* field,
                                                          std::size_t length) {
  std::size_t count = feed;
  if (from[count - 1] == '\r') [[likely]]
    --count;
  std::memcpy(field, from, (length + 7) / 8 * 8);
#pragma GCC unroll 4
  for (std::size_t at = 0; at < 32; at += 8) store_word(field + count + at, kBlanks);
  return count;
}

// Inlined into its caller in every build, so that the field's length and
// the marks the caller keeps are known there.
[[gnu::always_inline]] inline bool pass_line(const char* from, std::size_t pending, char* field, std::size_t length,
                                             char mark, PassedLine* line) {
  using line_detail::kWords;
  // Stores reach no further than byte 96 + 32 of the field: whole words up
  // to its length, and blanks over the 32 bytes from the line's end.
  static_assert(kPaddedFieldRoom >= kPassBytes + 32);
  auto word = [from](std::size_t i) { return load_word(from + 8 * i); };
  // The usual line: 96 bytes pending, all below 0x80 as is the mark (so
  // that a byte's test takes three steps), none of the first 64 of the line
  // feed's value or below, and a line feed in the next 32. It holds 63 bytes
  // or more (without a CR), so blanks over the 32 bytes from its end reach
  // past the field. Other lines are told from it first.
  std::uint64_t odd = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < 8; ++i) odd |= (word(i) - kOnes * ('\n' + 1)) | word(i);
#pragma GCC unroll 4
  for (std::size_t i = 8; i < kWords; ++i) odd |= word(i);
  const bool ascii_mark = static_cast<unsigned char>(mark) < 0x80;
  if ((length >= kPassBytes) | (pending < kPassBytes) | ((odd & kHighBits) != 0) | !ascii_mark) [[unlikely]]
    return pass_any_line(from, pending, field, length, mark, line);
  // The line feed: in the first word from byte 64 that holds one, looked
  // for only until it is found.
  std::size_t last = 8;  // the word of the line feed
  std::uint64_t feeds = ascii_bytes_equal(word(8), '\n');
  if (feeds == 0) {
    last = 9;
    feeds = ascii_bytes_equal(word(9), '\n');
    if (feeds == 0) {
      last = 10;
      feeds = ascii_bytes_equal(word(10), '\n');
      if (feeds == 0) {
        last = 11;
        feeds = ascii_bytes_equal(word(11), '\n');
        if (feeds == 0) [[unlikely]]
          return pass_long_line(from, pending, field, length, mark, line);
      }
    }
  }
  const std::size_t feed = 8 * last + lowest_byte(feeds);
  const std::size_t count = copy_usual_line(from, feed, field, length);
  // The marks as ascii_marks makes them, past byte 64 only those before the
  // line feed (a mark is never a CR, so these are the bytes before the
  // line's end): words 8 to 10 always, their bits past it dropped, and word
  // 11 only when it holds the line feed.
  std::uint64_t others_low = 0;
#pragma GCC unroll 8
  for (std::size_t i = 8; i-- > 0;) others_low = join_byte_bits(others_low, ascii_bytes_other(word(i), mark));
  std::uint64_t others_high = 0;
#pragma GCC unroll 3
  for (std::size_t i = 11; i-- > 8;) others_high = join_byte_bits(others_high, ascii_bytes_other(word(i), mark));
  if (last == 11) [[unlikely]]
    others_high |= byte_bits(ascii_bytes_other(word(11), mark)) << 24;
  const std::uint64_t low = ~others_low;
  const std::uint64_t high = ~others_high & ((std::uint64_t{1} << (feed - 64)) - 1);
  *line = {feed, count, marks_below({low, high}, length)};
  return true;
}

// pass_line with short and long lines in line: for the loop that takes
// runs of them (see line_pass.h). Lines with a byte of 0x80 or more in
// their first 64 bytes, or a byte of the line feed's value or below there
// but no line feed, take the other way.
[[gnu::always_inline]] inline bool pass_line_any_length(const char* from, std::size_t pending, char* field,
                                                        std::size_t length, char mark, PassedLine* line) {
  using line_detail::kWords;
  static_assert(kPaddedFieldRoom >= kPassBytes + 32);
  auto word = [from](std::size_t i) { return load_word(from + 8 * i); };
  const bool ascii_mark = static_cast<unsigned char>(mark) < 0x80;
  if ((length >= kPassBytes) | (pending < kPassBytes) | !ascii_mark) [[unlikely]]
    return pass_any_line(from, pending, field, length, mark, line);
  std::uint64_t low = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < 8; ++i) low |= (word(i) - kOnes * ('\n' + 1)) | word(i);
  if ((low & kHighBits) != 0) {
    // A short line, its line feed in the first 64 bytes, all below 0x80:
    // its words, then blanks from its end to the field's.
    std::uint64_t high = 0;
#pragma GCC unroll 8
    for (std::size_t i = 0; i < 8; ++i) high |= word(i);
    if ((high & kHighBits) != 0) [[unlikely]]
      return pass_any_line(from, pending, field, length, mark, line);
    std::size_t feed = 0;
    std::uint64_t feeds = 0;
    for (;; feed += 8) {
      if (feed == 64) [[unlikely]]
        return pass_any_line(from, pending, field, length, mark, line);
      feeds = ascii_bytes_equal(load_word(from + feed), '\n');
      if (feeds != 0) break;
    }
    feed += lowest_byte(feeds);
    const std::size_t count = feed - (feed != 0 && from[feed - 1] == '\r');
    if (count == 1 && from[0] == '\x1a') [[unlikely]]
      return false;
    std::memcpy(field, from, 64);
    for (std::size_t at = count; at < length; at += 32) {
#pragma GCC unroll 4
      for (std::size_t k = 0; k < 32; k += 8) store_word(field + at + k, kBlanks);
    }
    std::uint64_t others = 0;
#pragma GCC unroll 8
    for (std::size_t i = 8; i-- > 0;) others = join_byte_bits(others, ascii_bytes_other(word(i), mark));
    const std::size_t kept = count < length ? count : length;  // below 64
    *line = {feed, count, {~others & ((std::uint64_t{1} << kept) - 1), 0}};
    return true;
  }
  const ByteMarks marks = low_ascii_marks(from, mark);
  // The line feed: in the first word from byte 64 that holds one.
  std::size_t last = 8;
  std::uint64_t feeds = 0;
  for (; last < kWords; ++last) {
    feeds = first_bytes_equal(word(last), '\n');
    if (feeds != 0) break;
  }
  if (feeds == 0) {
    // A long line: its first 96 bytes are the field's (it holds 95 bytes
    // or more, so no blanks), its line feed after them.
    const char* end = pending > kPassBytes ? find_line_feed(from + kPassBytes, pending - kPassBytes) : nullptr;
    if (end == nullptr) return false;
    const auto feed = static_cast<std::size_t>(end - from);
    std::memcpy(field, from, kPassBytes);
    *line = {feed, feed - (from[feed - 1] == '\r'), marks_below(marks, length)};
    return true;
  }
  // The usual line, as pass_line takes it.
  const std::size_t feed = 8 * last + lowest_byte(feeds);
  const std::size_t count = copy_usual_line(from, feed, field, length);
  const std::uint64_t high = marks.high & ((std::uint64_t{1} << (feed - 64)) - 1);
  *line = {feed, count, marks_below({marks.low, high}, length)};
  return true;
}

}  // namespace corvane::kernels::portable

#endif  // CORVANE_KERNELS_LINE_PASS_PORTABLE_INL_H_
