/*
 * Collects facts about the launcher and the machine into labelled sections, turns them into plain
 * text and saves that text in the log directory. build_system_info drives the collection: small
 * readers parse files under `root`, and give an empty value when something is missing or
 * malformed, which add_row turns into a placeholder. One unreadable source therefore costs one
 * row, not the report. `root` redirects only the file reads; the environment, executable path,
 * thread count and disk space come from the running system. Nothing is kept between calls.
 */
#include "core/desktop/system_info.hpp"

#include "base/atomic_file.hpp"
#include "base/cpu_count.hpp"
#include "base/format.hpp"
#include "base/paths.hpp"
#include "base/process.hpp"
#include "base/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace halvenport::core::desktop {
namespace fs = std::filesystem;

namespace {

#if defined(__x86_64__)
// Chosen when compiling, so the report names the architecture the launcher was built for.
constexpr std::string_view kArch = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kArch = "aarch64";
#else
constexpr std::string_view kArch = "unknown";
#endif

// Unicode white space (as the row value rule counts it) at `text[at]`: its length in bytes, or 0.
std::size_t whitespace_at(std::string_view text, std::size_t at) {
    // Plain char may be signed, and then a byte such as 0xc2 would compare as negative and match
    // nothing.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
    if (c == 0xc2 && at + 1 < text.size() && (byte(at + 1) == 0x85 || byte(at + 1) == 0xa0)) return 2;
    // The remaining forms take three bytes; one cut off by the end of the text counts as no white
    // space.
    if (at + 2 >= text.size()) return 0;
    const unsigned b1 = byte(at + 1), b2 = byte(at + 2);
    if (c == 0xe1 && b1 == 0x9a && b2 == 0x80) return 3;  // U+1680
    // U+2000 to U+200A, U+2028, U+2029 and U+202F.
    if (c == 0xe2 && b1 == 0x80 && (b2 <= 0x8a || b2 == 0xa8 || b2 == 0xa9 || b2 == 0xaf)) return 3;
    if (c == 0xe2 && b1 == 0x81 && b2 == 0x9f) return 3;  // U+205F
    if (c == 0xe3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
    return 0;
}

// Trims Unicode white space at both ends (the end is found by scanning forward).
std::string_view unicode_trim(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t n = whitespace_at(text, start);
        if (n == 0) break;
        start += n;
    }
    // `end` moves only past bytes that are not white space, so inner gaps stay and trailing ones
    // fall away: for "a b " it goes 1, then 3, and the result is "a b". Text of white space alone
    // gives an empty view.
    std::size_t end = start;
    for (std::size_t at = start; at < text.size();) {
        const std::size_t n = whitespace_at(text, at);
        if (n == 0) {
            ++at;
            end = at;
        } else {
            at += n;
        }
    }
    // A continuation byte ends a character, so `end` never splits one.
    return text.substr(start, end - start);
}

// Reads to the end of the stream instead of asking for a size, since files under /proc report a
// size of 0. An empty file gives an empty string, not nullopt.
std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

std::string path_text(const fs::path& path) {
    // Linux paths are plain bytes and need not be valid UTF-8, while the report is text.
    return base::decode_lossy_utf8(path.native());
}

// Runs of white space count as one separator, so a token is never empty; nvidia_driver_version
// relies on that when it calls front().
std::vector<std::string> split_whitespace(std::string_view text) {
    std::vector<std::string> tokens;
    std::istringstream in{std::string(text)};
    for (std::string token; in >> token;) tokens.push_back(token);
    return tokens;
}

std::string distribution(const fs::path& root) {
    auto text = read_file(root / "etc/os-release");
    // The second file is read only when the first is missing or not UTF-8, not when the first
    // merely lacks the name.
    if (!text || !base::is_valid_utf8(*text)) text = read_file(root / "usr/lib/os-release");
    if (!text) return {};
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("PRETTY_NAME=")) continue;
        // 12 is the length of "PRETTY_NAME=". The line PRETTY_NAME="Foo 12" gives Foo 12, without
        // the quotes.
        std::string_view value = std::string_view(line).substr(12);
        while (!value.empty() && value.front() == '"') value.remove_prefix(1);
        while (!value.empty() && value.back() == '"') value.remove_suffix(1);
        return std::string(value);
    }
    return {};
}

// With both variables set the result looks like "GNOME (wayland)"; with one it is that value
// alone, with none it is empty.
std::string graphical_environment() {
    const std::string desktop = base::env_text("XDG_CURRENT_DESKTOP").value_or("");
    const std::string session = base::env_text("XDG_SESSION_TYPE").value_or("");
    if (!desktop.empty() && !session.empty()) return fmt::format("{} ({})", desktop, session);
    return desktop.empty() ? session : desktop;
}

std::string processor(const fs::path& root) {
    const auto text = read_file(root / "proc/cpuinfo");
    if (!text) return {};
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // The file repeats this line for each logical processor; the first one is enough. Where
        // the kernel prints no such line, the result is empty.
        if (!line.starts_with("model name")) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) return {};
        return std::string(unicode_trim(std::string_view(line).substr(colon + 1)));
    }
    return {};
}

