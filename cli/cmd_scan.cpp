// scan: which of the serial ports have a gateway, and its MAC.
#include <algorithm>
#include <iostream>

#include "app/startup.h"
#include "cli/command.h"
#include "cli/value_options.h"
#include "commissioning/json_text.h"
#include "ports/port_details.h"
#include "ports/port_list.h"
#include "protocol/probe.h"

namespace velkorin::cli {
namespace {

// A probe's status as the JSON names it and as a person reads it.
struct ProbeStatusInfo {
  // The status this row describes.
  ProbeStatus status;
  // The fixed string written under "status" in the JSON.
  std::string_view name;
  // The text id for the localised words of the text output.
  TextId words;
};
// Row order matters: InfoOf falls back to the second row, "no answer", for a status with no row.
constexpr ProbeStatusInfo kProbeStatuses[] = {
    {ProbeStatus::Gateway, "gateway", TextId::ScanGateway},
    {ProbeStatus::NoAnswer, "no answer", TextId::ScanNoAnswer},
    {ProbeStatus::OtherReply, "not a gateway", TextId::ScanNotGateway},
    {ProbeStatus::OpenFailed, "not opened", TextId::ScanNotOpened},
    {ProbeStatus::SendFailed, "send failed", TextId::ScanSendFailed},
    {ProbeStatus::HungUp, "hung up", TextId::ScanHungUp},
};

// A linear search of the six rows. A ProbeStatus missing from the table is reported as no answer
// in both JSON and text.
const ProbeStatusInfo& InfoOf(ProbeStatus status) {
  for (const ProbeStatusInfo& info : kProbeStatuses) {
    if (info.status == status)
      return info;
  }
  return kProbeStatuses[1];
}

std::string_view ProbeStatusName(ProbeStatus status) {
  return InfoOf(status).name;
}

std::string ProbeStatusText(ProbeStatus status) {
  return T(InfoOf(status).words);
}

// One ":O" on each port that may be asked: the ones named, else the listed ones that are not the
// console. 0 when a gateway answered somewhere, 1 when none did.
int RunScan(CommandContext& context, const std::vector<std::string>& named, bool json) {
  // Ports named with --port are probed exactly as given, with no console check. Discovery runs
  // only when none is named.
  std::vector<std::string> probed = named;
  std::vector<std::string> consoles;
  if (named.empty()) {
    const PortNameList list = BuildPortNameList(DetectOsFamily());
    if (!list.failure.empty())
      Complain(Say(TextId::PortDiscoveryFailed, {list.failure}));
    // The console test uses the same port-name fallback as ports. Consoles are never probed, only
    // listed after the probed results.
    for (std::size_t i = 0; i < list.names.size(); ++i) {
      const std::string& portName =
          list.ports[i].portName.empty() ? list.names[i] : list.ports[i].portName;
      if (DescribePort(portName).isConsole)
        consoles.push_back(list.names[i]);
      else
        probed.push_back(list.names[i]);
    }
  }
  // The factory is called per probe with false, unlike read and diff, which pass
  // context.tracing.waits.
  const std::vector<ProbeResult> results =
      ProbeGateways(probed, [&context] { return context.makeLink(false); });
  // One answering gateway on any port is enough for kExitDone; otherwise kExitNoGateway. This
  // holds in both output modes.
  const bool found = std::any_of(results.begin(), results.end(), [](const ProbeResult& r) {
    return r.status == ProbeStatus::Gateway;
  });
  if (json) {
    OJson array = OJson::array();
    for (const ProbeResult& r : results) {
      OJson port = {{"port", r.portName}, {"status", ProbeStatusName(r.status)}};
      if (r.status == ProbeStatus::Gateway)
        port["mac"] = FormatMac(r.settings);
      // Under --json a link error's text is added for any status but Gateway. Text mode shows it
      // only for OpenFailed.
      if (!r.linkError.text.empty() && r.status != ProbeStatus::Gateway)
        port["detail"] = LinkErrorText(r.linkError, TextLanguage());
      array.push_back(std::move(port));
    }
    // Console entries use a fixed, untranslated status string that is not in kProbeStatuses.
    for (const std::string& name : consoles)
      array.push_back({{"port", name}, {"status", "console, not probed"}});
    std::cout << Dump(array) << '\n';
    return found ? kExitDone : kExitNoGateway;
  }
  for (const ProbeResult& r : results) {
    std::cout << r.portName << '\t' << ProbeStatusText(r.status);
    if (r.status == ProbeStatus::Gateway)
      std::cout << '\t' << FormatMac(r.settings);
    else if (r.status == ProbeStatus::OpenFailed && !r.linkError.text.empty())
      std::cout << '\t' << LinkErrorText(r.linkError, TextLanguage());
    std::cout << '\n';
  }
  for (const std::string& name : consoles)
    std::cout << name << '\t' << T(TextId::ScanConsole) << '\n';
  return found ? kExitDone : kExitNoGateway;
}

}  // namespace

// --port may be repeated; each name is checked by PortNameCheck. An empty list means discover and
// probe every non-console port.
std::function<int()> DefineScan(CLI::App& command, CommandContext& context) {
  auto ports = std::make_shared<std::vector<std::string>>();
  command.add_option("--port", *ports, T(TextId::CliScanPortOption))->check(PortNameCheck());
  command.add_flag("--json", context.json, T(TextId::CliJsonArrayFlag));
  return [&context, ports] { return RunScan(context, *ports, context.json); };
}

}  // namespace velkorin::cli
