/*
 * The file is 16 + 5000 × 15 = 75016 bytes, more than one 64 KiB block, so the copy takes several
 * reads. It must replace earlier contents, leave the source as it was, and fail on a missing file
 * or a failing read.
 */
#include "audit/hour/file_copy.h"

#include <gtest/gtest.h>

#include "test_host.h"

namespace corvane::audit {
namespace {

TEST(FileCopy, IsTheWholeFileOrNone) {
  TestHost host;
  std::string bytes = "HDR      10 00\r\n";
  for (int k = 0; k < 5000; ++k) bytes += "0000000,7.0,y\r\n";
  host.add("s.p02", bytes, {1000, 7, 65536});
  ScopedHost scoped(&host);
  std::string copy = "an earlier hour's bytes";
  EXPECT_TRUE(copy_of_file("/mem/s.p02", copy));
  EXPECT_EQ(copy, bytes);
  EXPECT_EQ(host.bytes_of("s.p02"), bytes);
  EXPECT_FALSE(copy_of_file("/mem/missing.p02", copy));
  EXPECT_EQ(copy, "");
  host.fail_read = kHostIoError;
  EXPECT_FALSE(copy_of_file("/mem/s.p02", copy));
}

}  // namespace
}  // namespace corvane::audit
