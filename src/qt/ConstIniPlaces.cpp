/*
 * Lists where this run looks for the constants file, in order, and words the search's report for a
 * refusal.
 */
#include "qt/ConstIniPlaces.h"

#include <QCoreApplication>
#include <QDir>
#include <vector>

#include "qt/SettingsLocation.h"

namespace pw {

ConstIniSearch ConstIniSearchForThisRun(bool simulate) {
  // Working folder first, then the program's and user's folders, then each system folder in
  // SettingsLocation's order.
  std::vector<std::string> folders{QDir::currentPath().toStdString(),
                                   QCoreApplication::applicationDirPath().toStdString(),
                                   SettingsLocation::UserFolder().toStdString()};
  for (const QString& folder : SettingsLocation::SystemFolders()) folders.push_back(folder.toStdString());
  ConstIniSearch search(folders);
  if (simulate) {
    // With the program in /opt/pw/bin, cleanPath makes this /opt/pw/share/pwr4tadj/Const.ini.
    search.AllowSample(
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/pwr4tadj/Const.ini"))
            .toStdString());
  }
  return search;
}

std::string ConstIniRefusalDetails(const ConstIniSearch& search) {
  std::string places = std::string("Looked for ") + ConstIniSearch::kFileName + " in this order:";
  for (const std::string& line : search.Report(true)) places += "\n" + line;
  return places;
}

}  // namespace pw
