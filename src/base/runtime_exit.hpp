#pragma once

#include <chrono>

namespace halvenport::base {

// For the end of the process, after Runtime::shutdown: stops every runtime of the process and waits for
// each of its threads to end, then drops the handlers still queued (a job parked on a coroutine gets its
// broken promise). True when no runtime thread runs any more, so none outlives main; false when one was
// still busy after `bound` (left running, safely, on what it shares): the process must then end without
// its exit clean-up. A runtime made later is not joined.
bool join_runtime_threads(std::chrono::milliseconds bound);

}  // namespace halvenport::base
