// velkorin-cli end to end against the simulated gateway: the contract scripts rely on.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "text/result_words.h"
#include "text/text_catalog.h"
#include "tests/cli/cli_harness.h"
#include "tests/support/scratch.h"

namespace velkorin {
namespace {

using testing::ChildProcess;
using Json = nlohmann::json;

using testing::TempDir;

// The tests run with LANGUAGE=ko: the CLI's own texts are the catalog's Korean.
std::string Korean(TextId id, std::initializer_list<std::string_view> args) {
  return FormatText(Text(id, Language::Korean), args);
}

Json ReadJsonFile(const std::string& path) {
  std::ifstream in(path);
  return Json::parse(in, nullptr, false);
}

TEST(CliAgainstSim, ReadPrintsEveryValueWithItsLabelInTheLanguage) {
  Sim sim({});
  ASSERT_FALSE(sim.port().empty());
  const Outcome o = RunCli({"read", "--port", sim.port()});
  EXPECT_EQ(o.exit, 0) << o.err;
  EXPECT_EQ(o.out,
            "MAC 주소: 00-1A-2B-3C-4D-5E\n"
            "IP 주소: 192.168.0.100\n"
            "서브넷 마스크: 255.255.255.0\n"
            "게이트웨이 주소: 0.0.0.0\n"
            "서버 IP 주소: 192.168.0.200\n"
            "서버 포트: 502\n"
            "MODBUS TCP/IP 국번: 255\n"
            "RS422/485 통신 속도: 38400 BPS\n"
            "패러티 비트: 없음 (None Parity)\n"
            "타임아웃: 300 msec\n"
            "RS485 국번: 1\n");
  EXPECT_NE(o.err.find(Text(TextId::ReadDone, Language::Korean)), std::string::npos);
}

// English from --lang or from the environment; the JSON stays the same in every language.
TEST(CliAgainstSim, ReadSpeaksEnglishWhenAskedOrWhenTheSystemIsEnglish) {
  Sim sim({});
  ASSERT_FALSE(sim.port().empty());
  const std::string english =
      "MAC Address: 00-1A-2B-3C-4D-5E\n"
      "IP Address: 192.168.0.100\n"
      "Subnet Mask: 255.255.255.0\n"
      "Gateway: 0.0.0.0\n"
      "Server IP Address: 192.168.0.200\n"
      "Server Port: 502\n"
      "MODBUS TCP/IP ID: 255\n"
      "RS422/485 speed: 38400 BPS\n"
      "Parity: None Parity\n"
      "Timeout: 300 msec\n"
      "RS485 ID: 1\n";
  Outcome o = RunCli({"--lang", "en", "read", "--port", sim.port()});
  EXPECT_EQ(o.exit, 0) << o.err;
  EXPECT_EQ(o.out, english);
  EXPECT_NE(o.err.find("The settings were read from the gateway."), std::string::npos) << o.err;

  const Outcome json = RunCli({"read", "--port", sim.port(), "--json", "--lang=en"});
  EXPECT_EQ(json.exit, 0) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out)["ipAddress"], "192.168.0.100");

  ::setenv("LANGUAGE", "en_GB:ko", 1);
  o = RunCli({"read", "--port", sim.port()});
  ::setenv("LANGUAGE", "ko", 1);
  EXPECT_EQ(o.out, english);

  o = RunCli({"--lang", "fr", "read", "--port", sim.port()});
  EXPECT_EQ(o.exit, 2) << o.err;
  EXPECT_TRUE(o.out.empty());
}

