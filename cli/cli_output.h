// Standard output through one large buffer, so that millions of rows cost few writes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace cli {

class COutput {
public:
    explicit COutput(int fd);
    COutput(const COutput&) = delete;
    COutput& operator=(const COutput&) = delete;

    // A pointer with room for size bytes (at most kMaxReserve), flushing first if needed;
    // Commit then counts the bytes written there.
    static constexpr std::size_t kMaxReserve = 256;
    char* Reserve(std::size_t size) {
        if (m_capacity - m_used < size) {
            Flush();
        }
        return m_data + m_used;
    }
    void Commit(std::size_t size) { m_used += size; }

    void Append(const char* text, std::size_t size);
    void Append(const std::string& text) { Append(text.data(), text.size()); }

    // Writes what is buffered. False, with the reason in Error(), once any write failed;
    // later output is then dropped.
    bool Flush();
    const std::string& Error() const { return m_error; }

private:
    int m_fd;
    std::unique_ptr<char[]> m_large;
    char m_small[4 * kMaxReserve];
    char* m_data;
    std::size_t m_capacity;
    std::size_t m_used = 0;
    std::string m_error;
};

} // namespace cli
