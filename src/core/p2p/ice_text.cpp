// Candidate text and ICE server URLs: the texts a session exchanges with the friend and reads from the
// backend.

#include "base/logging.hpp"
#include "core/p2p/ice_agent.hpp"

#include <arpa/inet.h>

#include <fmt/format.h>
#include <algorithm>
#include <charconv>

namespace halvenport::core::p2p {

namespace {

const base::Logger& ice_text_log() {
    static const base::Logger logger("halvenport::core::p2p");
    return logger;
}

std::vector<std::string_view> split_spaces(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

template <class N>
std::optional<N> parse_number(std::string_view text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    N value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool is_ip_address(std::string_view text) {
    const std::string copy(text);
    unsigned char buffer[16];
    return inet_pton(AF_INET, copy.c_str(), buffer) == 1 || inet_pton(AF_INET6, copy.c_str(), buffer) == 1;
}

bool is_foundation(std::string_view text) {
    return !text.empty() && text.size() <= 32 && std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    });
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
    });
}

std::optional<CandidateType> type_named(std::string_view name) {
    for (const CandidateType type :
         {CandidateType::host, CandidateType::srflx, CandidateType::prflx, CandidateType::relay})
        if (name == candidate_type_name(type)) return type;
    return std::nullopt;
}

// The URL for a log line: user name and password, when the text carries them, are left out.
std::string redacted_url(std::string_view text) {
    const std::size_t colon = text.find(':');
    const std::size_t at = text.rfind('@');
    if (colon == std::string_view::npos || at == std::string_view::npos || at < colon) return std::string(text);
    return std::string(text.substr(0, colon + 1)) + "***" + std::string(text.substr(at));
}

}  // namespace

std::string_view candidate_type_name(CandidateType type) {
    switch (type) {
        case CandidateType::host:
            return "host";
        case CandidateType::srflx:
            return "srflx";
        case CandidateType::prflx:
            return "prflx";
        case CandidateType::relay:
            return "relay";
        case CandidateType::unspecified:
            break;
    }
    return "unspecified";
}

std::string write_candidate(const Candidate& c) {
    std::string text = fmt::format("{} {} {} {} {} {} typ {}", c.foundation, c.component, c.transport, c.priority,
                                   c.address, c.port, candidate_type_name(c.type));
    if (c.related_address && c.related_port)
        text += fmt::format(" raddr {} rport {}", *c.related_address, *c.related_port);
    return text;
}

std::expected<Candidate, std::string> parse_candidate(std::string_view text) {
    const auto parts = split_spaces(text);
    if (parts.size() < 8) return std::unexpected(std::string("candidate has too few fields"));
    Candidate c;
    if (!is_foundation(parts[0])) return std::unexpected(std::string("invalid foundation"));
    c.foundation = std::string(parts[0]);
    const auto component = parse_number<std::uint32_t>(parts[1]);
    if (!component || *component == 0 || *component > 256) return std::unexpected(std::string("invalid component"));
    c.component = *component;
    if (!equals_ignoring_case(parts[2], "udp")) return std::unexpected(fmt::format("unsupported network {}", parts[2]));
    c.transport = "udp";
    const auto priority = parse_number<std::uint32_t>(parts[3]);
    if (!priority) return std::unexpected(std::string("invalid priority"));
    c.priority = *priority;
    if (!is_ip_address(parts[4])) return std::unexpected(std::string("invalid address"));
    c.address = std::string(parts[4]);
    const auto port = parse_number<std::uint16_t>(parts[5]);
    if (!port) return std::unexpected(std::string("invalid port"));
    c.port = *port;
    if (parts[6] != "typ") return std::unexpected(std::string("expected typ"));
    const auto type = type_named(parts[7]);
    if (!type) return std::unexpected(fmt::format("unknown candidate type {}", parts[7]));
    c.type = *type;
    // Name and value pairs follow; only the related address and port matter here.
    if ((parts.size() - 8) % 2 != 0) return std::unexpected(std::string("attribute without value"));
    for (std::size_t i = 8; i < parts.size(); i += 2) {
        if (parts[i] == "raddr") {
            if (!is_ip_address(parts[i + 1])) return std::unexpected(std::string("invalid related address"));
            c.related_address = std::string(parts[i + 1]);
        } else if (parts[i] == "rport") {
            const auto related = parse_number<std::uint16_t>(parts[i + 1]);
            if (!related) return std::unexpected(std::string("invalid related port"));
            c.related_port = *related;
        } else if (parts[i].empty() || parts[i + 1].empty()) {
            return std::unexpected(std::string("empty attribute"));
        }
    }
    return c;
}

