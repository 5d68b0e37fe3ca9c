// One running copy per user. The lock is a QLockFile in the user's runtime directory (or the
// configuration directory when there is none); a lock whose process has died, for example
// after a crash, is taken over, so it never blocks the next start.
#pragma once

#include <QLockFile>
#include <QString>

class SingleInstance {
public:
    explicit SingleInstance(const QString& lock_path = default_lock_path());

    // True when this copy now holds the lock (or already did); false while another running
    // copy holds it.
    bool acquire();

    static QString default_lock_path();

private:
    QLockFile lock_;
};
