// The INI-file store on a real file system: format, reading what people and accidents leave in
// the file, the atomic save, modes and where the file lives.
#include "settings/ini_settings_store_posix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ini.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/support/sample_settings.h"
#include "tests/support/scratch.h"

namespace velkorin {
namespace {

using testing::SampleSettings;

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Reads the file back as raw bytes, so CRLF line ends and NUL bytes are compared exactly as they
// lie on disk.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes any missing parent folders first, so a test can plant a file where the store will look
// before any save has created the folder; binary mode writes CR, NUL and high bytes unchanged.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Keeps only the permission bits, including setuid, setgid and sticky, so the result compares
// directly with values such as 0700; a failed stat records a test failure and returns 0.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Only names in the folder itself are listed, so a temporary file left next to the store's file
// shows up as a second entry.
std::vector<std::string> FolderListing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) {
    names.push_back(item.path().filename().string());
  }
  return names;
}

using testing::ScopedEnvironment;

class IniStoreTest : public ::testing::Test {
 protected:
  // Each test gets its own scratch root under TMPDIR when that is absolute, else under /tmp;
  // mkdtemp rewrites the XXXXXX in place, which is why the buffer is passed and the string then
  // holds the real name.
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/velkorin-settings-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // These are only paths: nothing under root_ exists until a test or a save creates it.
    folder_ = root_ / "config" / "Ovrenta";
    file_ = folder_ / "velkorin.ini";
  }
  // Removes the whole scratch tree, including folders the store made and any FIFO a test left.
  void TearDown() override { fs::remove_all(root_); }

  // What a fresh start of the program would load from the file.
  std::pair<std::string, GatewaySettings> LoadFresh() {
    // A new store per call, so nothing an earlier store object holds in memory can reach what is
    // read here.
    IniSettingsStore store(file_);
    std::pair<std::string, GatewaySettings> loaded;
    LoadSettings(store, loaded.first, loaded.second);
    return loaded;
  }

  fs::path root_;
  fs::path folder_;
  fs::path file_;
};

TEST_F(IniStoreTest, FirstRunGivesEveryDefaultAndCreatesNothing) {
  const auto [port, settings] = LoadFresh();
  EXPECT_EQ(port, "COM1");
  EXPECT_EQ(settings, DefaultSettings());
  // Loading alone must not create the config folder, let alone the file.
  EXPECT_FALSE(fs::exists(root_ / "config"));
}

TEST_F(IniStoreTest, SavesOneSectionOfUnsignedDecimals) {
  IniSettingsStore store(file_);
  SaveSettings(store, "/dev/ttyUSB0", SampleSettings());
  // The exact text pins the format: one [Tessamor] section, Key=value with no spaces, LF line
  // ends, and every number as unsigned decimal, including values above the signed 32-bit range.
  EXPECT_EQ(ReadText(file_),
            "[Tessamor]\n"
            "Port=/dev/ttyUSB0\n"
            "MAC Addr0=0\nMAC Addr1=26\nMAC Addr2=43\nMAC Addr3=60\nMAC Addr4=77\nMAC Addr5=255\n"
            "IP Addr=167772161\n"
            "Subnet Addr=4294901760\n"
            "Gateway Addr=167772414\n"
            "Server IP Addr=4294967295\n"
            "Server Port=65535\n"
            "MBT ADU ID=1\n"
            "Baud Rate=115200\n"
            "Timeout=1000\n"
            "Parity=1\n"
            "RS485 ID=255\n");
}

TEST_F(IniStoreTest, WhatIsSavedLoadsBackInTheNextRun) {
  {
    // The inner scope ends the saving store before LoadFresh, so only what reached the file can be
    // read back.
    IniSettingsStore store(file_);
    SaveSettings(store, "", SampleSettings());
  }
  const auto [port, settings] = LoadFresh();
  EXPECT_EQ(port, "");  // an empty port name stays empty, it doesn't turn back into COM1
  EXPECT_EQ(settings, SampleSettings());

  // A second save over the first replaces the values rather than adding lines.
  {
    IniSettingsStore store(file_);
    SaveSettings(store, "ttyS1", DefaultSettings());
  }
  EXPECT_EQ(LoadFresh(), std::make_pair(std::string("ttyS1"), DefaultSettings()));
}

