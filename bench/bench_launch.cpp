// Cold start, timed against bench_bare_window (a QWidget shown, same Qt),
// launched in turn in each iteration so a change of machine load weighs on
// all alike. Every program runs with VELTRONA_EXIT_AFTER_FIRST_PAINT=1 and
// prints "first-page <page> libs=<n>" once its first page has painted (see
// src/main.cpp for the app's lines); a time is taken when a line arrives, so
// the exit is not counted. VELTRONA_APP=<path> times another build of the app.
//
// BM_LaunchToFirstPage: a first run. Each launch gets a fresh empty HOME and
// XDG folders, so the app shows the server setup page (no server saved).
// For scale, the same bare window is also launched holding a label and a
// text field in the system's font ("--with-text"): text_ms and text_ratio
// (that launch / bare), the part of the app's time any window with text pays.
//
// BM_ReturningUserToFigures: a returning user, to the dashboard's figures on
// screen ("dashboard-figures", after "first-page DashboardScreen"). Once per
// run the benchmark starts the real veltrona-server of this build on a free
// port with a database of its own, registers an owner, sets up a business and
// sells a few invoices dated today, and saves that session in one HOME of its
// own, as a signed-in app leaves it: the preferences (server address, user,
// business, first-run wizard done) and the token in the secure store's
// private file (no keyring: the session bus is unset). PIN off. One untimed
// launch then leaves what a first start creates (the local database), and
// every timed launch reuses that HOME. first_page_ms: to the dashboard's
// first paint (the figures kept from the last visit, when there are some).
//
// Runs under QT_QPA_PLATFORM=offscreen, and under X as well when Xvfb is
// installed (a private Xvfb is started for the run). Counters: app_ms and
// bare_ms (mean per launch), ratio (app / bare), app_libs and bare_libs
// (shared objects loaded at the line timed). The iteration time is the
// app's launch.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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
const std::string serverProgram = VELTRONA_SERVER;
std::string xDisplay;  // ":N" of the private Xvfb, empty without one
pid_t xvfbPid = -1;

struct Launch {
    double seconds = 0;  // to the line timed
    double firstPageSeconds = 0;
    int libraries = 0;  // at the line timed
    std::string error;  // empty on success
};

// A fresh HOME with empty XDG folders; empty when it cannot be made.
std::string makeHome() {
    char tmpl[] = "/tmp/veltrona-launch-XXXXXX";
    const char* home = mkdtemp(tmpl);
    if (!home)
        return {};
    const std::string h(home);
    for (const char* sub : {"/.config", "/.local/share", "/.cache", "/run"})
        fs::create_directories(h + sub);
    fs::permissions(h + "/run", fs::perms::owner_all, fs::perm_options::replace);
    return h;
}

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

// Which line a launch is timed to.
enum class Until { FirstPage, DashboardFigures };

