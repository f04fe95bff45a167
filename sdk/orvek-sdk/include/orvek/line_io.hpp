#pragma once

// Line framing on a stream socket, shared by the library and the launcher's server: lines of at most
// 65,536 bytes with their line feed, checked to be UTF-8, and whole-line writes that never raise
// SIGPIPE.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvek {

class LineReader {
public:
    explicit LineReader(int fd) : m_fd(fd), m_buffer(kBufferSize) {}
    // Starts with bytes already taken from `fd` by someone else; they come before anything read later.
    LineReader(int fd, std::string_view already_read)
        : m_fd(fd), m_buffer(already_read.begin(), already_read.end()), m_end(already_read.size()) {
        if (m_buffer.size() < kBufferSize) m_buffer.resize(kBufferSize);
    }

    // The next line, its line feed included when it had one (bytes before the end of the stream form a
    // last line). False when the connection ends: the end of the stream with nothing read, a read
    // error, a line over the limit, or bytes that are not UTF-8.
    bool read_line(std::string& line);

private:
    static constexpr std::size_t kBufferSize = 8192;
    bool fill();

    int m_fd;
    std::vector<char> m_buffer;
    std::size_t m_start = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
};

// Writes all of `bytes`, retrying partial and interrupted writes; a write of zero bytes or any other
// error is a failure. Never raises SIGPIPE.
bool write_all(int fd, std::string_view bytes);

}  // namespace orvek
