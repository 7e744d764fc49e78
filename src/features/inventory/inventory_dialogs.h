#pragma once

#include "core/models/product.h"
#include "core/utils/money.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QString>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

// One text field with a title and two buttons. The main button answers the
// text trimmed; with `keepOpenWhenBlank` a blank text keeps the dialog open.
// Enter in the field answers the text as typed. Escape closes with no answer.
class TextPromptDialog : public QDialog {
    Q_OBJECT
public:
    struct Texts {
        QString objectName, title, label, hint, initial, cancel, accept;
        bool keepOpenWhenBlank = false;
    };
    explicit TextPromptDialog(Texts texts, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QString answer() const { return m_answer; }

private:
    void finish(const QString& text, bool asTyped);

    Texts m_texts;
    QLineEdit* m_field = nullptr;
    QString m_answer;
};

// Opens the dialog over `parent`; none when it was cancelled or closed.
QCoro::Task<std::optional<QString>> askText(QWidget* parent, TextPromptDialog::Texts texts);

// Adds to or removes from one product's stock: a choice of "Add" or
// "Reduce", the quantity and an optional reason. "Adjust" with an empty
// quantity field does nothing; a quantity that is not a number above 0
// keeps the dialog open with a message, so nothing typed is lost.
class StockAdjustDialog : public QDialog {
    Q_OBJECT
public:
    explicit StockAdjustDialog(const Product& product, QWidget* parent = nullptr);

    // What "Adjust" answered: the signed quantity (negative for "Reduce")
    // and the trimmed reason.
    struct Adjustment {
        Money quantity;
        QString reason;
    };
    std::optional<Adjustment> adjustment() const { return m_adjustment; }

    QLineEdit* quantityField() const { return m_quantity; }
    QLineEdit* reasonField() const { return m_reason; }
    QLabel* messageLabel() const { return m_message; }
    void setReduce(bool reduce);
    bool isReduce() const;

    static constexpr const char* kBadQuantity = "Enter a quantity above 0";

private:
    void adjust();

    QButtonGroup* m_choice = nullptr;
    QLineEdit* m_quantity = nullptr;
    QLineEdit* m_reason = nullptr;
    QLabel* m_message = nullptr;
    std::optional<Adjustment> m_adjustment;
};

// Opens the adjust dialog; none when cancelled.
QCoro::Task<std::optional<StockAdjustDialog::Adjustment>> askAdjustment(QWidget* parent,
                                                                        Product product);
