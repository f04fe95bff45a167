/*
 * Splits a byte stream into size-limited UTF-8 lines, with read_line draining the buffer that fill
 * refills, and writes whole byte strings to a socket.
 */
#include "orvek/line_io.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "json/utf8.hpp"
#include "orvek/protocol.hpp"

namespace orvek {

bool LineReader::fill() {
    for (;;) {
        const ssize_t got = ::read(m_fd, m_buffer.data(), m_buffer.size());
        if (got < 0 && errno == EINTR) continue;
        // A read error ends the stream for good, just as end of file does.
        if (got <= 0) {
            m_eof = true;
            return false;
        }
        m_start = 0;
        m_end = static_cast<std::size_t>(got);
        return true;
    }
}

bool LineReader::read_line(std::string& line) {
    line.clear();
    for (;;) {
        if (m_start == m_end && (m_eof || !fill())) {
            // The end of the stream: what was read so far is the last line.
            if (line.empty()) return false;
            break;
        }
        const char* begin = m_buffer.data() + m_start;
        const char* end = m_buffer.data() + m_end;
        const char* newline = std::find(begin, end, '\n');
        const bool complete = newline != end;
        const char* stop = complete ? newline + 1 : end;
        // Never hold more than one byte beyond the limit.
        const std::size_t room = kMaxLineBytes + 1 - line.size();
        // One byte of room past the limit lets the check below tell a full line from an overlong
        // one. The newline counts too, so kMaxLineBytes - 1 bytes of text plus '\n' still pass.
        const std::size_t take = std::min(static_cast<std::size_t>(stop - begin), room);
        line.append(begin, take);
        m_start += take;
        if (line.size() > kMaxLineBytes) return false;
        if (complete) break;
    }
    return halvenport::json::is_utf8(line);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a closed peer an error return here instead of a SIGPIPE that would
        // end the process.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

}  // namespace orvek
