/*
 * Turns the program's arguments into CommandLine's fields and an outcome. Arguments yields them as
 * Unicode: the wide command line on Windows, the local 8-bit encoding elsewhere. Parse strips the
 * window system's options, lifts --align and its optional step list out by hand, and hands the
 * rest to QCommandLineParser. Help and version answer with text_ before any check; otherwise the
 * options are checked in turn, and the first failure becomes UsageError with text_ set. Fields are
 * filled as parsing goes, so a failed Parse can leave some of them already set.
 */
#include "qt/CommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <set>

#include "base/ProgramTitle.h"
#include "qt/PortMap.h"

#ifdef Q_OS_WIN
#include <windows.h>
#include <shellapi.h>
#endif

#ifndef PW_VERSION
// Used when the build defines no version; it is what VersionText and --version print.
#define PW_VERSION "unknown"
#endif

namespace pw {

namespace {

// Options that QApplication takes out of the argument list itself, with and
// without a value. They are only known once it has started, and starting it
// needs the window system, so they are set aside here by name.
const std::set<QString>& QtOptionsWithValue() {
  // Names are stored without dashes: each argument is compared after one or two leading dashes and
  // anything from '=' are cut off.
  static const std::set<QString> names{QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
                                       QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
                                       QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
                                       QStringLiteral("qwindowtitle"),    QStringLiteral("session"),
                                       QStringLiteral("display"),         QStringLiteral("geometry"),
                                       QStringLiteral("style"),           QStringLiteral("stylesheet")};
  return names;
}

// These take no value, so only the word itself is dropped.
const std::set<QString>& QtFlags() {
  static const std::set<QString> names{QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                       QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync")};
  return names;
}

}  // namespace

QStringList CommandLine::FromWide(int argc, const wchar_t* const* argv) {
  QStringList args;
  // Each of the argc wide strings becomes one entry, in order.
  for (int i = 0; i < argc; ++i) args << QString::fromWCharArray(argv[i]);
  return args;
}

QStringList CommandLine::Arguments(int argc, char** argv) {
#ifdef Q_OS_WIN
  int count = 0;
  // When the call fails and returns null, the argv path below is used instead. The array it
  // returns is freed once it has been copied into QStrings.
  if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    const QStringList args = FromWide(count, wide);
    ::LocalFree(wide);
    return args;
  }
#endif
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return args;
}

QString CommandLine::VersionText() {
  // Two lines, each ending in a newline: the program title, then "pwr4tadj" and the version.
  return QStringLiteral("%1\npwr4tadj %2\n").arg(QLatin1String(kProgramTitle), QLatin1String(PW_VERSION));
}

QStringList CommandLine::WithoutWindowSystemOptions(const QStringList& args) {
  QStringList kept;
  // Index 0, the program's name, is kept whatever it looks like.
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // args.mid(i) starts at i, so the "--" itself is kept as well, and the loop ends.
    if (a == QLatin1String("--")) {  // everything after it is an argument
      kept << args.mid(i);
      break;
    }
    if (i == 0 || !a.startsWith(QLatin1Char('-'))) {
      kept << a;
      continue;
    }
    // "-style", "--style" and "--style=fusion" all reduce to "style"; the last also sets
    // inlineValue.
    QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype eq = name.indexOf(QLatin1Char('='));
    const bool inlineValue = eq >= 0;
    if (inlineValue) name = name.left(eq);
    // qmljsdebugger is dropped as one word, so any value it has must be joined with '='.
    if (name == QLatin1String("qmljsdebugger") || QtFlags().count(name)) continue;
    if (QtOptionsWithValue().count(name)) {
      // "--style fusion" drops two entries, "--style=fusion" one. If the option is last, ++i
      // passes the end and the loop stops.
      if (!inlineValue) ++i;  // its value
      continue;
    }
    kept << a;
  }
  return kept;
}

QString CommandLine::TakeSteps(const QString& list) {
  // Cleared first, so a later --align replaces an earlier one's steps. On an error, the steps read
  // before the bad name stay in alignSteps.
  alignSteps.clear();
  for (const QString& part : list.split(QLatin1Char(','))) {
    const QString name = part.trimmed();
    // A stray comma gives an empty piece: "txf,,bpf" and "txf," both fail here.
    if (name.isEmpty()) return QStringLiteral("--align: a step's name is empty in '%1'").arg(list);
    const std::optional<AlignStep> step = AlignStepNamed(name.toStdString());
    if (!step) {
      return QStringLiteral("--align: '%1' is no step (txf, bpf, sql, power, mod, atis)").arg(name);
    }
    // Duplicates are kept once, in first-seen order: "bpf, txf,bpf" gives bpf, txf.
    if (std::find(alignSteps.begin(), alignSteps.end(), *step) == alignSteps.end()) alignSteps.push_back(*step);
  }
  return {};
}