std::string describe_candidate(const Candidate& c) {
    return fmt::format("{} {}:{}", candidate_type_name(c.type), c.address, c.port);
}

void CandidateCounts::count(CandidateType type) {
    switch (type) {
        case CandidateType::host:
            ++host;
            break;
        case CandidateType::srflx:
        case CandidateType::prflx:
            ++srflx;
            break;
        case CandidateType::relay:
            ++relay;
            break;
        case CandidateType::unspecified:
            break;
    }
}

std::string_view ice_state_name(IceState state) {
    switch (state) {
        case IceState::New:
            return "New";
        case IceState::Checking:
            return "Checking";
        case IceState::Connected:
            return "Connected";
        case IceState::Completed:
            return "Completed";
        case IceState::Failed:
            return "Failed";
        case IceState::Disconnected:
            return "Disconnected";
        case IceState::Closed:
            return "Closed";
    }
    return "Unknown";
}

std::expected<IceUrl, std::string> parse_ice_url(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::unexpected(std::string("missing scheme"));
    IceUrl url;
    const std::string_view scheme = text.substr(0, colon);
    if (equals_ignoring_case(scheme, "stun"))
        url.scheme = IceUrl::Scheme::stun;
    else if (equals_ignoring_case(scheme, "stuns"))
        url.scheme = IceUrl::Scheme::stuns;
    else if (equals_ignoring_case(scheme, "turn"))
        url.scheme = IceUrl::Scheme::turn;
    else if (equals_ignoring_case(scheme, "turns"))
        url.scheme = IceUrl::Scheme::turns;
    else
        return std::unexpected(std::string("unknown scheme"));
    const bool secure = url.scheme == IceUrl::Scheme::stuns || url.scheme == IceUrl::Scheme::turns;
    const bool turn = url.scheme == IceUrl::Scheme::turn || url.scheme == IceUrl::Scheme::turns;
    url.port = secure ? 5349 : 3478;
    url.transport = secure ? IceUrl::Transport::tcp : IceUrl::Transport::udp;

    std::string_view rest = text.substr(colon + 1);
    if (rest.starts_with("//")) return std::unexpected(std::string("unexpected authority"));
    if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
        const std::string_view query = rest.substr(q + 1);
        rest = rest.substr(0, q);
        if (!turn) return std::unexpected(std::string("query in a stun URL"));
        if (query == "transport=udp")
            url.transport = IceUrl::Transport::udp;
        else if (query == "transport=tcp")
            url.transport = IceUrl::Transport::tcp;
        else
            return std::unexpected(std::string("invalid query"));
    }
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
        const std::string_view userinfo = rest.substr(0, at);
        rest = rest.substr(at + 1);
        const std::size_t split = userinfo.find(':');
        url.username = std::string(userinfo.substr(0, split));
        if (split != std::string_view::npos) url.password = std::string(userinfo.substr(split + 1));
    }
    std::string_view port_text;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return std::unexpected(std::string("unclosed IPv6 address"));
        url.host = std::string(rest.substr(1, close - 1));
        rest = rest.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return std::unexpected(std::string("invalid host"));
            port_text = rest.substr(1);
            if (port_text.empty()) return std::unexpected(std::string("invalid port"));
        }
    } else {
        const std::size_t port_colon = rest.find(':');
        url.host = std::string(rest.substr(0, port_colon));
        if (port_colon != std::string_view::npos) {
            port_text = rest.substr(port_colon + 1);
            if (port_text.empty()) return std::unexpected(std::string("invalid port"));
        }
    }
    if (url.host.empty()) return std::unexpected(std::string("missing host"));
    if (std::ranges::any_of(url.host, [](char c) { return c == ' ' || c == '/' || c == '@' || c == '?'; }))
        return std::unexpected(std::string("invalid host"));
    if (!port_text.empty()) {
        const auto port = parse_number<std::uint16_t>(port_text);
        if (!port || *port == 0) return std::unexpected(std::string("invalid port"));
        url.port = *port;
    }
    return url;
}

std::vector<IceUrl> build_ice_urls(const std::vector<api::IceServer>& servers) {
    std::vector<IceUrl> urls;
    for (const api::IceServer& server : servers) {
        for (const std::string& text : server.urls) {
            if (text.starts_with("turns:") || text.find("transport=tcp") != std::string::npos) continue;
            auto url = parse_ice_url(text);
            if (!url) {
                ice_text_log().debug({{"url", redacted_url(text)}}, "ignoring ICE server URL: {}", url.error());
                continue;
            }
            if (server.username && server.credential) {
                url->username = *server.username;
                url->password = *server.credential;
            }
            urls.push_back(std::move(*url));
        }
    }
    return urls;
}

}  // namespace halvenport::core::p2p