// Spawns `program` with `home` (a fresh one when empty, removed afterwards)
// and waits for the line `until` names.
Launch launch(const std::string& program, const std::string& platform, std::string argument = {},
              std::string home = {}, Until until = Until::FirstPage) {
    Launch result;
    const bool freshHome = home.empty();
    if (freshHome)
        home = makeHome();
    if (home.empty()) {
        result.error = "mkdtemp failed";
        return result;
    }
    const std::string& h = home;

    std::vector<std::string> env = environmentWith({
        {"HOME", h},
        {"XDG_CONFIG_HOME", h + "/.config"},
        {"XDG_DATA_HOME", h + "/.local/share"},
        {"XDG_CACHE_HOME", h + "/.cache"},
        {"XDG_RUNTIME_DIR", h + "/run"},
        {"QT_QPA_PLATFORM", platform},
        {"DISPLAY", platform == "xcb" ? xDisplay : std::string()},
        // No keyring: the secure store keeps its private file under HOME.
        {"DBUS_SESSION_BUS_ADDRESS", std::string()},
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
    // The number after "libs=" in the line starting at `at`.
    const auto librariesAt = [&output](size_t at) {
        const size_t libs = output.find("libs=", at);
        return libs == std::string::npos ? 0 : std::atoi(output.c_str() + libs + 5);
    };
    if (spawned != 0) {
        result.error = "cannot start " + program + ": " + std::strerror(spawned);
    } else {
        const Clock::time_point deadline = start + std::chrono::seconds(30);
        size_t scanned = 0;  // complete lines before this offset are read
        while (!marked && result.error.empty()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{fds[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) {
                result.error = program + " showed no first page within 30 s: " + output;
                break;
            }
            char buf[512];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) {
                result.error = program + " exited before its first page: " + output;
                break;
            }
            output.append(buf, size_t(n));
            const Clock::time_point now = Clock::now();
            for (size_t end; (end = output.find('\n', scanned)) != std::string::npos;
                 scanned = end + 1) {
                const std::string line = output.substr(scanned, end - scanned);
                if (line.rfind("first-page ", 0) == 0) {
                    result.firstPageSeconds = std::chrono::duration<double>(now - start).count();
                    if (until == Until::FirstPage) {
                        marked = now;
                        result.libraries = librariesAt(scanned);
                        break;
                    }
                    if (line.rfind("first-page DashboardScreen ", 0) != 0) {
                        result.error = "the first page was not the dashboard: " + line;
                        break;
                    }
                } else if (line.rfind("dashboard-figures ", 0) == 0) {
                    marked = now;
                    result.libraries = librariesAt(scanned);
                    break;
                } else if (line.rfind("dashboard-error", 0) == 0) {
                    result.error = "the dashboard could not read its figures";
                    break;
                }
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
    if (freshHome)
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

// The veltrona-server of this build with a signed-in owner's business, and a
// HOME holding that owner's saved session.
struct ReturningUser {
    pid_t server = -1;
    std::string folder;  // the server's database and output
    std::string home;
    std::string error;  // empty once ready
};
ReturningUser returning;

// A JSON request to the server; the reply's object, or an error text.
struct Answer {
    QJsonObject json;
    std::string error;
};

Answer call(httplib::Client& client, const char* method, const std::string& path,
            const QJsonObject& body = {}, const QString& token = {}) {
    httplib::Headers headers;
    if (!token.isEmpty())
        headers.emplace("Authorization", "Bearer " + token.toStdString());
    const std::string full = "/erp/api" + path;
    const std::string text = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    const httplib::Result r = std::string(method) == "GET"
                                  ? client.Get(full, headers)
                                  : client.Post(full, headers, text, "application/json");
    Answer answer;
    if (!r) {
        answer.error = path + ": no answer";
        return answer;
    }
    answer.json = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
    if (r->status != 200 || answer.json.value(QStringLiteral("success")) != QJsonValue(true))
        answer.error = path + ": " + std::to_string(r->status) + " " + r->body;
    return answer;
}

// Starts the server on a free port and returns the port, or 0.
int startServer(ReturningUser& user) {
    const std::string out = user.folder + "/server.out";
    std::string db = user.folder + "/server.db";
    std::vector<std::string> args{serverProgram, "--db", db, "--port", "0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // To files: a pipe nobody drains would stop the server once full.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (user.folder + "/server.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&user.server, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        user.server = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (user.server <= 0)
        return 0;
    // "veltrona-server listening on http://127.0.0.1:<port>/erp/api"
    const std::string marker = "listening on http://127.0.0.1:";
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        std::ifstream file(out);
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        if (const size_t at = text.find(marker); at != std::string::npos)
            return std::atoi(text.c_str() + at + marker.size());
        if (waitpid(user.server, nullptr, WNOHANG) == user.server) {
            user.server = -1;
            return 0;
        }
        usleep(20'000);
    }
    return 0;
}

// Registers an owner, sets up their business, sells a few invoices dated
// today and saves the session in `home` as the app would.
std::string seedAndSaveSession(int port, const std::string& home) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60);
    const QString email = QStringLiteral("asha@example.in");
    const QString password = QStringLiteral("launch-bench-1");
    Answer a = call(client, "POST", "/auth.php?action=register",
                    {{"name", "Asha Rao"}, {"email", email}, {"password", password}});
    if (a.error.empty())
        a = call(client, "POST", "/auth.php?action=login",
                 {{"email", email}, {"password", password}});
    if (!a.error.empty())
        return a.error;
    const Answer business = call(client, "POST", "/settings.php?action=setup_business",
                                 {{"name", "Rao Traders"},
                                  {"phone", "9822012345"},
                                  {"address", "12 MG Road"},
                                  {"city", "Pune"},
                                  {"state", "Maharashtra"},
                                  {"pincode", "411001"},
                                  {"type", "Retail"}},
                                 a.json.value(QStringLiteral("token")).toString());
    if (!business.error.empty())
        return business.error;
    const QString token = business.json.value(QStringLiteral("token")).toString();

    const Answer customer = call(client, "POST", "/parties.php?action=add",
                                 {{"type", "customer"}, {"name", "Gupta & Sons"}}, token);
    if (!customer.error.empty())
        return customer.error;
    const Answer product = call(client, "POST", "/inventory.php?action=add",
                                {{"name", "Basmati Rice 5 kg"},
                                 {"sale_price", "450"},
                                 {"purchase_price", "380"},
                                 {"opening_stock", "200"}},
                                token);
    if (!product.error.empty())
        return product.error;
    const Answer products =
        call(client, "GET", "/inventory.php?action=products&page=1&limit=5", {}, token);
    if (!products.error.empty())
        return products.error;
    const QJsonValue productId =
        products.json.value(QStringLiteral("data")).toArray().first().toObject().value("id");
    const QJsonValue customerId =
        customer.json.value(QStringLiteral("customer")).toObject().value(QStringLiteral("id"));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (int i = 1; i <= 5; ++i) {
        const QJsonObject line{{"product_id", QString::number(productId.toInteger())},
                               {"quantity", QString::number(i)},
                               {"qty_display", QString::number(i)},
                               {"price", "450"},
                               {"discount", "0"},
                               {"gst_rate", "5"}};
        const Answer sold = call(client, "POST", "/sales.php?action=create_invoice",
                                 {{"customer_id", QString::number(customerId.toInteger())},
                                  {"date", today},
                                  {"payment_mode", i % 2 ? "Cash" : "Credit"},
                                  {"is_inter_state", "0"},
                                  {"round_off", "0"},
                                  {"items", QJsonArray{line}}},
                                 token);
        if (!sold.error.empty())
            return sold.error;
    }

    // As the app keeps a session: the preferences in its INI file, the token
    // in the secure store's private file (keys as in
    // src/core/config/preference_keys.h).
    const QString h = QString::fromStdString(home);
    QSettings prefs(h + QStringLiteral("/.config/Veltrona/VeltronaERP.ini"), QSettings::IniFormat);
    const auto compact = [](const QJsonObject& o) {
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    };
    prefs.setValue(QStringLiteral("api_base_url"),
                   QStringLiteral("http://127.0.0.1:%1/erp/api").arg(port));
    prefs.setValue(QStringLiteral("user_data"),
                   compact(business.json.value(QStringLiteral("user")).toObject()));
    prefs.setValue(QStringLiteral("business_data"),
                   compact(business.json.value(QStringLiteral("business")).toObject()));
    prefs.setValue(QStringLiteral("onboarding_done"), true);
    prefs.sync();
    if (prefs.status() != QSettings::NoError)
        return "cannot write the preferences";
    const QString support = h + QStringLiteral("/.local/share/Veltrona/VeltronaERP");
    QFile secrets(support + QStringLiteral("/secure_store.json"));
    if (!QDir().mkpath(support) || !secrets.open(QIODevice::WriteOnly) ||
        !secrets.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return "cannot write the secure store's file";
    secrets.write(compact({{"auth_token_secure", token}, {"auth_session_v1", "1"}}).toUtf8());
    return {};
}

void stopServer() {
    if (returning.server > 0) {
        kill(returning.server, SIGTERM);
        waitpid(returning.server, nullptr, 0);
        returning.server = -1;
    }
    if (!returning.folder.empty())
        fs::remove_all(returning.folder);
    if (!returning.home.empty())
        fs::remove_all(returning.home);
}

// Sets up `returning` once; false (with its error) when that failed.
bool prepareReturningUser(const std::string& platform) {
    static bool tried = false;
    if (!tried) {
        tried = true;
        returning.folder = makeHome();
        returning.home = makeHome();
        const int port = returning.folder.empty() ? 0 : startServer(returning);
        if (returning.home.empty() || port == 0)
            returning.error = "cannot start " + serverProgram;
        else
            returning.error = seedAndSaveSession(port, returning.home);
    }
    if (!returning.error.empty())
        return false;
    // What the first start with this session leaves (the local database)
    // is made before the timed launches.
    static std::map<std::string, bool> warmed;
    if (!warmed[platform]) {
        warmed[platform] = true;
        const Launch first =
            launch(appProgram, platform, {}, returning.home, Until::DashboardFigures);
        if (!first.error.empty()) {
            returning.error = first.error;
            return false;
        }
    }
    return true;
}

void BM_ReturningUserToFigures(benchmark::State& state, const std::string& platform) {
    if (platform == "xcb" && xDisplay.empty()) {
        state.SkipWithError("Xvfb is not available");
        return;
    }
    if (!prepareReturningUser(platform)) {
        state.SkipWithError(returning.error.c_str());
        return;
    }
    double app = 0, bare = 0, firstPage = 0;
    int appLibs = 0, bareLibs = 0;
    for (auto _ : state) {
        const Launch b = launch(bareProgram, platform);
        const Launch a = launch(appProgram, platform, {}, returning.home, Until::DashboardFigures);
        const std::string error = !a.error.empty() ? a.error : b.error;
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(a.seconds);
        app += a.seconds;
        bare += b.seconds;
        firstPage += a.firstPageSeconds;
        appLibs = a.libraries;
        bareLibs = b.libraries;
    }
    const double n = double(state.iterations());
    if (n == 0 || bare == 0)
        return;
    state.counters["app_ms"] = app / n * 1000;
    state.counters["bare_ms"] = bare / n * 1000;
    state.counters["ratio"] = app / bare;
    state.counters["first_page_ms"] = firstPage / n * 1000;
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
    for (const char* platform : {"offscreen", "xcb"}) {
        benchmark::RegisterBenchmark(
            (std::string("BM_ReturningUserToFigures/") + platform).c_str(),
            [p = std::string(platform)](benchmark::State& s) { BM_ReturningUserToFigures(s, p); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->MinTime(3.0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopServer();
    stopXvfb();
    return 0;
}
