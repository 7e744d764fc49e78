#pragma once

#include <QProxyStyle>

// Fusion, with the few standard icons the app shows drawn like its own line
// icons. Fusion's own come from image files, and reading the first one loads
// every image-format plugin on the system (and the SVG and JPEG libraries)
// while the first page is being built.
class AppStyle : public QProxyStyle {
public:
    explicit AppStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