std::string memory(const fs::path& root) {
    const auto total = read_meminfo_kb(root / "proc/meminfo", "MemTotal:");
    if (!total) return {};
    const auto available = read_meminfo_kb(root / "proc/meminfo", "MemAvailable:");
    // The kernel's "kB" here means 1024 bytes, so 16,000,000 kB is passed on as 16,384,000,000
    // bytes. A missing available figure only shortens the row; a missing total empties it.
    if (!available) return base::format_bytes(*total * 1024);
    return fmt::format("{} ({} disponíveis)", base::format_bytes(*total * 1024), base::format_bytes(*available * 1024));
}

std::optional<std::string> nvidia_driver_version(const fs::path& root) {
    const auto text = read_trimmed_file(root / "proc/driver/nvidia/version");
    if (!text) return std::nullopt;
    // Without a newline, find returns npos and substr keeps the whole text.
    std::string_view first = std::string_view(*text).substr(0, text->find('\n'));
    if (first.ends_with('\r')) first.remove_suffix(1);
    for (const auto& token : split_whitespace(first)) {
        // The version is recognised by shape, a leading digit and a dot somewhere: in "x86_64
        // Kernel Module 550.54" the first token fails on its letter and "550.54" is taken.
        if (token.front() >= '0' && token.front() <= '9' && token.find('.') != std::string::npos) return token;
    }
    return std::nullopt;
}

std::string logical_threads() {
    // The affinity count comes first because the process may be confined to fewer processors than
    // the machine has. When both counts are 0, the row shows the placeholder.
    if (const unsigned usable = base::affinity_cpu_count(); usable > 0) return std::to_string(usable);
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? std::to_string(count) : std::string();
}

std::string_view vendor_name(std::uint32_t vendor) {
    switch (vendor) {
        case 0x1002:
        case 0x1022:
            return "AMD";
        case 0x10de:
            return "NVIDIA";
        case 0x15ad:
            return "VMware";
        case 0x1af4:
            return "Virtio (máquina virtual)";
        case 0x8086:
            return "Intel";
        case 0x80ee:
            return "VirtualBox";
        default:
            // An unlisted vendor keeps a generic name; describe_gpus prints its number beside it.
            return "GPU";
    }
}

// Adds a row, storing "Desconhecido" for a value that is blank.
void add_row(SystemInfoSection& section, std::string label, std::string value) {
    // Trimming serves only the test; a value that is not blank is stored as it came.
    if (unicode_trim(value).empty()) value = "Desconhecido";
    section.rows.emplace_back(std::move(label), std::move(value));
}

}  // namespace

