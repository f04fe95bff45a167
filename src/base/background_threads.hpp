#pragma once

#include <functional>

namespace halvenport::base {

// The process's threads outside the runtime that serve for as long as the process does: listeners and
// the connections they hand a thread. Each starts here with the way to make it return; the end of
// main stops and joins them all, so none still runs while the process's exit clean-up frees what they
// use (OpenSSL, libcurl, the logger).
//
//     base::start_background_thread("sdk-server", [listener] { listener->serve(); },
//                                   [listener] { listener->stop(); });

// Starts `body` on a thread named `name` (at most 15 characters). `stop`, when given, makes a running
// body return soon; it is called at most once, from the thread that stops them all, and must not wait
// for the body. False when no thread could be made, or the threads are being stopped already (then
// neither runs).
bool start_background_thread(const char* name, std::move_only_function<void()> body,
                             std::move_only_function<void()> stop = {});

// Calls every stop of a thread still running, then joins every thread started above; a later start
// fails. Returns once no such thread runs.
void stop_background_threads();

// Threads started above that have not ended yet; for tests.
unsigned running_background_threads();

}  // namespace halvenport::base
