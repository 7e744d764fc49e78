#pragma once

#include <QLineEdit>
#include <QStringList>
#include <functional>

class QCompleter;
class QStringListModel;

// A text field that offers a list of options under it while the user types
// and tells which one was picked. The caller decides the options for a text
// (for example the names containing it, at most 30); typing alone picks
// nothing, so an earlier pick stays in force until another option is taken.
class TypeAheadField : public QLineEdit {
    Q_OBJECT
public:
    using Options = std::function<QStringList(const QString& typed)>;

    explicit TypeAheadField(Options options, QWidget* parent = nullptr);

    // The options now offered (for the text last typed).
    QStringList options() const { return m_shown; }
    // Offers the options for `typed` as typing it does, without changing the text.
    void offer(const QString& typed);
    // Takes the offered option at `index`: the field shows it and picked()
    // is emitted. An index outside the options does nothing.
    void pick(int index);
    QCompleter* completer() const { return m_completer; }

signals:
    // The index into options() of the option taken.
    void picked(int index);

private:
    Options m_options;
    QStringList m_shown;
    QCompleter* m_completer = nullptr;
    QStringListModel* m_model = nullptr;
};
