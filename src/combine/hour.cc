#include "combine/hour.h"

namespace corvane {

// Pairing is not built yet: an hour gives no day line.
void process_hour(std::int32_t) {}

}  // namespace corvane
