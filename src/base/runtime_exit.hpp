#pragma once

namespace halvenport::base {

// For the end of the process, after Runtime::shutdown: stops every runtime of the process and waits for
// each of its threads to end, however long a blocking job still takes, then drops the handlers still
// queued (a job parked on a coroutine gets its broken promise). After it no runtime thread runs, so none
// outlives main. A runtime made later is not joined.
void join_runtime_threads();

}  // namespace halvenport::base
