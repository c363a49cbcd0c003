#include "commissioning/unit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <sstream>

#include "cli/interrupt.h"
#include "cli/tracing_link.h"
#include "cli/write_stops.h"
#include "serial/serial_link.h"
#include "tests/support/sample_settings.h"
#include "tests/support/scripted_link.h"

namespace velkorin::commissioning {
using namespace velkorin::cli;
namespace {

using testing::SampleUnit;
using testing::ScriptedLink;

// Every reply of a unit whose IP changes: read, write (with its own ":O"), save, read back.
std::vector<std::string> WholeRun(const GatewaySettings& before, const GatewaySettings& after) {
  return {BuildMacBlock(before), BuildNetworkBlock('P', before), BuildSerialBlock('Q', before),
          BuildMacBlock(before), BuildNetworkBlock('Y', after),  BuildSerialBlock('Z', after),
          ":S\x7F\x80\r",        BuildNetworkBlock('P', after),  BuildSerialBlock('Q', after)};
}

TEST(RunUnit, WhereItStopsTellsWhatTheGatewayMayHold) {
  const GatewaySettings before = SampleUnit();
  GatewaySettings after = before;
  after.ipAddress = 0x0A000005;
  WriteValues values;
  values.ip = "10.0.0.5";
  struct Case {
    std::size_t replies;  // how many replies come before the silence
    Outcome status;
    const char* accepted;
  };
  const Case cases[] = {
      {0, Outcome::Failed, ""},
      {2, Outcome::Failed, ""},
      {3, Outcome::Failed, ""},  // the write's own ":O": nothing sent yet
      {4, Outcome::PartlyWritten, ""},
      {5, Outcome::PartlyWritten, "Y"},
      {6, Outcome::PartlyWritten, "YZ"},
      // Saved, but the read-back did not come: live and unchecked.
      {7, Outcome::PartlyWritten, "YZS"},
      {9, Outcome::Done, "YZS"},
  };
  for (const Case& c : cases) {
    ScriptedLink link;
    NoReports view;
    link.replies = WholeRun(before, after);
    link.replies.resize(c.replies);
    UnitOptions options;
    options.readBack = true;
    const UnitReport report = RunUnit(link, "P", values, options, view);
    EXPECT_EQ(report.status, c.status) << c.replies;
    EXPECT_EQ(report.accepted, c.accepted) << c.replies;
    EXPECT_FALSE(link.IsOpen());
  }
}

TEST(RunUnit, SameValuesSendNothingAndOtherOutcomes) {
  const GatewaySettings before = SampleUnit();
  NoReports view;
  {
    // Already in place: three reads, no write, unless forced.
    for (bool force : {false, true}) {
      ScriptedLink link;
      link.replies = WholeRun(before, before);
      WriteValues values;
      values.ip = "10.0.0.1";
      UnitOptions options;
      options.force = force;
      const UnitReport report = RunUnit(link, "P", values, options, view);
      EXPECT_EQ(report.status, force ? Outcome::Done : Outcome::Unchanged);
      EXPECT_EQ(link.written.size(), force ? 7u : 3u);
    }
  }
  {
    // ":Y" never left the PC: nothing can have changed.
    ScriptedLink link;
    link.replies = WholeRun(before, before);
    link.failWriteAt = 4;
    WriteValues values;
    values.serverPort = 503;
    EXPECT_EQ(RunUnit(link, "P", values, {}, view).status, Outcome::Failed);
  }
  {
    // Stopped by its hooks once read (an interrupt came meanwhile): the three reads and the
    // write's MAC query went out, no write command.
    struct Refusing : UnitHooks {
      bool WriteStarting(const GatewaySettings&) override { return false; }
    } hooks;
    ScriptedLink link;
    link.replies = WholeRun(before, before);
    WriteValues values;
    values.serverPort = 503;
    const UnitReport report = RunUnit(link, "P", values, {}, view, &hooks);
    EXPECT_EQ(report.status, Outcome::Skipped);
    EXPECT_EQ(link.written.size(), 4u);
    EXPECT_TRUE(report.accepted.empty());
  }
  {
    ScriptedLink link;
    link.replies = WholeRun(before, before);
    WriteValues values;
    values.serverPort = 503;
    UnitOptions options;
    options.expectMac = "00-00-00-00-00-01";
    EXPECT_EQ(RunUnit(link, "P", values, options, view).status, Outcome::OtherUnit);
    EXPECT_EQ(link.written.size(), 3u);
  }
  {
    // The gateway kept its old port: the read-back says so, field by field.
    ScriptedLink link;
    link.replies = WholeRun(before, before);
    WriteValues values;
    values.serverPort = 503;
    UnitOptions options;
    options.readBack = true;
    const UnitReport report = RunUnit(link, "P", values, options, view);
    EXPECT_EQ(report.status, Outcome::Mismatch);
    ASSERT_EQ(report.mismatches.size(), 1u);
    EXPECT_EQ(report.mismatches[0].field, Field::ServerPort);
  }
}

// A check reads the unit and stops there, whatever a write would have been: the three reads go
// out and nothing else, and the report says what the unit would hold.
TEST(RunUnit, ACheckSendsNothingAfterTheRead) {
  const GatewaySettings before = SampleUnit();
  // An earlier write to this unit was cut off: a write would send everything again.
  struct Unfinished : UnfinishedWrites {
    bool Begin(const std::string&, const std::string&) override { return true; }
    bool Finish(const std::string&) override { return true; }
    bool IsUnfinished(const std::string&) const override { return true; }
    std::string LastError() const override { return {}; }
  } unfinished;
  struct Case {
    const char* name;
    const char* ip;  // the value asked for
    bool force;
    bool earlierWriteCutOff;
    const char* expectMac;
    Outcome status;
  };
  const Case cases[] = {
      {"differs", "10.0.0.5", false, false, nullptr, Outcome::WouldChange},
      {"same", "10.0.0.1", false, false, nullptr, Outcome::Unchanged},
      {"same, forced", "10.0.0.1", true, false, nullptr, Outcome::WouldChange},
      {"same, unfinished", "10.0.0.1", false, true, nullptr, Outcome::WouldChange},
      {"another unit", "10.0.0.5", false, false, "00-00-00-00-00-01", Outcome::OtherUnit},
      // 10.0.255.255 is the broadcast address of the unit's 255.255.0.0.
      {"odd address", "10.0.255.255", false, false, nullptr, Outcome::OddAddresses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedLink link;
    link.replies = WholeRun(before, before);
    NoReports view;
    WriteValues values;
    values.ip = c.ip;
    UnitOptions options;
    options.check = true;
    options.readBack = true;
    options.force = c.force;
    options.refuseOddAddresses = true;
    options.record = c.earlierWriteCutOff ? &unfinished : nullptr;
    if (c.expectMac != nullptr)
      options.expectMac = c.expectMac;
    const UnitReport report = RunUnit(link, "P", values, options, view);
    EXPECT_EQ(report.status, c.status);
    EXPECT_EQ(link.written.size(), 3u);
    EXPECT_TRUE(report.accepted.empty());
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(DiffSettings(report.before, before).size(), 0u);
    if (c.status == Outcome::WouldChange) {
      GatewaySettings wanted = before;
      ApplyWriteValues(values, wanted);
      EXPECT_TRUE(DiffSettings(report.after, wanted).empty());
      EXPECT_EQ(report.finishedEarlierWrite, c.earlierWriteCutOff);
    }
  }
}

// A value not given keeps what the unit has, a parity code past odd included: only the IP is
// asked for, so ":Z" carries the unit's own code back and nothing else changes.
TEST(RunUnit, AParityCodeNotAskedForIsWrittenBackUnchanged) {
  GatewaySettings before = SampleUnit();
  before.parity = 5;
  GatewaySettings after = before;
  after.ipAddress = 0x0A000005;
  WriteValues values;
  values.ip = "10.0.0.5";
  ScriptedLink link;
  link.replies = WholeRun(before, after);
  NoReports view;
  UnitOptions options;
  options.readBack = true;
  const UnitReport report = RunUnit(link, "P", values, options, view);
  EXPECT_EQ(report.status, Outcome::Done);
  ASSERT_EQ(report.changes.size(), 1u);
  EXPECT_EQ(report.changes[0].field, Field::Ip);
  ASSERT_GE(link.written.size(), 6u);
  EXPECT_EQ(link.written[5], BuildSerialCommand(after));
  EXPECT_EQ(report.after.parity, 5);
}

// The unit's job holds the port open from its read to its write and read-back: the CR LF after
// one step's reply must not be taken for the start of the next step's, through the command
// line's trace around the link as well.
TEST(RunUnit, ADeviceThatEndsItsRepliesWithCrLfIsWrittenAndCheckedBack) {
  const GatewaySettings before = SampleUnit();
  GatewaySettings after = before;
  after.ipAddress = 0x0A000005;
  WriteValues values;
  values.ip = "10.0.0.5";
  for (const bool traced : {false, true}) {
    SCOPED_TRACE(traced ? "traced" : "bare");
    // A device that ends every reply with CR LF, on one line.
    ScriptedLink device;
    device.stream = true;
    device.tail = "\r\n";
    device.replies = WholeRun(before, after);
    std::ostringstream trace;
    std::mutex lock;
    TracingLink tracing(device, trace, lock, true, false);
    Link& link = traced ? static_cast<Link&>(tracing) : device;
    NoReports view;
    UnitOptions options;
    options.readBack = true;
    const UnitReport report = RunUnit(link, "P", values, options, view);
    EXPECT_EQ(report.status, Outcome::Done);
    EXPECT_EQ(report.accepted, "YZS");
    EXPECT_EQ(report.after, after);
  }
}

// On a terminal the line that says what is awaited is blanked over afterwards, as wide as it
// shows: a Hangul syllable takes two columns but three bytes, and a blank as long as the bytes
// would wrap on a narrow terminal and leave an empty line behind.
// Ctrl+C at each step of a write, each in a process of its own, through the program's own
// interrupt handling: before the first write command the write stops with 130 and sends no write
// command; once ":Y" is on the wire the first interrupt lets the write finish, a second stops it
// with 8 and says what the gateway took.
TEST(WriteInterruptDeathTest, CtrlCAtEachStepOfAWrite) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const GatewaySettings before = SampleUnit();
  GatewaySettings after = before;
  after.ipAddress = 0x0A000005;
  WriteValues values;
  values.ip = "10.0.0.5";
  // The frames go out as :O :P :Q (the read), :O (the write's MAC check), :Y :Z :S.
  constexpr std::size_t kFirstWriteCommand = 4;
  struct Case {
    std::size_t at;  // the frame during whose sending the interrupts come
    int interrupts;
    int exitCode;
    const char* says;
  };
  const Case cases[] = {
      {0, 1, 130, "interrupted before anything was written"},
      {1, 1, 130, "interrupted before anything was written"},
      {2, 1, 130, "interrupted before anything was written"},
      {3, 1, 130, "interrupted before anything was written"},
      {4, 1, 0, "letting the write finish"},
      {5, 1, 0, "letting the write finish"},
      {6, 1, 0, "letting the write finish"},
      {4, 2, 8, "the gateway had accepted nothing yet"},
      {5, 2, 8, "the gateway had accepted :Y;"},
      {6, 2, 8, "the gateway had accepted :Y, :Z;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "frame " << c.at << ", " << c.interrupts << " interrupt(s)");
    const auto run = [&] {
      SetBeforeWriteStop(Language::English, false);
      SetLettingFinishText("letting the write finish\n");
      ScriptedLink link;
      link.replies = WholeRun(before, after);
      link.onWrite = [&](std::size_t index, const std::string& frame) {
        if (index == c.at) {
          for (int i = 0; i < c.interrupts; ++i)
            OnInterrupt();
        }
        // A write command after an interrupt that came before any: the fault this table is for.
        if (InterruptCount() > 0 && c.at < kFirstWriteCommand && frame.size() > 1 &&
            frame[1] == 'Y')
          std::_Exit(99);
      };
      NoReports view;
      WriteStopReports hooks(ProcessInterruption(), Language::English, false);
      const UnitReport report = RunUnit(link, "P", values, {}, view, &hooks);
      std::fflush(stderr);
      std::_Exit(report.status == Outcome::Done && link.written.size() == 7 ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(c.exitCode), c.says);
  }
}

TEST(TracingLink, TheWaitingLineIsBlankedOverAsWideAsItShows) {
  for (const Language language : {Language::English, Language::Korean}) {
    ScriptedLink inner;
    inner.replies = {":S00\r"};
    std::ostringstream out;
    std::mutex lock;
    TracingLink link(inner, out, lock, false, true, language);
    ASSERT_TRUE(link.Open("/dev/ttyUSB0", 115200));
    std::uint8_t reply[5] = {};
    ASSERT_TRUE(link.Read(reply, 5, 500));
    const std::string shown = out.str();
    const std::size_t first = shown.find('\r');
    ASSERT_NE(first, std::string::npos) << shown;
    const std::string waiting = shown.substr(0, first);
    std::string blanked(1, '\r');
    blanked.append(TextColumns(waiting), ' ').push_back('\r');
    EXPECT_EQ(shown.substr(first), blanked);
    if (language == Language::Korean) {
      EXPECT_LT(TextColumns(waiting), waiting.size()) << waiting;  // the case that wrapped
    }
    // It promises the wait a silent unit really costs, not the 500 ms asked for.
    EXPECT_NE(waiting.find(std::to_string(SilentReadWaitMs(500))), std::string::npos) << waiting;
    EXPECT_EQ(waiting.find(" 500 "), std::string::npos) << waiting;
  }
  // The serial link's read with nothing coming: two whole one-byte reads for a short limit.
  const struct {
    std::uint32_t limit, waits;
  } waits[] = {{0, 4000},    {500, 4000},  {1000, 4000}, {2001, 4000},
               {2002, 6000}, {4002, 6000}, {4003, 8000}, {5000, 8000}};
  for (const auto& w : waits)
    EXPECT_EQ(SilentReadWaitMs(w.limit), w.waits) << w.limit;
  EXPECT_EQ(TextColumns("응답 대기"), 9u);
  EXPECT_EQ(TextColumns("ttyUSB0"), 7u);
}

}  // namespace
}  // namespace velkorin::commissioning
