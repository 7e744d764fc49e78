#pragma once

#include <QByteArray>

class QWidget;

// The on-screen view of a finished PDF, implemented by the preview module
// (it links Qt's PDF widgets, which the first page does not need).
class PdfViewer {
public:
    static constexpr char kInterfaceId[] = "veltrona.PdfViewer/1";
    static constexpr char kModule[] = "pdfview";

    virtual ~PdfViewer() = default;
    // A widget showing every page of `pdf`, scrolling, fitted to its width,
    // owned by `parent`; its property "pageCount" holds the number of pages.
    // Null when the bytes are not a readable PDF.
    virtual QWidget* create(const QByteArray& pdf, QWidget* parent) = 0;
};
