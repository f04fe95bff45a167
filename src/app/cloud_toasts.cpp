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
    const std::size_t slash = remote_path.find('/');
    return std::string(slash == std::string_view::npos ? remote_path : remote_path.substr(slash + 1));
}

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

ui::Toast conflict_toast(const std::filesystem::path& backup_folder) {
    return cloud_toast("Saves alterados em dois computadores: ficou a versão mais recente.",
                       "A outra cópia foi guardada em " + backup_folder.string());
}

ui::Toast refused_saves_toast(const cloud::CloudUploadOutcome& outcome) {
    const std::vector<cloud::RefusedSave>& refused = outcome.refused;
    std::vector<std::string> reasons;
    for (const auto& save : refused) reasons.push_back(shown_save(save.remote_path) + ": " + save.reason);
    return cloud_toast(refused.size() == 1
                           ? "Não foi possível enviar " + shown_save(refused.front().remote_path) + " para a nuvem."
                           : fmt::format("Não foi possível enviar {} saves para a nuvem.", refused.size()),
                       fmt::format("{}.{}", fmt::join(reasons, "; "),
                                   outcome.uploaded + outcome.deleted > 0 ? " Os outros saves foram enviados." : ""));
}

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
    const std::size_t more = left_out.size() - named.size();
    // The count on a last line of its own, which the toast always shows whole.
    return cloud_toast(fmt::format("{} saves ficaram só neste computador.", left_out.size()),
                       fmt::format("{}{}.", fmt::join(named, "; "), more > 0 ? fmt::format(";\ne mais {}", more) : ""));
}

std::vector<ui::Toast> upload_toasts(const cloud::CloudUploadOutcome& outcome) {
    std::vector<ui::Toast> toasts;
    if (!outcome.refused.empty()) toasts.push_back(refused_saves_toast(outcome));
    if (!outcome.backups.empty()) toasts.push_back(conflict_toast(outcome.backups.front().parent_path()));
    if (!outcome.left_out.empty()) toasts.push_back(left_out_saves_toast(outcome.left_out));
    return toasts;
}

}  // namespace halvenport::app::cloud_toasts
