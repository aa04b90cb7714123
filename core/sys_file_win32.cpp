// The file layer on Windows: wide-character calls on UTF-16 paths, binary handles,
// share modes for the exclusive open, ReplaceFileW/MoveFileExW for replacing a file and
// FlushFileBuffers for the flush.
#include "core/sys_file.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include <windows.h>

namespace sysio {
namespace {

// Windows' codes that have no errno of the same meaning keep their own number above this.
constexpr int kWin32Base = 0x10000;

int ErrnoOf(DWORD code) {
    switch (code) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
        return EINVAL;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
        return EIO;
    default:
        return kWin32Base + static_cast<int>(code);
    }
}

// Records the failure of the Windows call just made; false for the caller to return.
bool Fail() {
    errno = ErrnoOf(GetLastError());
    return false;
}

bool FailWith(int error) {
    errno = error;
    return false;
}

std::wstring Wide(const std::string& text, bool& ok) {
    ok = true;
    if (text.empty()) {
        return std::wstring();
    }
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        ok = false;
        return std::wstring();
    }
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) {
        ok = false;
        return std::wstring();
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), n);
    // A NUL inside the name would cut it short on the way down.
    ok = wide.find(L'\0') == std::wstring::npos;
    return wide;
}

std::string Narrow(const wchar_t* text, int size) {
    if (size <= 0) {
        return std::string();
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
        return std::string();
    }
    std::string narrow(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, size, narrow.data(), n, nullptr, nullptr);
    return narrow;
}

// A path in UTF-16, or false with errno set when it is not valid UTF-8.
bool WidePath(const std::string& path, std::wstring& wide) {
    bool ok = false;
    wide = Wide(path, ok);
    if (!ok || wide.empty()) {
        return FailWith(ok ? ENOENT : EILSEQ);
    }
    return true;
}

HANDLE H(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle for looking at the file only; folders open too.
HANDLE OpenForQuery(const std::wstring& path, bool followLinks) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (!followLinks) {
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    }
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags,
                       nullptr);
}

bool FillInfo(HANDLE handle, Info& info) {
    info = Info();
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
            return Fail();
        }
        info.kind = Kind::Other; // a device, a pipe, the console
        return true;
    }
    BY_HANDLE_FILE_INFORMATION fi{};
    if (!GetFileInformationByHandle(handle, &fi)) {
        return Fail();
    }
    info.kind =
        (fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::Directory : Kind::Regular;
    info.size = (std::uint64_t{fi.nFileSizeHigh} << 32) | fi.nFileSizeLow;
    info.device = fi.dwVolumeSerialNumber;
    info.fileId = (std::uint64_t{fi.nFileIndexHigh} << 32) | fi.nFileIndexLow;
    // 100 ns steps since 1601.
    const std::int64_t ticks =
        static_cast<std::int64_t>((std::uint64_t{fi.ftLastWriteTime.dwHighDateTime} << 32) |
                                  fi.ftLastWriteTime.dwLowDateTime);
    constexpr std::int64_t kTicksTo1970 = 116444736000000000;
    info.mtimeNs = (ticks - kTicksTo1970) * 100;
    info.writable = (fi.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    info.synthetic = false;
    info.mode = 0;
    info.owner = 0;
    info.links = fi.nNumberOfLinks;
    return true;
}

// ReadFile and WriteFile move at most a DWORD's worth at once.
constexpr std::size_t kMaxStep = std::size_t{1} << 30;

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

} // namespace

std::string ErrorText(int error) {
    // The texts of the GNU C library, so that messages read the same on every system.
    switch (error) {
    case 0:
        return "Success";
    case ENOENT:
        return "No such file or directory";
    case EACCES:
        return "Permission denied";
    case EBUSY:
        return "Device or resource busy";
    case EROFS:
        return "Read-only file system";
    case ENOSPC:
        return "No space left on device";
    case EEXIST:
        return "File exists";
    case ENOMEM:
        return "Cannot allocate memory";
    case ENOTDIR:
        return "Not a directory";
    case EISDIR:
        return "Is a directory";
    case ENAMETOOLONG:
        return "File name too long";
    case EXDEV:
        return "Invalid cross-device link";
    case ENOTEMPTY:
        return "Directory not empty";
    case EINVAL:
        return "Invalid argument";
    case EMFILE:
        return "Too many open files";
    case EPIPE:
        return "Broken pipe";
    case EBADF:
        return "Bad file descriptor";
    case EIO:
        return "Input/output error";
    case EILSEQ:
        return "Invalid or incomplete multibyte or wide character";
    case EFBIG:
        return "File too large";
    case EINTR:
        return "Interrupted system call";
    case EAGAIN:
        return "Resource temporarily unavailable";
    default:
        break;
    }
    if (error > kWin32Base) {
        wchar_t* text = nullptr;
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                           FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, static_cast<DWORD>(error - kWin32Base), 0,
                                       reinterpret_cast<LPWSTR>(&text), 0, nullptr);
        std::string message = n > 0 ? Narrow(text, static_cast<int>(n)) : std::string();
        LocalFree(text);
        // The system ends its texts with a full stop and a line break.
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                    message.back() == '.' || message.back() == ' ')) {
            message.pop_back();
        }
        return message.empty() ? "Windows error " + std::to_string(error - kWin32Base) : message;
    }
    return std::error_code(error, std::generic_category()).message();
}