// The CLI's own words follow the language too: a usage error, and a plan's rows and summary. The
// names, the results in the JSON and the exit codes stay as they are.
TEST(CliAgainstSim, UsageErrorsAndApplySpeakTheChosenLanguage) {
  TempDir dir;
  Sim sim({"--state", dir / "gateway.json"});
  ASSERT_FALSE(sim.port().empty());
  struct Usage {
    const char* lang;
    std::vector<std::string> values;
    std::string err;
  };
  const Usage usages[] = {
      {"en", {}, "velkorin-cli: write: give at least one value to change\n"},
      {"ko", {}, "velkorin-cli: write: 바꿀 값을 하나 이상 주십시오\n"},
      {"en",
       {"--server-port", "70000"},
       "velkorin-cli: invalid value for --server-port: expected 1-65535\n"},
      {"ko",
       {"--timeout-ms", "150"},
       "velkorin-cli: --timeout-ms의 값이 잘못되었습니다. 가능한 값: 100-1000 (100 단위)\n"},
      {"en",
       {"--unit-id", "x"},
       "velkorin-cli: invalid value for --unit-id: expected a whole decimal number\n"},
  };
  for (const Usage& u : usages) {
    std::vector<std::string> args{"--lang", u.lang, "write", "--port", sim.port()};
    args.insert(args.end(), u.values.begin(), u.values.end());
    const Outcome o = RunCli(args);
    EXPECT_EQ(o.exit, 2);
    EXPECT_EQ(o.err, u.err);
    EXPECT_EQ(o.out, "");
  }
  EXPECT_FALSE(std::ifstream(dir / "gateway.json").good()) << "nothing was sent";

  const std::string plan = dir / "plan.csv";
  // A new address on the unit's own subnet: the server it holds stays within reach.
  std::ofstream(plan) << "port,ipAddress\n" << sim.port() << ",192.168.0.7\n";
  Outcome o = RunCli({"--lang", "en", "apply", "--plan", plan});
  EXPECT_EQ(o.exit, 0) << o.err;
  EXPECT_EQ(o.out, "row 2 " + sim.port() + ": done 00-1A-2B-3C-4D-5E (ipAddress)\n" +
                       "apply: 1 row, 1 done\n");
  o = RunCli({"apply", "--plan", plan});
  EXPECT_EQ(o.exit, 0) << o.err;
  EXPECT_EQ(o.out, "2행 " + sim.port() + ": 변경 없음 00-1A-2B-3C-4D-5E\n" +
                       "apply: 1행, 변경 없음 1\n");
  o = RunCli({"apply", "--plan", plan, "--json"});
  EXPECT_EQ(Json::parse(o.out.substr(0, o.out.find('\n')))["result"], "unchanged") << o.out;
}

TEST(CliAgainstSim, WriteChangesOnlyTheGivenValuesAndTheGatewaySavesThem) {
  TempDir dir;
  Sim sim({"--state", dir / "gateway.json"});
  const Outcome o = RunCli({"write", "--port", sim.port(), "--ip", "10.1.2.30", "--server-port",
                            "5020", "--parity", "even", "--station", "17", "--json"});
  ASSERT_EQ(o.exit, 0) << o.err;
  Json echoed = Json::parse(o.out);
  // Said, so a script can tell a write from a skip without reading again; not a setting.
  EXPECT_EQ(echoed["written"], true);
  echoed.erase("written");
  EXPECT_EQ(echoed["ipAddress"], "10.1.2.30");
  EXPECT_EQ(echoed["serverPort"], 5020);
  EXPECT_EQ(echoed["mac"], "00-1A-2B-3C-4D-5E");
  EXPECT_NE(o.err.find(Text(TextId::WriteDone, Language::Korean)), std::string::npos);

  const Json state = ReadJsonFile(dir / "gateway.json");
  ASSERT_FALSE(state.is_discarded());
  EXPECT_EQ(state["ipAddress"], "10.1.2.30");
  EXPECT_EQ(state["serverPort"], 5020);
  EXPECT_EQ(state["parity"], "even");  // as a profile says it
  EXPECT_EQ(state["rs485Id"], 17);
  // Values not given keep what the gateway had.
  EXPECT_EQ(state["subnetMask"], "255.255.255.0");
  EXPECT_EQ(state["serverIpAddress"], "192.168.0.200");
  EXPECT_EQ(state["baudRate"], 38400);
  EXPECT_EQ(state["mbtAduId"], 255);

  const Outcome back = RunCli({"read", "--port", sim.port(), "--json"});
  ASSERT_EQ(back.exit, 0) << back.err;
  EXPECT_EQ(Json::parse(back.out), echoed);
}

