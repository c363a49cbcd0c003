#pragma once
// velkorin-cli and velkorin-sim as child processes, for the end-to-end tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/support/sim_process.h"

namespace velkorin {

using testing::ChildProcess;

struct Outcome {
  int exit = -1;
  std::string out, err;
};

// A simulated gateway for one test; its terminal's path is known once it has started.
class Sim {
 public:
  // Its stderr is kept, for what it says while it holds a reply (`--fault X:hold`).
  explicit Sim(std::vector<std::string> args)
      : process_(VELKORIN_SIM_PATH, std::move(args), true) {
    port_ = process_.FirstLine();
  }
  ~Sim() { process_.Stop(SIGTERM); }
  const std::string& port() const { return port_; }
  int Stop() { return process_.Stop(SIGTERM); }
  ChildProcess& process() { return process_; }

 private:
  ChildProcess process_;
  std::string port_;
};

// velkorin-cli started now, collected later, so slow cases can run side by side.
class Cli {
 public:
  explicit Cli(std::vector<std::string> args)
      : process_(std::make_unique<ChildProcess>(VELKORIN_CLI_PATH, std::move(args), true)) {}
  ChildProcess& process() { return *process_; }
  Outcome Finish() {
    Outcome o;
    o.exit = process_->Stop(0, 30000);
    o.out = process_->Stdout();
    o.err = process_->Stderr();
    return o;
  }

 private:
  std::unique_ptr<ChildProcess> process_;
};

inline Outcome RunCli(std::vector<std::string> args) {
  return Cli(std::move(args)).Finish();
}

// Each test keeps its record of unfinished writes in folders of its own (the machine's and the
// user's), so one test's cut-off write never changes what another's write does, nor touches the
// machine's or the user's.
class OwnStateFolder : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    folder_ = std::make_unique<velkorin::testing::TempDir>("velkorin-state");
    ::setenv("XDG_STATE_HOME", folder_->path().c_str(), 1);
    const std::filesystem::path machine = folder_->path() / "machine";
    std::filesystem::create_directory(machine);
    ::setenv("VELKORIN_UNFINISHED_WRITES", machine.c_str(), 1);
  }
  void OnTestEnd(const ::testing::TestInfo&) override { folder_.reset(); }

 private:
  std::unique_ptr<velkorin::testing::TempDir> folder_;
};
inline const bool kOwnStateFolder = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new OwnStateFolder);
  return true;
}();

}  // namespace velkorin
