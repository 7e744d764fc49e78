#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

// A full-window page showing a finished PDF before it is printed or shared:
// a title bar with a back control, the document's pages (drawn by the preview
// module) and, at the bottom, Print and Share for the same bytes, each only
// where the platform can do it. It renders nothing itself.
class PdfPreviewPage : public QWidget {
    Q_OBJECT
public:
    PdfPreviewPage(QString title, QByteArray pdf, QWidget* parent = nullptr);
    // The preview alone, without Print and Share (a sample, not a document).
    enum class Actions { PrintAndShare, None };
    PdfPreviewPage(QString title, QByteArray pdf, Actions actions, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    // The file and job name: the title followed by ".pdf".
    QString fileName() const { return m_title + QStringLiteral(".pdf"); }

    QToolButton* backButton() const { return m_back; }
    // Null where the platform cannot print, respectively share.
    QPushButton* printButton() const { return m_print; }
    QPushButton* shareButton() const { return m_share; }
    // Null when neither action is offered.
    QWidget* actionBar() const;
    // The module's view once it shows the pages; null before or when it
    // could not.
    QWidget* view() const { return m_view; }
    // The text shown in place of the pages when they cannot be shown.
    QLabel* problemLabel() const { return m_problem; }

    QCoro::Task<> print();
    QCoro::Task<> share();

signals:
    // After the view was made or the document was found unusable.
    void viewReady();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> loadView();
    void setBusy(bool busy);
    void close();

    QString m_title;
    QByteArray m_pdf;
    bool m_started = false;
    bool m_busy = false;
    QToolButton* m_back = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_view = nullptr;
    QLabel* m_problem = nullptr;
    QFrame* m_actionBar = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_share = nullptr;
};
