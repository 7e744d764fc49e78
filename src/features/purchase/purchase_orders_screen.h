#pragma once

#include "core/models/paged_list_model.h"
#include "core/models/product.h"
#include "core/models/purchase_order.h"
#include "core/models/vendor.h"
#include "features/purchase/purchase_order_detail.h"
#include "features/purchase/purchase_order_form.h"
#include "features/purchase/purchase_order_reports.h"
#include "ui_base/widgets/document_list_screen.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

class QComboBox;
class QToolButton;

// The purchase orders of the business page by page ("/purchase-orders"),
// searched (300 ms after the last keystroke), filtered by status and by a
// date range. It is the home of everything done with an order: the order
// form, the detail sheet with its goods receipt, return and payment dialogs,
// and the purchase reports sheet. The vendors and products the form needs
// are read with page 1 and kept until a refresh; when they cannot be read
// the list still shows and the form says why it cannot open. The argument
// "open_create_form" opens the form once, after the first load.
class PurchaseOrdersScreen : public DocumentListScreen {
    Q_OBJECT
public:
    enum Role { SubtitleRole = Qt::UserRole + 1, StatusRole, TotalRole };
    using Model = PagedListModel<PurchaseOrder>;

    explicit PurchaseOrdersScreen(QVariant argument = {}, QWidget* parent = nullptr);

    Model* model() const { return m_model; }
    QComboBox* statusBox() const { return m_status; }
    QToolButton* rangeButton() const { return m_range; }
    QToolButton* clearButton() const { return m_clear; }
    QToolButton* reportsButton() const { return m_reports; }
    const QList<Vendor>& vendors() const { return m_vendors; }
    const QList<Product>& products() const { return m_products; }
    std::optional<std::pair<QDate, QDate>> dateRange() const;
    bool filtersActive() const;

    // The open form, detail sheet or reports sheet, or null.
    PurchaseOrderForm* openForm() const { return m_form; }
    PurchaseOrderDetailSheet* openDetail() const { return m_detail; }
    PurchaseReportsSheet* openReports() const { return m_reportsSheet; }

    void setStatusFilter(const QString& status);
    void setDateRange(const QDate& from, const QDate& to);
    void pickDateRange();
    void clearFilters();
    // Reloads page 1, and the vendors and products too.
    void refresh();

    // The order form: new, editing `edit` (header and lines), or new with the
    // vendor `carryVendorId` chosen. True when the order was saved.
    QCoro::Task<bool> showOrderForm(std::optional<PurchaseOrderDetail> edit = std::nullopt,
                                    std::optional<int> carryVendorId = std::nullopt);
    QCoro::Task<> showOrderDetail(int id);
    QCoro::Task<> showReportsSheet();
    // Reads every vendor and product; both lists change only when both reads
    // succeed. A failure reaches the caller.
    QCoro::Task<> loadLookups();
    // Green and red message bars over the screen.
    void showSuccess(const QString& text);
    void showError(const QString& text);

protected:
    void open(int row) override;
    void create() override;
    void afterShow(View view) override;

private:
    void syncFilters();
    QString fromIso() const;
    QString toIso() const;

    QVariant m_argument;
    bool m_createFormOpened = false;
    bool m_reloadLookups = true;
    QString m_statusFilter;
    std::optional<QDate> m_from;
    std::optional<QDate> m_to;
    QList<Vendor> m_vendors;
    QList<Product> m_products;

    Model* m_model = nullptr;
    QComboBox* m_status = nullptr;
    QToolButton* m_range = nullptr;
    QToolButton* m_clear = nullptr;
    QToolButton* m_reports = nullptr;
    QPointer<PurchaseOrderForm> m_form;
    QPointer<PurchaseOrderDetailSheet> m_detail;
    QPointer<PurchaseReportsSheet> m_reportsSheet;
};
