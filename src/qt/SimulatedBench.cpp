/*
 * Serves the simulated test set on a free loopback port, then writes a bench file in a temporary
 * folder that names that port for every role, and appends a TARGETS section. Serve wraps Start and
 * returns null, after a line on standard error, when Start fails.
 */
#include "qt/SimulatedBench.h"

#include <QDir>
#include <QFile>
#include <cstdio>

#include "sim/TestSetTargets.h"

namespace pw {

namespace {

// The bench file's writer keeps to the roles' keys; the targets follow them
// as plain lines.
bool AppendTargets(const std::string& path, std::string& why) {
  // The leading CRLF sets the section apart from what WriteBenchChanges wrote; each target becomes
  // a key=value line.
  QByteArray lines = "\r\n[TARGETS]\r\n";
  for (const auto& [key, value] : sim::TestSetTargets()) lines += QByteArray::fromStdString(key + "=" + value + "\r\n");
  QFile file(QString::fromStdString(path));
  // Success needs all three: the file opens for appending, every byte is written, and the flush
  // succeeds. Otherwise why gets Qt's error text.
  if (file.open(QIODevice::Append) && file.write(lines) == lines.size() && file.flush()) return true;
  why = "cannot write the simulated bench file's targets: " + file.errorString().toStdString();
  return false;
}

}  // namespace

SimulatedBench::SimulatedBench(TestSetServer::RadioAccess withRadio) : server_(std::move(withRadio)) {}

std::unique_ptr<SimulatedBench> SimulatedBench::Serve(TestSetServer::RadioAccess withRadio) {
  auto bench = std::make_unique<SimulatedBench>(std::move(withRadio));
  std::string why;
  if (bench->Start(why)) return bench;
  std::fprintf(stderr, "pwr4tadj: no simulated test set (%s)\n", why.c_str());
  return nullptr;
}

BenchConfig SimulatedBench::ConfigFor(quint16 port) {
  BenchConfig config;
  const std::string address = "tcp:127.0.0.1:" + std::to_string(port);
  for (Role role : kRoles) config[role].Address = address;
  config[Role::Ptt].Commands[command::kOn] = ":PTT ON";
  config[Role::Ptt].Commands[command::kOff] = ":PTT OFF";
  config[Role::Ptt].TransmitPathSafe = true;
  return config;
}

bool SimulatedBench::Start(std::string& why) {
  QString error;
  // Port 0 lets the server take any free port; server_.port() then reports the one it got.
  if (!server_.Start(0, &error)) {
    why = "cannot serve the simulated test set: " + error.toStdString();
    return false;
  }
  if (!dir_.isValid()) {
    why = "no temporary folder for the simulated bench file: " + dir_.errorString().toStdString();
    return false;
  }
  benchFile_ = QDir::toNativeSeparators(dir_.filePath(QStringLiteral("Bench.ini"))).toStdString();
  // The file is written as changes from an empty config to the simulated one. The targets are
  // appended only when that write succeeded.
  return WriteBenchChanges(benchFile_, BenchConfig{}, ConfigFor(server_.port()), why) && AppendTargets(benchFile_, why);
}

}  // namespace pw