bool IsOutOfSpace(int error) {
    return error == ENOSPC;
}

bool IsInUse(int error) {
    return error == EBUSY;
}

File File::Open(const std::string& path, unsigned flags) {
    std::wstring wide;
    if (!WidePath(path, wide)) {
        return File();
    }
    DWORD access = 0;
    if ((flags & kRead) != 0) {
        access |= GENERIC_READ;
    }
    if ((flags & kWrite) != 0) {
        access |= GENERIC_WRITE;
        // A folder is refused for writing, as open() does.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            FailWith(EISDIR);
            return File();
        }
    }
    // Shared as a POSIX file is, unless the caller wants it to itself.
    const DWORD share = (flags & kExclusive) != 0 ? 0 : kShareAll;
    const DWORD disposition = (flags & kCreateNew) != 0 ? CREATE_NEW : OPEN_EXISTING;
    // Backup semantics, so that a folder opened for reading is told apart as open() does.
    DWORD attributes = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS;
    if ((flags & kNoFollow) != 0) {
        attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
    }
    // kPrivate: a new file takes the security its folder hands down, which in the user's
    // own folders is the user's alone.
    const HANDLE handle =
        CreateFileW(wide.c_str(), access, share, nullptr, disposition, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Fail();
        return File();
    }
    File file(reinterpret_cast<std::intptr_t>(handle));
    if ((flags & kNoFollow) != 0) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
            (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
            tag.ReparseTag == IO_REPARSE_TAG_SYMLINK) {
            file.Close();
            FailWith(ELOOP);
            return File();
        }
    }
    return file;
}

bool File::Stat(Info& info) const {
    return FillInfo(H(m_handle), info);
}

bool File::ReadAt(std::uint64_t offset, void* buf, std::size_t size) const {
    auto* bytes = static_cast<std::uint8_t*>(buf);
    std::size_t done = 0;
    while (done < size) {
        const DWORD step = static_cast<DWORD>(size - done < kMaxStep ? size - done : kMaxStep);
        OVERLAPPED at = At(offset + done);
        DWORD got = 0;
        if (!ReadFile(H(m_handle), bytes + done, step, &got, &at)) {
            return GetLastError() == ERROR_HANDLE_EOF ? FailWith(0) : Fail();
        }
        if (got == 0) {
            return FailWith(0);
        }
        done += got;
    }
    return true;
}

bool File::WriteAt(std::uint64_t offset, const void* buf, std::size_t size) const {
    const auto* bytes = static_cast<const std::uint8_t*>(buf);
    std::size_t done = 0;
    while (done < size) {
        const DWORD step = static_cast<DWORD>(size - done < kMaxStep ? size - done : kMaxStep);
        OVERLAPPED at = At(offset + done);
        DWORD put = 0;
        if (!WriteFile(H(m_handle), bytes + done, step, &put, &at)) {
            return Fail();
        }
        if (put == 0) {
            return FailWith(EIO);
        }
        done += put;
    }
    return true;
}

long long File::Read(void* buf, std::size_t size) const {
    const DWORD step = static_cast<DWORD>(size < kMaxStep ? size : kMaxStep);
    DWORD got = 0;
    if (!ReadFile(H(m_handle), buf, step, &got, nullptr)) {
        if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;
        }
        Fail();
        return -1;
    }
    return got;
}

bool File::Truncate(std::uint64_t size) const {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(H(m_handle), to, nullptr, FILE_BEGIN) || !SetEndOfFile(H(m_handle))) {
        return Fail();
    }
    return true;
}

bool File::Reserve(std::uint64_t /*offset*/, std::uint64_t /*size*/) const {
    // NTFS gives a file its clusters as it grows (SetEndOfFile), not lazily later.
    return true;
}

bool File::Sync() const {
    return FlushFileBuffers(H(m_handle)) ? true : Fail();
}

