/*
 * Holds one lock file per user in the temporary folder, so that a second copy can see the first
 * and stop.
 */
#include "qt/InstanceLock.h"

#include <QDir>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace pw {

InstanceLock::InstanceLock() : lock_(Path()) { lock_.setStaleLockTime(0); }

QString InstanceLock::Path() {
#ifdef Q_OS_UNIX
  const QString user = QString::number(::getuid());
#else
  const QString user = qEnvironmentVariable("USERNAME", QStringLiteral("user"));
#endif
  return QDir(QDir::tempPath()).filePath(QStringLiteral("pwr4tadj-%1.lock").arg(user));
}

bool InstanceLock::Take() {
  // A zero timeout tries once and returns at once instead of waiting.
  if (lock_.tryLock(0)) return true;
  // Only LockFailedError means another holder; any other failure lets this copy run unguarded.
  if (lock_.error() == QLockFile::LockFailedError) return false;
  std::fprintf(stderr, "pwr4tadj: cannot create %s; not guarding against a second copy\n",
               Path().toLocal8Bit().constData());
  return true;
}

}  // namespace pw
