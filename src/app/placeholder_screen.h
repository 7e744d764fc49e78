#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>

class QLabel;

// Stands in for a screen whose own work has not landed yet: it shows the
// route's title and what the screen understood of its route argument, and
// keeps that reading (reading()) for the real screen to take over.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    // `screenName` is the class the route opens (also the object name);
    // `detail` is an English line about the argument, shown under the title.
    PlaceholderScreen(QString screenName, QString title, QString detail = {},
                      QVariantMap reading = {}, QWidget* parent = nullptr);

    const QString& screenName() const { return m_screenName; }
    const QString& title() const { return m_title; }
    const QString& detail() const { return m_detail; }
    const QVariantMap& reading() const { return m_reading; }

private:
    QString m_screenName;
    QString m_title;
    QString m_detail;
    QVariantMap m_reading;
};
