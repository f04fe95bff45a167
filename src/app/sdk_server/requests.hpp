#pragma once

// What the SDK server does with each message of a connection that passed the handshake.

#include "api/records/account.hpp"
#include "api/records/social_records.hpp"
#include "app/sdk_server/server.hpp"
#include "orvek/protocol.hpp"

#include <vector>

namespace halvenport::app::sdk_server {

// Handles one message on the connection's reader thread: answers it there, or hands it to a task on the
// runtime or to the UI thread. False when an answer could not be queued because the connection's writer
// has ended; the connection then ends.
bool dispatch_sdk_message(SdkConnection& connection, orvek::ClientMessage message);

// The backend's records as games receive them.
orvek::SdkFriend to_sdk_friend(const api::FriendEntry& entry);
orvek::SdkChatMessage to_sdk_chat_message(const api::ChatMessageDto& message);
orvek::SdkProfileComment to_sdk_comment(const api::FullProfileComment& comment);
orvek::SdkProfile to_sdk_profile(const api::FullProfileData& profile);

}  // namespace halvenport::app::sdk_server
