#pragma once

#include <QLabel>
#include <functional>

// The note over a list whose rows were read from this computer's copy
// because the server did not answer. While it is the copy that is shown,
// the list loads again once the queued writes have gone out (the server
// answers again). Every list that can show the copy puts one above its rows.
class OfflineCopyNote : public QLabel {
    Q_OBJECT
public:
    // `fromCache`: whether the rows held are the copy; `reload`: loads the
    // list again.
    OfflineCopyNote(std::function<bool()> fromCache, std::function<void()> reload,
                    QWidget* parent = nullptr);

    void setSource(std::function<bool()> fromCache) { m_fromCache = std::move(fromCache); }
    void setReload(std::function<void()> reload) { m_reload = std::move(reload); }
    // Whether the rows held are the copy.
    bool showsOfflineCopy() const { return m_fromCache && m_fromCache(); }
    // Shows the note when the rows are shown and are the copy; call after
    // any change of the list.
    void follow(bool rowsShown);

private:
    std::function<bool()> m_fromCache;
    std::function<void()> m_reload;
};
