/*
 * Serves parties to a Qt view as a flat list and tells the view what changed when new rows arrive.
 * setRows() compares the incoming list with m_rows and announces an insertion, a reset or nothing.
 * data() works out each text and badge from the stored party when asked, with the list's kind
 * deciding the fallback initial and the balance side. roleNames() gives delegates the names under
 * which they read those values.
 */
#include "core/models/party_list_model.h"

#include <algorithm>

PartyListModel::PartyListModel(PartyKind kind, QObject* parent)
    : QAbstractListModel(parent), m_kind(kind) {}

void PartyListModel::setRows(const QList<Party>& rows) {
    const qsizetype old = m_rows.size();
    // Growth means every old row is unchanged at the front: going from 20 rows to 45 announces
    // rows 20 to 44. An empty list being filled takes the reset path. The size test must come
    // first, since std::equal reads as many new rows as there are old ones.
    const bool grew =
        old > 0 && rows.size() > old && std::equal(m_rows.begin(), m_rows.end(), rows.begin());
    if (grew) {
        beginInsertRows({}, int(old), int(rows.size()) - 1);
        m_rows = rows;
        endInsertRows();
        return;
    }
    // An identical list emits no signal, so a refresh without changes leaves the view's scroll and
    // selection alone.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int PartyListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PartyListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Party& p = m_rows.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return p.name;
        case IdRole:
            return p.id;
        case InitialRole:
            return partyInitial(
                p.name, m_kind == PartyKind::Customer ? QLatin1Char('C') : QLatin1Char('V'));
        case SubtitleRole:
            return partySubtitle(p);
        case AmountRole:
            // Amount, side word and tone come from the same balanceBadge() call, so the three
            // roles agree for a row.
            return balanceBadge(m_kind, p.balance).amount;
        case BalanceLabelRole:
            return balanceBadge(m_kind, p.balance).label;
        case ToneRole:
            return int(balanceBadge(m_kind, p.balance).tone);
        case BalanceRole:
            return p.balance.toDouble();
        default:
            return {};
    }
}

QHash<int, QByteArray> PartyListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(InitialRole, "initial");
    names.insert(SubtitleRole, "subtitle");
    names.insert(AmountRole, "amount");
    names.insert(BalanceLabelRole, "balanceLabel");
    names.insert(ToneRole, "tone");
    names.insert(BalanceRole, "balance");
    return names;
}
