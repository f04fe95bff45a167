#include "social/interface/server_clock.hpp"

#include "json/date_time.hpp"

#include <cstddef>

namespace halvenport::social {

void ServerClock::learn(Time stamp, std::chrono::nanoseconds precision, Time sent, Time answered) {
    // The stamp was made after `sent` and before `answered`, each as the server counts it.
    m_offset.emplace(stamp - answered, stamp + precision - sent);
}

std::optional<ServerClock::Span> ServerClock::server_time(Time local) const {
    if (!m_offset) return std::nullopt;
    return Span{local + m_offset->first, local + m_offset->second};
}

std::optional<ServerStamp> read_server_stamp(std::string_view text) {
    const auto parsed = json::parse_rfc3339(text);
    if (!parsed) return std::nullopt;
    // The digits of the fraction after the seconds, if any, give the stamp's step.
    std::chrono::nanoseconds precision = std::chrono::seconds(1);
    const std::size_t time = text.find_first_of("Tt ");
    const std::size_t dot = time == std::string_view::npos ? std::string_view::npos : text.find('.', time);
    if (dot != std::string_view::npos) {
        for (std::size_t at = dot + 1; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            if (precision.count() >= 10) precision /= 10;
    }
    return ServerStamp{parsed->as_sys_time(), precision};
}

}  // namespace halvenport::social
