// Eight bytes in a 64-bit word, the first byte lowest: tests on all eight at
// once, for the portable kernels. Words are loaded and stored byte by byte in
// that order on any machine (load_word, store_word), so nothing else here
// depends on the machine's byte order.
#ifndef CORVANE_KERNELS_WORDS_H_
#define CORVANE_KERNELS_WORDS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvane::kernels {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "load_word and store_word know the two byte orders only");

inline constexpr std::uint64_t kOnes = 0x0101'0101'0101'0101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080'8080'8080'8080ULL;
inline constexpr std::uint64_t kBlanks = 0x2020'2020'2020'2020ULL;

// Each byte of `word` set to `value`.
inline constexpr std::uint64_t repeated(char value) { return kOnes * static_cast<unsigned char>(value); }

// The eight bytes at `at`, the first in the low byte, on any machine.
inline std::uint64_t load_word(const void* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

inline void store_word(void* at, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(at, &word, sizeof word);
}

// 0x80 in each byte of `word` equal to `value`, exactly, 0 in the others.
inline std::uint64_t bytes_equal(std::uint64_t word, char value) {
  const std::uint64_t x = word ^ repeated(value);
  return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

// bytes_equal for a word whose bytes all lie below 0x80, as does `value`:
// 0x80 less a byte that is 0 keeps its top bit, less any other (1 to 0x7F)
// loses it, and no byte borrows from the next.
inline std::uint64_t ascii_bytes_equal(std::uint64_t word, char value) {
  return (kHighBits - (word ^ repeated(value))) & kHighBits;
}

// 0x80 in each byte of `word` other than `value`, for a word whose bytes all
// lie below 0x80, as does `value`: a byte 1 to 0x7F plus 0x7F reaches the top
// bit, 0 does not, and no byte carries into the next.
inline std::uint64_t ascii_bytes_other(std::uint64_t word, char value) {
  return ((word ^ repeated(value)) + ~kHighBits) & kHighBits;
}

// Not 0 when some byte of `word` lies below `limit` (1 to 128), or at 0x80
// or above: the lowest byte below the limit borrows, and shows.
inline std::uint64_t bytes_below_or_high(std::uint64_t word, unsigned char limit) {
  return ((word - kOnes * limit) | word) & kHighBits;
}

// 0x80 in the lowest byte of `word` equal to `value` (0 when none); bytes
// above it may show 0x80 too.
inline std::uint64_t first_bytes_equal(std::uint64_t word, char value) {
  const std::uint64_t x = word ^ repeated(value);
  return (x - kOnes) & ~x & kHighBits;
}

// The place (0 to 7) of the lowest byte marked with 0x80.
inline std::size_t lowest_byte(std::uint64_t marked) { return static_cast<std::size_t>(std::countr_zero(marked)) / 8; }

// The 0x80 marks of a word's bytes as eight bits, byte i as bit i: one
// multiply sends the mark of byte i (bit 8i + 7) to bit 56 + i, and every
// other product of a mark lands below bit 56 or past bit 63, each on a bit
// of its own, so nothing carries.
inline std::uint64_t byte_bits(std::uint64_t marked) { return (marked * 0x0002'0408'1020'4081ULL) >> 56; }

// `bits` moved up a byte, with the marks of `marked` (as byte_bits gives
// them) below.
inline std::uint64_t join_byte_bits(std::uint64_t bits, std::uint64_t marked) {
  return (bits << 8) | byte_bits(marked);
}

// 0xFF in the lowest n bytes (n from 0 to 8).
inline std::uint64_t low_bytes_mask(std::size_t n) {
  return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
}

}  // namespace corvane::kernels

#endif  // CORVANE_KERNELS_WORDS_H_
