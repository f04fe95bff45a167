#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::core::content {

inline constexpr std::string_view kBusyWithDownloadText = "Aguarde o download ou a verificação em andamento terminar.";
inline constexpr std::string_view kGameRunningText = "Feche o jogo para verificar ou mover os arquivos.";
// An install, update, repair or move refused because the game is starting or running.
inline constexpr std::string_view kGameRunningTitle = "Jogo em execução";
inline constexpr std::string_view kCloseGameToContinueText = "Feche o jogo para continuar.";
inline constexpr std::string_view kMoveInProgressText = "Aguarde a migração de arquivos em andamento terminar.";

// What the content engine is doing right now: at most one download, one verification and one move,
// each with its game. This is the engine's own record, apart from the game session's activity, so a
// game launch cannot hide a running download and a session ending cannot clear one. Thread-safe.
class ContentActivity {
public:
    // Ends its record when destroyed (unless a newer record replaced it).
    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&& other) noexcept;
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        ~Ticket();

        explicit operator bool() const { return m_owner != nullptr; }
        void release();

    private:
        friend class ContentActivity;
        enum class Kind { Download, Verification, Move };
        Ticket(ContentActivity* owner, Kind kind, std::uint64_t serial)
            : m_owner(owner), m_kind(kind), m_serial(serial) {}
        ContentActivity* m_owner = nullptr;
        Kind m_kind = Kind::Download;
        std::uint64_t m_serial = 0;
    };

    struct DownloadFlags {
        std::shared_ptr<std::atomic<bool>> cancel;
        std::shared_ptr<std::atomic<bool>> pause;
    };

    // Records the game's download. A download of another game that is still running is paused first
    // (it stays resumable): only one download is active at a time. Refused while this game is being
    // verified or moved.
    std::expected<Ticket, std::string> begin_download(std::string_view game_id, DownloadFlags flags);
    // Refused while this game downloads, another verification runs, or this game is being moved.
    std::expected<Ticket, std::string> begin_verification(std::string_view game_id);
    // Refused while another move runs, or this game downloads or is being verified. The caller adds
    // the checks that need the shared state (the game launched or running, staged files of a pause).
    std::expected<Ticket, std::string> begin_move(std::string_view game_id);

    std::optional<std::string> downloading_game() const;
    std::optional<std::string> verifying_game() const;
    std::optional<std::string> moving_game() const;
    // The running download's flags, to pause or cancel it.
    std::optional<DownloadFlags> download_flags(std::string_view game_id) const;
    // Any of the three concerns this game.
    bool is_busy(std::string_view game_id) const;

private:
    struct Record {
        std::string game_id;
        std::uint64_t serial = 0;
    };
    void end(Ticket::Kind kind, std::uint64_t serial);

    mutable std::mutex m_mutex;
    std::uint64_t m_next_serial = 1;
    std::optional<Record> m_download;
    DownloadFlags m_download_flags;
    std::optional<Record> m_verification;
    std::optional<Record> m_move;
};

}  // namespace halvenport::core::content