TEST_F(IniStoreTest, ReadsAHandEditedFile) {
  // The file mixes CRLF line ends, lower-case section and key names, spaces around key and value,
  // '#' and ';' comment lines, ':' as separator and an inline comment after a value.
  WriteText(file_,
            "\xEF\xBB\xBF; edited by hand\r\n"
            "[tessamor]\r\n"
            "  port = COM4  \r\n"
            "# a comment\r\n"
            "ip addr : 167772161\r\n"
            "Server Port=70000\r\n"
            "Parity = 7 ; odd\r\n"
            "MAC Addr0=300\r\n");
  const auto [port, settings] = LoadFresh();
  EXPECT_EQ(port, "COM4");
  EXPECT_EQ(settings.ipAddress, 167772161u);
  // Numbers are cut to the field's width: 70000 - 65536 = 4464; likewise MAC 300 keeps its low
  // byte, 300 - 256 = 44, and parity 7 is clamped to 2.
  EXPECT_EQ(settings.serverPort, 4464);
  EXPECT_EQ(settings.parity, 2);
  EXPECT_EQ(settings.mac[0], 44);
  // Timeout is not in the file, so it keeps its default of 300.
  EXPECT_EQ(settings.timeoutMs, 300);
}

TEST_F(IniStoreTest, ANumberThatIsNoUnsignedDecimalTakesTheDefault) {
  // Each text fails as a plain unsigned decimal that fits 32 bits: empty, letters, a sign, a hex
  // prefix, trailing letters, an inner space, 2^32, and far beyond.
  const std::vector<std::string> bad = {
      "", "abc", "-1", "+5", "0x10", "12abc", "1 2", "4294967296", "99999999999999999999"};
  for (const auto& text : bad) {
    SCOPED_TRACE("IP Addr=" + text);
    WriteText(file_, "[Tessamor]\nIP Addr=" + text + "\nTimeout=500\n");
    const auto [port, settings] = LoadFresh();
    // The bad entry falls back to the default while the valid Timeout line in the same file still
    // loads, so one bad entry does not spoil the rest.
    EXPECT_EQ(settings.ipAddress, 0xC0A80064u);
    EXPECT_EQ(settings.timeoutMs, 500);
  }
  // Leading zeros are allowed: the value is still 2^32 - 1 and fits.
  WriteText(file_, "[Tessamor]\nIP Addr=004294967295\n");
  EXPECT_EQ(LoadFresh().second.ipAddress, 0xFFFFFFFFu);
}

TEST_F(IniStoreTest, ACorruptFileGivesDefaultsForWhatCantBeRead) {
  // Control bytes, an unclosed section header, a key with no separator, embedded NULs, an overlong
  // line and a last line with no line break, each between readable entries.
  WriteText(file_, std::string("[Tessamor]\n\x01\x02\xFF garbage\n[broken\nServer Port\n") +
                       "IP Addr=167772161\n" + std::string(3, '\0') + "Timeout=100\n" +
                       "Baud Rate=" + std::string(300, '0') + "9600\n" +  // too long to read
                       "RS485 ID=9");                                     // no final line break
  const auto [port, settings] = LoadFresh();
  EXPECT_EQ(port, "COM1");
  EXPECT_EQ(settings.ipAddress, 167772161u);
  // "Server Port" with no separator carries no value, so the default 502 stands.
  EXPECT_EQ(settings.serverPort, 502);
  EXPECT_EQ(settings.baudRate, 38400u);  // not 0 from a cut "000...", nor 9600
  EXPECT_EQ(settings.rs485Id, 9);

  // Nothing readable at all; the next save still writes a clean file.
  std::string noise;
  // Fills 4096 bytes with a fixed pattern; 131 is odd, so every 256 consecutive bytes hold every
  // byte value once.
  for (int i = 0; i < 4096; ++i) {
    noise += static_cast<char>((i * 131 + 7) % 256);
  }
  WriteText(file_, noise);
  EXPECT_EQ(LoadFresh().second, DefaultSettings());
  {
    // The noise is a regular file, so saving over it is allowed, and the result must be a
    // well-formed file that loads back exactly.
    IniSettingsStore store(file_);
    SaveSettings(store, "COM2", SampleSettings());
  }
  EXPECT_EQ(LoadFresh(), std::make_pair(std::string("COM2"), SampleSettings()));
}

