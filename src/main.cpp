#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Veltrona"));
    QApplication::setApplicationName(QStringLiteral("VeltronaERP"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Veltrona ERP"));
    auto* label = new QLabel(QStringLiteral("Veltrona ERP"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(1200, 800);
    window.show();
    return QApplication::exec();
}
