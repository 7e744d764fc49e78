#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class ProgressStrip;

// The first-run wizard: welcome, an optional first customer, an optional
// first product, and a closing page that leads to the first sales invoice or
// to the dashboard. Shown until it has been finished once on this
// installation (preference "onboarding_done").
//
// The customer and product are sent through the REST client, so without a
// connection they are queued offline and reach the server on the next
// replay. A step counts as saved only when the server (or the offline queue)
// accepted it. When the server answers and does not take the record, the
// step stays with the server's reason under its save row and the input kept;
// a write whose answer never came moves on as if the step had been skipped.
class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingScreen(QWidget* parent = nullptr);

    // True unless the wizard has been finished on this installation.
    static QCoro::Task<bool> shouldShow();
    static QCoro::Task<> markDone();

    static constexpr int kPageCount = 4;
    int page() const { return m_page; }
    // The progress bar's value: (page + 1) / 4.
    double progress() const { return double(m_page + 1) / kPageCount; }
    bool isSavingCustomer() const { return m_savingCustomer; }
    bool customerSaved() const { return m_customerSaved; }
    bool isSavingProduct() const { return m_savingProduct; }
    bool productSaved() const { return m_productSaved; }
    // Why the server did not take the step's record; empty when it did or
    // nothing was tried.
    const QString& customerFailure() const { return m_customerFailure; }
    const QString& productFailure() const { return m_productFailure; }

    // The step actions; the coroutines catch their own failures.
    void next();
    QCoro::Task<> saveCustomer();
    QCoro::Task<> saveProduct();
    QCoro::Task<> finish();
    QCoro::Task<> createFirstInvoice();

private:
    QWidget* welcomePage();
    QWidget* customerPage();
    QWidget* productPage();
    QWidget* donePage();
    QCoro::Task<> leaveFor(QString route);
    void layoutPages();
    void refresh();

    int m_page = 0;
    bool m_savingCustomer = false;
    bool m_customerSaved = false;
    bool m_savingProduct = false;
    bool m_productSaved = false;
    bool m_leaving = false;
    QString m_customerFailure;
    QString m_productFailure;

    ProgressStrip* m_progress = nullptr;
    QWidget* m_viewport = nullptr;
    QWidget* m_strip = nullptr;
    QList<QWidget*> m_pages;
    QPropertyAnimation* m_slide = nullptr;
    QLineEdit* m_customerName = nullptr;
    QLineEdit* m_customerPhone = nullptr;
    QLineEdit* m_productName = nullptr;
    QLineEdit* m_productPrice = nullptr;
    QPushButton* m_saveCustomer = nullptr;
    QPushButton* m_saveProduct = nullptr;
    QLabel* m_customerError = nullptr;
    QLabel* m_productError = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