TEST(CliAgainstSim, InvalidValuesAreRefusedBeforeAnythingIsOpened) {
  TempDir dir;
  Sim sim({"--state", dir / "gateway.json"});
  struct Case {
    std::vector<std::string> values;
    const char* named;
  };
  const Case cases[] = {
      {{"--server-port", "70000"}, "--server-port"},
      {{"--server-port", "12abc"}, "--server-port"},
      {{"--unit-id", "0"}, "--unit-id"},
      {{"--baud", "4800"}, "--baud"},
      {{"--timeout-ms", "150"}, "--timeout-ms"},
      {{"--ip", "1.2.3"}, "--ip"},
      {{"--parity", "mark"}, "--parity"},
      {{}, Text(TextId::WriteNeedsValues, Language::Korean).data()},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"write", "--port", sim.port()};
    args.insert(args.end(), c.values.begin(), c.values.end());
    const Outcome o = RunCli(args);
    EXPECT_EQ(o.exit, 2) << c.named;
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
  // Nothing reached the gateway: it never saved, and a port that doesn't exist is not even tried.
  EXPECT_FALSE(std::ifstream(dir / "gateway.json").good());
  EXPECT_EQ(RunCli({"write", "--port", dir / "no-such-port", "--baud", "1"}).exit, 2);
  // A misspelt command or option is named.
  for (const auto& [args, named] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"frobnicate"}, "frobnicate"},
           {{"read", "--prot", sim.port()}, "--prot"},
           {{"write", "--port", sim.port(), "--ipp=1.2.3.4"}, "--ipp"},
           {{"read"}, "--port"}}) {
    const Outcome o = RunCli(args);
    EXPECT_EQ(o.exit, 2) << named;
    EXPECT_NE(o.err.find(named), std::string::npos) << o.err;
  }
}

TEST(CliAgainstSim, FailuresGiveTheirMessageDetailAndExitCode) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<std::string> simArgs;
    std::vector<std::string> cliArgs;
    int exit;
    std::string_view message;
    const char* command;                     // the failed step in the JSON, nullptr for none
    std::vector<std::string> accepted = {};  // for a write stopped part-way (exit 8)
  };
  const std::vector<Case> cases = {
      {"silent",
       {"--fault", "P:silent"},
       {"read"},
       5,
       Text(TextId::ReceiveFailed, Language::Korean),
       ":P"},
      {"badsum",
       {"--fault", "Q:badsum"},
       {"read"},
       6,
       Text(TextId::BadData, Language::Korean),
       ":Q"},
      {"wrongletter",
       {"--fault", "O:wrongletter"},
       {"read"},
       5,
       Text(TextId::ReceiveFailed, Language::Korean),
       ":O"},
      {"truncate",
       {"--fault", "Q:truncate:10"},
       {"read"},
       5,
       Text(TextId::ReceiveFailed, Language::Korean),
       ":Q"},
      {"lower",
       {"--fault", "O:lower", "--fault", "P:lower"},
       {"read"},
       0,
       Text(TextId::ReadDone, Language::Korean),
       nullptr},
      // The gateway took ":Y" (and echoed it badly): its new values may be live.
      {"write, badsum on the echo",
       {"--fault", "Y:badsum"},
       {"write", "--baud", "9600"},
       8,
       Text(TextId::BadData, Language::Korean),
       ":Y"},
      // A gateway that could not save does not acknowledge ":S"; both blocks are live.
      // Its state's folder is taken away once it has started.
      {"write, the gateway cannot save",
       {"--state", dir / "vanishing/state.json"},
       {"write", "--baud", "9600"},
       8,
       Text(TextId::ReceiveFailed, Language::Korean),
       ":S",
       {":Y", ":Z"}},
      {"write, no answer to the save",
       {"--fault", "S:silent"},
       {"write", "--ip", "10.9.9.9"},
       8,
       Text(TextId::ReceiveFailed, Language::Korean),
       ":S",
       {":Y", ":Z"}},
      {"write, no echo of the serial block",
       {"--fault", "Z:silent"},
       {"write", "--ip", "10.9.9.9"},
       8,
       Text(TextId::ReceiveFailed, Language::Korean),
       ":Z",
       {":Y"}},
      // Nothing of the write was sent: the gateway is as it was.
      {"write, no answer to the first read",
       {"--fault", "P:silent"},
       {"write", "--ip", "10.9.9.9"},
       5,
       Text(TextId::ReceiveFailed, Language::Korean),
       ":P"},
      // The gateway echoes odd parity for the even parity it was sent: a warning, and no
      // success line before it.
      {"write, differing echo",
       {"--fault", "Z:parity:02"},
       {"write", "--parity", "even"},
       7,
       Text(TextId::EchoDiffers, Language::Korean),
       nullptr},
  };
  // The slow cases wait out the reply time limit (about 4 s); run them all side by side.
  std::vector<std::unique_ptr<Sim>> sims;
  std::vector<Cli> clis;
  std::filesystem::create_directory(dir / "vanishing");
  for (const Case& c : cases) {
    sims.push_back(std::make_unique<Sim>(c.simArgs));
    ASSERT_FALSE(sims.back()->port().empty()) << c.what;
    if (c.simArgs.size() == 2 && c.simArgs[0] == "--state")
      std::filesystem::remove_all(dir / "vanishing");
    std::vector<std::string> args = c.cliArgs;
    args.insert(args.begin() + 1, {"--port", sims.back()->port(), "--json"});
    clis.emplace_back(args);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const Outcome o = clis[i].Finish();
    EXPECT_EQ(o.exit, c.exit) << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    const Json j = Json::parse(o.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << o.out;
    if (c.exit == 7) {
      EXPECT_EQ(o.err.find(Text(TextId::WriteDone, Language::Korean)), std::string::npos) << o.err;
    }
    if (c.exit == 0 || c.exit == 7) {
      EXPECT_TRUE(j.contains("mac"));
      continue;
    }
    EXPECT_EQ(j["error"], c.exit);
    EXPECT_EQ(j["message"], std::string(c.message));
    EXPECT_EQ(j["command"], c.command);
    EXPECT_NE(o.err.find(Korean(TextId::DetailLine, {c.command})), std::string::npos) << o.err;
    if (c.exit == 8) {
      EXPECT_EQ(j["accepted"], c.accepted);
      EXPECT_EQ(j["unconfirmed"], c.command);
    } else {
      EXPECT_FALSE(j.contains("accepted")) << j;
    }
  }
}