bool File::SetMode(std::uint32_t /*mode*/) const {
    // A replacement takes the attributes of the file it replaces (ReplaceFileW).
    return true;
}

bool File::Close() {
    if (m_handle == kNone) {
        return true;
    }
    const bool ok = CloseHandle(H(m_handle)) != 0;
    m_handle = kNone;
    return ok ? true : Fail();
}

bool Stat(const std::string& path, Info& info, bool followLinks) {
    std::wstring wide;
    if (!WidePath(path, wide)) {
        return false;
    }
    const HANDLE handle = OpenForQuery(wide, followLinks);
    if (handle == INVALID_HANDLE_VALUE) {
        return Fail();
    }
    bool ok = FillInfo(handle, info);
    if (ok && !followLinks) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
            (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
            tag.ReparseTag == IO_REPARSE_TAG_SYMLINK) {
            info.kind = Kind::Link;
        }
    }
    const int error = errno;
    CloseHandle(handle);
    errno = error;
    return ok;
}

namespace {

// Where Windows ends up after links, as a plain drive or UNC path; empty when that cannot
// be told.
std::string FinalPath(const std::wstring& wide) {
    const HANDLE handle = OpenForQuery(wide, true);
    if (handle == INVALID_HANDLE_VALUE) {
        Fail();
        return std::string();
    }
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetFinalPathNameByHandleW(
        handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    const int error = n == 0 ? ErrnoOf(GetLastError()) : 0;
    CloseHandle(handle);
    if (n == 0 || n >= buffer.size()) {
        FailWith(n == 0 ? error : ENAMETOOLONG);
        return std::string();
    }
    buffer.resize(n);
    // The final path comes as \\?\C:\... or \\?\UNC\server\share\...
    if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        buffer = L"\\\\" + buffer.substr(8);
    } else if (buffer.rfind(L"\\\\?\\", 0) == 0) {
        buffer = buffer.substr(4);
    }
    return Narrow(buffer.data(), static_cast<int>(buffer.size()));
}

} // namespace

std::string RealPath(const std::string& path) {
    std::wstring wide;
    if (!WidePath(path, wide)) {
        return path;
    }
    const std::string final = FinalPath(wide);
    return final.empty() ? path : final;
}

bool ResolveLink(const std::string& path, std::string& target, bool& isLink) {
    target = path;
    isLink = false;
    std::wstring wide;
    if (!WidePath(path, wide)) {
        return true; // nothing there to be a link; the caller's open says why
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return true;
    }
    isLink = true;
    target = FinalPath(wide);
    return !target.empty();
}

bool MayOpen(const std::string& path, unsigned flags) {
    std::wstring wide;
    if (!WidePath(path, wide)) {
        return false;
    }
    const DWORD access = (flags & kWrite) != 0 ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const HANDLE handle = CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return Fail();
    }
    CloseHandle(handle);
    return true;
}

bool Replace(const std::string& from, const std::string& to) {
    std::wstring wideFrom;
    std::wstring wideTo;
    if (!WidePath(from, wideFrom) || !WidePath(to, wideTo)) {
        return false;
    }
    // ReplaceFileW keeps what the replaced file had (attributes, security); with no file
    // there yet, a plain move does. Either way the move is written through.
    const DWORD kept = GetFileAttributesW(wideTo.c_str());
    if (kept != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileW(wideTo.c_str(), wideFrom.c_str(), nullptr, 0, nullptr, nullptr)) {
        // Not every implementation carries the attributes over (Wine's does not).
        if (GetFileAttributesW(wideTo.c_str()) != kept) {
            SetFileAttributesW(wideTo.c_str(), kept);
        }
        return true;
    }
    if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    return Fail();
}

bool Remove(const std::string& path) {
    std::wstring wide;
    if (!WidePath(path, wide)) {
        return false;
    }
    return DeleteFileW(wide.c_str()) ? true : Fail();
}

void SyncFolder(const std::string& /*folder*/) {
    // Folders cannot be flushed on Windows; the replace was written through.
}

std::uint32_t NewFileMode() {
    return 0;
}

std::size_t LastSeparator(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        return slash;
    }
    // "C:name" names a file in drive C's current folder.
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        return 1;
    }
    return std::string_view::npos;
}

unsigned long ProcessId() {
    return GetCurrentProcessId();
}

std::uint64_t CurrentUser() {
    return 0;
}

std::uint64_t AvailableMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return 0;
    }
    return status.ullAvailPhys != 0 ? status.ullAvailPhys : status.ullTotalPhys;
}

} // namespace sysio
