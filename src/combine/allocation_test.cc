// Heap use while record pairs are combined: none per pair.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "audit/picture.h"
#include "combine/hour.h"
#include "test_host.h"
#include "files/connection.h"
#include "run_corvane.h"
#include "temp_dir.h"

namespace {

// Counts operator new while switched on; every test in the binary goes
// through these, and they only add the count.
std::atomic<bool> counting{false};
std::atomic<long> news{0};

void* counted_new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) news.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return counted_new(size); }
void* operator new[](std::size_t size) { return counted_new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
// The nothrow forms too (std::stable_sort's buffer), since their delete is the one above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting.load(std::memory_order_relaxed)) news.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace corvane {
namespace {

using testing::RunResult;
using testing::run_in_child;
using testing::TempDir;

// The real host, with its heap requests (line buffers, wide fields) counted.
class CountingHost : public TestHost {
 public:
  CountingHost() : TestHost(TestHost::pass_through) {}
  long resizes = 0;
  void* resize(void* block, std::size_t size) override {
    ++resizes;
    return TestHost::resize(block, size);
  }
};

// `pairs` data records in each stream, of the shapes hourly files hold: most
// of 70 to 90 characters, and now and then one longer than the field, an
// empty one, a value too wide for its field and one with an exponent.
void write_hour(const TempDir& dir, int hour, int pairs) {
  char name[32];
  std::string primary = "NAV   24 " + std::string(hour < 10 ? "0" : "") + std::to_string(hour) + ":00 day 100\r\n";
  std::string secondary = "HDG   24 " + std::string(hour < 10 ? "0" : "") + std::to_string(hour) + ":00 day 100\r\n";
  for (int k = 0; k < pairs; ++k) {
    char line[200];
    const int minute = k * 60 / pairs, millis = (k * 977) % 60000;
    switch (k % 50) {
      case 7: primary += "\r\n"; break;
      case 19:
        std::snprintf(line, sizeof line, "%02d%05d,5419.0201,N,01008.9950,E,1,07,12345.6,1.5E2,1.0,%090d\r\n",
                      minute, millis, k);
        primary += line;
        break;
      default:
        std::snprintf(line, sizeof line, "%02d%05d,5419.0201,N,01008.9950,E,1,07,%.1f,%.1f,1.0,19.0,M,-24.5,M,%0*d\r\n",
                      minute, millis, 10.0 + k % 40 * 0.1, k % 3600 * 0.1, 1 + k % 12, k % 7);
        primary += line;
    }
    std::snprintf(line, sizeof line, "%02d%05d,%.1f,T,+1.46,-1.12,+1.493,HEHDT,GYRO-1,OK,090.3,ROT,%0*d\r\n", minute,
                  (millis + 120) % 60000, k % 3600 * 0.1, 1 + k % 18, k % 9);
    secondary += line;
  }
  std::snprintf(name, sizeof name, "gps24100%02d.p01", hour);
  dir.write(name, primary);
  std::snprintf(name, sizeof name, "hdg24100%02d.p02", hour);
  dir.write(name, secondary);
}

// Operator new calls and host heap requests while one hour is combined,
// opens and closes included.
struct Heap {
  long news;
  long resizes;
};

Heap combine_hour(const TempDir& dir, int hour, CountingHost& host, PairingState& state) {
  char name[32];
  long resizes_before = host.resizes;
  news = 0;
  counting = true;
  std::snprintf(name, sizeof name, "gps24100%02d.p01", hour);
  open_connection(kPrimaryConnection, dir.file(name), OpenStatus::old, Recovery::none);
  std::snprintf(name, sizeof name, "hdg24100%02d.p02", hour);
  open_connection(kSecondaryConnection, dir.file(name), OpenStatus::old, Recovery::none);
  process_hour(state, 100, nullptr);
  close_connection(kPrimaryConnection);
  close_connection(kSecondaryConnection);
  counting = false;
  return {news.load(), host.resizes - resizes_before};
}

// Hours of 5, 4000 and 4000 pairs after one to start with: the run's heap use
// may not grow with the number of pairs.
TEST(Allocation, NoHeapAllocationPerRecordPair) {
  TempDir dir;
  const int pairs[] = {20, 5, 4000, 4000};
  for (int hour = 0; hour < 4; ++hour) write_hour(dir, hour, pairs[hour]);

  RunResult result = run_in_child([&] {
    CountingHost host;
    ScopedHost scoped(&host);
    open_connection(kDayConnection, dir.file("ship24100.dat"), OpenStatus::unknown, Recovery::none);
    std::string report;
    PairingState state = {};
    for (int hour = 0; hour < 4; ++hour) {
      Heap heap = combine_hour(dir, hour, host, state);
      report += std::to_string(heap.news) + " " + std::to_string(heap.resizes) + "\n";
    }
    close_connection(kDayConnection);
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    testing::end_child(0);
  });
  ASSERT_EQ(result.exit_status, 0) << result.err;

  long news_of[4], resizes_of[4];
  ASSERT_EQ(std::sscanf(result.out.c_str(), "%ld %ld %ld %ld %ld %ld %ld %ld", &news_of[0], &resizes_of[0],
                        &news_of[1], &resizes_of[1], &news_of[2], &resizes_of[2], &news_of[3], &resizes_of[3]),
            8)
      << result.out;
  for (int hour = 2; hour < 4; ++hour) {
    EXPECT_EQ(news_of[hour], news_of[1]) << "operator new, hour of 4000 pairs against one of 5";
    EXPECT_EQ(resizes_of[hour], resizes_of[1]) << "host heap requests, hour of 4000 pairs against one of 5";
  }
  // The day lines are all there, so the pairs really went through.
  EXPECT_EQ(dir.read("ship24100.dat").size(), (20u + 5u + 4000u + 4000u) * 44u);
}

// The cruise picture takes every pair of the audit's pass, an hour at a
// time: no heap for them.
TEST(Allocation, NoHeapAllocationPerPairInTheCruisePicture) {
  std::FILE* page = std::tmpfile();
  ASSERT_NE(page, nullptr);
  audit::CruisePicture picture(page);
  picture.begin({});
  const DayValues values = {200.000446, 200.000449, 270.2, 270.0, 12.5};
  DayValues noon = values;
  noon.primary_stamp += 0.5;
  std::vector<audit::PairFacts> early, late;
  for (int k = 0; k < 4000; ++k) {
    early.push_back({k + 1, values, values});
    late.push_back({k + 1, k % 2 ? values : noon, k % 2 ? values : noon});
  }
  audit::HourReport hour;
  hour.state = audit::HourState::combined;
  news = 0;
  counting = true;
  picture.hour(200, hour, early);
  hour.hour = 12;
  picture.hour(200, hour, late);
  counting = false;
  EXPECT_EQ(news.load(), 0);
  std::fclose(page);
}

}  // namespace
}  // namespace corvane