// A unit that sends bytes after each whole reply (a CR LF, say) is read and written: what is left
// of one reply is dropped before the next command, within the read, within the write, and
// between them while the port stays open.
TEST(CliAgainstSim, BytesAfterEachReplyDoNotBreakTheNextCommand) {
  TempDir dir;
  std::vector<std::string> simArgs{"--state", dir / "gateway.json"};
  for (const char letter : std::string("OPQYZS"))
    simArgs.insert(simArgs.end(), {"--fault", std::string(1, letter) + ":surplus:2"});
  Sim sim(simArgs);
  const Outcome read = RunCli({"read", "--port", sim.port(), "--json"});
  EXPECT_EQ(read.exit, 0) << read.err;
  const Outcome write = RunCli({"write", "--port", sim.port(), "--ip", "10.1.2.30", "--json"});
  EXPECT_EQ(write.exit, 0) << write.err;
  EXPECT_EQ(ReadJsonFile(dir / "gateway.json")["ipAddress"], "10.1.2.30");
}

TEST(CliAgainstSim, ParityCodeFiveReadsAsOdd) {
  Sim sim({"--fault", "Q:parity:05"});
  const Outcome o = RunCli({"read", "--port", sim.port(), "--json"});
  ASSERT_EQ(o.exit, 0) << o.err;
  EXPECT_EQ(Json::parse(o.out)["parity"], "odd");
  EXPECT_EQ(Json::parse(o.out)["parityCode"], 5);
  const Outcome text = RunCli({"--lang", "en", "read", "--port", sim.port()});
  EXPECT_NE(text.out.find("Parity: Odd Parity\n"), std::string::npos) << text.out;
}

// "A value not given keeps what the gateway has" holds for a parity code past odd too: a unit
// that holds code 5 still holds 5 after a write of its IP alone, and says so.
TEST(CliAgainstSim, AParityCodeNotAskedForIsKeptByAWrite) {
  TempDir dir;
  { std::ofstream(dir / "gateway.json") << R"({"parity": 5})"; }
  Sim sim({"--state", dir / "gateway.json"});
  const Outcome o = RunCli({"write", "--port", sim.port(), "--ip", "10.1.2.30", "--json"});
  ASSERT_EQ(o.exit, 0) << o.err;
  const Json echoed = Json::parse(o.out);
  EXPECT_EQ(echoed["parity"], "odd");
  EXPECT_EQ(echoed["parityCode"], 5);
  const Json state = ReadJsonFile(dir / "gateway.json");
  EXPECT_EQ(state["ipAddress"], "10.1.2.30");
  EXPECT_EQ(state["parityCode"], 5) << state;
}

