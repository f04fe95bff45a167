/*
 * Checks the text side of ICE by calling the functions directly, without an agent or a network.
 * Candidates are written and read back, server URLs are parsed singly and then as a server list,
 * and session ids and selected pairs are reduced to short names. The parsers report failure
 * through their result, so a failing table entry can print its own text. build_ice_urls instead
 * leaves out what it can't read and mentions it in the log, which is why two tests capture the
 * log.
 */
#include "core/p2p/ice_agent.hpp"
#include "core/p2p/ice_session.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

namespace halvenport::core::p2p {
namespace {

TEST(P2pCandidateText, WritesAndReadsTheAttributeForm) {
    const Candidate relay{"4a1b",         1,    "udp", 16777215, "203.0.113.7", 50123, CandidateType::relay,
                          "198.51.100.2", 61000};
    const std::string text = write_candidate(relay);
    EXPECT_EQ(text, "4a1b 1 udp 16777215 203.0.113.7 50123 typ relay raddr 198.51.100.2 rport 61000");
    EXPECT_EQ(parse_candidate(text), relay);
    EXPECT_EQ(describe_candidate(relay), "relay 203.0.113.7:50123");

    // Without a related address the line ends after the type, with no empty raddr or rport, and an
    // IPv6 address is written without brackets.
    const Candidate host{"1", 1, "udp", 2130706431, "fe80::1", 9, CandidateType::host, std::nullopt, std::nullopt};
    EXPECT_EQ(write_candidate(host), "1 1 udp 2130706431 fe80::1 9 typ host");
    EXPECT_EQ(parse_candidate(write_candidate(host)), host);

    // Upper-case UDP is accepted, and the unknown generation pair at the end must not make the
    // parse fail.
    auto extended = parse_candidate("7 1 UDP 100 10.0.0.1 5000 typ srflx raddr 192.168.1.2 rport 6000 generation 0");
    ASSERT_TRUE(extended.has_value()) << extended.error();
    EXPECT_EQ(extended->type, CandidateType::srflx);
    EXPECT_EQ(extended->related_port, 6000);
}

TEST(P2pCandidateText, RejectsMalformedText) {
    // Apart from the empty text, each entry breaks one rule of an otherwise valid line, such as
    // component 0, a port above 65535, a host name instead of an address, or a double space, which
    // doesn't count as one separator.
    for (const char* text : {
             "",
             "1 1 udp 100 10.0.0.1 5000 typ",
             "1 1 tcp 100 10.0.0.1 5000 typ host",
             "1 0 udp 100 10.0.0.1 5000 typ host",
             "1 1 udp -5 10.0.0.1 5000 typ host",
             "1 1 udp 100 host.local 5000 typ host",
             "1 1 udp 100 10.0.0.1 70000 typ host",
             "1 1 udp 100 10.0.0.1 5000 type host",
             "1 1 udp 100 10.0.0.1 5000 typ magic",
             "1 1 udp 100 10.0.0.1 5000 typ relay raddr",
             "1  1 udp 100 10.0.0.1 5000 typ host",
             "f*o 1 udp 100 10.0.0.1 5000 typ host",
         }) {
        EXPECT_FALSE(parse_candidate(text).has_value()) << text;
    }
}

TEST(P2pIceUrls, ParsesStunAndTurnForms) {
    struct Case {
        const char* text;
        IceUrl expected;
    };
    using S = IceUrl::Scheme;
    using T = IceUrl::Transport;
    // A missing port becomes 3478 for stun and 5349 for turns, which also switches the transport
    // to TCP. Brackets around an IPv6 address are stripped, and a user:password part moves into
    // its own fields.
    const Case cases[] = {
        {"stun:stun.example.com", {S::stun, "stun.example.com", 3478, T::udp, "", ""}},
        {"stun:10.0.0.1:19302", {S::stun, "10.0.0.1", 19302, T::udp, "", ""}},
        {"turn:turn.example.com:3479?transport=udp", {S::turn, "turn.example.com", 3479, T::udp, "", ""}},
        {"turn:[2001:db8::1]:3478", {S::turn, "2001:db8::1", 3478, T::udp, "", ""}},
        {"turn:alice:secret@127.0.0.1:3478", {S::turn, "127.0.0.1", 3478, T::udp, "alice", "secret"}},
        {"turns:relay.example.com", {S::turns, "relay.example.com", 5349, T::tcp, "", ""}},
    };
    for (const Case& c : cases) {
        auto url = parse_ice_url(c.text);
        ASSERT_TRUE(url.has_value()) << c.text << ": " << url.error();
        EXPECT_EQ(*url, c.expected) << c.text;
    }
    // A colon with no port after it is an error and doesn't fall back to the default, and a
    // transport query is refused on a stun URL.
    for (const char* bad : {"http://x", "turn:", "turn:host:", "turn:host:0", "turn:host:99999",
                            "stun:host?transport=udp", "turn:host?transport=sctp", "turn://host", "turn:[::1"}) {
        EXPECT_FALSE(parse_ice_url(bad).has_value()) << bad;
    }
}

TEST(P2pIceUrls, BuildSkipsSecureTcpAndUnreadableUrlsAndAppliesCredentials) {
    test::LogCapture logs;
    const std::vector<api::IceServer> servers = {
        {{"stun:stun.example.com", "turns:secure.example.com", "turn:t.example.com?transport=tcp",
          "turn:carol:old@t.example.com", "bogus:thing"},
         "bob",
         "fresh"},
        {{"turn:alice:kept@u.example.com:3480"}, "only-a-user", std::nullopt},
    };
    const auto urls = build_ice_urls(servers);
    // Six URLs go in and three come out: the stun one, carol's and alice's. The server's bob/fresh
    // pair replaces carol:old from the URL.
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_EQ(urls[0].scheme, IceUrl::Scheme::stun);
    EXPECT_EQ(urls[0].username, "bob");
    EXPECT_EQ(urls[1].host, "t.example.com");
    EXPECT_EQ(urls[1].username, "bob");
    EXPECT_EQ(urls[1].password, "fresh");
    // A user name without a credential leaves the URL's own pair in place.
    EXPECT_EQ(urls[2].username, "alice");
    EXPECT_EQ(urls[2].password, "kept");
    // Only bogus:thing counts as unreadable; the turns and TCP entries are skipped without this
    // message.
    EXPECT_EQ(logs.count("ignoring ICE server URL"), 1u);
}

TEST(P2pIceUrls, UnreadableUrlsAreLoggedWithoutTheirCredentials) {
    test::LogCapture logs;
    (void)build_ice_urls({{{"turn:alice:s3cret@host:notaport"}, std::nullopt, std::nullopt}});
    const std::string text = logs.text();
    // The message has to be there first, or the missing password below would prove nothing.
    EXPECT_NE(text.find("ignoring ICE server URL"), std::string::npos);
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
}

TEST(P2pIceSession, ShortSessionIdKeepsWholeCharacters) {
    EXPECT_EQ(short_session_id("0123456789abcdef0123456789abcdef"), "01234567");
    EXPECT_EQ(short_session_id("abc"), "abc");
    EXPECT_EQ(short_session_id("12345678"), "12345678");
    // "ã" takes bytes 8 and 9: cutting after 8 bytes would split it.
    EXPECT_EQ(short_session_id("1234567ão-mundo"), "1234567ão-mundo");
    EXPECT_EQ(short_session_id("12345678ão"), "12345678");
}

TEST(P2pIceSession, PathKindFromTheSelectedPair) {
    using C = CandidateType;
    // A relay on either side decides the result, then a reflexive candidate on either side; only
    // two host candidates count as the local network.
    EXPECT_EQ(classify_path(C::relay, C::host), PathKind::relay);
    EXPECT_EQ(classify_path(C::host, C::relay), PathKind::relay);
    EXPECT_EQ(classify_path(C::prflx, C::host), PathKind::direct);
    EXPECT_EQ(classify_path(C::host, C::srflx), PathKind::direct);
    EXPECT_EQ(classify_path(C::host, C::host), PathKind::local_network);
    EXPECT_EQ(classify_path(C::unspecified, C::host), PathKind::unknown);
    EXPECT_EQ(path_kind_name(PathKind::relay), "relay (TURN)");
    EXPECT_EQ(path_kind_name(PathKind::direct), "direct (peer-to-peer)");
}

}  // namespace
}  // namespace halvenport::core::p2p
