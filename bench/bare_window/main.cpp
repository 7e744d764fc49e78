// The yardstick for bench_launch: the least a Qt Widgets program does to show
// a window, built with the same Qt as the app. It answers the same
// VELTRONA_EXIT_AFTER_FIRST_PAINT=1 as the app: once its window has painted it
// prints "first-page bare libs=N" on stdout and quits. With "--with-text" the
// window holds a label and a text field in the system's font: the least a
// window with text does.
#include "core/platform/loaded_libraries.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), palette().window());
        if (m_reported || !m_exitAfterPaint)
            return;
        m_reported = true;
        // Queued: the frame is flushed before this runs.
        QTimer::singleShot(0, qApp, [] {
            std::printf("first-page bare libs=%d\n", loadedSharedLibraries());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

private:
    bool m_reported = false;
    const bool m_exitAfterPaint =
        qEnvironmentVariableIntValue("VELTRONA_EXIT_AFTER_FIRST_PAINT") == 1;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    BareWindow window;
    if (argc > 1 && qstrcmp(argv[1], "--with-text") == 0) {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new QLabel(QStringLiteral("Server URL"), &window));
        column->addWidget(new QLineEdit(QStringLiteral("http://127.0.0.1:8080/erp/api"), &window));
        column->addStretch();
    }
    // The size the app's main window opens at.
    window.resize(1200, 800);
    window.show();
    return QApplication::exec();
}
