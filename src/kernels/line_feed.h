// The first line feed of a run of bytes, for the lines a pass does not hold.
#ifndef CORVANE_KERNELS_LINE_FEED_H_
#define CORVANE_KERNELS_LINE_FEED_H_

#include <cstddef>
#include <cstring>

namespace corvane::kernels {

// The first line feed of `count` bytes at `from`, or null.
inline const char* find_line_feed(const char* from, std::size_t count) {
  return static_cast<const char*>(std::memchr(from, '\n', count));
}

}  // namespace corvane::kernels

#endif  // CORVANE_KERNELS_LINE_FEED_H_
