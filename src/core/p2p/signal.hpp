#pragma once

// The signalling messages two launchers exchange over the realtime connection while they set up and
// end a friend session, and their JSON form.

#include "json/json.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace halvenport::core::p2p {

// The joiner asks to enter the world of `game_id` with its ICE credentials and X25519 public key.
struct SignalOffer {
    std::string game_id;
    std::string ufrag;
    std::string pwd;
    std::string pubkey;  // 64 hex digits
    bool operator==(const SignalOffer&) const = default;
    static constexpr auto json_fields() {
        using R = SignalOffer;
        return json::record<R>("SignalOffer", json::required("game_id", &R::game_id),
                               json::required("ufrag", &R::ufrag), json::required("pwd", &R::pwd),
                               json::required("pubkey", &R::pubkey));
    }
};

// The host accepts an offer with its own credentials and public key.
struct SignalAnswer {
    std::string ufrag;
    std::string pwd;
    std::string pubkey;
    bool operator==(const SignalAnswer&) const = default;
    static constexpr auto json_fields() {
        using R = SignalAnswer;
        return json::record<R>("SignalAnswer", json::required("ufrag", &R::ufrag), json::required("pwd", &R::pwd),
                               json::required("pubkey", &R::pubkey));
    }
};

// One ICE candidate of the sender, in candidate text form.
struct SignalCandidate {
    std::string candidate;
    bool operator==(const SignalCandidate&) const = default;
    static constexpr auto json_fields() {
        return json::record<SignalCandidate>("SignalCandidate",
                                             json::required("candidate", &SignalCandidate::candidate));
    }
};

// The host refuses an offer; the reason is a sentence for the user.
struct SignalReject {
    std::string reason;
    bool operator==(const SignalReject&) const = default;
    static constexpr auto json_fields() {
        return json::record<SignalReject>("SignalReject", json::required("reason", &SignalReject::reason));
    }
};

// The sender ends the session.
struct SignalBye {
    bool operator==(const SignalBye&) const = default;
    static constexpr auto json_fields() { return json::record<SignalBye>("SignalBye"); }
};

// Tagged by "kind"; written with every member, the tag included, in ascending name order.
struct Signal {
    std::variant<SignalOffer, SignalAnswer, SignalCandidate, SignalReject, SignalBye> value;
    bool operator==(const Signal&) const = default;
    static constexpr auto json_union() {
        return json::tagged_union("Signal", "kind", &Signal::value, json::variant<SignalOffer>("offer"),
                                  json::variant<SignalAnswer>("answer"), json::variant<SignalCandidate>("candidate"),
                                  json::variant<SignalReject>("reject"), json::variant<SignalBye>("bye"))
            .tag_sorted_with_members();
    }

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
};

// "offer", "answer", "candidate", "reject" or "bye".
std::string_view signal_kind(const Signal& signal);

// The signal as the JSON object carried in a p2p_signal message.
std::expected<nlohmann::json, std::string> encode_p2p_signal(const Signal& signal);

// Reads a p2p_signal payload: an object whose "kind" names a variant and whose members of that variant are
// all strings; other members are ignored.
std::expected<Signal, std::string> decode_p2p_signal(const nlohmann::json& payload);

// The realtime client message that carries a payload to a friend, as one compact text frame:
// {"type":"p2p_signal","target_user_id":…,"session_id":…,"payload":…}, the payload's members in
// ascending name order at every level.
std::string write_p2p_signal_message(std::string_view target_user_id, std::string_view session_id,
                                     const nlohmann::json& payload);

}  // namespace halvenport::core::p2p
