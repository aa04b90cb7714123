// The parts of the file layer that read the same on every system; the rest is in
// sys_file_posix.cpp or sys_file_win32.cpp.
#include "core/sys_file.h"

#include <cerrno>

namespace sysio {

int LastError() {
    return errno;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        m_handle = other.m_handle;
        other.m_handle = kNone;
    }
    return *this;
}

} // namespace sysio