TEST(CliAgainstSim, APortThatCannotBeOpened) {
  TempDir dir;
  { std::ofstream(dir / "regular-file") << "not a terminal"; }
  for (const std::string& port : {dir / "missing", dir / "regular-file"}) {
    const Outcome o = RunCli({"read", "--port", port, "--json"});
    EXPECT_EQ(o.exit, 3) << port;
    EXPECT_NE(o.err.find(Text(TextId::OpenFailed, Language::Korean)), std::string::npos);
    EXPECT_NE(o.err.find(Korean(TextId::DetailLine, {Korean(TextId::DetailOpenFailed, {port})})),
              std::string::npos)
        << o.err;
    const Json j = Json::parse(o.out, nullptr, false);
    EXPECT_EQ(j["error"], 3);
    EXPECT_TRUE(j["command"].is_null());
  }
  // The regular file was refused before a byte was written.
  std::ifstream in(dir / "regular-file");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "not a terminal");
}

// "--port=" is an empty name too, not "--port" waiting for the next word: "--port= --json" must
// not open a port named "--json".
TEST(CliAgainstSim, AnEmptyPortNameIsAUsageError) {
  for (const std::string command : {"read", "write", "diff"}) {
    for (const std::vector<std::string>& port :
         {std::vector<std::string>{"--port", ""}, std::vector<std::string>{"--port="}}) {
      SCOPED_TRACE(command + " " + port[0]);
      std::vector<std::string> args{command};
      args.insert(args.end(), port.begin(), port.end());
      args.push_back("--json");
      if (command != "read")
        args.insert(args.end(), {"--unit-id", "5"});
      const Outcome o = RunCli(args);
      EXPECT_EQ(o.exit, 2) << o.err;
      EXPECT_NE(o.err.find(Korean(TextId::PortOptionEmpty, {"/dev/ttyUSB0"})), std::string::npos)
          << o.err;
      EXPECT_EQ(o.err.find(Text(TextId::OpenFailed, Language::Korean)), std::string::npos) << o.err;
      const Json j = Json::parse(o.out, nullptr, false);
      ASSERT_TRUE(j.is_object()) << o.out;
      EXPECT_EQ(j["error"], 2);
    }
  }
}

// A mistake in the command line is named in the program's words, with the fix where there is
// one; nothing is opened.
TEST(CliArguments, MistakesAreNamedWithTheFix) {
  const struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"read", "ttyUSB0"},
       "velkorin-cli: read: unexpected argument \"ttyUSB0\"; name the port with --port: --port "
       "ttyUSB0\n"},
      {{"read", "/port:COM3"},
       "velkorin-cli: read: unexpected argument \"/port:COM3\"; name the port with --port: --port "
       "COM3\n"},
      {{"diff", "--unit-id", "5", "COM3"},
       "velkorin-cli: diff: unexpected argument \"COM3\"; name the port with --port: --port "
       "COM3\n"},
      {{"read", "--port", "ttyS0", "again"},
       "velkorin-cli: read: unexpected argument \"again\" ('velkorin-cli read --help' lists the "
       "options)\n"},
      {{"apply", "ttyUSB0"},
       "velkorin-cli: apply: unexpected argument \"ttyUSB0\" ('velkorin-cli apply --help' lists "
       "the options)\n"},
      {{"--lang", "ko", "read", "--port", "ttyS0"},
       "velkorin-cli: --lang may be given only once\n"},
      {{"--lang=en", "read", "--lang", "en", "--port", "ttyS0"},
       "velkorin-cli: --lang may be given only once\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--lang", "en"};
    if (c.args[0].starts_with("--lang="))
      args.clear();
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = RunCli(args);
    EXPECT_EQ(o.exit, 2) << c.args[1];
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
  }
  // No command at all lists the commands, each with what it does, in the chosen language.
  for (const auto& [args, language] :
       {std::pair<std::vector<std::string>, Language>{{"--lang", "en"}, Language::English},
        {{"-v", "--lang", "ko"}, Language::Korean},
        {{"--lang", "en", "--json"}, Language::English}}) {
    const Outcome none = RunCli(args);
    EXPECT_EQ(none.exit, 2) << args.back();
    const std::string_view text = Text(TextId::NoCommandGiven, language);
    const std::string said(text.substr(0, text.find('(')));
    EXPECT_EQ(none.err.rfind("velkorin-cli: " + said, 0), 0u) << none.err;
    for (const auto& [name, help] : {std::pair{"read", TextId::CliReadCommand},
                                     {"handover", TextId::CliHandoverCommand},
                                     {"scan", TextId::CliScanCommand}}) {
      EXPECT_NE(none.err.find(std::string(name) + "  "), std::string::npos) << name;
      EXPECT_NE(none.err.find(Text(help, language)), std::string::npos) << name;
    }
    EXPECT_EQ(none.err.find("subcommand"), std::string::npos) << none.err;
  }
  // A word that is an option's value is no stray word: scan takes several ports.
  const Outcome scan =
      RunCli({"--lang", "en", "scan", "--port", "/nonexistent/a", "/nonexistent/b"});
  EXPECT_EQ(scan.exit, 1) << scan.err;
  EXPECT_NE(scan.out.find("/nonexistent/b"), std::string::npos) << scan.out;
}

