// The main of every test area program (see support/test_registry.h).
//
//   test_<area>                      runs every class of the area
//   test_<area> NAME [QtTest args]   runs the classes of one file or one class:
//                                    NAME is the file ("test_money", "money")
//                                    or the class name ("MoneyTest")
//   test_<area> --list               lists the classes and their files
//
// CTest runs one file per test, so each class gets its own process with the
// application object its macro asked for, exactly as a program of its own.

#include "support/test_registry.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace test {

namespace {

std::vector<TestClassEntry>& registry() {
    static std::vector<TestClassEntry> entries;
    return entries;
}

QString stemOf(const TestClassEntry& e) {
    return QFileInfo(QString::fromUtf8(e.file)).completeBaseName();
}

bool matches(const TestClassEntry& e, const QString& selector) {
    const QString stem = stemOf(e);
    return selector == QLatin1String(e.name) || selector == stem ||
           QStringLiteral("test_") + selector == stem;
}

}  // namespace

bool registerTestClass(const TestClassEntry& entry) {
    registry().push_back(entry);
    return true;
}

}  // namespace test

int main(int argc, char** argv) {
    using test::AppKind;
    using test::TestClassEntry;
    auto all = test::registry();
    std::sort(all.begin(), all.end(), [](const TestClassEntry& a, const TestClassEntry& b) {
        return std::strcmp(a.file, b.file) < 0;
    });

    QTextStream err(stderr);
    int rest = 1;  // the first argument handed on to QtTest
    std::vector<TestClassEntry> chosen;
    if (argc > 1 && (std::strcmp(argv[1], "--list") == 0)) {
        QTextStream out(stdout);
        for (const auto& e : all) out << e.name << " " << test::stemOf(e) << "\n";
        return 0;
    }
    if (argc > 1 && argv[1][0] != '-') {
        const QString selector = QString::fromLocal8Bit(argv[1]);
        for (const auto& e : all)
            if (test::matches(e, selector))
                chosen.push_back(e);
        if (chosen.empty()) {
            err << "No test class or file named \"" << selector << "\" in this program; known:\n";
            for (const auto& e : all) err << "  " << e.name << " (" << test::stemOf(e) << ")\n";
            return 2;
        }
        rest = 2;
    } else {
        chosen = all;
    }

    // argv[0] and the QtTest arguments; the application may take some out.
    std::vector<char*> args{argv[0]};
    for (int i = rest; i < argc; ++i) args.push_back(argv[i]);
    int qtArgc = int(args.size());
    args.push_back(nullptr);

    AppKind kind = AppKind::None;
    for (const auto& e : chosen) kind = std::max(kind, e.app);
    for (const auto& e : chosen) e.initMain();
    std::unique_ptr<QCoreApplication> app;
    if (kind == AppKind::Widgets)
        app = std::make_unique<QApplication>(qtArgc, args.data());
    else if (kind == AppKind::Core)
        app = std::make_unique<QCoreApplication>(qtArgc, args.data());
    if (app)
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);

    int failed = 0;
    for (const auto& e : chosen) {
        QTest::setMainSourcePath(e.file);
        const std::unique_ptr<QObject> testObject(e.create());
        failed += QTest::qExec(testObject.get(), qtArgc, args.data());
    }
    return std::min(failed, 127);
}
