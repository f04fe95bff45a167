// Fuzz target of the local notices (driver: fuzz_driver.hpp; seeds: tests/data/fuzz/local_notices).
//
// Each input is the first read of a local connection (at most 256 bytes, as the listeners read it): a
// second start's command and an older game's hosting notice. Besides crashes: a launch command names
// only a game id of letters, digits, '-' and '_'; a notice's fields hold no white space and a game id
// of at most 64 bytes; a notice whose token is not the session's is never accepted.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/logging.hpp"
#include "core/desktop/instance.hpp"
#include "core/realtime/hosting.hpp"
#include "fuzz_driver.hpp"

namespace {

using namespace halvenport;
using fuzz::fail;

constexpr std::size_t kFirstRead = 256;

bool has_space(std::string_view text) {
    return text.find_first_of(" \t\n\r\f\v") != std::string_view::npos;
}

void run(const std::string& input) {
    if (const auto command = core::desktop::instance::parse_instance_command(input);
        command && command->launch_game_id) {
        for (const char c : *command->launch_game_id) {
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
                fail("a launch command names an id with other characters");
        }
    }
    const auto notice = core::realtime::hosting::parse_hosting_notice(input);
    if (!notice) return;
    if (notice->game_id.empty() || notice->game_id.size() > 64 || has_space(notice->game_id))
        fail("a notice's game id is empty, too long or holds white space");
    if (notice->address.empty() || has_space(notice->address)) fail("a notice's address is empty or holds white space");
    if (notice->token && (notice->token->empty() || has_space(*notice->token)))
        fail("a notice's token is empty or holds white space");
    const core::realtime::hosting::RunningSession session{notice->game_id, "session-token"};
    const auto verdict = core::realtime::hosting::judge_hosting_notice(*notice, session);
    if (notice->token && *notice->token != "session-token" &&
        verdict != core::realtime::hosting::Verdict::invalid_token)
        fail("a notice with another token is not refused");
}

}  // namespace

int main(int argc, char** argv) {
    // The parsers log every notice; the records go nowhere here.
    const auto logs = std::filesystem::temp_directory_path() / ("fuzz-local-notices-" + std::to_string(::getpid()));
    auto guard = base::init_logging_at(logs, *base::LogFilter::parse("off"), false);
    const int result = fuzz::run_fuzzer(argc, argv,
                                        {.name = "local_notices",
                                         .corpus_dir = HP_FUZZ_CORPUS_DIR,
                                         .tokens = {"SHOW", "LAUNCH ", "HOSTING ", " ", "\t", "\v", "\f", "\xc2\xa0",
                                                    "\xef\xbf\xbd", "session-token", std::string(64, 'g')},
                                         .max_size = kFirstRead,
                                         .run = run});
    guard = {};
    std::filesystem::remove_all(logs);
    return result;
}