// Missing, unreadable, non-UTF-8 and blank files all give nullopt, so callers need not tell them
// apart. The result is copied because the trimmed view points into the local text.
std::optional<std::string> read_trimmed_file(const fs::path& path) {
    const auto text = read_file(path);
    if (!text || !base::is_valid_utf8(*text)) return std::nullopt;
    const std::string_view trimmed = unicode_trim(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::uint64_t> read_meminfo_kb(const fs::path& meminfo, std::string_view key) {
    const auto text = read_file(meminfo);
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // A prefix match, so `key` should include its colon to name one field exactly. The first
        // matching line decides, even when its number turns out malformed.
        if (!line.starts_with(key)) continue;
        const auto tokens = split_whitespace(line);
        if (tokens.size() < 2) return std::nullopt;
        std::string_view number = tokens[1];
        // std::from_chars accepts no leading plus sign.
        if (number.starts_with('+')) number.remove_prefix(1);
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The whole token must be a number that fits: "16384" passes, while "12x", "-5" and a
        // value over 64 bits give nullopt.
        if (error != std::errc() || end != number.data() + number.size() || number.empty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> read_sysfs_hex_id(const fs::path& path) {
    const auto text = read_trimmed_file(path);
    if (!text) return std::nullopt;
    std::string_view digits = *text;
    // In base 16 std::from_chars does not skip a "0x" prefix and would stop at the "x". A file
    // holding "0x10de" and a newline gives 4318; more than 32 bits gives nullopt.
    if (digits.starts_with("0x")) digits.remove_prefix(2);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return value;
}

bool is_drm_card_name(std::string_view name) {
    // The directory also lists connectors and render nodes: "card0" passes, "card0-HDMI-A-1" and
    // "renderD128" do not. The size test refuses a bare "card", for which all_of would be true.
    return name.size() > 4 && name.starts_with("card") &&
           std::ranges::all_of(name.substr(4), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> describe_gpus(const fs::path& drm_dir, const std::vector<std::string>& cards,
                                       const std::optional<std::string>& nvidia_version) {
    std::vector<std::string> descriptions;
    for (const auto& card : cards) {
        const fs::path device = drm_dir / card / "device";
        const auto vendor = read_sysfs_hex_id(device / "vendor");
        // A card without a readable vendor id is left out, so the result can be shorter than
        // `cards`.
        if (!vendor) continue;
        const std::uint32_t device_id = read_sysfs_hex_id(device / "device").value_or(0);
        std::error_code ec;
        // Only the link's own text is read, and its last component is the driver name: a target
        // ending in "drivers/i915" gives "i915".
        const fs::path target = fs::read_symlink(device / "driver", ec);
        std::string driver = ec ? std::string() : path_text(target.filename());
        if (driver.empty()) driver = "sem driver";
        // Ids are padded to four digits. Vendor 0x1234 with an unreadable device id and no driver
        // link gives "GPU [1234:0000] — driver sem driver".
        std::string description =
            fmt::format("{} [{:04x}:{:04x}] — driver {}", vendor_name(*vendor), *vendor, device_id, driver);
        // The version belongs to this one kernel module, so a card bound to another driver does
        // not get it.
        if (driver == "nvidia" && nvidia_version) description += " " + *nvidia_version;
        descriptions.push_back(std::move(description));
    }
    return descriptions;
}

std::vector<SystemInfoSection> build_system_info(std::string_view version, const SystemInfoInputs& inputs,
                                                 const fs::path& root) {
    SystemInfoSection launcher{"Halvenport", {}};
    add_row(launcher, "Versão", fmt::format("v{}", version));
    add_row(launcher, "Plataforma", fmt::format("{} ({})", "linux", kArch));
    add_row(launcher, "Compilação", "release");
    const auto exe = base::current_executable();
    add_row(launcher, "Executável", exe ? path_text(*exe) : std::string());
    add_row(launcher, "Configuração", path_text(inputs.config_path));
    add_row(launcher, "Logs", path_text(inputs.logs_dir));

    SystemInfoSection os{"Sistema operacional", {}};
    add_row(os, "Distribuição", distribution(root));
    add_row(os, "Kernel", read_trimmed_file(root / "proc/sys/kernel/osrelease").value_or(""));
    add_row(os, "Ambiente gráfico", graphical_environment());

    SystemInfoSection hardware{"Hardware", {}};
    add_row(hardware, "Processador", processor(root));
    add_row(hardware, "Memória RAM", memory(root));
    const fs::path drm = root / "sys/class/drm";
    std::vector<std::string> cards;
    std::error_code ec;
    // A missing directory sets `ec` and leaves `cards` empty, which ends in a single placeholder
    // row below.
    for (fs::directory_iterator it(drm, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (is_drm_card_name(name)) cards.push_back(name);
    }
    // Directory order is unspecified, so sorting keeps the numbering steady between reports. The
    // order is textual: "card10" comes before "card2".
    std::ranges::sort(cards);
    const auto gpus = describe_gpus(drm, cards, nvidia_driver_version(root));
    if (gpus.empty()) add_row(hardware, "Placa de vídeo", "");
    // Numbers start with the second card: "Placa de vídeo", then "Placa de vídeo 2".
    for (std::size_t i = 0; i < gpus.size(); ++i)
        add_row(hardware, i == 0 ? std::string("Placa de vídeo") : fmt::format("Placa de vídeo {}", i + 1), gpus[i]);
    add_row(hardware, "Threads lógicas", logical_threads());

    SystemInfoSection storage{"Armazenamento", {}};
    for (const auto& [label, path] : inputs.library_folders) {
        // When the space cannot be read, the folder still gets its row, with its path and
        // "Indisponível".
        const auto space = base::disk_space_at(path);
        const std::string space_text = space ? fmt::format("{} livres de {}", base::format_bytes(space->available),
                                                           base::format_bytes(space->total))
                                             : std::string("Indisponível");
        add_row(storage, label, fmt::format("{} — {}", path_text(path), space_text));
    }
    if (inputs.library_folders.empty()) add_row(storage, "Pastas de biblioteca", "Nenhuma configurada");

    return {std::move(launcher), std::move(os), std::move(hardware), std::move(storage)};
}

// Each section ends with an empty line, the last one included. Values are written unescaped, so a
// line break inside one would show up as an extra line.
std::string system_info_to_text(const std::vector<SystemInfoSection>& sections) {
    std::string text;
    for (const auto& section : sections) {
        text += fmt::format("== {} ==\n", section.title);
        for (const auto& [label, value] : section.rows) text += fmt::format("{}: {}\n", label, value);
        text += '\n';
    }
    return text;
}

// Both outcomes carry a message in the interface language: the saved path on success, the system's
// error text and number on failure.
std::expected<std::string, std::string> save_system_info(std::string_view text) {
    const auto failed = [](const std::error_code& error) {
        return std::unexpected(
            fmt::format("Não foi possível salvar: {} (os error {})", error.message(), error.value()));
    };
    const fs::path dir = base::logs_dir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return failed(ec);
    // The name is fixed, so each save replaces the previous report.
    const fs::path file = dir / "informacoes-do-sistema.txt";
    // Whole or not at all, and never through a link left under its name.
    if (auto written = base::write_file_atomically(file, fs::path(file) += ".tmp", text, 0644); !written)
        return failed(written.error());
    return "Salvo em " + path_text(file);
}

}  // namespace halvenport::core::desktop
