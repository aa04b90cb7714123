#include "tests/system/test_system.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& dir,
                      const std::string& outPath, const std::string& errPath) {
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (std::string& a : args) {
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    if (rc != 0) {
        return run;
    }
    run.started = true;
    int wstatus = 0;
    if (::waitpid(pid, &wstatus, 0) != pid) {
        return run;
    }
    run.exited = WIFEXITED(wstatus);
    run.status = run.exited ? WEXITSTATUS(wstatus) : -1;
    return run;
}

std::string MakeSpecialFile(const std::string& dir, const std::string& name) {
    return ::mkfifo((dir + "/" + name).c_str(), 0644) == 0 ? name : "";
}

bool ArgumentsAreBytes() {
    return true;
}

void SetEnvironment(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

bool HasModeBits() {
    return true;
}

CFullFileSystem::CFullFileSystem(const std::string& dir, const std::string& size) : m_dir(dir) {
    std::filesystem::create_directory(dir);
    m_ok = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

CFullFileSystem::~CFullFileSystem() {
    if (m_ok) {
        ::umount2(m_dir.c_str(), MNT_DETACH);
    }
}

void CFullFileSystem::Fill() const {
    const int fd = ::open((m_dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const std::vector<char> block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

bool SetImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

CClosedFolder::CClosedFolder(const std::string& dir) : m_dir(dir) {
    m_ok = ::geteuid() == 0 ? SetImmutable(dir, true) : ::chmod(dir.c_str(), 0555) == 0;
}

CClosedFolder::~CClosedFolder() {
    if (m_ok) {
        ::geteuid() == 0 ? SetImmutable(m_dir, false) : ::chmod(m_dir.c_str(), 0755) == 0;
    }
}

std::optional<int> RunInChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) {
        return std::nullopt;
    }
    if (pid == 0) {
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

void EndAtOnce(int status) {
    ::_exit(status);
}

bool CanGiveFilesAway() {
    return ::geteuid() == 0;
}

bool GiveAway(const std::string& path) {
    return ::chown(path.c_str(), 4321, 4321) == 0;
}

bool KillChildWhileItRuns(const std::function<bool()>& prepare, const std::function<void()>& work,
                          std::chrono::microseconds delay) {
    int ready[2];
    if (::pipe(ready) != 0) {
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        if (!prepare()) {
            ::_exit(1);
        }
        const char go = 1;
        if (::write(ready[1], &go, 1) != 1) {
            ::_exit(1);
        }
        work();
        ::_exit(0);
    }
    ::close(ready[1]);
    char go = 0;
    const bool began = pid > 0 && ::read(ready[0], &go, 1) == 1;
    ::close(ready[0]);
    if (pid < 0) {
        return false;
    }
    if (began) {
        ::usleep(static_cast<useconds_t>(delay.count()));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return began;
}

bool EditorHoldsFilesAlone() {
    return false;
}
