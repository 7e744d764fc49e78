#include "ui_base/widgets/reload_on_return.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class ReloadWatch : public QObject {
public:
    ReloadWatch(QWidget* screen, std::function<void()> reload, HeldSet shows)
        : QObject(screen),
          m_screen(screen),
          m_reload(std::move(reload)),
          m_shows(shows),
          m_seen(DataChanges::instance().generation(shows)) {
        setObjectName(QStringLiteral("ReloadOnReturn"));
        screen->installEventFilter(this);
        connect(&DataChanges::instance(), &DataChanges::written, this, [this](HeldSet what) {
            if (!(what & m_shows) || !m_screen->isVisible())
                return;
            // After the writer has had its turn: a screen that reloads after
            // its own write is then loading already.
            QTimer::singleShot(0, this, [this] {
                if (m_screen->isVisible())
                    catchUp();
            });
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The screen's own Show, not its window's coming back from a minimise.
        if (event->type() == QEvent::Show && !event->spontaneous())
            catchUp();
        return false;
    }

private:
    void catchUp() {
        const quint64 now = DataChanges::instance().generation(m_shows);
        if (now == m_seen)
            return;
        m_seen = now;
        if (m_reload)
            m_reload();
    }

    QWidget* m_screen;
    std::function<void()> m_reload;
    HeldSet m_shows;
    quint64 m_seen;
};

}  // namespace

namespace ReloadOnReturn {

QObject* install(QWidget* screen, std::function<void()> reload, HeldSet shows) {
    return screen ? new ReloadWatch(screen, std::move(reload), shows) : nullptr;
}

}  // namespace ReloadOnReturn
