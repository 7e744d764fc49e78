/*
 * Typed text goes to the caller's function, whose answer fills both m_shown and the popup's model;
 * a chosen row then goes through pick(). The two lists must stay in step, as a popup row is used
 * as an index into m_shown.
 */
#include "ui_base/widgets/type_ahead_field.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStringListModel>

TypeAheadField::TypeAheadField(Options options, QWidget* parent)
    : QLineEdit(parent), m_options(std::move(options)) {
    m_model = new QStringListModel(this);
    m_completer = new QCompleter(m_model, this);
    // The caller filtered already: the popup shows the options as given.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setMaxVisibleItems(10);
    m_completer->setWidget(this);
    connect(m_completer, QOverload<const QModelIndex&>::of(&QCompleter::activated), this,
            [this](const QModelIndex& index) { pick(index.row()); });
    // textEdited is raised by the user's typing but not by setText(), so pick() does not open the
    // list again.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        offer(text);
        if (m_shown.isEmpty())
            m_completer->popup()->hide();
        else
            m_completer->complete();
    });
}

void TypeAheadField::offer(const QString& typed) {
    m_shown = m_options ? m_options(typed) : QStringList();
    m_model->setStringList(m_shown);
}

void TypeAheadField::pick(int index) {
    if (index < 0 || index >= m_shown.size())
        return;
    setText(m_shown.at(index));
    m_completer->popup()->hide();
    // Emitted last, so a slot finds the field's text already set.
    emit picked(index);
}
