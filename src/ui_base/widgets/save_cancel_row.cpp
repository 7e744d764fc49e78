/*
 * Builds a dialog's closing buttons and switches them, together with the form's fields, between
 * idle and saving. The widgets are children of the dialog and this object only points to them; a
 * default-constructed row holds null pointers, so setSaving needs one made with a dialog.
 */
#include "ui_base/widgets/save_cancel_row.h"

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/spinner_ring.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

SaveCancelRow::SaveCancelRow(QDialog* dialog, const QString& saveText, int ringSize,
                             std::function<void()> onSave)
    : m_saveText(saveText) {
    // Made without a parent: the caller has to add it to the dialog's layout.
    m_layout = new QHBoxLayout;
    m_layout->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    AppTheme::setButtonVariant(m_cancel, AppTheme::ButtonVariant::Text);
    m_save = new QPushButton(saveText, dialog);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setDefault(true);
    auto* ringRow = new QHBoxLayout(m_save);
    ringRow->setContentsMargins(0, 0, 0, 0);
    m_ring = new SpinnerRing(ringSize, 2.0, AppTheme::named(AppTheme::Named::OnBrand), m_save);
    ringRow->addWidget(m_ring, 0, Qt::AlignCenter);
    m_layout->addWidget(m_cancel);
    m_layout->addWidget(m_save);
    QObject::connect(m_cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(m_save, &QPushButton::clicked, dialog,
                     [onSave = std::move(onSave)] { onSave(); });
}

void SaveCancelRow::setSaving(bool saving, const QList<QWidget*>& fields) const {
    // Ending a save enables all the listed fields, so one that was disabled for another reason
    // must be disabled again by the caller. Entries must not be null.
    for (QWidget* w : fields) w->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QString() : m_saveText);
    m_ring->setVisible(saving);
    m_ring->setSpinning(saving);
}
