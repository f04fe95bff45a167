#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

namespace halvenport::core::content {

// Runs a coroutine on the runtime and parks the calling thread until it ends. For threads that do not
// drive the runtime; a runtime worker calling it could wait on itself.
template <class T>
T block_on(boost::asio::any_io_executor runtime, boost::asio::awaitable<T> task) {
    return boost::asio::co_spawn(runtime, std::move(task), boost::asio::use_future).get();
}

}  // namespace halvenport::core::content
