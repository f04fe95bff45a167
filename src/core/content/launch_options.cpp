/*
 * Turns a line of launch options into environment variables, wrapper words and arguments. The text
 * is first split into words with shell-like quoting, nothing being expanded, and the words are
 * then divided around the marker. Quotes are gone by that second step, so a quoted marker or
 * assignment counts like a bare one. An error in either step returns a message and no partial
 * options.
 */
#include "core/content/launch_options.hpp"

#include "base/logging.hpp"
#include "base/text.hpp"

#include <algorithm>
#include <optional>

namespace halvenport::core::content::launch_options {

namespace {

const base::Logger& launch_options_log() {
    static const base::Logger logger("halvenport::core::launch_options");
    return logger;
}

// Reads one code point from UTF-8 at `pos` and moves past it. Bytes that do not form a sequence are
// taken one at a time, so nothing is lost from a malformed line.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 1;
    char32_t value = lead;
    // The lead byte gives the length and its payload bits; each later byte adds six. For 0xC3
    // 0xA9, 0x03 shifted by six plus 0x29 gives 0xE9.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    }
    if (length == 1 || pos + length > text.size()) {
        ++pos;
        return lead;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[pos + i]);
        // Only the lead byte is consumed here, so a quote or space right after a broken sequence
        // still does its own job.
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return lead;
        }
        value = (value << 6) | (c & 0x3F);
    }
    pos += length;
    return value;
}

}  // namespace

bool is_env_name(std::string_view name) {
    if (name.empty() || (name.front() >= '0' && name.front() <= '9')) return false;
    return std::ranges::all_of(name, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::expected<std::vector<std::string>, std::string> split_launch_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: `a '' b` gives three words, while a run of
    // spaces adds none.
    bool started = false;
    std::size_t pos = 0;
    // The bytes of the code point just read, appended as they stand.
    auto take = [&](std::size_t from) { word.append(text.substr(from, pos - from)); };

    while (pos < text.size()) {
        const std::size_t from = pos;
        const char32_t c = next_code_point(text, pos);
        if (base::is_white_space(c)) {
            if (started) words.push_back(std::exchange(word, {}));
            started = false;
        } else if (c == '\'') {
            started = true;
            // A plain byte search is enough, as no byte of a multi-byte UTF-8 character equals an
            // ASCII quote. Backslashes in between stay literal.
            const std::size_t close = text.find('\'', pos);
            if (close == std::string_view::npos) return std::unexpected("aspas simples sem fechamento");
            word.append(text.substr(pos, close - pos));
            pos = close + 1;
        } else if (c == '"') {
            started = true;
            for (;;) {
                if (pos >= text.size()) return std::unexpected("aspas duplas sem fechamento");
                const char d = text[pos++];
                if (d == '"') break;
                if (d != '\\') {
                    word.push_back(d);
                    continue;
                }
                if (pos >= text.size()) return std::unexpected("aspas duplas sem fechamento");
                const char e = text[pos];
                if (e == '"' || e == '$' || e == '\\' || e == '`') {
                    word.push_back(e);
                    ++pos;
                } else {
                    // `pos` stays on the next character, so `"\n"` keeps both the backslash and
                    // the n.
                    word.push_back('\\');  // the next character is read on its own, as it stands
                }
            }
        } else if (c == '\\') {
            started = true;
            if (pos >= text.size()) {
                word.push_back('\\');
            } else {
                const std::size_t escaped = pos;
                // Steps over a whole code point, so an escaped multi-byte space stays in the word
                // in one piece.
                next_code_point(text, pos);
                take(escaped);
            }
        } else {
            started = true;
            take(from);
        }
    }
    if (started) words.push_back(std::move(word));
    return words;
}

std::expected<LaunchOptions, std::string> parse_launch_options(std::string_view text) {
    auto words = split_launch_words(text);
    if (!words) return std::unexpected(std::move(words.error()));

    LaunchOptions options;
    const auto marker = std::ranges::find(*words, kCommandMarker);
    // Without a marker even `A=1` is an argument, not a variable.
    if (marker == words->end()) {
        options.args = std::move(*words);
        return options;
    }
    if (std::find(marker + 1, words->end(), kCommandMarker) != words->end())
        return std::unexpected(std::string(kCommandMarker) + " aparece mais de uma vez");
    options.args.assign(marker + 1, words->end());

    auto word = words->begin();
    for (; word != marker; ++word) {
        const std::size_t equals = word->find('=');
        // The first word that is not an assignment starts the wrapper, so in `A=1 env B=2` before
        // the marker, `B=2` stays with `env`.
        if (equals == std::string::npos) break;
        std::string name = word->substr(0, equals);
        if (!is_env_name(name)) break;
        if (name.starts_with(kReservedPrefix)) {
            launch_options_log().warn({{"key", name}}, "Launch options: reserved environment variable ignored");
            continue;
        }
        // Split at the first equals sign: `A=b=c` sets A to `b=c`, and `A=` sets it to an empty
        // value.
        options.env.emplace_back(std::move(name), word->substr(equals + 1));
    }
    options.wrapper.assign(word, marker);
    return options;
}

}  // namespace halvenport::core::content::launch_options
