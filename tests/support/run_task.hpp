#pragma once

#include "base/runtime.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

namespace halvenport::testing {

// Runs a coroutine on the runtime and blocks the calling test until it ends.
template <typename T>
T run_task(base::Runtime& runtime, boost::asio::awaitable<T> task) {
    return boost::asio::co_spawn(runtime.executor(), std::move(task), boost::asio::use_future).get();
}

}  // namespace halvenport::testing
