// tintara-cli on Windows: the arguments come from the wide command line as UTF-8, so that
// any file name works whatever the code page, and output keeps LF line ends.
#include "cli/commands.h"

#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

namespace {

std::string Utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) {
        return std::string();
    }
    std::string narrow(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), n, nullptr, nullptr);
    narrow.pop_back(); // the terminating NUL
    return narrow;
}

// A console shows what we write as UTF-8 while we run; a file or pipe just gets the bytes.
class CConsoleUtf8 {
public:
    CConsoleUtf8() : m_old(GetConsoleOutputCP()) {
        DWORD mode = 0;
        m_console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
                    GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
        if (m_console) {
            SetConsoleOutputCP(CP_UTF8);
        }
    }
    ~CConsoleUtf8() {
        if (m_console) {
            SetConsoleOutputCP(m_old);
        }
    }
    CConsoleUtf8(const CConsoleUtf8&) = delete;
    CConsoleUtf8& operator=(const CConsoleUtf8&) = delete;

private:
    UINT m_old;
    bool m_console = false;
};

} // namespace

int main() {
    // Bytes as they are: no CR before each LF, no end at a Ctrl+Z.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);

    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; argv != nullptr && i < argc; ++i) {
        args.push_back(Utf8(argv[i]));
    }
    LocalFree(argv);

    const CConsoleUtf8 console;
    return cli::RunTintaraCli(args);
}
