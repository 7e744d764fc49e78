#pragma once

#include <QList>
#include <QUrl>
#include <memory>

// Hands a link to the application the system has for it (a browser, a mail
// program, WhatsApp for whatsapp:// links). Tests install MemoryUrlLauncher
// and say whether a link "can be opened".
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    // Whether some application is registered for the link's scheme.
    virtual bool canOpen(const QUrl& url) = 0;
    // Opens the link; false when it could not be handed over.
    virtual bool open(const QUrl& url) = 0;

    // The installed launcher; the system's until another is installed.
    static UrlLauncher& instance();
    // Installs `launcher`; none restores the system's.
    static void install(std::unique_ptr<UrlLauncher> launcher);
};

// The desktop's: web, mail, telephone and file links always have a handler;
// for any other scheme the freedesktop handler lists
// (x-scheme-handler/<scheme> in mimeapps.list and mimeinfo.cache) are read
// on Linux. Other systems are asked when the link is opened.
class SystemUrlLauncher : public UrlLauncher {
public:
    bool canOpen(const QUrl& url) override;
    bool open(const QUrl& url) override;
};

// Records every link; answers canOpen as told.
class MemoryUrlLauncher : public UrlLauncher {
public:
    explicit MemoryUrlLauncher(bool canOpenLinks = true) : m_canOpen(canOpenLinks) {}

    void setCanOpen(bool can) { m_canOpen = can; }
    const QList<QUrl>& opened() const { return m_opened; }

    bool canOpen(const QUrl&) override { return m_canOpen; }
    bool open(const QUrl& url) override {
        m_opened.append(url);
        return m_canOpen;
    }

private:
    bool m_canOpen;
    QList<QUrl> m_opened;
};
