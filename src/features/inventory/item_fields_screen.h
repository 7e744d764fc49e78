#pragma once

#include "core/models/item_field_def.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class AppScaffold;
class ListCore;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Names one custom item field and whether it prints on invoices.
class ItemFieldDialog : public QDialog {
    Q_OBJECT
public:
    explicit ItemFieldDialog(std::optional<ItemFieldDef> def = {}, QWidget* parent = nullptr);
    QLineEdit* nameField() const { return m_name; }
    QCheckBox* printBox() const { return m_print; }
    // Set by OK: the trimmed name and the tick box.
    std::optional<ItemFieldDef> result() const { return m_result; }

private:
    QLineEdit* m_name = nullptr;
    QCheckBox* m_print = nullptr;
    std::optional<ItemFieldDef> m_result;
};

// The business's custom item fields (up to 10 added here): edited in a
// working copy and sent as one set by SAVE. Users who may not manage
// inventory see the list only.
class ItemFieldsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxFields = 10;

    explicit ItemFieldsScreen(QWidget* parent = nullptr);

    const QList<ItemFieldDef>& fields() const { return m_fields; }
    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    QString error() const;
    QPushButton* saveButton() const { return m_saveButton; }

    QCoro::Task<> load();
    QCoro::Task<> save();
    // Opens the field dialog for the definition at `index`, or a new one.
    QCoro::Task<> edit(std::optional<int> index = {});
    void removeAt(int index);

private:
    void rebuild();

    QList<ItemFieldDef> m_fields;
    bool m_saving = false;
    AppScaffold* m_scaffold = nullptr;
    ListCore* m_core = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QPushButton* m_saveButton = nullptr;
};
