#pragma once

// The system information report users send to support: the launcher, the distribution, the
// hardware and the library folders' space, as titled sections of label/value rows, its plain text
// form and its saved file. The readers take the root directory that holds /proc, /sys and /etc, so
// the report can be built from a fixture tree.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvenport::core::desktop {

struct SystemInfoSection {
    std::string title;
    std::vector<std::pair<std::string, std::string>> rows;  // label, value

    friend bool operator==(const SystemInfoSection&, const SystemInfoSection&) = default;
};

// What the UI thread takes from the shared state before the report is built elsewhere.
struct SystemInfoInputs {
    std::filesystem::path config_path;
    std::filesystem::path logs_dir;
    std::vector<std::pair<std::string, std::filesystem::path>> library_folders;  // label, path
};

// The four sections; never fails (what cannot be read reads "Desconhecido").
std::vector<SystemInfoSection> build_system_info(std::string_view version, const SystemInfoInputs& inputs,
                                                 const std::filesystem::path& root = "/");

// "== title ==", one "label: value" line per row, an empty line after each section.
std::string system_info_to_text(const std::vector<SystemInfoSection>& sections);

// Writes the text as "informacoes-do-sistema.txt" in the logs directory; the line the window shows:
// "Salvo em {path}", or "Não foi possível salvar: {error}" as the error.
std::expected<std::string, std::string> save_system_info(std::string_view text);

// --- The readers (each gives nothing instead of failing) ---

// The file's text trimmed; nothing when unreadable, not UTF-8, or blank.
std::optional<std::string> read_trimmed_file(const std::filesystem::path& path);

// The number after `key` on the first line of a meminfo file that starts with it (kibibytes).
std::optional<std::uint64_t> read_meminfo_kb(const std::filesystem::path& meminfo, std::string_view key);

// A sysfs id file such as "0x10de", as a number.
std::optional<std::uint32_t> read_sysfs_hex_id(const std::filesystem::path& path);

// "card" followed by one or more digits: a graphics card, not one of its connectors.
bool is_drm_card_name(std::string_view name);

// One description per card of `drm_dir` whose vendor can be read, for the sorted card names.
std::vector<std::string> describe_gpus(const std::filesystem::path& drm_dir, const std::vector<std::string>& cards,
                                       const std::optional<std::string>& nvidia_version);

}  // namespace halvenport::core::desktop
