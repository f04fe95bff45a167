#pragma once

// Two launchers' bridges in one test: each with its own shared state and realtime link; the link
// writes every p2p_signal as the realtime frame, and the "backend" relays it to the addressed launcher,
// adding the sender's user id, in order.

#include "api/client_factory.hpp"
#include "app/net_bridge/bridge.hpp"
#include "core/p2p/signal.hpp"
#include "fake_backend.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <map>
#include <mutex>
#include <vector>

namespace halvenport::test {

namespace nb = app::net_bridge;

class RealtimeRelay;

struct TestLauncher {
    std::string user_id;
    nb::NetBridgePtr bridge;
    std::shared_ptr<app::SessionSource> sessions = std::make_shared<app::SessionSource>();
    std::shared_ptr<std::atomic<bool>> connected = std::make_shared<std::atomic<bool>>(true);

    std::mutex mutex;
    std::vector<std::string> frames;                // p2p_signal frames written
    std::vector<nb::PresenceMessage> presence;      // set_presence messages queued
    std::vector<nlohmann::json> received_payloads;  // payloads relayed to this launcher

    // A new session of this user becomes the current one.
    void sign_in(const std::string& api_url, std::string token) {
        sessions->replace(std::make_shared<app::Session>(app::SessionAccount{api_url, std::move(token), user_id},
                                                         app::SessionClients{}));
    }

    std::vector<std::string> frames_copy() {
        std::lock_guard lock(mutex);
        return frames;
    }
    std::vector<nb::PresenceMessage> presence_copy() {
        std::lock_guard lock(mutex);
        return presence;
    }
};

class RealtimeRelay {
public:
    explicit RealtimeRelay(boost::asio::any_io_executor executor) : m_executor(std::move(executor)) {}

    std::shared_ptr<TestLauncher> add(std::string user_id, const std::string& api_url, std::optional<std::string> token,
                                      nb::NetBridge::Settings settings) {
        auto launcher = std::make_shared<TestLauncher>();
        launcher->user_id = user_id;
        launcher->bridge = nb::NetBridge::create(std::move(settings));
        if (token) launcher->sign_in(api_url, std::move(*token));
        {
            std::lock_guard lock(m_mutex);
            m_launchers[user_id] = launcher;
            m_strands.emplace(user_id, boost::asio::make_strand(m_executor));
        }
        return launcher;
    }

    // The link a launcher's bridge gets at init.
    nb::RealtimeLink link_for(const std::shared_ptr<TestLauncher>& launcher) {
        std::weak_ptr<TestLauncher> weak = launcher;
        return {.send =
                    [this, weak](nb::RealtimeMessage message) {
                        auto self = weak.lock();
                        if (!self || !self->connected->load()) return false;
                        if (auto* presence = std::get_if<nb::PresenceMessage>(&message)) {
                            std::lock_guard lock(self->mutex);
                            self->presence.push_back(*presence);
                            return true;
                        }
                        auto& signal = std::get<nb::P2pSignalMessage>(message);
                        std::string frame = core::p2p::write_p2p_signal_message(signal.target_user_id,
                                                                                signal.session_id, signal.payload);
                        {
                            std::lock_guard lock(self->mutex);
                            self->frames.push_back(frame);
                        }
                        deliver(self->user_id, frame);
                        return true;
                    },
                .connected =
                    [weak] {
                        auto self = weak.lock();
                        return self && self->connected->load();
                    }};
    }

    void init(const std::shared_ptr<TestLauncher>& launcher) {
        launcher->bridge->init(m_executor, launcher->sessions, link_for(launcher), halvenport::api::make_http_client());
    }

private:
    // What the backend does with a client frame: read it, and hand it to the target with the sender added.
    void deliver(const std::string& from, const std::string& frame) {
        const nlohmann::json message = nlohmann::json::parse(frame);
        const std::string target = message.at("target_user_id");
        std::shared_ptr<TestLauncher> receiver;
        std::optional<boost::asio::strand<boost::asio::any_io_executor>> strand;
        {
            std::lock_guard lock(m_mutex);
            if (auto it = m_launchers.find(target); it != m_launchers.end()) receiver = it->second.lock();
            if (auto it = m_strands.find(target); it != m_strands.end()) strand = it->second;
        }
        if (!receiver || !strand) return;
        nb::IncomingP2pSignal incoming{from, std::nullopt, message.at("session_id"), message.at("payload")};
        // One receiving task per launcher, so its signals arrive in order.
        boost::asio::post(*strand, [receiver, incoming = std::move(incoming)] {
            {
                std::lock_guard lock(receiver->mutex);
                receiver->received_payloads.push_back(incoming.payload);
            }
            receiver->bridge->handle_p2p_signal(incoming);
        });
    }

    boost::asio::any_io_executor m_executor;
    std::mutex m_mutex;
    std::map<std::string, std::weak_ptr<TestLauncher>> m_launchers;
    std::map<std::string, boost::asio::strand<boost::asio::any_io_executor>> m_strands;
};

}  // namespace halvenport::test
