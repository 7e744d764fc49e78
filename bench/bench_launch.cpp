// Cold start: spawn to first page painted, for the real veltrona-erp against
// bench_bare_window (a QWidget shown, same Qt), launched in turn in each
// iteration. Both run with VELTRONA_EXIT_AFTER_FIRST_PAINT=1, print
// "first-page <page> libs=<n>" once their first page has painted, and quit.
//
// Each launch gets a fresh empty HOME and XDG folders, so the app shows what
// a first run shows: the server setup page (no server saved; nothing starts a
// server). The time is taken when the marker line arrives, so the exit is not
// counted. VELTRONA_APP=<path> times another build of the app.
//
// Runs under QT_QPA_PLATFORM=offscreen, and under X as well when Xvfb is
// installed (a private Xvfb is started for the run). Counters: app_ms and
// bare_ms (mean per launch), ratio (app / bare), app_libs and bare_libs (shared
// objects loaded at first paint). The iteration time is the app's launch.
// For scale, the same bare window is also launched holding a label and a text
// field in the system's font ("--with-text"): text_ms and text_ratio (that
// launch / bare), the part of the app's time any window with text pays.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string appProgram = VELTRONA_APP;
std::string bareProgram = VELTRONA_BARE_WINDOW;
std::string xDisplay;  // ":N" of the private Xvfb, empty without one
pid_t xvfbPid = -1;

struct Launch {
    double seconds = 0;
    int libraries = 0;
    std::string error;  // empty on success
};

// The environment of the parent with `overrides` set (an empty value unsets).
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string key = entry.substr(0, entry.find('='));
        if (!overrides.count(key))
            out.push_back(entry);
    }
    for (const auto& [key, value] : overrides)
        if (!value.empty())
            out.push_back(key + "=" + value);
    return out;
}

// Spawns `program` with a fresh home and waits for its "first-page" line.
Launch launch(const std::string& program, const std::string& platform,
              std::string argument = {}) {
    Launch result;
    char tmpl[] = "/tmp/veltrona-launch-XXXXXX";
    const char* home = mkdtemp(tmpl);
    if (!home) {
        result.error = "mkdtemp failed";
        return result;
    }
    const std::string h(home);
    for (const char* sub : {"/.config", "/.local/share", "/.cache", "/run"})
        fs::create_directories(h + sub);
    fs::permissions(h + "/run", fs::perms::owner_all, fs::perm_options::replace);

    std::vector<std::string> env = environmentWith({
        {"HOME", h},
        {"XDG_CONFIG_HOME", h + "/.config"},
        {"XDG_DATA_HOME", h + "/.local/share"},
        {"XDG_CACHE_HOME", h + "/.cache"},
        {"XDG_RUNTIME_DIR", h + "/run"},
        {"QT_QPA_PLATFORM", platform},
        {"DISPLAY", platform == "xcb" ? xDisplay : std::string()},
        {"VELTRONA_EXIT_AFTER_FIRST_PAINT", "1"},
    });
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        result.error = "pipe failed";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), argument.empty() ? nullptr : argument.data(), nullptr};

    pid_t pid = -1;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);

    std::string output;
    std::optional<Clock::time_point> marked;
    if (spawned != 0) {
        result.error = "cannot start " + program + ": " + std::strerror(spawned);
    } else {
        const Clock::time_point deadline = start + std::chrono::seconds(30);
        while (!marked) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{fds[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) {
                result.error = program + " showed no first page within 30 s";
                break;
            }
            char buf[512];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) {
                result.error = program + " exited before its first page: " + output;
                break;
            }
            output.append(buf, size_t(n));
            const size_t at = output.find("first-page ");
            if (at != std::string::npos && output.find('\n', at) != std::string::npos) {
                marked = Clock::now();
                const size_t libs = output.find("libs=", at);
                if (libs != std::string::npos)
                    result.libraries = std::atoi(output.c_str() + libs + 5);
            }
        }
        if (!marked)
            kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(fds[0]);
    if (marked)
        result.seconds = std::chrono::duration<double>(*marked - start).count();
    fs::remove_all(h);
    return result;
}

void BM_LaunchToFirstPage(benchmark::State& state, const std::string& platform) {
    if (platform == "xcb" && xDisplay.empty()) {
        state.SkipWithError("Xvfb is not available");
        return;
    }
    double app = 0, bare = 0, text = 0;
    int appLibs = 0, bareLibs = 0;
    for (auto _ : state) {
        // Alternating, so a change of machine load weighs on all alike.
        const Launch b = launch(bareProgram, platform);
        const Launch t = launch(bareProgram, platform, "--with-text");
        const Launch a = launch(appProgram, platform);
        const std::string error = !a.error.empty() ? a.error : !b.error.empty() ? b.error : t.error;
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(a.seconds);
        app += a.seconds;
        bare += b.seconds;
        text += t.seconds;
        appLibs = a.libraries;
        bareLibs = b.libraries;
    }
    const double n = double(state.iterations());
    if (n == 0 || bare == 0)
        return;
    state.counters["app_ms"] = app / n * 1000;
    state.counters["bare_ms"] = bare / n * 1000;
    state.counters["ratio"] = app / bare;
    state.counters["text_ms"] = text / n * 1000;
    state.counters["text_ratio"] = text / bare;
    state.counters["app_libs"] = appLibs;
    state.counters["bare_libs"] = bareLibs;
}

// Starts a private Xvfb and notes its display; leaves xDisplay empty when
// there is none.
void startXvfb() {
    if (access("/usr/bin/Xvfb", X_OK) != 0)
        return;
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"/usr/bin/Xvfb", "-displayfd", fd,  "-nolisten",
                                  "tcp",           "-screen",    "0", "1920x1080x24"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&xvfbPid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        xvfbPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (xvfbPid > 0) {
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        if (!number.empty())
            xDisplay = ":" + number;
    }
    close(fds[0]);
}

void stopXvfb() {
    if (xvfbPid > 0) {
        kill(xvfbPid, SIGTERM);
        waitpid(xvfbPid, nullptr, 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* app = std::getenv("VELTRONA_APP"); app && *app)
        appProgram = app;
    startXvfb();
    for (const char* platform : {"offscreen", "xcb"}) {
        benchmark::RegisterBenchmark(
            (std::string("BM_LaunchToFirstPage/") + platform).c_str(),
            [p = std::string(platform)](benchmark::State& s) { BM_LaunchToFirstPage(s, p); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->MinTime(3.0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopXvfb();
    return 0;
}
