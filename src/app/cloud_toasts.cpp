/*
 * Words the cloud save results as toasts, all built through cloud_toast so that they share title,
 * icon and the must_be_seen mark. upload_toasts picks the toasts for an upload from the non-empty
 * lists of its outcome, while refused uploads and failed downloads share one builder that differs
 * only in verb and preposition. The builders that take lists expect at least one entry;
 * upload_toasts checks that before it calls them.
 */
#include "app/cloud_toasts.hpp"

#include "base/format.hpp"
#include "base/text.hpp"

#include <fmt/ranges.h>

#include <string_view>

namespace halvenport::app::cloud_toasts {

namespace cloud = core::content::cloud_sync;

namespace {

// A save named as the user knows it: its path below the save folder.
std::string shown_save(std::string_view remote_path) {
    // Only the first folder is cut: "saves/slot1/a.dat" is shown as "slot1/a.dat", and a path
    // without a slash is shown whole.
    const std::size_t slash = remote_path.find('/');
    return std::string(slash == std::string_view::npos ? remote_path : remote_path.substr(slash + 1));
}

// The switch has no default, so the compiler can warn when a new kind is not handled. "other", and
// a value outside the enumeration, get the general reason at the end.
std::string_view left_out_reason(cloud::LeftOutKind kind) {
    switch (kind) {
        case cloud::LeftOutKind::link:
            return "é um link simbólico";
        case cloud::LeftOutKind::folder:
            return "é uma pasta";
        case cloud::LeftOutKind::special_file:
            return "não é um arquivo comum";
        case cloud::LeftOutKind::unreadable:
            return "não pôde ser lido";
        case cloud::LeftOutKind::unreadable_folder:
            return "a pasta não pôde ser lida";
        case cloud::LeftOutKind::name:
            return "o nome não é aceito pela nuvem";
        case cloud::LeftOutKind::other:
            break;
    }
    return "não pôde ser verificado";
}

// Names as long as paths would take the detail's lines from the others.
constexpr std::size_t kNameChars = 24;
// How many left-out saves get a name and a reason; the rest are only counted.
constexpr std::size_t kMaxNamed = 3;

}  // namespace

ui::Toast cloud_toast(std::string message, std::string detail) {
    return ui::Toast{.kind = "system",
                     .icon = "☁",
                     .title = "SAVES NA NUVEM",
                     .message = std::move(message),
                     .detail = std::move(detail),
                     .must_be_seen = true};
}

ui::Toast saves_not_downloaded_toast() {
    return cloud_toast("Não foi possível baixar seus saves da nuvem.",
                       "O jogo vai abrir com os saves deste computador.");
}

// Needs at least one backup, as front() is read unchecked. The backups are the copies that lost:
// with 2 backups, local_backups 2 means the cloud's copies stayed, 0 means this computer's stayed,
// and 1 means one of each.
ui::Toast conflict_toast(const std::vector<std::filesystem::path>& backups, std::uint64_t local_backups) {
    const bool many = backups.size() > 1;
    // Only the first backup's folder is shown.
    const std::string folder = backups.front().parent_path().string();
    std::string message = "Saves alterados em dois computadores: ";
    std::string detail;
    if (local_backups == backups.size()) {
        message += many ? "ficaram as cópias da nuvem." : "ficou a cópia da nuvem.";
        detail = many ? "As cópias deste computador foram guardadas em " : "A cópia deste computador foi guardada em ";
    } else if (local_backups == 0) {
        message += many ? "ficaram as cópias deste computador." : "ficou a cópia deste computador.";
        detail = many ? "As cópias da nuvem foram guardadas em " : "A cópia da nuvem foi guardada em ";
    } else {
        // No singular wording is needed here: a mix of both sides takes at least two backups.
        message += "de cada save ficou uma cópia.";
        detail = "As outras cópias foram guardadas em ";
    }
    return cloud_toast(std::move(message), detail + folder);
}

namespace {

// The saves that stayed as they are on this computer while the rest were synced: each named with why.
// `verb` is the direction ("enviar", "baixar").
ui::Toast saves_kept_here_toast(const std::vector<cloud::RefusedSave>& saves, std::string_view verb,
                                std::string_view from_or_to, std::string_view tail) {
    // The message names the save when there is one and gives the count when there are more, while
    // the detail lists each with its reason. Two failed downloads give "Não foi possível baixar 2
    // saves da nuvem." and "a: reason; b: reason." followed by the tail.
    std::vector<std::string> reasons;
    for (const auto& save : saves) reasons.push_back(shown_save(save.remote_path) + ": " + save.reason);
    return cloud_toast(
        saves.size() == 1
            ? fmt::format("Não foi possível {} {} {} nuvem.", verb, shown_save(saves.front().remote_path), from_or_to)
            : fmt::format("Não foi possível {} {} saves {} nuvem.", verb, saves.size(), from_or_to),
        fmt::format("{}.{}", fmt::join(reasons, "; "), tail));
}

}  // namespace

// The tail about the other saves is added only when something was in fact uploaded or deleted. It
// begins with a space because it is joined straight after the full stop.
ui::Toast refused_saves_toast(const cloud::CloudUploadOutcome& outcome) {
    return saves_kept_here_toast(outcome.refused, "enviar", "para a",
                                 outcome.uploaded + outcome.deleted > 0 ? " Os outros saves foram enviados." : "");
}

ui::Toast not_downloaded_toast(const std::vector<cloud::RefusedSave>& saves) {
    return saves_kept_here_toast(saves, "baixar", "da",
                                 saves.size() == 1 ? " O jogo vai abrir com a cópia deste computador."
                                                   : " O jogo vai abrir com as cópias deste computador.");
}

// A single save is named in full in both lines; only the list for several saves shortens the
// names.
ui::Toast left_out_saves_toast(const std::vector<cloud::LeftOutSave>& left_out) {
    if (left_out.size() == 1) {
        const std::string name = shown_save(left_out.front().remote_path);
        return cloud_toast(name + " ficou só neste computador.",
                           name + ": " + std::string(left_out_reason(left_out.front().kind)) + ".");
    }
    std::vector<std::string> named;
    for (std::size_t i = 0; i < left_out.size() && i < kMaxNamed; ++i) {
        named.push_back(base::elide_text(shown_save(left_out[i].remote_path), kNameChars) + ": " +
                        std::string(left_out_reason(left_out[i].kind)));
    }
    // With 5 saves left out, 3 are named and the detail ends in ";\ne mais 2."; with 2 or 3
    // nothing remains and the last line is dropped.
    const std::size_t more = left_out.size() - named.size();
    // The count on a last line of its own, which the toast always shows whole.
    return cloud_toast(fmt::format("{} saves ficaram só neste computador.", left_out.size()),
                       fmt::format("{}{}.", fmt::join(named, "; "), more > 0 ? fmt::format(";\ne mais {}", more) : ""));
}

// The order of these checks is the order of the toasts: refused saves, then conflicts, then saves
// left out. One outcome can give all three.
std::vector<ui::Toast> upload_toasts(const cloud::CloudUploadOutcome& outcome) {
    std::vector<ui::Toast> toasts;
    if (!outcome.refused.empty()) toasts.push_back(refused_saves_toast(outcome));
    if (!outcome.backups.empty()) toasts.push_back(conflict_toast(outcome.backups, outcome.local_backups));
    if (!outcome.left_out.empty()) toasts.push_back(left_out_saves_toast(outcome.left_out));
    return toasts;
}

}  // namespace halvenport::app::cloud_toasts