// The parser's line buffer is short; the tail of a longer line must not be read as a line of its
// own, wherever the cut falls.
TEST_F(IniStoreTest, TheTailOfALongLineIsNeverReadAsAnEntry) {
  // Filler lengths from 16 below to 8 above INI_MAX_LINE slide the cut across the embedded
  // "Parity=1", so each split position is tried; parity must stay at its default 0 every time.
  for (int filler = INI_MAX_LINE - 16; filler < INI_MAX_LINE + 8; ++filler) {
    WriteText(file_, "[Tessamor]\nNote=" + std::string(filler, 'x') + "Parity=1\n");
    ASSERT_EQ(LoadFresh().second.parity, 0) << "filler " << filler;
  }
}

TEST_F(IniStoreTest, KeepsSectionsAndEntriesItDoesNotKnow) {
  // Entries before any section (read back under the empty section name), another section, a value
  // holding ':' and '=', and a key in Tessamor the program does not use.
  WriteText(file_, "top=1\n[Other]\nkey=a:b=c\n[Tessamor]\nUnknown=5\nPort=COM9\n");
  {
    IniSettingsStore store(file_);
    SaveSettings(store, "COM3", SampleSettings());
  }
  IniSettingsStore store(file_);
  // After the save, every foreign entry survives unchanged and only Port is replaced.
  EXPECT_EQ(store.GetText("", "top", "-"), "1");
  EXPECT_EQ(store.GetText("Other", "key", "-"), "a:b=c");
  EXPECT_EQ(store.GetText("Tessamor", "Unknown", "-"), "5");
  EXPECT_EQ(store.GetText("Tessamor", "Port", "-"), "COM3");
}

