// The whole "tintara-cli find" of black on the 64 MiB image of zero bytes (start, read,
// search, one row per byte written to /dev/null) against the search alone in this process,
// in the same run. Prints "ratio cli_find_zeros <measured> goal <goal>" after the table.
#include "core/colour_search.h"

#include "bench/bench_images.h"
#include "bench/best_of.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef TINTARA_CLI_PATH
#error "TINTARA_CLI_PATH must name the tintara-cli program"
#endif

extern char** environ;

namespace {

constexpr double kGoal = 3.0;

struct CliRun {
    std::string image;
    int stdoutFd = -1; // where the rows go
};

// Starts "tintara-cli find IMAGE 0 0 0" with its output on stdoutFd; -1 when it cannot.
pid_t StartFind(const std::string& image, int stdoutFd) {
    std::string program = TINTARA_CLI_PATH;
    std::string find = "find";
    std::string path = image;
    std::string zero = "0";
    char* argv[] = {program.data(), find.data(), path.data(), zero.data(),
                    zero.data(),    zero.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The exit status of a started program, or -1.
int ExitStatus(pid_t pid) {
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// One run through a pipe, to see that the program prints what it should before it is timed.
bool OutputIsRight(const std::string& image) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t pid = StartFind(image, fds[1]);
    ::close(fds[1]);
    std::size_t total = 0;
    std::string tail;
    std::vector<char> buf(1 << 20);
    for (ssize_t n; (n = ::read(fds[0], buf.data(), buf.size())) > 0;) {
        total += static_cast<std::size_t>(n);
        tail.append(buf.data(), static_cast<std::size_t>(n));
        if (tail.size() > 64) {
            tail.erase(0, tail.size() - 64);
        }
    }
    ::close(fds[0]);
    const std::size_t hits = kImageSize - 1;
    const std::string end = FormatHitRow(SearchHit{static_cast<std::uint32_t>(hits - 1), 0, 0}) +
                            "\n" + FormatMatchCount(hits) + "\n";
    // Rows are "OFFSET: WORD\n", the offset six hex digits up to FFFFFF and seven above.
    const std::size_t sixDigits = std::size_t{1} << 24;
    const std::size_t rows = sixDigits * 13 + (hits - sixDigits) * 14;
    return ExitStatus(pid) == 0 && total == rows + end.size() - end.find('\n') - 1 &&
           tail.size() >= end.size() &&
           tail.compare(tail.size() - end.size(), end.size(), end) == 0;
}

void BmCliFind(benchmark::State& state, const CliRun* run) {
    for (auto _ : state) {
        if (ExitStatus(StartFind(run->image, run->stdoutFd)) != 0) {
            state.SkipWithError("tintara-cli find failed");
            break;
        }
    }
}

void BmSearch(benchmark::State& state, const Bytes* image) {
    SearchQuery black;
    for (auto _ : state) {
        auto hits = FindMatches(image->data(), static_cast<std::uint32_t>(image->size()), black);
        benchmark::DoNotOptimize(hits.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char** argv) {
    const Bytes zeros(kImageSize, 0x00);
    std::string folder = (std::filesystem::temp_directory_path() / "tintara-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    CliRun run;
    run.image = folder + "/zeros.sfc";
    {
        std::ofstream out(run.image, std::ios::binary);
        out.write(reinterpret_cast<const char*>(zeros.data()),
                  static_cast<std::streamsize>(zeros.size()));
        if (!out.good()) {
            std::fprintf(stderr, "cannot write %s\n", run.image.c_str());
            return 2;
        }
    }
    run.stdoutFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int status = 0;
    if (run.stdoutFd < 0 || !OutputIsRight(run.image)) {
        std::fprintf(stderr, "tintara-cli find does not print the rows it should\n");
        status = 2;
    }

    if (status == 0) {
        benchmark::RegisterBenchmark("cli/find_zeros", BmCliFind, &run)->UseRealTime();
        benchmark::RegisterBenchmark("search/zeros_black", BmSearch, &zeros)->UseRealTime();
        CBestOfReporter reporter;
        if (!RunBestOf(argc, argv, reporter)) {
            status = 2;
        } else {
            const double cli = reporter.Best("cli/find_zeros");
            const double search = reporter.Best("search/zeros_black");
            if (cli >= 0 && search > 0) {
                std::printf("ratio cli_find_zeros %.2f goal %g\n", cli / search, kGoal);
                std::printf("detail cli_find_zeros: find %.1f ms, search %.1f ms\n", cli / 1e6,
                            search / 1e6);
            }
        }
    }
    std::fflush(stdout);
    std::filesystem::remove_all(folder);
    return status;
}
