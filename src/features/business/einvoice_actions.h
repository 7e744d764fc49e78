#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// The e-invoice and e-way bill workflow, offline: the server builds the
// portals' upload files for chosen sales invoices, the user saves them and
// uploads them by hand, then pastes or types back what the portal issued,
// which the server stores on the invoice (it then prints on it).
//
// `context` is the calling screen: dialogs open over it, and each step after
// a wait goes on only while it still exists. Success messages go to the
// window the operation started in.
class EInvoiceActions {
public:
    EInvoiceActions() = delete;

    // Asks the server for the IRP documents of `ids`, shows its problems
    // (the documents it did build are still saved), then saves the file.
    static QCoro::Task<> exportEInvoiceJson(QWidget* context, QList<int> ids);
    // Asks for the transport details, then the e-way bill file; any problem
    // stops it before a file is saved.
    static QCoro::Task<> exportEwayBillJson(QWidget* context, QList<int> ids);
    // True once the server stored the IRN of invoice `id`; false when
    // cancelled, when the pasted text is not usable, or when the save failed.
    static QCoro::Task<bool> enterIrn(QWidget* context, int id);
    // True once the server stored the e-way bill number of invoice `id`.
    static QCoro::Task<bool> enterEwayBill(QWidget* context, int id);

    // yyyyMMddTHHmmss of now, local time: the files' names end with it.
    static QString stamp();
    // The problems dialog; completes when it is closed.
    static QCoro::Task<> showProblems(QWidget* context, QString title, QStringList problems);
    // The e-way bill portal's host as the message names it (a preference,
    // else the government portal's).
    static QString ewayBillPortalHost();
};
