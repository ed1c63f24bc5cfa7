// The start-up choices of the desktop program: its options, where its
// settings file and "Const.ini" are looked for, and the refusal's box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <set>

#include "qt/CommandLine.h"
#include "qt/SettingsLocation.h"
#include "qt/StartupBox.h"
#include "support/TempDir.h"

namespace pw::test {
namespace {

namespace fs = std::filesystem;

// Prepends the program name as argv[0], as a real command line has; Latin-1 is enough for the
// ASCII options used here.
QStringList Args(std::initializer_list<const char*> list) {
  QStringList args{QStringLiteral("pwr4tadj")};
  for (const char* a : list) args << QString::fromLatin1(a);
  return args;
}

// Qt's options in every form must pass through without being taken as errors or as values of this
// program's options.
TEST(CommandLine, GoodOptionsRunAndWindowSystemOptionsAreLeftToQt) {
  CommandLine cl;
  // Qt takes its own options with one dash or two, the value apart or after "=".
  ASSERT_EQ(cl.Parse(Args({"--port", "2=/dev/ttyUSB0", "-platform", "offscreen", "--simulate", "-style=fusion",
                           "--port", " 3 = /dev/serial/by-id/usb-x ", "-reverse", "--platform", "xcb", "--style=fusion",
                           "--tour", "shots"})),
            CommandLine::Outcome::Run)
      << cl.text().toStdString();
  // Both --port options are kept, in order; for " 3 = /dev/serial/by-id/usb-x " the spaces around
  // the number and the device are trimmed.
  ASSERT_EQ(cl.ports.size(), 2u);
  EXPECT_EQ(cl.ports[0].portNum, 2);
  EXPECT_EQ(cl.ports[0].device, QStringLiteral("/dev/ttyUSB0"));
  EXPECT_EQ(cl.ports[1].portNum, 3);
  EXPECT_EQ(cl.ports[1].device, QStringLiteral("/dev/serial/by-id/usb-x"));
  EXPECT_TRUE(cl.simulate);
  EXPECT_EQ(cl.tourDir, QStringLiteral("shots"));
  // Left empty when --settings-dir is not given, so the caller chooses the folder.
  EXPECT_TRUE(cl.settingsDir.isEmpty());
}

// The file does not exist yet, only its folder does, and Parse keeps the path unchanged.
TEST(CommandLine, BenchNamesAFileThatMayBeNew) {
  TempDir dir;
  const QString file = QString::fromStdString((dir.path() / "Bench-2.ini").string());
  CommandLine cl;
  ASSERT_EQ(cl.Parse({QStringLiteral("pwr4tadj"), QStringLiteral("--bench"), file}), CommandLine::Outcome::Run)
      << cl.text().toStdString();
  EXPECT_EQ(cl.benchFile, file);
}

// --align's STEPS may be left out, follow as the next word or after "=".
TEST(CommandLine, AlignTakesItsStepsInEveryForm) {
  using S = AlignStep;
  struct Case {
    QStringList args;
    std::vector<AlignStep> steps;
    QString recordDir;
  };
  // The cases show an option right after --align being left alone rather than taken as steps,
  // spaces after a comma being trimmed, and "mod,mod" giving Mod only once.
  const std::vector<Case> cases = {
      {Args({"--align"}), {}, {}},
      {Args({"--align", "--simulate"}), {}, {}},
      {Args({"--simulate", "--align"}), {}, {}},
      {Args({"--align", "txf,bpf"}), {S::Txf, S::Bpf}, {}},
      {Args({"--align=sql"}), {S::Sql}, {}},
      {Args({"--align", "atis, power", "--record", "out"}), {S::Atis, S::Power}, QStringLiteral("out")},
      {Args({"--record=out", "--align=mod,mod"}), {S::Mod}, QStringLiteral("out")},
      {Args({"--align", "-platform", "offscreen", "--port", "1=/dev/ttyUSB0"}), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
    CommandLine cl;
    ASSERT_EQ(cl.Parse(c.args), CommandLine::Outcome::Run) << cl.text().toStdString();
    EXPECT_TRUE(cl.align);
    EXPECT_EQ(cl.alignSteps, c.steps);
    EXPECT_EQ(cl.recordDir, c.recordDir);
    // --simulate is set only when it appears among the words, wherever it stands relative to
    // --align.
    EXPECT_TRUE(cl.simulate == c.args.contains(QStringLiteral("--simulate")));
  }
  // Without --align, align stays false.
  CommandLine window;
  ASSERT_EQ(window.Parse(Args({"--simulate"})), CommandLine::Outcome::Run);
  EXPECT_FALSE(window.align);
}

TEST(CommandLine, HelpVersionAndMistakes) {
  struct Case {
    QStringList args;
    CommandLine::Outcome outcome;
    const char* says;
  };
  using O = CommandLine::Outcome;
  // Each case only needs its text to appear within cl.text(); some cases repeat --help to check
  // different lines of the usage.
  const std::vector<Case> cases = {
      {Args({"--help"}), O::Help, "--port <N=DEVICE>"},
      {Args({"-h"}), O::Help, "Usage: pwr4tadj"},
      {Args({"--version"}), O::Version, "PW-R4T ADJ Rev.1.1\npwr4tadj "},
      {Args({"--bogus"}), O::UsageError, "Unknown option 'bogus'"},
      {Args({"--port", "11=/dev/ttyS0"}), O::UsageError, "--port: '11=/dev/ttyS0' is not N=DEVICE"},
      {Args({"--port", "1="}), O::UsageError, "--port: '1=' is not N=DEVICE"},
      {Args({"extra"}), O::UsageError, "unexpected argument 'extra'"},
      {Args({"--settings-dir", "/nonexistent/pw"}), O::UsageError, "--settings-dir: '/nonexistent/pw' is not a folder"},
      {Args({"--tour", ""}), O::UsageError, "--tour: the folder's name is empty"},
      {Args({"--help"}), O::Help, "--bench <FILE>"},
      {Args({"--bench", "/nonexistent/pw/Bench.ini"}), O::UsageError,
       "--bench: '/nonexistent/pw/Bench.ini' is no file in an existing folder"},
      {Args({"--bench", "/tmp"}), O::UsageError, "--bench: '/tmp' is no file in an existing folder"},
      {Args({"--bench", ""}), O::UsageError, "--bench: '' is no file in an existing folder"},
      {Args({"--help"}), O::Help, "--align [STEPS]"},
      {Args({"--help"}), O::Help, "--record <DIR>"},
      {Args({"--align", "txf,tune"}), O::UsageError, "--align: 'tune' is no step (txf, bpf, sql, power, mod, atis)"},
      {Args({"--align", "TXF"}), O::UsageError, "--align: 'TXF' is no step"},
      {Args({"--align", "txf,,bpf"}), O::UsageError, "--align: a step's name is empty in 'txf,,bpf'"},
      {Args({"--align=txf,"}), O::UsageError, "--align: a step's name is empty in 'txf,'"},
      {Args({"--align="}), O::UsageError, "--align: a step's name is empty in ''"},
      {Args({"--record", "out"}), O::UsageError, "--record: only with --align"},
      {Args({"--align", "--record", ""}), O::UsageError, "--record: the folder's name is empty"},
      {Args({"--align", "--tour", "shots"}), O::UsageError, "--align: not with --tour"},
  };
  for (const Case& c : cases) {
    CommandLine cl;
    EXPECT_EQ(cl.Parse(c.args), c.outcome) << c.args.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(cl.text().contains(QString::fromLatin1(c.says))) << cl.text().toStdString();
    // Every usage error must also point the user to --help.
    if (c.outcome == O::UsageError) {
      EXPECT_TRUE(cl.text().contains(QStringLiteral("--help")));
    }
  }
}

// Windows hands the program its command line as wide text; a folder's name
// outside the ANSI code page (Greek, Cyrillic, an emoji) arrives whole.
TEST(CommandLine, WideArgumentsArriveWhole) {
  // The folder name mixes Latin-1, Greek, Cyrillic and a character outside the Basic Multilingual
  // Plane, so a surrogate pair must also survive.
  const wchar_t* const argv[] = {L"pwr4tadj.exe", L"--settings-dir", L"C:\\Users\\J\u00F6rg\\\u0394\u0436\U0001F4FB"};
  const QStringList args = CommandLine::FromWide(3, argv);
  ASSERT_EQ(args.size(), 3);
  EXPECT_EQ(args[1], QStringLiteral("--settings-dir"));
  EXPECT_EQ(args[2], QStringLiteral("C:\\Users\\J\u00F6rg\\\u0394\u0436\U0001F4FB"));
  // The expected bytes are the UTF-8 encoding of the same text, proving nothing was narrowed to a
  // code page on the way.
  EXPECT_EQ(args[2].toStdString(), "C:\\Users\\J\xC3\xB6rg\\\xCE\x94\xD0\xB6\xF0\x9F\x93\xBB");
}

// A program folder and a user's folder; whether the program folder takes
// new files is the test's say (the tests may run as root, who can write
// anywhere).
class SettingsLocationTest : public ::testing::Test {
 protected:
  // Creates bin and elsewhere but neither config/pwr4tadj nor "missing", so the choice never
  // depends on the user's folder existing.
  SettingsLocationTest() {
    fs::create_directories(dir_.path() / "bin");
    fs::create_directories(dir_.path() / "elsewhere");
  }
  // Option first, then the program folder, then the user's folder.
  SettingsLocation::Places Places(const QString& option = {}) const { return {option, Q("bin"), Q("config/pwr4tadj")}; }
  QString Q(const char* name) const { return QString::fromStdString((dir_.path() / name).string()); }
  // Passed to Choose in place of a real probe, so the test fixes the answer even when it runs as
  // root.
  static bool Writable(const QString&) { return true; }
  static bool ReadOnly(const QString&) { return false; }

  TempDir dir_;
};

TEST_F(SettingsLocationTest, ChoiceByOptionProgramFolderAndUserFolder) {
  // A folder given as an option wins, whether the program folder is writable or not.
  EXPECT_EQ(SettingsLocation::Choose(Places(Q("elsewhere")), ReadOnly).folder, Q("elsewhere"));
  EXPECT_EQ(SettingsLocation::Choose(Places(Q("elsewhere")), Writable).folder, Q("elsewhere"));
  EXPECT_EQ(SettingsLocation::Choose(Places(), Writable).folder, Q("bin"));

  const SettingsLocation user = SettingsLocation::Choose(Places(), ReadOnly);
  EXPECT_EQ(user.folder, Q("config/pwr4tadj"));
  // No administrator's file exists yet, so there is nothing to seed from.
  EXPECT_TRUE(user.seedFile.isEmpty());

  // An administrator's file in a read-only program folder: read in place of
  // the user's file until the user's own exists.
  std::ofstream(dir_.path() / "bin" / "PWR4TADJ.rs") << "[OPTION]\r\nComPort=2\r\n";
  const SettingsLocation seeded = SettingsLocation::Choose(Places(), ReadOnly);
  EXPECT_EQ(seeded.folder, Q("config/pwr4tadj"));
  EXPECT_EQ(seeded.seedFile, QDir(Q("bin")).filePath(QStringLiteral("PWR4TADJ.rs")));
  // A writable program folder is used itself, so it needs no seed.
  EXPECT_TRUE(SettingsLocation::Choose(Places(), Writable).seedFile.isEmpty());
  // A folder given as an option is used with no seed, even when the program folder holds a file.
  EXPECT_TRUE(SettingsLocation::Choose(Places(Q("elsewhere")), ReadOnly).seedFile.isEmpty());
}

// Where an administrator puts files for every user, after the user's own
// folder; the variable's folders in their order, /etc/xdg without it.
TEST_F(SettingsLocationTest, SystemFoldersFollowXdgConfigDirs) {
  // The variable and whether it was set are saved first and restored afterwards, so later tests in
  // this process see the environment as it was; an EXPECT failure does not skip the restore.
  const QByteArray saved = qgetenv("XDG_CONFIG_DIRS");
  const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_DIRS");
  struct Case {
    const char* value;  // nullptr: not set
    QStringList folders;
  };
  // Unset gives /etc/xdg; otherwise each colon-separated folder gets pwr4tadj appended, in the
  // variable's order.
  const std::vector<Case> cases = {
      {nullptr, {QStringLiteral("/etc/xdg/pwr4tadj")}},
      {"/opt/site/xdg:/etc/xdg", {QStringLiteral("/opt/site/xdg/pwr4tadj"), QStringLiteral("/etc/xdg/pwr4tadj")}},
  };
  for (const Case& c : cases) {
    if (c.value) {
      qputenv("XDG_CONFIG_DIRS", c.value);
    } else {
      qunsetenv("XDG_CONFIG_DIRS");
    }
#ifdef Q_OS_WIN
    EXPECT_TRUE(SettingsLocation::SystemFolders().isEmpty()) << "Windows keeps its order";
#else
    EXPECT_EQ(SettingsLocation::SystemFolders(), c.folders) << (c.value ? c.value : "(not set)");
#endif
  }
  if (wasSet) {
    qputenv("XDG_CONFIG_DIRS", saved);
  } else {
    qunsetenv("XDG_CONFIG_DIRS");
  }
}

TEST_F(SettingsLocationTest, ProbeCreatesAndRemovesAFile) {
  // On an existing folder the probe succeeds and leaves the folder empty.
  EXPECT_TRUE(SettingsLocation::CanCreateFile(Q("bin")));
  EXPECT_TRUE(fs::is_empty(dir_.path() / "bin")) << "the probe is gone again";
  // A folder that does not exist, and an empty name, both give false.
  EXPECT_FALSE(SettingsLocation::CanCreateFile(Q("missing")));
  EXPECT_FALSE(SettingsLocation::CanCreateFile(QString()));
}

// Started from the desktop menu nobody reads standard error: the places
// looked at go into the box's details too, and its message stays as it is.
TEST(StartupRefusal, DetailsGoIntoTheBoxBesideTheUnchangedMessage) {
  QString text;
  QString details;
  // The zero-delay timer fires from the event loop while the box is showing; it copies the visible
  // QMessageBox's text and details before the box goes away.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        text = box->text();
        details = box->detailedText();
      }
    }
  });
  // autoClose is set, and the test relies on the call returning without a click.
  ShowStartupRefusal("Cannot read 'Const.ini'.", /*autoClose=*/true,
                     "Looked for Const.ini in this order:\n/home/j\xC3\xB6rg/Const.ini (not found)");
  EXPECT_EQ(text, QStringLiteral("Cannot read 'Const.ini'."));
  // The details were passed as UTF-8 bytes for ö and come back as U+00F6, so the const char* is
  // read as UTF-8.
  EXPECT_EQ(details, QStringLiteral("Looked for Const.ini in this order:\n/home/j\u00F6rg/Const.ini (not found)"));
}

}  // namespace
}  // namespace pw::test
