// One running copy per user: a lock file in the temporary folder, released
// by the system if the holder dies. A second copy would fight the first over
// the port and the settings file, so it only says so and ends.
#pragma once

#include <QLockFile>
#include <QString>

namespace pw {

class InstanceLock {
 public:
  InstanceLock();

  // False only when another copy holds the lock. A lock file that cannot be
  // made at all is said on standard error and the program runs unguarded.
  bool Take();

  static QString Path();

 private:
  QLockFile lock_;
};

}  // namespace pw
