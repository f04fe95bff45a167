/*
 * Converts signals between their typed form and the JSON payload, and wraps such a payload in the
 * message sent to the server. Both conversions pass through JSON text, so the field and tag rules
 * declared with the types apply in each direction.
 */
#include "core/p2p/signal.hpp"

#include "json/value.hpp"

namespace halvenport::core::p2p {

namespace {

struct P2pSignalMessage {
    std::string target_user_id;
    std::string session_id;
    nlohmann::json payload;
    static constexpr auto json_fields() {
        using R = P2pSignalMessage;
        return json::record<R>("P2pSignalMessage", json::required("target_user_id", &R::target_user_id),
                               json::required("session_id", &R::session_id), json::required("payload", &R::payload));
    }
};

// A union with a single alternative, used so that the writer adds "type":"p2p_signal" beside the
// members of the record.
struct ClientMessage {
    std::variant<P2pSignalMessage> value;
    static constexpr auto json_union() {
        return json::tagged_union("ClientMessage", "type", &ClientMessage::value,
                                  json::variant<P2pSignalMessage>("p2p_signal"));
    }
};

}  // namespace

// The table is indexed by the variant's position, so its order must follow the alternatives of
// Signal::value; index 2 gives "candidate".
std::string_view signal_kind(const Signal& signal) {
    static constexpr std::string_view kinds[] = {"offer", "answer", "candidate", "reject", "bye"};
    return kinds[signal.value.index()];
}

// Writing or reading back can fail, and either failure is returned as text.
std::expected<nlohmann::json, std::string> encode_p2p_signal(const Signal& signal) {
    auto text = json::write_json_checked(signal);
    if (!text) return std::unexpected(text.error().message);
    auto value = json::read_json_record<nlohmann::json>(*text);
    if (!value) return std::unexpected(value.error().to_string());
    return std::move(*value);
}

std::expected<Signal, std::string> decode_p2p_signal(const nlohmann::json& payload) {
    auto signal = json::read_json_record<Signal>(json::write_json(payload));
    if (!signal) return std::unexpected(signal.error().to_string());
    return std::move(*signal);
}

std::string write_p2p_signal_message(std::string_view target_user_id, std::string_view session_id,
                                     const nlohmann::json& payload) {
    return json::write_json(
        ClientMessage{P2pSignalMessage{std::string(target_user_id), std::string(session_id), payload}});
}

}  // namespace halvenport::core::p2p
