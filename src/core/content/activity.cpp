#include "core/content/activity.hpp"

#include <utility>

namespace halvenport::core::content {

ContentActivity::Ticket::Ticket(Ticket&& other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)), m_kind(other.m_kind), m_serial(other.m_serial) {}

ContentActivity::Ticket& ContentActivity::Ticket::operator=(Ticket&& other) noexcept {
    if (this != &other) {
        release();
        m_owner = std::exchange(other.m_owner, nullptr);
        m_kind = other.m_kind;
        m_serial = other.m_serial;
    }
    return *this;
}

ContentActivity::Ticket::~Ticket() {
    release();
}

void ContentActivity::Ticket::release() {
    if (auto* owner = std::exchange(m_owner, nullptr)) owner->end(m_kind, m_serial);
}

std::expected<ContentActivity::Ticket, std::string> ContentActivity::begin_download(std::string_view game_id,
                                                                                    DownloadFlags flags) {
    std::lock_guard lock(m_mutex);
    if ((m_verification && m_verification->game_id == game_id))
        return std::unexpected(std::string(kBusyWithDownloadText));
    if (m_move && m_move->game_id == game_id) return std::unexpected(std::string(kMoveInProgressText));
    if (m_download && m_download_flags.pause) m_download_flags.pause->store(true);
    m_download = Record{std::string(game_id), m_next_serial++};
    m_download_flags = std::move(flags);
    return Ticket(this, Ticket::Kind::Download, m_download->serial);
}

std::expected<ContentActivity::Ticket, std::string> ContentActivity::begin_verification(std::string_view game_id) {
    std::lock_guard lock(m_mutex);
    if (m_verification || (m_download && m_download->game_id == game_id))
        return std::unexpected(std::string(kBusyWithDownloadText));
    if (m_move && m_move->game_id == game_id) return std::unexpected(std::string(kMoveInProgressText));
    m_verification = Record{std::string(game_id), m_next_serial++};
    return Ticket(this, Ticket::Kind::Verification, m_verification->serial);
}

std::expected<ContentActivity::Ticket, std::string> ContentActivity::begin_move(std::string_view game_id) {
    std::lock_guard lock(m_mutex);
    if (m_move) return std::unexpected(std::string(kMoveInProgressText));
    if ((m_download && m_download->game_id == game_id) || (m_verification && m_verification->game_id == game_id))
        return std::unexpected(std::string(kBusyWithDownloadText));
    m_move = Record{std::string(game_id), m_next_serial++};
    return Ticket(this, Ticket::Kind::Move, m_move->serial);
}

void ContentActivity::end(Ticket::Kind kind, std::uint64_t serial) {
    std::lock_guard lock(m_mutex);
    auto& slot = kind == Ticket::Kind::Download       ? m_download
                 : kind == Ticket::Kind::Verification ? m_verification
                                                      : m_move;
    if (slot && slot->serial == serial) {
        slot.reset();
        if (kind == Ticket::Kind::Download) m_download_flags = {};
    }
}

std::optional<std::string> ContentActivity::downloading_game() const {
    std::lock_guard lock(m_mutex);
    return m_download ? std::optional(m_download->game_id) : std::nullopt;
}

std::optional<std::string> ContentActivity::verifying_game() const {
    std::lock_guard lock(m_mutex);
    return m_verification ? std::optional(m_verification->game_id) : std::nullopt;
}

std::optional<std::string> ContentActivity::moving_game() const {
    std::lock_guard lock(m_mutex);
    return m_move ? std::optional(m_move->game_id) : std::nullopt;
}

std::optional<ContentActivity::DownloadFlags> ContentActivity::download_flags(std::string_view game_id) const {
    std::lock_guard lock(m_mutex);
    if (!m_download || m_download->game_id != game_id) return std::nullopt;
    return m_download_flags;
}

bool ContentActivity::is_busy(std::string_view game_id) const {
    std::lock_guard lock(m_mutex);
    return (m_download && m_download->game_id == game_id) || (m_verification && m_verification->game_id == game_id) ||
           (m_move && m_move->game_id == game_id);
}

}  // namespace halvenport::core::content
