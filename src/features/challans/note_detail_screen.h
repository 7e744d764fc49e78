#pragma once

#include "core/models/simple_note.h"

#include "ui_base/widgets/pdf_action.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class AppScaffold;
class QLabel;
class QToolButton;

// What the detail reads and writes through; empty members use the sales
// repository and the app's session.
struct NoteDetailDeps {
    std::function<QCoro::Task<>(int id)> remove;
    std::function<std::optional<QString>()> role;
    std::function<std::optional<QJsonObject>()> business;
};

// One delivery challan ("/delivery-challans/detail") or credit note
// ("/credit-notes/detail") exactly as its list received it (the route
// argument; never fetched again): the card, its PDF in the simple document
// layout (preview, WhatsApp, share, print) and delete.
class NoteDetailScreen : public QWidget {
    Q_OBJECT
public:
    using Deps = NoteDetailDeps;
    NoteDetailScreen(NoteKind kind, QVariant argument, Deps deps = {}, QWidget* parent = nullptr);

    const SimpleNote& note() const { return m_note; }
    bool isBusy() const { return m_busy; }
    // "previewPdf", "shareWhatsApp", "sharePdf", "printPdf", "deleteNote"; null when not shown.
    QToolButton* action(const QString& name) const;
    QLabel* titleLabel() const;
    QLabel* headerRight() const { return m_headerRight; }  // status badge or amount
    QStringList infoTexts() const;                         // "Label|value"

    // The PDF of the note.
    QCoro::Task<QByteArray> buildBytes();
    QCoro::Task<> previewPdf();
    QCoro::Task<> buildPdf(bool share);
    QCoro::Task<> shareOnWhatsApp();
    QCoro::Task<> deleteNote();

private:
    QCoro::Task<> documentJob(PdfAction action);
    void rebuildActions();
    void setBusy(bool busy);

    NoteKind m_kind;
    NoteTexts m_texts;
    Deps m_deps;
    SimpleNote m_note;
    bool m_busy = false;

    AppScaffold* m_scaffold = nullptr;
    QWidget* m_actions = nullptr;
    QLabel* m_headerRight = nullptr;
    QList<QPair<QLabel*, QLabel*>> m_info;
};
