// Start-up of the desktop program as a process.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>
#include <cstdlib>

#include "app/startup.h"
#include "tests/support/scratch.h"

namespace velkorin {
namespace {

// The program runs offscreen with its instance lock and its settings in folders of the test.
void UseOwnFolders(QProcess& program, const QTemporaryDir& runtime, const QTemporaryDir& config) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", runtime.path());
  environment.insert("XDG_CONFIG_HOME", config.path());
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(environment);
}

// Asking for help or the version needs no display, and works beside a running copy; so does a
// refused --lang, which ends with its message and 2 before anything else happens.
TEST(StartupTest, HelpVersionAndARefusedLanguageEndWithoutADisplay) {
  QTemporaryDir runtime, config;
  ASSERT_TRUE(runtime.isValid() && config.isValid());
  testing::ScopedEnvironment lockFolder("XDG_RUNTIME_DIR", runtime.path().toStdString());
  SingleInstanceGuard running;
  struct Case {
    QStringList arguments;
    int exitCode;
    const char* output;  // in stdout, or in stderr when the exit code is not 0
  };
  const Case cases[] = {
      {{"--help"}, 0, "--port PATH"},
      {{"-h"}, 0, "--version"},
      {{"--version"}, 0, VELKORIN_VERSION_TEXT},
      {{"-V"}, 0, VELKORIN_VERSION_TEXT},
      // -v is the command line's "verbose": the window has no such option.
      {{"-v"}, 2, "velkorin: unknown option \"-v\""},
      {{"--bogus", "--port", "/dev/null"}, 2, "velkorin: unknown option \"--bogus\""},
      {{"--lang", "en", "--help"}, 0, "Select PATH in the port list"},
      {{"--help", "--lang=ko"}, 0, "포트 목록에서 PATH를 선택합니다"},
      {{"--lang", "fr", "--port", "/dev/null"}, 2, "velkorin: --lang takes ko or en, not 'fr'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.insert("XDG_CONFIG_HOME", config.path());
    environment.insert("LANGUAGE", "en");  // the refusal's words, before any --lang is taken
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
      environment.remove(name);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VELKORIN_GUI_PATH), c.arguments);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), c.exitCode) << err.toStdString();
    const QString& shown = c.exitCode == 0 ? out : err;
    EXPECT_TRUE(shown.contains(QString::fromUtf8(c.output))) << shown.toStdString();
  }
  EXPECT_TRUE(QDir(config.path()).isEmpty());
}

TEST(StartupTest, ASecondCopyEndsAtOnceSilentlyWithoutTouchingTheSettings) {
  QTemporaryDir runtime, config;
  ASSERT_TRUE(runtime.isValid() && config.isValid());
  {
    testing::ScopedEnvironment lockFolder("XDG_RUNTIME_DIR", runtime.path().toStdString());
    SingleInstanceGuard first;  // this test stands in for the copy that runs already
    ASSERT_TRUE(first.IsFirstInstance());

    QProcess second;
    UseOwnFolders(second, runtime, config);
    second.start(QStringLiteral(VELKORIN_GUI_PATH), {"--port", "/dev/null"});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(second.readAllStandardError().isEmpty());
    EXPECT_TRUE(QDir(config.path()).isEmpty());  // no settings read or written
  }
}

// The first --port given is selected over the stored port (the others are only offered), and a
// termination signal that comes while the program is still starting ends it the ordinary way,
// with the settings saved.
TEST(StartupTest, TheFirstPortGivenOnTheCommandLineIsSelected) {
  QTemporaryDir runtime, config, ports;
  ASSERT_TRUE(runtime.isValid() && config.isValid() && ports.isValid());
  const QString first = ports.filePath("first"), second = ports.filePath("second");
  ASSERT_TRUE(QDir(config.path()).mkpath("Ovrenta"));
  const QString ini = config.filePath("Ovrenta/velkorin.ini");
  {
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("[Tessamor]\nPort=" + second + "\nServer Port=1502\n").toUtf8());
  }
  QProcess program;
  UseOwnFolders(program, runtime, config);
  // The child starts with SIGTERM held (a signal mask is inherited), so the signal below waits
  // for the program wherever it is in its start-up, even before its own main() runs.
  sigset_t term, previous;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &term, &previous);
  program.start(QStringLiteral(VELKORIN_GUI_PATH), {"--port", first, "--port", second});
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ASSERT_TRUE(program.waitForStarted(30000));
  program.terminate();  // SIGTERM, at once
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  QFile file(ini);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString saved = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(saved.contains("Port=" + first + "\n")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("Server Port=1502\n")) << saved.toStdString();
}

}  // namespace
}  // namespace velkorin
