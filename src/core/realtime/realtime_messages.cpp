/*
 * Converts messages to and from frame text using the JSON descriptions their types carry, so a new
 * field or tag needs no change here.
 */
#include "core/realtime/realtime_messages.hpp"

namespace halvenport::core::realtime {

std::string encode_client_message(const WsClientMessage& message) {
    return json::write_json(message);
}

std::expected<WsServerNotification, json::JsonReadError> decode_server_message(std::string_view text) {
    return json::read_json_record<WsServerNotification>(text, {.max_text_chars = kMaxRealtimeTextChars});
}

}  // namespace halvenport::core::realtime
