/*
 * Installs the launcher for the setup wizard: makes the library folder, copies the running
 * executable to its installed path, then writes or removes the desktop, menu and autostart
 * entries. The order matters, because the entries are written with the path the copy step returns,
 * which is the installed copy or, when copying failed, the source. Everything runs synchronously
 * and the stage reports may sleep, so the calling thread is held until the end.
 */
#include "app/setup_install.hpp"

#include "base/atomic_file.hpp"
#include "base/module_logger.hpp"
#include "base/process.hpp"
#include "base/unique_fd.hpp"
#include "core/desktop/desktop_entries.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <thread>

namespace halvenport::app {

namespace fs = std::filesystem;

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto setup_install_log = base::module_logger<"halvenport::setup_install">;

// The pause is kept even when `report` is empty; zero or a negative pause skips the sleep.
void report_stage(const SetupStageReport& report, float progress, const char* status, std::chrono::milliseconds pause) {
    if (report) report(progress, status);
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
}

// Has to run directly after the failed call, before anything else can change errno. In a return
// statement the value is taken before the local descriptors close, so their close cannot overwrite
// it.
std::error_code last_error() {
    return {errno, std::generic_category()};
}

// Streams `source` into `temp` with mode 0755 and renames it over `target`.
std::error_code copy_through_temporary(const fs::path& source, const fs::path& temp, const fs::path& target) {
    // The source is opened first, so an unreadable source leaves no temporary file behind.
    base::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return last_error();
    auto created = base::create_exclusively(temp, 0755);
    if (!created) return created.error();
    base::UniqueFd out = std::move(*created);
    std::array<char, 1 << 16> buffer;
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        if (got == 0) break;
        // A write may take less than it was given: with 65536 bytes read and 40000 written, the
        // next round starts at offset 40000 with 25536 left.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out.get(), buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return last_error();
            }
            // Without this a write that takes nothing would repeat forever.
            if (put == 0) return std::make_error_code(std::errc::io_error);
            done += put;
        }
    }
    // The umask can cut the mode given at creation, so it is set again. The sync comes before the
    // rename, so that after a crash the target's name does not stand for data that never reached
    // the disk.
    if (::fchmod(out.get(), 0755) != 0 || ::fsync(out.get()) != 0) return last_error();
    // Closed by hand to see a late write error; release() keeps the destructor from closing the
    // descriptor twice.
    if (::close(out.release()) != 0) return last_error();
    if (::rename(temp.c_str(), target.c_str()) != 0) return last_error();
    return {};
}

}  // namespace

fs::path install_launcher_copy(const std::optional<fs::path>& source, const fs::path& target) {
    if (!source) return target;
    // The second test is purely lexical: `/a/b/../c` equals `/a/c`, but symbolic links are not
    // followed.
    if (*source == target || source->lexically_normal() == target.lexically_normal()) return *source;
    fs::path temp = target;
    // Appends to the file name without a separator, so the temporary file is in the target's
    // directory and the rename stays within one filesystem.
    temp += ".part";
    if (const auto failed = copy_through_temporary(*source, temp, target)) {
        std::error_code ignored;
        // A separate error code keeps the copy's own error for the log, and this overload does not
        // throw.
        fs::remove(temp, ignored);
        setup_install_log().warn("Could not copy the launcher to {}: {}", target.string(), failed.message());
        return *source;
    }
    return target;
}

std::expected<fs::path, std::string> run_setup_install(const SetupInstallOptions& options,
                                                       const SetupStageReport& report,
                                                       std::chrono::milliseconds pause) {
    report_stage(report, 0.15F, "Criando diretórios de instalação e biblioteca...", pause);
    std::error_code ec;
    // A blank path would create nothing and still count as done.
    if (options.library_folder.empty())
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    else
        fs::create_directories(options.library_folder, ec);
    if (ec) {
        return std::unexpected(fmt::format(
            "Não foi possível criar o diretório da biblioteca de jogos: {} (os error {})", ec.message(), ec.value()));
    }
    const bool integrate = core::desktop::desktop_integration_enabled();
    const fs::path installed = core::desktop::installed_launcher_path();
    // An error here is not read: the copy into a missing directory then fails and falls back to
    // the source.
    if (integrate) fs::create_directories(installed.parent_path(), ec);

    // A side-by-side profile copies nothing, so it is not told that it does.
    if (integrate) report_stage(report, 0.40F, "Instalando executável do Halvenport no sistema...", pause);
    // Asked first because a running AppImage's own executable lies in a mount that goes away when
    // it exits; the image file is what can be copied and started later.
    std::optional<fs::path> source = core::desktop::running_appimage();
    if (!source) {
        if (auto exe = base::current_executable()) source = *exe;
    }
    // A side-by-side profile leaves the installed launcher in place and runs from where it is.
    const fs::path launcher = integrate ? install_launcher_copy(source, installed) : source.value_or(installed);
    // Only the large icon here: the start-up refresh writes the other sizes.
    if (const auto theme = core::desktop::icon_theme_root())
        (void)core::desktop::write_launcher_icon(*theme / "256x256" / "apps");

    // The entries' failures do not fail the installation: the launcher runs without them.
    if (options.desktop_shortcut) {
        // Skipped stages leave gaps in the progress: with both options off, an integrated install
        // reports 0.15, 0.40, 0.92 and 1.0.
        report_stage(report, 0.65F, "Criando atalho na Área de Trabalho...", pause);
        (void)core::desktop::create_desktop_shortcut(launcher);
    } else {
        core::desktop::remove_desktop_shortcuts();
    }
    if (options.menu_entry) {
        report_stage(report, 0.80F, "Criando atalho no Menu de Aplicativos / Menu Iniciar...", pause);
        (void)core::desktop::create_menu_entry(launcher);
    } else {
        core::desktop::remove_menu_entry();
    }
    report_stage(report, 0.92F,
                 options.autostart ? "Ativando a inicialização automática com o sistema..."
                                   : "Desativando a inicialização automática com o sistema...",
                 pause);
    (void)core::desktop::set_autostart(launcher, options.autostart);
    report_stage(report, 1.0F, "Instalação concluída com sucesso!", pause);
    return launcher;
}

}  // namespace halvenport::app
