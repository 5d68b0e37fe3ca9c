#include "app/single_instance.h"

#include <QDir>
#include <QStandardPaths>

SingleInstance::SingleInstance(const QString& lock_path) : lock_(lock_path)
{
    // Only a dead owner makes the lock stale, never its age: a copy may run for weeks.
    lock_.setStaleLockTime(0);
}

bool SingleInstance::acquire()
{
    if (lock_.isLocked())
        return true;
    return lock_.tryLock(0);
}

QString SingleInstance::default_lock_path()
{
    QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty())
        directory = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(directory);
    return directory + QStringLiteral("/tqz470nrv.lock");
}