// A bare name is a device under /dev; a path with a folder in it is the working folder's; a
// Windows name gets the Linux names.
TEST(CliAgainstSim, PortNamesAndPaths) {
  TempDir dir;
  Sim sim({"--state", dir / "gateway.json"});
  ASSERT_FALSE(sim.port().empty());
  std::filesystem::create_directories(dir / "links");
  std::filesystem::create_symlink(sim.port(), dir / "links/ttyA");
  const std::string relative =
      std::filesystem::relative(dir / "links/ttyA", std::filesystem::current_path());
  ASSERT_NE(relative.front(), '/');
  const Outcome read = RunCli({"read", "--port", relative, "--json"});
  EXPECT_EQ(read.exit, 0) << read.err;

  for (const std::string port : {"COM3", "\\\\.\\COM3"}) {
    const Outcome o = RunCli({"--lang", "en", "read", "--port", port});
    EXPECT_EQ(o.exit, 3) << o.err;
    EXPECT_NE(o.err.find(Text(TextId::HintLinuxPortNames, Language::English)), std::string::npos)
        << o.err;
  }
}

// Root opens every device, so this one runs as nobody: a pseudo-terminal only its owner may open
// is refused with its owner named, not with advice to join a group.
TEST(CliAgainstSim, APortOnlyItsOwnerMayOpenNamesTheOwner) {
  if (::access("/usr/bin/setpriv", X_OK) != 0 || ::geteuid() != 0)
    GTEST_SKIP() << "needs setpriv, and root to become nobody";
  TempDir dir;
  Sim sim({"--state", dir / "gateway.json"});
  ASSERT_FALSE(sim.port().empty());
  ASSERT_EQ(::chmod(sim.port().c_str(), 0600), 0);
  ChildProcess cli("/usr/bin/setpriv",
                   {"--reuid=65534", "--regid=65534", "--clear-groups", VELKORIN_CLI_PATH, "--lang",
                    "en", "read", "--port", sim.port()},
                   true);
  const int exit = cli.Stop(0, 30000);
  const std::string err = cli.Stderr();
  EXPECT_EQ(exit, 3) << err;
  EXPECT_NE(err.find(FormatText(Text(TextId::HintOwnerOnly, Language::English), {"root"})),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("dialout"), std::string::npos) << err;
}

// -v traces every command that talks to a gateway, scan's probes among them.
TEST(CliAgainstSim, VerboseTracesScanToo) {
  TempDir dir;
  Sim sim({"--state", dir / "gateway.json"});
  ASSERT_FALSE(sim.port().empty());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-v", "scan", "--port", sim.port()},
        std::vector<std::string>{"scan", "--port", sim.port(), "--verbose"}}) {
    const Outcome o = RunCli(args);
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.err.find(sim.port() + " sent \":O4F\\r\""), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(sim.port() + " received \":O001A2B3C4D5E"), std::string::npos) << o.err;
  }
}

