// The preview module: a finished PDF on screen through Qt's PDF view, opened
// on first use.
#include "core/pdf/pdf_viewer.h"
#include "core/platform/module_entry.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfView>
#include <cstring>

namespace {

class Viewer final : public PdfViewer {
public:
    QWidget* create(const QByteArray& pdf, QWidget* parent) override {
        auto* view = new QPdfView(parent);
        // The document reads from the buffer for as long as the view shows it.
        auto* buffer = new QBuffer(view);
        buffer->setData(pdf);
        buffer->open(QIODevice::ReadOnly);
        auto* doc = new QPdfDocument(view);
        doc->load(buffer);
        if (doc->status() != QPdfDocument::Status::Ready || doc->pageCount() < 1) {
            delete view;
            return nullptr;
        }
        view->setDocument(doc);
        view->setPageMode(QPdfView::PageMode::MultiPage);
        view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        view->setPageSpacing(12);
        view->setProperty("pageCount", doc->pageCount());
        return view;
    }
};

}  // namespace

extern "C" VELTRONA_MODULE_EXPORT void* veltrona_module_entry(const char* interfaceId) {
    static Viewer viewer;
    if (std::strcmp(interfaceId, PdfViewer::kInterfaceId) == 0)
        return static_cast<PdfViewer*>(&viewer);
    return nullptr;
}
