// veltrona-server --db FILE [--host 127.0.0.1] [--port 8080] [--base-path /erp/api]
//                 [--trusted-proxy ADDRESS] [--max-connections-per-address 32]

#include "app/heap_tuning.h"
#include "app/veltrona_server.h"

#include <pthread.h>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include "store/mail_outbox.h"

// Turns the command line into a ServerConfig, starts the server and sleeps until SIGINT or SIGTERM
// asks it to stop. Each value is checked before the server is built, so a bad one ends the process
// with status 2 and a line on stderr; an exception while starting gives 1, and a stop by signal
// gives 0. The signals are blocked before the server exists, and the main thread does nothing but
// wait for them once it is up.
int main(int argc, char** argv) {
    srv::tuneHeap();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltrona-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Veltrona business server."));
    parser.addHelpOption();
    const QCommandLineOption dbOption(
        QStringLiteral("db"), QStringLiteral("The SQLite database file (created when missing)."),
        QStringLiteral("file"));
    const QCommandLineOption hostOption(QStringLiteral("host"),
                                        QStringLiteral("The address to listen on."),
                                        QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("The port to listen on."),
                                        QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption baseOption(QStringLiteral("base-path"),
                                        QStringLiteral("The path the modules are served under."),
                                        QStringLiteral("path"), QStringLiteral("/erp/api"));
    const QCommandLineOption proxyOption(
        QStringLiteral("trusted-proxy"),
        QStringLiteral("The IP address of the reverse proxy in front of the server: only its "
                       "X-Forwarded-For is believed, and it is not held to the connection cap."),
        QStringLiteral("address"));
    // The default is read from a fresh ServerConfig, so the help text and the config cannot
    // disagree about it.
    const QCommandLineOption perAddressOption(
        QStringLiteral("max-connections-per-address"),
        QStringLiteral("Connections one client address may hold open at once (0: no cap)."),
        QStringLiteral("n"), QString::number(srv::ServerConfig().maxConnectionsPerAddress));
    QCommandLineOption iterationsOption(
        QStringLiteral("pbkdf2-iterations"),
        QStringLiteral("PBKDF2 iterations for new password hashes."), QStringLiteral("n"),
        QStringLiteral("200000"));
    // Still accepted on the command line, only left out of the --help listing.
    iterationsOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({dbOption, hostOption, portOption, baseOption, proxyOption, perAddressOption,
                       iterationsOption});
    // Prints the help or an unknown-option error and exits by itself, so the code below sees only
    // options declared above.
    parser.process(app);

    srv::ServerConfig config;
    config.dbPath = parser.value(dbOption);
    config.host = parser.value(hostOption);
    config.basePath = parser.value(baseOption);
    config.logRequests = true;
    bool ok = false;
    // toInt gives 0 for text such as "abc", which the range check below would let through as a
    // port; ok tells the two apart. It must be tested before the next toInt overwrites it.
    config.port = parser.value(portOption).toInt(&ok);
    // Catches both a missing --db and one given an empty value.
    if (config.dbPath.isEmpty()) {
        std::fprintf(stderr, "veltrona-server: --db FILE is required\n");
        return 2;
    }
    // Port 0 passes, while 70000 or -1 is refused.
    if (!ok || config.port < 0 || config.port > 65535) {
        std::fprintf(stderr, "veltrona-server: --port must be a number from 0 to 65535\n");
        return 2;
    }
    config.trustedProxy = parser.value(proxyOption);
    config.maxConnectionsPerAddress = parser.value(perAddressOption).toInt(&ok);
    // 0 is valid here and means no cap; only negative numbers and text that is no number are
    // refused.
    if (!ok || config.maxConnectionsPerAddress < 0) {
        std::fprintf(stderr,
                     "veltrona-server: --max-connections-per-address must be a number from 0\n");
        return 2;
    }
    config.pbkdf2Iterations = parser.value(iterationsOption).toInt(&ok);
    if (!ok || config.pbkdf2Iterations < 1) {
        std::fprintf(stderr, "veltrona-server: --pbkdf2-iterations must be a positive number\n");
        return 2;
    }

    // The server's threads inherit this mask, so SIGINT and SIGTERM reach only
    // the sigwait below and the server stops cleanly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before the server is constructed, because a thread takes its mask when it is
    // created. A signal that arrives during start-up stays pending, and sigwait then returns at
    // once.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    srv::VeltronaServer server(config);
    try {
        // The port printed is the one start() returns, not the one asked for.
        const int port = server.start();
        std::printf("veltrona-server listening on http://%s:%d%s\n", qPrintable(config.host), port,
                    qPrintable(server.config().basePath));
        // There is no mail transport: password-reset codes go to this file,
        // readable only by the operator.
        std::printf("veltrona-server mail outbox: %s\n",
                    qPrintable(srv::MailOutbox::pathFor(config.dbPath)));
        // Stdout is buffered in full when it goes to a pipe or a file; without the flush these
        // lines could sit unseen while the main thread sleeps.
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veltrona-server: %s\n", e.what());
        return 1;
    }

    int received = 0;
    // Either signal ends the wait, and which one came makes no difference. The stop then runs as
    // ordinary code on the main thread, free of the limits on what a signal handler may call.
    sigwait(&stopSignals, &received);
    std::printf("veltrona-server stopping\n");
    std::fflush(stdout);
    server.stop();
    return 0;
}
