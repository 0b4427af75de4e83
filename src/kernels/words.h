// Eight bytes in a 64-bit word, the first byte lowest: tests on all eight at
// once, for the portable kernels.
#ifndef CORVANE_KERNELS_WORDS_H_
#define CORVANE_KERNELS_WORDS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvane::kernels {

inline constexpr std::uint64_t kOnes = 0x0101'0101'0101'0101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080'8080'8080'8080ULL;
inline constexpr std::uint64_t kBlanks = 0x2020'2020'2020'2020ULL;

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
  const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(value));
  return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

// 0x80 in the lowest byte of `word` equal to `value` (0 when none); bytes
// above it may show 0x80 too.
inline std::uint64_t first_bytes_equal(std::uint64_t word, char value) {
  const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(value));
  return (x - kOnes) & ~x & kHighBits;
}

// Not 0 when some byte of `word` lies below `limit` (1 to 128).
inline std::uint64_t bytes_below(std::uint64_t word, unsigned char limit) {
  return (word - kOnes * limit) & ~word & kHighBits;
}

// The place (0 to 7) of the lowest byte marked with 0x80.
inline std::size_t lowest_byte(std::uint64_t marked) { return static_cast<std::size_t>(std::countr_zero(marked)) / 8; }

// The 0x80 marks of a word's bytes as eight bits, byte i as bit i.
inline std::uint32_t byte_bits(std::uint64_t marked) {
  return static_cast<std::uint32_t>(((marked >> 7) * 0x0102'0408'1020'4080ULL) >> 56);
}

// 0xFF in the lowest n bytes (n from 0 to 8).
inline std::uint64_t low_bytes_mask(std::size_t n) {
  return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
}

}  // namespace corvane::kernels

#endif  // CORVANE_KERNELS_WORDS_H_
