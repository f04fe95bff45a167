#include "core/p2p/ice_session.hpp"

#include "base/logging.hpp"
#include "base/runtime.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>

#include <fmt/format.h>
#include <algorithm>

namespace halvenport::core::p2p {

namespace {

using Clock = std::chrono::steady_clock;

const base::Logger& ice_session_log() {
    static const base::Logger logger("halvenport::core::p2p");
    return logger;
}

std::string count_text(std::uint32_t n) {
    return std::to_string(n);
}

// Wipes the own secret on every path that ends before the key agreement takes it.
struct SecretGuard {
    KeyPair& pair;
    ~SecretGuard() { wipe(pair.secret); }
};

// The warning of a failed negotiation, then the agent closed.
asio::awaitable<void> negotiation_failed(const std::string& short_id, const P2pError& error, IceAgent& agent,
                                         SharedCounts& local, SharedCounts& remote) {
    {
        // Local counts, then remote ones, held together for the one line that shows both.
        std::lock_guard local_lock(local.mutex);
        std::lock_guard remote_lock(remote.mutex);
        const CandidateCounts& l = local.counts;
        const CandidateCounts& r = remote.counts;
        ice_session_log().warn({{"session", short_id},
                                {"local_host", count_text(l.host)},
                                {"local_srflx", count_text(l.srflx)},
                                {"local_relay", count_text(l.relay)},
                                {"remote_host", count_text(r.host)},
                                {"remote_srflx", count_text(r.srflx)},
                                {"remote_relay", count_text(r.relay)}},
                               "P2P: negotiation failed: {}", error.detailed());
    }
    (void)co_await agent.close();
}

bool has_scheme(const std::vector<IceUrl>& urls, IceUrl::Scheme scheme) {
    return std::ranges::any_of(urls, [&](const IceUrl& url) { return url.scheme == scheme; });
}

}  // namespace

std::string_view path_kind_name(PathKind kind) {
    switch (kind) {
        case PathKind::local_network:
            return "local network";
        case PathKind::direct:
            return "direct (peer-to-peer)";
        case PathKind::relay:
            return "relay (TURN)";
        case PathKind::unknown:
            break;
    }
    return "unknown";
}

PathKind classify_path(CandidateType local, CandidateType remote) {
    const auto reflexive = [](CandidateType t) { return t == CandidateType::srflx || t == CandidateType::prflx; };
    if (local == CandidateType::relay || remote == CandidateType::relay) return PathKind::relay;
    if (reflexive(local) || reflexive(remote)) return PathKind::direct;
    if (local == CandidateType::host && remote == CandidateType::host) return PathKind::local_network;
    return PathKind::unknown;
}

std::string short_session_id(std::string_view session_id) {
    // A UTF-8 continuation byte at the ninth place means the cut would split a character.
    if (session_id.size() <= 8 || (static_cast<unsigned char>(session_id[8]) & 0xC0) == 0x80)
        return std::string(session_id);
    return std::string(session_id.substr(0, 8));
}

void add_remote_candidate(IceAgent& agent, std::string_view text, SharedCounts& remote_counts, bool relay_only) {
    if (text.size() > kMaxCandidateText) return;
    auto candidate = parse_candidate(text);
    if (!candidate) {
        ice_session_log().debug("malformed remote candidate: {}", candidate.error());
        return;
    }
    const std::string described = describe_candidate(*candidate);
    if (relay_only && candidate->type != CandidateType::relay) {
        ice_session_log().debug({{"candidate", described}}, "P2P: non-relay remote candidate ignored");
        return;
    }
    ice_session_log().debug({{"candidate", described}}, "P2P: remote candidate");
    {
        std::lock_guard lock(remote_counts.mutex);
        remote_counts.counts.count(candidate->type);
    }
    if (auto added = agent.add_remote_candidate(*candidate); !added)
        ice_session_log().debug("remote candidate rejected: {}", added.error());
}

asio::awaitable<std::expected<IceSession, P2pError>> establish_ice_session(IceAgentFactory& factory,
                                                                           std::vector<api::IceServer> ice_servers,
                                                                           std::chrono::milliseconds timeout,
                                                                           bool relay_only, std::string session_id,
                                                                           SignalSink signal_sink, NegotiationRole role,
                                                                           SignalReceiver friend_signals) {
    const Clock::time_point deadline = Clock::now() + timeout;
    const std::string short_id = short_session_id(session_id);
    const bool joiner = std::holds_alternative<JoinerRole>(role);

    std::vector<IceUrl> urls = build_ice_urls(ice_servers);
    if (relay_only) {
        std::erase_if(urls, [](const IceUrl& url) { return url.scheme == IceUrl::Scheme::stun; });
        if (urls.empty()) co_return std::unexpected(P2pError(std::string(kRelayUnavailable)));
    }
    const bool stun = has_scheme(urls, IceUrl::Scheme::stun);
    const bool turn_udp = std::ranges::any_of(urls, [](const IceUrl& url) {
        return url.scheme == IceUrl::Scheme::turn && url.transport == IceUrl::Transport::udp;
    });
    ice_session_log().info({{"session", short_id},
                            {"role", joiner ? "joiner" : "host"},
                            {"stun", stun ? "true" : "false"},
                            {"turn_udp", turn_udp ? "true" : "false"},
                            {"relay_only", relay_only ? "true" : "false"}},
                           "P2P: starting ICE negotiation");
    if (!turn_udp)
        ice_session_log().warn({{"session", short_id}},
                               "P2P: no TURN relay available; only direct paths will be tried");

    // Built as a named value: GCC 12 mishandles an aggregate temporary inside a co_await expression.
    AgentConfig agent_config{std::move(urls), relay_only, joiner};
    auto created = co_await factory.create(std::move(agent_config));
    if (!created) co_return std::unexpected(P2pError(std::string(kIceStartFailed), P2pError(created.error())));
    IceAgentPtr agent = std::move(*created);

    auto local_counts = std::make_shared<SharedCounts>();
    agent->set_handlers({
        .on_local_candidate =
            [short_id, signal_sink, local_counts](const std::optional<Candidate>& candidate) {
                if (!candidate) {
                    std::lock_guard lock(local_counts->mutex);
                    const CandidateCounts& c = local_counts->counts;
                    ice_session_log().info({{"session", short_id},
                                            {"host", count_text(c.host)},
                                            {"srflx", count_text(c.srflx)},
                                            {"relay", count_text(c.relay)}},
                                           "P2P: local candidate gathering finished");
                    return;
                }
                ice_session_log().debug({{"session", short_id}, {"candidate", describe_candidate(*candidate)}},
                                        "P2P: local candidate");
                {
                    std::lock_guard lock(local_counts->mutex);
                    local_counts->counts.count(candidate->type);
                }
                (*signal_sink)(Signal{SignalCandidate{write_candidate(*candidate)}});
            },
        .on_state_changed =
            [short_id](IceState state) {
                ice_session_log().info({{"session", short_id}, {"state", std::string(ice_state_name(state))}},
                                       "P2P: ICE state changed");
            },
        .on_selected_pair_changed =
            [short_id](const Candidate& local, const Candidate& remote) {
                ice_session_log().info({{"session", short_id},
                                        {"local", describe_candidate(local)},
                                        {"remote", describe_candidate(remote)}},
                                       "P2P: selected candidate pair");
            },
    });
    auto remote_counts = std::make_shared<SharedCounts>();

    std::optional<P2pError> failure;
    auto [own_ufrag, own_pwd] = agent->local_credentials();
    auto pair = generate_key_pair();
    if (!pair) {
        failure = P2pError(std::string(kIceStartFailed), P2pError(pair.error()));
        co_await negotiation_failed(short_id, *failure, *agent, *local_counts, *remote_counts);
        co_return std::unexpected(std::move(*failure));
    }
    SecretGuard secret_guard{*pair};
    const std::string own_pubkey = pubkey_to_hex(pair->public_key);

    std::string remote_ufrag;
    std::string remote_pwd;
    Key32 peer_key{};
    if (joiner) {
        (*signal_sink)(Signal{SignalOffer{std::get<JoinerRole>(role).game_id, own_ufrag, own_pwd, own_pubkey}});
        if (auto gathering = agent->gather(); !gathering) failure = P2pError(gathering.error());
        while (!failure) {
            auto popped = co_await friend_signals->pop(deadline);
            if (popped.status == PopStatus::timed_out) {
                failure = P2pError(std::string(kFriendDidNotAnswer));
                break;
            }
            if (popped.status != PopStatus::item) {
                failure = P2pError(std::string(kSessionEnded));
                break;
            }
            const Signal& signal = *popped.item;
            if (const auto* candidate = std::get_if<SignalCandidate>(&signal.value)) {
                add_remote_candidate(*agent, candidate->candidate, *remote_counts, relay_only);
            } else if (const auto* reject = std::get_if<SignalReject>(&signal.value)) {
                failure = P2pError("o amigo recusou: " + reject->reason);
            } else if (signal.is<SignalBye>()) {
                failure = P2pError(std::string(kSessionEnded));
            } else if (const auto* answer = std::get_if<SignalAnswer>(&signal.value)) {
                ice_session_log().info({{"session", short_id}}, "P2P: friend accepted, checking network paths");
                auto key = parse_peer_pubkey(answer->pubkey);
                if (!key) {
                    failure = P2pError(key.error());
                    break;
                }
                peer_key = *key;
                remote_ufrag = answer->ufrag;
                remote_pwd = answer->pwd;
                break;
            }
            // An offer is not for a joiner: keep waiting with the time that is left.
        }
    } else {
        const auto* offer = std::get_if<SignalOffer>(&std::get<HostRole>(role).offer.value);
        if (offer == nullptr) {
            failure = P2pError(std::string(kExpectedOffer));
        } else if (auto key = parse_peer_pubkey(offer->pubkey); !key) {
            failure = P2pError(key.error());
        } else {
            peer_key = *key;
            (*signal_sink)(Signal{SignalAnswer{own_ufrag, own_pwd, own_pubkey}});
            if (auto gathering = agent->gather(); !gathering) failure = P2pError(gathering.error());
            remote_ufrag = offer->ufrag;
            remote_pwd = offer->pwd;
        }
    }
    if (failure) {
        co_await negotiation_failed(short_id, *failure, *agent, *local_counts, *remote_counts);
        co_return std::unexpected(std::move(*failure));
    }

    const Key32& joiner_key = joiner ? pair->public_key : peer_key;
    const Key32& host_key = joiner ? peer_key : pair->public_key;
    auto cipher = derive_session_keys(pair->secret, peer_key, joiner_key, host_key, session_id, joiner);
    if (!cipher) {
        failure = P2pError(cipher.error());
        co_await negotiation_failed(short_id, *failure, *agent, *local_counts, *remote_counts);
        co_return std::unexpected(std::move(*failure));
    }

    asio::co_spawn(co_await asio::this_coro::executor,
                   watch_session_signals(short_id, std::move(friend_signals), agent, remote_counts, relay_only),
                   [](std::exception_ptr error) {
                       if (error) base::log_escaped_exception(error);
                   });

    auto connection = co_await agent->connect(std::move(remote_ufrag), std::move(remote_pwd), deadline);
    if (!connection) {
        failure = connection.error().timed_out ? P2pError(std::string(kConnectTimedOut))
                                               : P2pError(connection.error().message);
        co_await negotiation_failed(short_id, *failure, *agent, *local_counts, *remote_counts);
        co_return std::unexpected(std::move(*failure));
    }

    IceSession session{.connection = std::move(*connection), .cipher = std::move(*cipher), .agent = agent};
    if (auto selected = agent->selected_pair()) {
        session.path_kind = classify_path(selected->first.type, selected->second.type);
        session.path = describe_candidate(selected->first) + " <-> " + describe_candidate(selected->second);
    }
    co_return session;
}

asio::awaitable<void> watch_session_signals(std::string short_id, SignalReceiver friend_signals, IceAgentPtr agent,
                                            std::shared_ptr<SharedCounts> remote_counts, bool relay_only) {
    for (;;) {
        auto popped = co_await friend_signals->pop();
        if (popped.status != PopStatus::item) co_return;
        const Signal& signal = *popped.item;
        if (const auto* candidate = std::get_if<SignalCandidate>(&signal.value)) {
            add_remote_candidate(*agent, candidate->candidate, *remote_counts, relay_only);
        } else if (signal.is<SignalReject>() || signal.is<SignalBye>()) {
            ice_session_log().info({{"session", short_id}}, "P2P: friend ended the session");
            (void)co_await agent->close();
            co_return;
        }
    }
}

}  // namespace halvenport::core::p2p
