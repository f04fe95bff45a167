#pragma once

// The server's clock as its own replies show it, so that a time of ours and a stamp of the server's are
// compared on one clock: a launcher whose clock is minutes off still knows which of the server's stamps
// came after a request of its own left.

#include <chrono>
#include <optional>
#include <string_view>

namespace halvenport::social {

class ServerClock {
public:
    using Time = std::chrono::sys_time<std::chrono::nanoseconds>;

    // Where a time of ours falls on the server's clock: somewhere from `earliest` to `latest`.
    struct Span {
        Time earliest;
        Time latest;
    };

    // The server stamped `stamp` (to `precision`: the stamp's last digit) while a request of ours was on
    // its way, from `sent` to `answered` on our clock. The latest such reading is what the clock goes by,
    // so a change of our own clock is followed by the next reply.
    void learn(Time stamp, std::chrono::nanoseconds precision, Time sent, Time answered);
    // `local` on the server's clock; none until a reply has shown it.
    std::optional<Span> server_time(Time local) const;

private:
    // The server's clock minus ours, at least and at most.
    std::optional<std::pair<std::chrono::nanoseconds, std::chrono::nanoseconds>> m_offset;
};

// A stamp of the server's read with its precision (a stamp to the second is somewhere in that second);
// none when it is not an RFC 3339 date-time.
struct ServerStamp {
    ServerClock::Time at;
    std::chrono::nanoseconds precision;
};
std::optional<ServerStamp> read_server_stamp(std::string_view text);

}  // namespace halvenport::social
