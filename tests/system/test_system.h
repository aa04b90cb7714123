// What the tests need of the system beyond the standard library: starting a program as a
// script would, files that are no regular files, a full disk, a folder closed to new files.
// One implementation per system (test_system_posix.cpp, test_system_win.cpp).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ProgramRun {
    bool started = false;
    bool exited = false; // ended by itself, not by a signal
    int status = -1;     // its exit code
};

// Runs argv[0] with the arguments argv in the folder dir and waits for it to end. Standard
// input reads the null device; standard output and error go to the files outPath and
// errPath, made or emptied first. Paths are UTF-8.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& dir,
                      const std::string& outPath, const std::string& errPath);

// Makes, in the folder dir, something a program can be given as a file that is not a
// regular file, and returns the name to give: a FIFO called name, or on Windows the null
// device, which every folder has. Empty when none could be made.
std::string MakeSpecialFile(const std::string& dir, const std::string& name = "fifo");

// A program's arguments reach it as the bytes given (POSIX); on Windows they are Unicode
// text, so bytes that are no UTF-8 cannot be passed.
bool ArgumentsAreBytes();

// Sets the environment variable name to value for this process and the programs it starts.
void SetEnvironment(const std::string& name, const std::string& value);

// Files carry POSIX permission bits (Windows has only the read-only attribute).
bool HasModeBits();

// A small file system of its own mounted at dir, which a test can fill up: a tmpfs (mounting
// needs root). Ok() is false where none can be had, and on Windows, where a test cannot
// mount one.
class CFullFileSystem {
public:
    explicit CFullFileSystem(const std::string& dir, const std::string& size = "256k");
    ~CFullFileSystem();
    CFullFileSystem(const CFullFileSystem&) = delete;
    CFullFileSystem& operator=(const CFullFileSystem&) = delete;
    bool Ok() const { return m_ok; }
    // Takes every block left.
    void Fill() const;

private:
    std::string m_dir;
    bool m_ok = false;
};

// A folder nobody may add files to while this lives: by its mode, or for root (whom modes do
// not stop) by the immutable mark. Ok() is false where neither can be done, and on Windows,
// where a folder's security is not the tests' to change.
class CClosedFolder {
public:
    explicit CClosedFolder(const std::string& dir);
    ~CClosedFolder();
    CClosedFolder(const CClosedFolder&) = delete;
    CClosedFolder& operator=(const CClosedFolder&) = delete;
    bool Ok() const { return m_ok; }

private:
    std::string m_dir;
    bool m_ok = false;
};

// Sets or clears the immutable mark of a file or folder, which refuses writes, and new files
// in a folder, even to root. False where the file system has none (and on Windows).
bool SetImmutable(const std::string& path, bool on);

// Runs body in a child process that is a copy of this one (fork) and returns its exit status:
// body's return value, or what it passed to EndAtOnce. Nothing where the system makes no such
// copies (Windows), nor when the child was killed.
std::optional<int> RunInChild(const std::function<int()>& body);

// Ends this process at once, as a crash would: no destructors, no flushing.
[[noreturn]] void EndAtOnce(int status);

// Whether this test may give files to another user (root can, on POSIX systems), and does so:
// the file at path then belongs to a made-up user.
bool CanGiveFilesAway();
bool GiveAway(const std::string& path);

// In a forked child, runs prepare and then work, and kills the child (SIGKILL) delay after
// work has begun. prepare returns false when the work cannot be done. False where the system
// makes no such copies (Windows), or prepare failed.
bool KillChildWhileItRuns(const std::function<bool()>& prepare, const std::function<void()>& work,
                          std::chrono::microseconds delay);

// An editor that is loading or saving a file holds it to itself, so that nobody can even read
// it meanwhile (Windows' share mode 0; a POSIX lock binds only those who ask for it).
bool EditorHoldsFilesAlone();
