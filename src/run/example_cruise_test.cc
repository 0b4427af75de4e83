// The bundled example cruise against its expected day files, which were made
// by an independent reading of the format (examples/reference_day_files.py)
// and checked by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_corvane.h"
#include "temp_dir.h"

namespace corvane {
namespace {

using testing::TempDir;

TEST(ExampleCruise, DayFilesMatchTheExpectedOnesByteForByte) {
  TempDir dir;
  const std::filesystem::path examples = std::filesystem::path(CORVANE_SOURCE_DIR) / "examples";
  std::filesystem::copy(examples / "cruise", dir.path(), std::filesystem::copy_options::recursive);
  testing::RunResult result = testing::run_corvane(dir.path());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  int compared = 0;
  for (const auto& expected : std::filesystem::directory_iterator(examples / "expected")) {
    const std::string name = expected.path().filename().string();
    ASSERT_TRUE(dir.exists(name)) << name;
    EXPECT_EQ(dir.read(name), testing::read_file(expected.path().string())) << name;
    ++compared;
  }
  EXPECT_EQ(compared, 3);
}

}  // namespace
}  // namespace corvane
