#include "tests/system/test_system.h"

#include <windows.h>

#include <cstdlib>

namespace {

std::wstring Wide(const std::string& text) {
    if (text.empty()) {
        return std::wstring();
    }
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// One argument as the C runtime's command-line parser reads it back: quoted when it holds
// a blank or a quote or is empty, with backslashes doubled where a quote follows them.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

HANDLE OpenInheritable(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof sa;
    sa.bInheritHandle = TRUE;
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& dir,
                      const std::string& outPath, const std::string& errPath) {
    ProgramRun run;
    if (argv.empty()) {
        return run;
    }
    std::wstring line;
    for (const std::string& arg : argv) {
        if (!line.empty()) {
            line += L' ';
        }
        AppendQuoted(line, Wide(arg));
    }
    const HANDLE in = OpenInheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = OpenInheritable(Wide(outPath), GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = OpenInheritable(Wide(errPath), GENERIC_WRITE, CREATE_ALWAYS);
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in;
        si.hStdOutput = out;
        si.hStdError = err;
        PROCESS_INFORMATION pi{};
        const std::wstring program = Wide(argv[0]);
        const std::wstring folder = Wide(dir);
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           folder.c_str(), &si, &pi)) {
            run.started = true;
            WaitForSingleObject(pi.hProcess, INFINITE);
            DWORD code = 0;
            if (GetExitCodeProcess(pi.hProcess, &code)) {
                run.exited = true;
                run.status = static_cast<int>(code);
            }
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
    for (HANDLE h : {in, out, err}) {
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }
    return run;
}

std::string MakeSpecialFile(const std::string& /*dir*/, const std::string& name) {
    // NUL with any extension is the null device too, so the name keeps the one asked for.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? "NUL" : "NUL" + name.substr(dot);
}

bool ArgumentsAreBytes() {
    return false;
}

void SetEnvironment(const std::string& name, const std::string& value) {
    ::_putenv_s(name.c_str(), value.c_str());
}

bool HasModeBits() {
    return false;
}

CFullFileSystem::CFullFileSystem(const std::string& dir, const std::string& /*size*/)
    : m_dir(dir) {}

CFullFileSystem::~CFullFileSystem() = default;

void CFullFileSystem::Fill() const {}

bool SetImmutable(const std::string& /*path*/, bool /*on*/) {
    return false;
}

CClosedFolder::CClosedFolder(const std::string& dir) : m_dir(dir) {}

CClosedFolder::~CClosedFolder() = default;

std::optional<int> RunInChild(const std::function<int()>& /*body*/) {
    return std::nullopt;
}

void EndAtOnce(int status) {
    std::_Exit(status);
}

bool CanGiveFilesAway() {
    return false;
}

bool GiveAway(const std::string& /*path*/) {
    return false;
}

bool KillChildWhileItRuns(const std::function<bool()>& /*prepare*/,
                          const std::function<void()>& /*work*/,
                          std::chrono::microseconds /*delay*/) {
    return false;
}

bool EditorHoldsFilesAlone() {
    return true;
}