// A port name of bytes that are not UTF-8 (a path from a Latin-1 plan, say) still gets its JSON
// failure report: the name is shown with replacement characters instead of the program aborting.
TEST(CliAgainstSim, APortNameThatIsNotUtf8IsReportedNotFatal) {
  const Outcome o = RunCli({"read", "--port", "/dev/no-such-\xFF\xFEport", "--json"});
  EXPECT_EQ(o.exit, 3) << o.err;
  const Json report = Json::parse(o.out, nullptr, false);
  ASSERT_TRUE(report.is_object()) << o.out;
  EXPECT_EQ(report["error"], 3);
}

TEST(CliPorts, ListsThisMachinesPortsInBothForms) {
  const Outcome json = RunCli({"ports", "--json"});
  ASSERT_EQ(json.exit, 0) << json.err;
  const Json list = Json::parse(json.out, nullptr, false);
  ASSERT_TRUE(list.is_array()) << json.out;
  const Outcome text = RunCli({"ports"});
  ASSERT_EQ(text.exit, 0) << text.err;
  // One line per port, in the same order, each starting with the port's name.
  std::istringstream lines(text.out);
  std::string line;
  for (const Json& port : list) {
    ASSERT_TRUE(port.contains("name") && port.contains("devicePath") &&
                port.contains("friendlyName"))
        << port;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.substr(0, line.find('\t')), port["name"].get<std::string>());
  }
  EXPECT_FALSE(std::getline(lines, line)) << line;
}

TEST(CliAgainstSim, VersionAndHelp) {
  const Outcome version = RunCli({"--version"});
  EXPECT_EQ(version.exit, 0);
  EXPECT_EQ(version.out, "velkorin-cli " VELKORIN_VERSION "\n");
  const Outcome help = RunCli({"--help"});
  EXPECT_EQ(help.exit, 0);
  for (const char* word : {"read", "write", "ports"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  // A command asked for its help shows it, whatever else stands beside it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"read", "--help", "ttyUSB0"}, {"write", "extra", "-h"}}) {
    const Outcome command = RunCli(args);
    EXPECT_EQ(command.exit, 0) << command.err;
    EXPECT_NE(command.out.find("--port"), std::string::npos) << command.out;
  }
}

// The Hangul syllables of a UTF-8 text; `columns` gets the columns it takes, two for each of them.
int HangulColumns(std::string_view text, std::size_t& columns) {
  int syllables = 0;
  columns = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80)
      continue;
    if ((byte & 0xF0) == 0xE0 && i + 2 < text.size()) {
      const unsigned code = (byte & 0x0Fu) << 12 |
                            (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                            (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      if (code >= 0xAC00 && code <= 0xD7A3) {
        ++syllables;
        columns += 2;
        continue;
      }
    }
    ++columns;
  }
  return syllables;
}

// Every line of every help in the language asked for: English has no Hangul anywhere, and in
// Korean every line has some (each description, each command, CLI11's own words) and the
// descriptions start in one column, as they do in English.
TEST(CliHelp, EveryLineSpeaksTheChosenLanguage) {
  for (const char* command :
       {"", "read", "write", "diff", "apply", "station", "handover", "ports", "scan"}) {
    for (const char* lang : {"en", "ko"}) {
      std::vector<std::string> args{"--lang", lang};
      if (*command != 0)
        args.push_back(command);
      args.push_back("--help");
      const Outcome help = RunCli(args);
      SCOPED_TRACE(std::string(lang) + " " + command);
      ASSERT_EQ(help.exit, 0) << help.err;
      std::istringstream lines(help.out);
      std::string line;
      int optionLines = 0;
      while (std::getline(lines, line)) {
        if (line.empty())
          continue;
        std::size_t columns = 0;
        const int hangul = HangulColumns(line, columns);
        if (std::string(lang) == "en") {
          EXPECT_EQ(hangul, 0) << line;
          continue;
        }
        EXPECT_GT(hangul, 0) << line;
        // "  --port 문자열 필수          포트 목록의..." : the description at column 30.
        if (line.rfind("  -", 0) == 0) {
          ++optionLines;
          const auto gap = line.find("  ", 2);
          if (gap == std::string::npos)
            continue;  // a long option name: its description is on the next line
          const auto start = line.find_first_not_of(' ', gap);
          std::size_t before = 0;
          HangulColumns(line.substr(0, start), before);
          EXPECT_EQ(before, 30u) << line;
        }
      }
      if (std::string(lang) == "ko") {
        EXPECT_GT(optionLines, 0);
      }
    }
  }
}

}  // namespace
}  // namespace velkorin