TEST_F(IniStoreTest, RefusesTextsTheFileCouldNotGiveBackAsWritten) {
  struct Case {
    std::string value;
    bool accepted;
  };
  // Refused are line breaks, CR, whitespace at either end, a " ;" that would start an inline
  // comment, and a 250-character value; accepted are empty, backslashes, ';' with no space before
  // it, '=' and ':', brackets, a leading '#' and non-ASCII bytes.
  const std::vector<Case> cases = {
      {"COM1\nIP Addr=1", false},
      {"COM1\r", false},
      {"\tCOM1", false},
      {" COM1", false},
      {"COM1 ", false},
      {"COM1 ;x", false},
      {std::string(250, 'A'), false},
      {"", true},
      {"\\\\.\\COM10", true},
      {"COM;1", true},
      {"a=b:c", true},
      {"[x]", true},
      {"#1", true},
      {"\xED\x8F\xAC\xED\x8A\xB8", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    {
      IniSettingsStore store(file_);
      // Each round first sets a known value, so a refused text must leave COM5 in place rather
      // than the previous round's value.
      ASSERT_TRUE(store.SetText("Tessamor", "Port", "COM5"));
      EXPECT_EQ(store.SetText("Tessamor", "Port", c.value), c.accepted);
      // Commit still succeeds after a refused SetText.
      ASSERT_TRUE(store.Commit());
    }
    const auto [port, settings] = LoadFresh();
    EXPECT_EQ(port, c.accepted ? c.value : "COM5");
    // The "IP Addr=1" inside the refused first case must not turn into an entry of its own.
    EXPECT_EQ(settings, DefaultSettings());
  }
}

TEST_F(IniStoreTest, NewFolderAndFileArePrivateWhateverTheUmask) {
  WriteText(root_ / "config" / "other.txt", "");  // the config home exists, Ovrenta does not
  ::chmod((root_ / "config").c_str(), 0755);
  // With umask 0 nothing is masked off, so the expected 0700 and 0600 can only come from modes the
  // store sets itself.
  const mode_t old = ::umask(0);
  {
    // Both "fresh" and its "Ovrenta" folder are new here, while the second store's parent "config"
    // already exists.
    IniSettingsStore store(root_ / "fresh" / "Ovrenta" / "velkorin.ini");
    SaveSettings(store, "COM1", DefaultSettings());
    IniSettingsStore other(file_);
    SaveSettings(other, "COM1", DefaultSettings());
  }
  ::umask(old);
  EXPECT_EQ(ModeOf(root_ / "fresh"), 0700u);
  EXPECT_EQ(ModeOf(root_ / "fresh" / "Ovrenta"), 0700u);
  EXPECT_EQ(ModeOf(root_ / "fresh" / "Ovrenta" / "velkorin.ini"), 0600u);
  EXPECT_EQ(ModeOf(root_ / "config"), 0755u);  // an existing folder is left as it is
  EXPECT_EQ(ModeOf(folder_), 0700u);
  EXPECT_EQ(ModeOf(file_), 0600u);
}

std::string StepName(const ::testing::TestParamInfo<AtomicWriteStep>& info) {
  static const char* const names[] = {"CreateFolder", "CreateTemporary", "Write",
                                      "SyncFile",     "Rename",          "SyncFolder"};
  // Indexed by the enum's value, so the names must stay in AtomicWriteStep's declared order; gtest
  // only accepts letters, digits and underscores in test names.
  return names[static_cast<int>(info.param)];
}

class FailedSaveTest : public IniStoreTest,
                       public ::testing::WithParamInterface<AtomicWriteStep> {};

TEST_P(FailedSaveTest, LeavesTheOldFileWholeAndKeepsTheChangesForAnotherTry) {
  {
    IniSettingsStore store(file_);
    SaveSettings(store, "COM1", DefaultSettings());
  }
  const std::string before = ReadText(file_);

  bool failing = true;
  // The hook is asked before each step, and a false answer fails that step; it captures failing by
  // reference, so the same store can later be let through.
  IniSettingsStore store(file_,
                         [&](AtomicWriteStep step) { return !(failing && step == GetParam()); });
  std::string port = "COM7";
  // SaveSettings commits once itself; the explicit Commit below is a second attempt that must fail
  // again.
  SaveSettings(store, port, SampleSettings());
  EXPECT_FALSE(store.Commit());
  EXPECT_EQ(ReadText(file_), before);
  // A step that failed after the temporary was made must still remove it.
  EXPECT_THAT(FolderListing(folder_), ElementsAre("velkorin.ini"));  // no temporary left over

  failing = false;
  // The same store succeeds without setting the values again, so changes stay pending after a
  // failed commit.
  EXPECT_TRUE(store.Commit());
  EXPECT_EQ(LoadFresh(), std::make_pair(port, SampleSettings()));
}

// SyncFolder is not instantiated: it comes after Rename, where the old file has already been
// replaced.
INSTANTIATE_TEST_SUITE_P(EveryStepBeforeTheRename, FailedSaveTest,
                         ::testing::Values(AtomicWriteStep::CreateFolder,
                                           AtomicWriteStep::CreateTemporary, AtomicWriteStep::Write,
                                           AtomicWriteStep::SyncFile, AtomicWriteStep::Rename),
                         StepName);

// The same without the seam: a file size limit makes the system refuse the write itself.
TEST_F(IniStoreTest, ASaveTheSystemRefusesLeavesTheOldFileWhole) {
  {
    IniSettingsStore store(file_);
    SaveSettings(store, "COM1", DefaultSettings());
  }
  const std::string before = ReadText(file_);

  // The limit is set in a child, so the test process keeps its own file size limit.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // 16 bytes is far less than a saved file, so the write of the temporary is cut short.
    const struct rlimit limit = {16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    IniSettingsStore store(file_);
    SaveSettings(store, "COM7", SampleSettings());
    ::_exit(store.Commit() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // The exit code is inverted: 0 means the commit failed, as wanted.
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save claimed success";
  EXPECT_EQ(ReadText(file_), before);
  EXPECT_THAT(FolderListing(folder_), ElementsAre("velkorin.ini"));
}

// Something that isn't a regular file under the file's name: no hang on a FIFO, defaults, and
// no save that would replace what couldn't be read.
TEST_F(IniStoreTest, AnUnreadableFileIsNeitherWaitedOnNorReplaced) {
  fs::create_directories(folder_);
  // Only a test-made FIFO is used; opening it for reading with no writer would block.
  ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
  IniSettingsStore store(file_);
  std::string port;
  GatewaySettings settings;
  LoadSettings(store, port, settings);
  EXPECT_EQ(settings, DefaultSettings());
  SaveSettings(store, "COM2", SampleSettings());
  // Since the load could not read the file, the commit is refused; the FIFO stays and no temporary
  // is left.
  EXPECT_FALSE(store.Commit());
  EXPECT_TRUE(fs::is_fifo(file_));
  EXPECT_THAT(FolderListing(folder_), ElementsAre("velkorin.ini"));
}

TEST(IniSettingsPath, FollowsTheXdgRules) {
  struct Case {
    const char* xdgConfigHome;
    const char* home;
    const char* expected;
  };
  // An absolute XDG_CONFIG_HOME is used as is; unset, empty or relative falls back to
  // HOME/.config; with HOME unset XDG still works; with neither usable, or HOME relative too, the
  // path is empty.
  const std::vector<Case> cases = {
      {"/x/cfg", "/home/u", "/x/cfg/Ovrenta/velkorin.ini"},
      {nullptr, "/home/u", "/home/u/.config/Ovrenta/velkorin.ini"},
      {"", "/home/u", "/home/u/.config/Ovrenta/velkorin.ini"},
      {"cfg", "/home/u", "/home/u/.config/Ovrenta/velkorin.ini"},  // relative: ignored
      {"/x/cfg", nullptr, "/x/cfg/Ovrenta/velkorin.ini"},
      {nullptr, nullptr, ""},
      {"cfg", "home/u", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.xdgConfigHome ? c.xdgConfigHome : "(unset)") + " " +
                 (c.home ? c.home : "(unset)"));
    EXPECT_EQ(IniSettingsPath(c.xdgConfigHome, c.home, "velkorin").string(), c.expected);
  }
  // Slashes in the application name become underscores, so "../a/b" gives a single file name
  // inside the folder; the dots are kept.
  EXPECT_EQ(IniSettingsPath("/x", nullptr, "../a/b").string(), "/x/Ovrenta/.._a_b.ini");
}

TEST_F(IniStoreTest, TheUserStoreLivesWhereTheEnvironmentSays) {
  {
    // ScopedEnvironment restores the variable at the end of its block, so the second block starts
    // from the test's own environment.
    ScopedEnvironment config("XDG_CONFIG_HOME", (root_ / "config").string());
    auto store = OpenUserSettingsStore("velkorin");
    SaveSettings(*store, "COM6", SampleSettings());
  }
  // LoadFresh reads file_, which lies at root_/config/Ovrenta/velkorin.ini, so this shows the user
  // store wrote exactly there.
  EXPECT_EQ(LoadFresh(), std::make_pair(std::string("COM6"), SampleSettings()));

  {
    ScopedEnvironment config("XDG_CONFIG_HOME", "relative/config");
    ScopedEnvironment home("HOME", (root_ / "home").string());
    // The relative XDG_CONFIG_HOME is ignored in favour of HOME, and the application name becomes
    // the file name.
    auto store = OpenUserSettingsStore("renamed-copy");
    SaveSettings(*store, "COM8", DefaultSettings());
  }
  EXPECT_TRUE(fs::is_regular_file(root_ / "home" / ".config" / "Ovrenta" / "renamed-copy.ini"));
}

}  // namespace
}  // namespace velkorin
