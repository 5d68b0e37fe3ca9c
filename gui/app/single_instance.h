// One running copy per user. The lock is a QLockFile in the user's runtime directory (or the
// configuration directory when there is none); a lock whose process has died, for example
// after a crash, is taken over, so it never blocks the next start.
//
// The copy that holds the lock listens on a local socket beside it ("tqz470nrv.socket",
// the user's alone). A second start hands the running copy the settings file it was given
// (or nothing) there and ends: the running copy raises its window and opens the file. A
// message is the file's path as bytes (QDataStream QByteArray, at most kMaxMessage bytes);
// the answer is "ok\n".
#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxMessage = 64 * 1024;
    static constexpr int kHandOverTimeoutMs = 5000;

    explicit SingleInstance(const QString& lock_path = default_lock_path());
    ~SingleInstance() override;

    // True when this copy now holds the lock (or already did); false while another running
    // copy holds it.
    bool acquire();

    // With the lock held: listens for later starts. False (and a warning on standard error)
    // when the socket cannot be made; the lock still keeps a second copy out.
    bool listen();

    // A second start: hands `file` (empty: none) to the copy that runs. False when it does
    // not answer in time.
    bool hand_over(const QByteArray& file) const;

    QString socket_path() const { return socket_path_; }

    static QString default_lock_path();

signals:
    // A later start asked for the window, with the file it was given (empty: none).
    void started_again(const QByteArray& file);

private:
    void take_connection();

    QLockFile lock_;
    QString socket_path_;
    QLocalServer* server_ = nullptr;
};
