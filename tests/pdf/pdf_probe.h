#pragma once

// Looks into rendered PDFs with poppler's command-line tools and zbar, the
// way a person would: the text of each page, the fonts, a QR code's text.
// Each returns none when its tool is not installed, so a test can skip.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace test::pdfprobe {

inline std::optional<QString> run(const QString& tool, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(120000))
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString saved(const QTemporaryDir& dir, const QByteArray& pdf) {
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    return path;
}

// The text of every page, in order.
inline std::optional<QStringList> pages(const QByteArray& pdf) {
    QTemporaryDir dir;
    const auto out = run(QStringLiteral("pdftotext"),
                         {QStringLiteral("-layout"), saved(dir, pdf), QStringLiteral("-")});
    if (!out)
        return std::nullopt;
    QStringList list = out->split(QChar(u'\f'));
    if (!list.isEmpty() && list.last().trimmed().isEmpty())
        list.removeLast();
    return list;
}

inline std::optional<QString> fonts(const QByteArray& pdf) {
    QTemporaryDir dir;
    return run(QStringLiteral("pdffonts"), {saved(dir, pdf)});
}

// The texts of the QR codes on page `page` (from 1).
inline std::optional<QStringList> qrCodes(const QByteArray& pdf, int page) {
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        return std::nullopt;
    QTemporaryDir dir;
    const QString file = saved(dir, pdf);
    const QString prefix = dir.filePath(QStringLiteral("page"));
    const QString n = QString::number(page);
    if (!run(QStringLiteral("pdftoppm"),
             {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-f"), n,
              QStringLiteral("-l"), n, QStringLiteral("-singlefile"), QStringLiteral("-png"), file,
              prefix}))
        return std::nullopt;
    const auto out = run(QStringLiteral("zbarimg"),
                         {QStringLiteral("--raw"), QStringLiteral("-q"),
                          QStringLiteral("-Sqrcode.enable=1"), prefix + QStringLiteral(".png")});
    if (!out)
        return std::nullopt;
    return out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace test::pdfprobe
