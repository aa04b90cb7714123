#include "cli/cli_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <unistd.h>

namespace cli {

namespace {

// Large enough that the writes cost nothing next to formatting the rows.
constexpr std::size_t kLargeBuffer = std::size_t{1} << 20;

} // namespace

COutput::COutput(int fd) : m_fd(fd), m_large(new (std::nothrow) char[kLargeBuffer]) {
    // Short of memory, the small buffer still gets every byte out.
    m_data = m_large ? m_large.get() : m_small;
    m_capacity = m_large ? kLargeBuffer : sizeof m_small;
}

void COutput::Append(const char* text, std::size_t size) {
    while (size > 0) {
        if (m_used == m_capacity) {
            Flush();
        }
        const std::size_t n = std::min(size, m_capacity - m_used);
        std::memcpy(m_data + m_used, text, n);
        m_used += n;
        text += n;
        size -= n;
    }
}

bool COutput::Flush() {
    std::size_t done = 0;
    while (m_error.empty() && done < m_used) {
        const ssize_t n = ::write(m_fd, m_data + done, m_used - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            m_error = n < 0 ? std::strerror(errno) : "nothing could be written";
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    m_used = 0;
    return m_error.empty();
}

} // namespace cli
