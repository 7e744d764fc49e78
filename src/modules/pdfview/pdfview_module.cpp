// The preview module: a finished PDF on screen through Qt's PDF view, opened
// on first use.
#include "core/pdf/pdf_viewer.h"
#include "core/platform/module_entry.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>
#include <cstring>

namespace {

class Viewer final : public PdfViewer {
public:
    QWidget* create(const QByteArray& pdf, QWidget* parent) override {
        // The view goes before the document it shows: a document closing
        // under a half-destroyed view would signal into it.
        auto* holder = new QWidget(parent);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new QPdfView(holder);
        layout->addWidget(view);
        auto* buffer = new QBuffer(holder);
        buffer->setData(pdf);
        buffer->open(QIODevice::ReadOnly);
        auto* doc = new QPdfDocument(holder);
        doc->load(buffer);
        if (doc->status() != QPdfDocument::Status::Ready || doc->pageCount() < 1) {
            delete holder;
            return nullptr;
        }
        view->setDocument(doc);
        view->setPageMode(QPdfView::PageMode::MultiPage);
        view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        view->setPageSpacing(12);
        // Read by keyboard: PgUp/PgDn, the arrows, Home and End scroll the pages.
        view->setFocusPolicy(Qt::StrongFocus);
        holder->setFocusProxy(view);
        holder->setProperty("pageCount", doc->pageCount());
        return holder;
    }
};

}  // namespace

extern "C" VELTRONA_MODULE_EXPORT void* veltrona_module_entry(const char* interfaceId) {
    static Viewer viewer;
    if (std::strcmp(interfaceId, PdfViewer::kInterfaceId) == 0)
        return static_cast<PdfViewer*>(&viewer);
    return nullptr;
}
