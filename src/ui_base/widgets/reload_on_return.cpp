#include "ui_base/widgets/reload_on_return.h"

#include "core/services/data_changes.h"

#include <QEvent>
#include <QWidget>
#include <optional>

namespace {

class ReloadWatch : public QObject {
public:
    ReloadWatch(QWidget* screen, std::function<void()> reload)
        : QObject(screen), m_reload(std::move(reload)) {
        setObjectName(QStringLiteral("ReloadOnReturn"));
        screen->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The screen's own Show, not its window's coming back from a minimise.
        if (event->type() != QEvent::Show || event->spontaneous())
            return false;
        const quint64 now = DataChanges::instance().generation();
        if (m_seen && *m_seen != now && m_reload)
            m_reload();
        m_seen = now;
        return false;
    }

private:
    std::function<void()> m_reload;
    std::optional<quint64> m_seen;
};

}  // namespace

namespace ReloadOnReturn {

void install(QWidget* screen, std::function<void()> reload) {
    if (screen)
        new ReloadWatch(screen, std::move(reload));
}

}  // namespace ReloadOnReturn
