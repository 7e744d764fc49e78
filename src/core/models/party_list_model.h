#pragma once

#include "core/models/party.h"
#include "core/models/party_display.h"

#include <QAbstractListModel>
#include <QList>

// The rows of a party list screen: what each row shows (initial, name,
// subtitle, balance amount, side word and tone) from the store's parties.
// A list that only grew (a further page) is announced as inserted rows, so
// a view keeps its scroll; any other change resets the model.
class PartyListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        InitialRole,
        SubtitleRole,
        AmountRole,
        BalanceLabelRole,  // English
        ToneRole,          // int(StatusTone)
        BalanceRole,       // the signed balance as a double
    };

    explicit PartyListModel(PartyKind kind, QObject* parent = nullptr);

    PartyKind kind() const { return m_kind; }
    void setRows(const QList<Party>& rows);
    const QList<Party>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    PartyKind m_kind;
    QList<Party> m_rows;
};
