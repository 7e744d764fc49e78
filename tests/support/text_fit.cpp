/*
 * Measures the text of visible labels, date fields, combo boxes and push buttons in their own
 * fonts and reports those that need more room than they have. cutTexts() walks the widget tree and
 * hands each widget to the check for its type, which returns a ready message or nothing. Widths
 * may run over by one pixel before they count. Sizes are read as they stand, so the widgets must
 * be shown and laid out first.
 */
#include "support/text_fit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QWidget>
#include <QtMath>
#include <algorithm>
#include <optional>

namespace test {

namespace {

// The style options of a field, as the field paints itself with them.
struct OpenLineEdit : QLineEdit {
    using QLineEdit::initStyleOption;
};
struct OpenComboBox : QComboBox {
    using QComboBox::initStyleOption;
};

// Gives the class and, if set, the object name, such as QLabel#total, so a message can be traced
// to its widget.
QString name(const QWidget* w) {
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        text += QLatin1Char('#') + w->objectName();
    return text;
}

// Yields for example: QLabel#total: "Amount due" (needs 90 px wide, has 70). Only the first 80
// characters of the text are quoted.
QString cut(const QWidget* w, const QString& text, int needs, int has, const char* what) {
    return QStringLiteral("%1: \"%2\" (needs %3 px %4, has %5)")
        .arg(name(w), text.left(80))
        .arg(needs)
        .arg(QLatin1String(what))
        .arg(has);
}

bool isRich(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The rectangle a label lays its text out in.
QRect textArea(const QLabel* label) {
    QRect area = label->contentsRect();
    const int m = label->margin();
    area.adjust(m, m, -m, -m);
    // Only a positive indent counts, and just on the side the text is aligned to. With margin 2
    // and indent 10, a left-aligned label with contents 100 wide has 100 - 4 - 10 = 86 left.
    if (label->indent() > 0) {
        const Qt::Alignment a = label->alignment();
        if (a & Qt::AlignLeft)
            area.setLeft(area.left() + label->indent());
        if (a & Qt::AlignRight)
            area.setRight(area.right() - label->indent());
    }
    return area;
}

std::optional<QString> labelCut(const QLabel* label) {
    const QString text = label->text();
    // A label showing a picture or only blanks has no words to cut.
    if (text.trimmed().isEmpty() || !label->pixmap().isNull())
        return std::nullopt;
    const QRect area = textArea(label);
    if (isRich(label)) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        // The document's default margin would add to the measured size, though textArea() has
        // already taken the label's margin off.
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        if (!label->wordWrap()) {
            const int needs = qCeil(doc.idealWidth());
            if (needs > area.width() + 1)
                return cut(label, doc.toPlainText(), needs, area.width(), "wide");
            return std::nullopt;
        }
        // Wrapped text is laid out in the width there is, so its height is what gets compared.
        doc.setTextWidth(area.width());
        const int needs = qCeil(doc.size().height());
        if (needs > area.height() + 1)
            return cut(label, doc.toPlainText(), needs, area.height(), "high");
        return std::nullopt;
    }
    const QFontMetrics fm(label->font());
    if (!label->wordWrap()) {
        // Without wrapping the longest line decides. In an area 100 wide, a line of 101 passes and
        // one of 102 is reported.
        int needs = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            needs = std::max(needs, fm.horizontalAdvance(line));
        if (needs > area.width() + 1)
            return cut(label, text, needs, area.width(), "wide");
        return std::nullopt;
    }
    // The great height leaves the wrapped text free to grow downwards. Width is still checked
    // first, as a single word too long to break can stick out sideways.
    const QRect used = fm.boundingRect(QRect(0, 0, area.width(), 100000),
                                       int(label->alignment()) | Qt::TextWordWrap, text);
    if (used.width() > area.width() + 1)
        return cut(label, text, used.width(), area.width(), "wide");
    if (used.height() > area.height() + 1)
        return cut(label, text, used.height(), area.height(), "high");
    return std::nullopt;
}

// A date, as a date field shows it (17-12-2026, 17/12/2026, 2026-12-17).
bool looksLikeDate(const QString& text) {
    static const QRegularExpression date(
        QStringLiteral(R"(^\s*(\d{1,2}[-/.]\d{1,2}[-/.]\d{2,4}|\d{4}-\d{2}-\d{2})\s*$)"));
    return date.match(text).hasMatch();
}

std::optional<QString> dateFieldCut(const QLineEdit* edit) {
    // An empty field is judged by its placeholder. Text that is not a date is skipped, since a
    // line edit scrolls through longer input.
    const QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    if (!looksLikeDate(text))
        return std::nullopt;
    QStyleOptionFrame option;
    static_cast<const OpenLineEdit*>(edit)->initStyleOption(&option);
    QRect area = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    area = area.marginsRemoved(edit->textMargins());
    // A contents width of 90 with no text margins leaves 86, so a date of 88 is reported.
    const int has = area.width() - 2 * 2;  // the field's own margin on either side
    const int needs = QFontMetrics(edit->font()).horizontalAdvance(text);
    if (needs > has + 1)
        return cut(edit, text, needs, has, "wide");
    return std::nullopt;
}

std::optional<QString> choiceCut(const QComboBox* box) {
    const QString text = box->currentText();
    // An editable box shows its text in a child QLineEdit, which cutTexts() meets as a widget of
    // its own.
    if (text.isEmpty() || box->isEditable())
        return std::nullopt;
    QStyleOptionComboBox option;
    static_cast<const OpenComboBox*>(box)->initStyleOption(&option);
    const QRect area = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, box);
    int has = area.width();
    // A 16 px icon takes 20 from the room, its gap of 4 included.
    if (!box->itemIcon(box->currentIndex()).isNull())
        has -= box->iconSize().width() + 4;
    const int needs = QFontMetrics(box->font()).horizontalAdvance(text);
    if (needs > has + 1)
        return cut(box, text, needs, has, "wide");
    return std::nullopt;
}

// A button's words against the button: a widget paints inside its own
// rectangle, so words wider than the button (less its border, and its icon)
// are cut at its edges.
std::optional<QString> buttonCut(const QPushButton* button) {
    QString text = button->text();
    // The ampersand marks the shortcut letter and is not drawn, so it must not add width.
    text.remove(QLatin1Char('&'));
    if (text.trimmed().isEmpty() || button->layout())
        return std::nullopt;  // a button that lays out widgets of its own
    // Two pixels go to the border on either side: a button 100 wide with a 16 px icon has 100 - 4
    // - 20 = 76.
    int has = button->width() - 2 * 2;
    if (!button->icon().isNull())
        has -= button->iconSize().width() + 4;
    const QFontMetrics fm(button->font());
    const int needs = fm.horizontalAdvance(text);
    if (needs > has + 1)
        return cut(button, text, needs, has, "wide");
    // Compares the height of one line, here with no pixel of tolerance.
    if (fm.height() > button->height())
        return cut(button, text, fm.height(), button->height(), "high");
    return std::nullopt;
}

// The entries of a drop-down whose list is open: each whole in the list's
// width and, when the box shows them all at once, all whole in its height.
std::optional<QString> entriesCut(const QComboBox* box) {
    const QAbstractItemView* view = box->view();
    if (!view || !view->isVisible() || !view->model())
        return std::nullopt;
    const QRect port = view->viewport()->rect();
    const QFontMetrics fm(view->font());
    const int rows = view->model()->rowCount(view->rootIndex());
    int height = 0;
    for (int r = 0; r < rows; ++r) {
        const QModelIndex index = view->model()->index(r, box->modelColumn(), view->rootIndex());
        const QString text = index.data().toString();
        const QRect at = view->visualRect(index);
        // Added before the skip below, so entries with no text still count towards the height.
        height += at.height();
        if (text.isEmpty() || at.isEmpty())
            continue;
        const int needs = fm.horizontalAdvance(text);
        // The text must exceed both its row's rectangle and the visible width of the list; the
        // message gives the smaller of the two.
        if (needs > at.width() + 1 && needs > port.width())
            return cut(box, text, needs, std::min(at.width(), port.width()), "wide in its list");
    }
    // A list with more rows than maxVisibleItems scrolls anyway. Five rows of 20 px need 100: a
    // port of 98 is reported, one of 99 passes.
    if (rows > 0 && rows <= box->maxVisibleItems() && height > port.height() + 1) {
        const QString last =
            view->model()->index(rows - 1, box->modelColumn(), view->rootIndex()).data().toString();
        return cut(box, last, height, port.height(), "high: the list's entries");
    }
    return std::nullopt;
}

}  // namespace

// An empty result means that no cut was found, or that root is null or hidden and nothing was
// measured.
QStringList cutTexts(const QWidget* root) {
    QStringList out;
    if (!root || !root->isVisible())
        return out;
    // findChildren() leaves out root itself, so it is put in first.
    QList<const QWidget*> all{root};
    for (const QWidget* w : root->findChildren<QWidget*>()) all << w;
    for (const QWidget* w : std::as_const(all)) {
        // Skips child dialogs and pop-ups, which are windows of their own; an open drop-down list
        // is reached through its combo box in entriesCut().
        if (!w->isVisible() || w->window() != root->window())
            continue;
        std::optional<QString> found;
        if (auto* label = qobject_cast<const QLabel*>(w))
            found = labelCut(label);
        else if (auto* edit = qobject_cast<const QLineEdit*>(w))
            found = dateFieldCut(edit);
        else if (auto* box = qobject_cast<const QComboBox*>(w)) {
            found = choiceCut(box);
            // A box gives one message at most; its list is looked at only when the current choice
            // fits.
            if (!found)
                found = entriesCut(box);
        } else if (auto* button = qobject_cast<const QPushButton*>(w))
            found = buttonCut(button);
        if (found)
            out << *found;
    }
    return out;
}

}  // namespace test
