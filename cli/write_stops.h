#pragma once

#include <string>

#include "cli/interrupt.h"
#include "commissioning/unit.h"
#include "text/text_catalog.h"

namespace velkorin::cli {

// The commands are the engine's front end: they speak its terms.
using namespace commissioning;

// The stop report of a single write, kept current as it goes: before the first write command an
// interrupt stops it at once with 130 and nothing sent; from ":Y" on, the first interrupt lets
// it finish and a second stops it with 8, saying which commands the gateway took (on stderr
// and, under `json`, on stdout).
class WriteStopReports : public UnitHooks {
 public:
  WriteStopReports(Interruption& interruption, Language language, bool json);
  // Starts the write unless an interrupt came while the unit was read and checked.
  bool WriteStarting(const GatewaySettings& wanted) override;
  void Accepted(char letter) override;
  void WriteEnded() override;

 private:
  void Publish();
  Interruption& interruption_;
  Language language_;
  bool json_;
  std::string accepted_;
};

// The stop report of a write before its first write command: 130, nothing written.
void SetBeforeWriteStop(Language language, bool json);

}  // namespace velkorin::cli