// QCommandLineParser knows no option whose value may be left out: "--align"
// alone, "--align STEPS" (a word that is not an option) and "--align=STEPS"
// are taken out before it parses the rest.
QString CommandLine::TakeAlign(QStringList& args) {
  static const QString kName = QStringLiteral("--align");
  // Starts at 1 to skip the program's name. It advances only when nothing was removed, since
  // removeAt moves the next argument into slot i.
  for (qsizetype i = 1; i < args.size();) {
    const QString a = args[i];
    if (a == QLatin1String("--")) break;
    if (a != kName && !a.startsWith(kName + QLatin1Char('='))) {
      ++i;
      continue;
    }
    align = true;
    args.removeAt(i);
    QString steps;
    if (a != kName) {
      // "--align=txf,bpf" gives "txf,bpf"; "--align=" gives an empty string, which TakeSteps
      // rejects as an empty name.
      steps = a.mid(kName.size() + 1);
    } else if (i < args.size() && !args[i].startsWith(QLatin1Char('-'))) {
      steps = args.takeAt(i);
    } else {
      alignSteps.clear();
      continue;
    }
    // The first bad list ends the scan. Parse holds this error until help and version have had
    // their turn.
    if (const QString why = TakeSteps(steps); !why.isEmpty()) return why;
  }
  return {};
}

CommandLine::Outcome CommandLine::Fail(const QString& why) {
  // For example "pwr4tadj: unexpected argument 'x'\n(see pwr4tadj --help)\n".
  text_ = QStringLiteral("pwr4tadj: %1\n(see pwr4tadj --help)\n").arg(why);
  return Outcome::UsageError;
}

