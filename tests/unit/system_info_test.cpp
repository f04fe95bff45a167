/*
 * Builds the system report from a throw-away directory tree that stands in for / and compares its
 * sections and rows with literal text. The tests write the files under etc, proc and sys that the
 * report reads, then hand the tree's path to build_system_info as its root. The desktop variables,
 * the free disk space and the thread count do not come from that tree, so they are set through the
 * environment, bracketed by two readings or checked loosely. Further tests call the small file
 * readers directly, turn sections into text, and save text below a logs directory named by an
 * environment variable.
 */
#include "core/desktop/system_info.hpp"

#include "base/format.hpp"
#include "base/process.hpp"
#include "desktop_fixture.hpp"
#include "poll.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace halvenport {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::ScopedEnv;
using test::TempDir;

// A tree standing in for /, holding only what a test writes into it.
class FakeRoot {
public:
    // Creates the missing parent directories and replaces an earlier file of that name. `relative`
    // must not begin with a slash: the path operator would then drop the temporary directory and
    // the write would go to the real system.
    void write(const std::string& relative, std::string_view text) const {
        const fs::path file = m_dir.path() / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // A graphics card with its ids and, unless empty, the driver its link names.
    void card(const std::string& name, const char* vendor, const char* device, const char* driver) const {
        // A null id leaves its file out altogether, which differs from an empty string: that would
        // create an empty file.
        if (vendor) write("sys/class/drm/" + name + "/device/vendor", vendor);
        if (device) write("sys/class/drm/" + name + "/device/device", device);
        // Needed for a card with neither id, and for the link below, whose parent directory has to
        // exist.
        fs::create_directories(path() / "sys/class/drm" / name / "device");
        // Nothing exists at the link's target, so the driver name in a report can come only from
        // the text of the link, not from following it.
        if (driver)
            fs::create_directory_symlink(fs::path("../../../bus/pci/drivers") / driver,
                                         path() / "sys/class/drm" / name / "device" / "driver");
    }
    const fs::path& path() const { return m_dir.path(); }

private:
    TempDir m_dir;
};

using Rows = std::vector<std::pair<std::string, std::string>>;

// The config and logs paths are expected back verbatim in the first section. They need not exist
// on the machine running the test.
core::desktop::SystemInfoInputs inputs() {
    return {.config_path = "/home/ana/.config/halvenport/config.json",
            .logs_dir = "/home/ana/.local/share/halvenport/logs",
            .library_folders = {}};
}

TEST(SystemInfoReport, TwoCardsAndEveryOtherSource) {
    FakeRoot root;
    // PRETTY_NAME wins over NAME although it comes second, and its quotes are dropped.
    root.write("etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    // A decoy: "Other" would appear in the report if this file were preferred to the one in etc.
    root.write("usr/lib/os-release", "PRETTY_NAME=\"Other\"\n");
    root.write("proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
    // Two model names, as a machine with several processors lists them: the first is taken and the
    // blanks after it are trimmed.
    root.write("proc/cpuinfo", "processor\t: 0\nmodel name\t: AMD Ryzen 7 5800X 8-Core Processor  \nmodel name\t: x\n");
    // The plus sign before the available amount must not stop it from being parsed.
    root.write("proc/meminfo", "MemTotal:       16384000 kB\nMemFree: 1 kB\nMemAvailable:    +8192000 kB\n");
    // Just the version number is picked out of this banner. It is appended to the nvidia driver of
    // the second card and not to the i915 driver of the first.
    root.write("proc/driver/nvidia/version",
               "NVRM version: NVIDIA UNIX x86_64 Kernel Module  550.54.14  Thu Feb 22 01:44:30 UTC 2024\r\nGCC\n");
    // This card's ids end in a newline and the next card's do not; both forms must give the same
    // kind of row.
    root.card("card0", "0x8086\n", "0x46a6\n", "i915");
    root.card("card1", "0x10de", "0x2684", "nvidia");
    // A connector and a render node, which are not cards. If they were counted, the hardware
    // section would have seven rows instead of five.
    root.card("card0-DP-1", "0x8086", "0x1", "x");
    root.card("renderD128", "0x8086", "0x1", "x");
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "GNOME");
    ScopedEnv session("XDG_SESSION_TYPE", "wayland");

    TempDir library;
    auto in = inputs();
    // The second folder's name ends in a byte that is not valid UTF-8. Its row must still appear,
    // with U+FFFD (ef bf bd) in place of that byte.
    in.library_folders = {{"Biblioteca Padrão", library.path()}, {"Externo", "/nonexistent-\xff"}};
    // Other programs write to the same disk meanwhile, so the free space is known only between two readings.
    const auto space_before = *base::disk_space_at(library.path());
    const auto report = core::desktop::build_system_info("0.3.19", in, root.path());
    const auto space_after = *base::disk_space_at(library.path());

    ASSERT_EQ(report.size(), 4u);
    EXPECT_EQ(report[0].title, "Halvenport");
    // Whole row lists are compared, so an extra, missing or reordered row fails as well as a wrong
    // value.
    EXPECT_EQ(report[0].rows, (Rows{{"Versão", "v0.3.19"},
                                    {"Plataforma", "linux (x86_64)"},
                                    {"Compilação", "release"},
                                    {"Executável", base::current_executable()->string()},
                                    {"Configuração", "/home/ana/.config/halvenport/config.json"},
                                    {"Logs", "/home/ana/.local/share/halvenport/logs"}}));
    EXPECT_EQ(report[1].title, "Sistema operacional");
    EXPECT_EQ(report[1].rows, (Rows{{"Distribuição", "Debian GNU/Linux 12 (bookworm)"},
                                    {"Kernel", "6.1.0-18-amd64"},
                                    {"Ambiente gráfico", "GNOME (wayland)"}}));
    EXPECT_EQ(report[2].title, "Hardware");
    ASSERT_EQ(report[2].rows.size(), 5u);
    EXPECT_EQ(report[2].rows[0],
              (std::pair<std::string, std::string>{"Processador", "AMD Ryzen 7 5800X 8-Core Processor"}));
    // The file counts in kB, meaning 1024 bytes, while format_bytes takes bytes.
    EXPECT_EQ(report[2].rows[1].second,
              base::format_bytes(16384000ull * 1024) + " (" + base::format_bytes(8192000ull * 1024) + " disponíveis)");
    EXPECT_EQ(report[2].rows[2],
              (std::pair<std::string, std::string>{"Placa de vídeo", "Intel [8086:46a6] — driver i915"}));
    EXPECT_EQ(report[2].rows[3], (std::pair<std::string, std::string>{"Placa de vídeo 2",
                                                                      "NVIDIA [10de:2684] — driver nvidia 550.54.14"}));
    EXPECT_EQ(report[2].rows[4].first, "Threads lógicas");
    EXPECT_GT(std::stoi(report[2].rows[4].second), 0);

    EXPECT_EQ(report[3].title, "Armazenamento");
    ASSERT_EQ(report[3].rows.size(), 2u);
    EXPECT_EQ(report[3].rows[0].first, "Biblioteca Padrão");
    const std::string head = library.path().string() + " — ";
    const std::string tail = " livres de " + base::format_bytes(space_before.total);
    const std::string& folder = report[3].rows[0].second;
    // This has to stop the test: with a shorter text the subtraction below would wrap around, and
    // substr could throw.
    ASSERT_TRUE(folder.starts_with(head) && folder.ends_with(tail)) << folder;
    const std::string free_text = folder.substr(head.size(), folder.size() - head.size() - tail.size());
    // The free space may have grown or shrunk between the readings, so the bounds are sorted.
    // minmax returns references, valid here because both arguments are members of locals.
    const auto [least, most] = std::minmax(space_before.available, space_after.available);
    const std::string least_text = base::format_bytes(least), most_text = base::format_bytes(most);
    const auto unit_of = [](const std::string& text) { return text.substr(text.find(' ')); };
    const auto number_of = [](const std::string& text) { return std::stod(text.substr(0, text.find(' '))); };
    // Numbers are compared only when the three texts share a unit, since 999 of a smaller unit
    // would otherwise rank above 1 of the next. When the readings straddle a unit, the text must
    // equal one of the ends.
    const bool between = unit_of(free_text) == unit_of(least_text) && unit_of(free_text) == unit_of(most_text) &&
                         number_of(least_text) <= number_of(free_text) && number_of(free_text) <= number_of(most_text);
    EXPECT_TRUE(free_text == least_text || free_text == most_text || between)
        << free_text << " not within " << least_text << " .. " << most_text;
    EXPECT_EQ(report[3].rows[1].first, "Externo");
    EXPECT_TRUE(report[3].rows[1].second.starts_with("/nonexistent-\xef\xbf\xbd — ")) << report[3].rows[1].second;
}

TEST(SystemInfoReport, MissingSourcesReadUnknown) {
    FakeRoot root;
    // The second file is read only when the first cannot be.
    root.write("etc/os-release", "NAME=Debian\n");
    root.write("usr/lib/os-release", "PRETTY_NAME=\"Debian\"\n");
    root.write("proc/cpuinfo", "model name without a colon\n");
    // With no MemAvailable line the total stands alone, without the part in parentheses.
    root.write("proc/meminfo", "MemTotal: 2048 kB\n");
    // U+3000 is a wide space outside ASCII. Trimming has to remove it too, which leaves an empty
    // text that counts as unknown.
    root.write("proc/sys/kernel/osrelease", " \u3000\n");
    // Covers three fallbacks at once: a vendor without a known name becomes "GPU", the id 0x7 is
    // padded to 0007, and a missing link reads "sem driver".
    root.card("card0", "0x1b36", "0x7", nullptr);
    root.card("card1", nullptr, "0x1", "virtio");  // no vendor: no row, and it is not counted
    // With just the session type known, it is shown bare instead of in parentheses.
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", nullptr);
    ScopedEnv session("XDG_SESSION_TYPE", "wayland");

    const auto report = core::desktop::build_system_info("0.3.19", inputs(), root.path());
    EXPECT_EQ(report[1].rows,
              (Rows{{"Distribuição", "Desconhecido"}, {"Kernel", "Desconhecido"}, {"Ambiente gráfico", "wayland"}}));
    ASSERT_EQ(report[2].rows.size(), 4u);
    EXPECT_EQ(report[2].rows[0].second, "Desconhecido");
    EXPECT_EQ(report[2].rows[1].second, base::format_bytes(2048ull * 1024));
    EXPECT_EQ(report[2].rows[2],
              (std::pair<std::string, std::string>{"Placa de vídeo", "GPU [1b36:0007] — driver sem driver"}));
    EXPECT_EQ(report[3].rows, (Rows{{"Pastas de biblioteca", "Nenhuma configurada"}}));
}

// The placeholder keeps the video row in place: processor, memory, one card row, then the threads
// at index 3.
TEST(SystemInfoReport, NoCardsGiveOneUnknownRowBeforeTheThreads) {
    FakeRoot root;
    const auto report = core::desktop::build_system_info("0.3.19", inputs(), root.path());
    ASSERT_EQ(report[2].rows.size(), 4u);
    EXPECT_EQ(report[2].rows[2], (std::pair<std::string, std::string>{"Placa de vídeo", "Desconhecido"}));
    EXPECT_EQ(report[2].rows[3].first, "Threads lógicas");
}

TEST(SystemInfoReport, ReadersTable) {
    EXPECT_TRUE(core::desktop::is_drm_card_name("card0"));
    EXPECT_TRUE(core::desktop::is_drm_card_name("card12"));
    // The name must be "card" in lower case followed by digits and nothing else; "card" without a
    // number is refused.
    for (const char* name : {"card", "card0-DP-1", "renderD128", "cardx", "Card0"})
        EXPECT_FALSE(core::desktop::is_drm_card_name(name)) << name;

    FakeRoot root;
    // The 0x prefix is optional and a trailing newline is ignored, but at least one digit is
    // needed, so "0x" gives no id rather than 0.
    const struct {
        const char* text;
        std::optional<std::uint32_t> id;
    } ids[] = {{"0x10de\n", 0x10de}, {"8086", 0x8086}, {"0x", std::nullopt}, {"zz", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : ids) {
        root.write("id", c.text);
        EXPECT_EQ(core::desktop::read_sysfs_hex_id(root.path() / "id"), c.id) << c.text;
    }
    // The key is matched together with its colon, so MemTotalX is passed over, and the first of
    // two equal keys wins: 7, not 9. A value that is no number and an absent key both give
    // nullopt.
    root.write("meminfo", "MemTotalX: 5 kB\nMemTotal: 7 kB\nMemTotal: 9 kB\nBad: x kB\n");
    EXPECT_EQ(core::desktop::read_meminfo_kb(root.path() / "meminfo", "MemTotal:"), 7u);
    EXPECT_EQ(core::desktop::read_meminfo_kb(root.path() / "meminfo", "Bad:"), std::nullopt);
    EXPECT_EQ(core::desktop::read_meminfo_kb(root.path() / "meminfo", "Swap:"), std::nullopt);
    // Invalid UTF-8 makes the whole file unreadable here, just like a missing file, unlike a
    // folder path in the report, where the bad byte is replaced.
    root.write("bad-utf8", "\xff\xfe");
    EXPECT_EQ(core::desktop::read_trimmed_file(root.path() / "bad-utf8"), std::nullopt);
    EXPECT_EQ(core::desktop::read_trimmed_file(root.path() / "missing"), std::nullopt);
}

// The last section is closed by an empty line as well, so sections can be joined without a special
// case.
TEST(SystemInfoReport, TextFormEndsWithAnEmptyLine) {
    const std::vector<core::desktop::SystemInfoSection> sections = {{"A", {{"x", "1"}, {"y", "2"}}},
                                                                    {"B", {{"z", "3"}}}};
    EXPECT_EQ(core::desktop::system_info_to_text(sections), "== A ==\nx: 1\ny: 2\n\n== B ==\nz: 3\n\n");
}

// The window opens the logs folder after a save, as every folder opens; saving opens nothing itself.
TEST(SystemInfoSave, WritesTheFileOverAnEarlierOne) {
    test::DesktopHome home;
    TempDir logs;
    // The inner logs directory does not exist yet, so the first save has to create it.
    ScopedEnv logs_env("HALVENPORT_LOGS_DIR", (logs.path() / "logs").c_str());
    const fs::path file = logs.path() / "logs" / "informacoes-do-sistema.txt";
    EXPECT_EQ(core::desktop::save_system_info("first\n"), "Salvo em " + file.string());
    EXPECT_EQ(core::desktop::save_system_info("== A ==\nx: 1\n\n"), "Salvo em " + file.string());
    // Had the second save appended, "first" would still stand at the start.
    EXPECT_EQ(read_text(file), "== A ==\nx: 1\n\n");
    EXPECT_TRUE(home.calls().empty());
}

// Root ignores permissions, so the failing directory lies below a regular file.
TEST(SystemInfoSave, ADirectoryBelowAFileFailsWithTheSystemsText) {
    TempDir dir;
    std::ofstream(dir.path() / "file") << "x";
    // Creating a directory below a regular file gives ENOTDIR, which is 20 on Linux, whichever
    // user runs the test.
    ScopedEnv logs_env("HALVENPORT_LOGS_DIR", (dir.path() / "file" / "logs").c_str());
    EXPECT_EQ(core::desktop::save_system_info("text"),
              std::unexpected(std::string("Não foi possível salvar: Not a directory (os error 20)")));
}

}  // namespace
}  // namespace halvenport
