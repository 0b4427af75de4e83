// One hour's two hourly files held in memory, read through the run's own
// connections and line reading as if they were the files on disk.
#ifndef CORVANE_COMBINE_HOUR_COPY_H_
#define CORVANE_COMBINE_HOUR_COPY_H_

#include <memory>
#include <string_view>

#include "files/host.h"

namespace corvane {

// The bytes of an hour's primary and secondary hourly files.
struct HourCopy {
  std::string_view primary;
  std::string_view secondary;
};

// While it lives, connections 1 and 2 are open on the copy's two files,
// positioned at their first line, through a host that serves them from
// memory and hands everything else to the host that was in place. Whatever
// the two connections held before is closed first (the walk is done with an
// hour's files once it has been told the hour's end); both are closed again
// at the end, and the previous host put back. Every read hands out all that
// is asked for, as a file on disk does (a short read would end a line there).
class HourCopyOnConnections {
 public:
  explicit HourCopyOnConnections(const HourCopy& copy);
  ~HourCopyOnConnections();
  HourCopyOnConnections(const HourCopyOnConnections&) = delete;
  HourCopyOnConnections& operator=(const HourCopyOnConnections&) = delete;

  class MemoryHost;

 private:
  std::unique_ptr<MemoryHost> memory_;
  Host* previous_;
};

}  // namespace corvane

#endif  // CORVANE_COMBINE_HOUR_COPY_H_