CommandLine::Outcome CommandLine::Parse(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("%1: service-bench adjustment utility for the KQ-R4T.").arg(QLatin1String(kProgramTitle)));
  const QCommandLineOption helpOpt = parser.addHelpOption();
  const QCommandLineOption versionOpt(QStringLiteral("version"),
                                      QStringLiteral("Print the program's title and version."));
  const QCommandLineOption portOpt(
      QStringLiteral("port"),
      QStringLiteral("Use DEVICE as COM N (N from 1 to 10) for this run. Repeatable. Wins over the [PORTS] "
                     "section of the settings file (COM1=DEVICE ...) and over the default /dev/ttyS<N-1>."),
      QStringLiteral("N=DEVICE"));
  const QCommandLineOption simulateOpt(
      QStringLiteral("simulate"),
      QStringLiteral("Serve a simulated radio on pseudo-terminals behind COM 1 to 4 (unless --port names them). "
                     "Without any Const.ini it runs on the sample constants shipped with the program."));
  const QCommandLineOption settingsDirOpt(
      QStringLiteral("settings-dir"),
      QStringLiteral("Keep the settings file PWR4TADJ.rs in DIR (an existing folder) instead of the program's "
                     "folder or the per-user configuration folder."),
      QStringLiteral("DIR"));
  const QCommandLineOption tourOpt(
      QStringLiteral("tour"),
      QStringLiteral("Unattended tour: Connect, step MOD, reload, sweep BPF T3, show the dump; save a PNG of "
                     "each page and of the sweep curves and the service record (with its PDF) in DIR, print the "
                     "console and monitor lines, exit 0 (1 on failure or time-out)."),
      QStringLiteral("DIR"));
  const QCommandLineOption benchOpt(
      QStringLiteral("bench"),
      QStringLiteral("Read the bench instruments from FILE instead of Bench.ini beside the settings file; "
                     "Option > Bench instruments... saves into it."),
      QStringLiteral("FILE"));
  // Listed for --help only: TakeAlign has taken it out before the parser looks.
  const QCommandLineOption alignOpt(
      QStringLiteral("align"),
      QStringLiteral("Production line: align the radio without a window. Connect on the COM port of --port "
                     "(else the one the settings chose; --simulate for the simulated radio), run STEPS (a "
                     "comma-separated list of txf, bpf, sql, power, mod, atis; none: all of them), print one line "
                     "per step: NAME RESULT before=... after=... target=... [tolerance=...] [reason=\"...\"], "
                     "RESULT being pass, fail, aborted or skipped. Messages go to standard error. Exit code: 0 "
                     "every step passed, 1 a step failed or was aborted (or the alignment did not start, or the "
                     "record could not be saved), 2 usage error, 3 no radio answered at Connect or the link was "
                     "lost, 4 the program could not start (another copy runs, Const.ini refused). Keyed steps "
                     "need TransmitPathSafe=1 in the bench file: nobody is asked."),
      QStringLiteral("STEPS"));
  const QCommandLineOption recordOpt(
      QStringLiteral("record"),
      QStringLiteral("With --align: save the service record into DIR (created if missing) under the record's "
                     "name, or the next free one (\" (2)\", \" (3)\", ...); nothing is replaced."),
      QStringLiteral("DIR"));
  parser.addOptions({versionOpt, portOpt, simulateOpt, settingsDirOpt, tourOpt, benchOpt, alignOpt, recordOpt});

  // Both passes work on this copy; args itself is never changed.
  QStringList ours = WithoutWindowSystemOptions(args);
  const QString alignError = TakeAlign(ours);
  // With a bad step list, --help and --version still get their answer, because alignError is only
  // looked at after them.
  if (!parser.parse(ours)) return Fail(parser.errorText());
  if (parser.isSet(helpOpt) || parser.isSet(QStringLiteral("help-all"))) {
    // Qt names the program after argv[0] of a running application, or a
    // placeholder when there is none (as here): it is called by one name.
    text_ = parser.helpText();
    const qsizetype usage = text_.indexOf(QLatin1String("Usage: "));
    const qsizetype rest = text_.indexOf(QLatin1String(" [options]"));
    // "Usage: " is 7 characters long, so everything between it and " [options]" is replaced by the
    // program's name.
    if (usage >= 0 && rest > usage) text_.replace(usage + 7, rest - usage - 7, QLatin1String("pwr4tadj"));
    // Its STEPS may be left out; the brackets keep the column's width.
    text_.replace(QLatin1String("--align <STEPS>"), QLatin1String("--align [STEPS]"));
    return Outcome::Help;
  }
  if (parser.isSet(versionOpt)) {
    text_ = VersionText();
    return Outcome::Version;
  }
  // Checked before the positional arguments, so the step error wins over a stray word.
  if (!alignError.isEmpty()) return Fail(alignError);
  if (!parser.positionalArguments().isEmpty()) {
    return Fail(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().front()));
  }
  for (const QString& mapping : parser.values(portOpt)) {
    PortMap check;
    QString error;
    // A fresh PortMap per mapping only checks syntax and range here; the real map is built from
    // ports at run time.
    if (!check.AddOverride(mapping, &error)) return Fail(QStringLiteral("--port: ") + error);
    // The number before '=': "3=/dev/ttyUSB0" gives 3. The device stored is whatever the check map
    // returns for it once AddOverride has accepted it.
    const int n = mapping.section(QLatin1Char('='), 0, 0).trimmed().toInt();
    ports.push_back({n, check.DeviceFor(n)});
  }
  simulate = parser.isSet(simulateOpt);
  if (parser.isSet(settingsDirOpt)) {
    settingsDir = parser.value(settingsDirOpt);
    // The folder must already exist: it is not created.
    if (settingsDir.isEmpty() || !QFileInfo(settingsDir).isDir()) {
      return Fail(QStringLiteral("--settings-dir: '%1' is not a folder").arg(settingsDir));
    }
  }
  if (parser.isSet(tourOpt)) {
    tourDir = parser.value(tourOpt);
    if (tourDir.isEmpty()) return Fail(QStringLiteral("--tour: the folder's name is empty"));
  }
  if (parser.isSet(recordOpt)) {
    recordDir = parser.value(recordOpt);
    // recordDir is assigned before this check, so it stays set even when the check fails.
    if (!align) return Fail(QStringLiteral("--record: only with --align"));
    if (recordDir.isEmpty()) return Fail(QStringLiteral("--record: the folder's name is empty"));
  }
  // Both need to drive the program alone, so only one of them may run.
  if (align && !tourDir.isEmpty()) return Fail(QStringLiteral("--align: not with --tour"));
  if (parser.isSet(benchOpt)) {
    benchFile = parser.value(benchOpt);
    // The file itself may be new (the dialog creates it), its folder not.
    if (benchFile.isEmpty() || QFileInfo(benchFile).isDir() || !QFileInfo(benchFile).dir().exists()) {
      return Fail(QStringLiteral("--bench: '%1' is no file in an existing folder").arg(benchFile));
    }
  }
  return Outcome::Run;
}

}  // namespace pw
