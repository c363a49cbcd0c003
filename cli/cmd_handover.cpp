// handover: the paperwork at the end of a job, made from the site's ledger(s): a document to print
// and sign, and an asset register for a spreadsheet.
#include <filesystem>
#include <iostream>

#include "cli/command.h"
#include "cli/files.h"
#include "commissioning/handover.h"
#include "platform/atomic_file.h"

namespace velkorin::cli {
namespace {

struct HandoverRequest {
  std::vector<std::string> logPaths;
  std::string site, by, outPath, csvPath;
};

// A ledger grows with its site; it is read whole, but not without end.
constexpr std::uint64_t kLedgerReadLimit = 4 * kInputFileLimit;

// The outputs are handed to other people: readable by them, unlike the program's own records.
bool WriteOutput(const std::string& path, const std::string& text) {
  AtomicWriteOptions options;
  options.createFolders = false;
  options.mode = 0644;
  const AtomicWriteResult written = WriteFileAtomically(PathOf(path), text, options);
  if (written.ok)
    return true;
  Complain(Say(TextId::HandoverWriteFailed, {path, written.Describe()}));
  return false;
}

int RunHandover(const HandoverRequest& request) {
  for (const std::string* path : {&request.outPath, &request.csvPath}) {
    if (path == &request.csvPath && path->empty())
      continue;
    if (path->empty())
      return UsageError(Say(TextId::EmptyPath, {path == &request.outPath ? "--out" : "--csv"}),
                        false);
  }
  for (const std::string& log : request.logPaths) {
    if (log.empty())
      return UsageError(Say(TextId::EmptyPath, {"--log"}), false);
  }
  // The outputs are replaced whole: one that names a ledger (or the other output), by its name or
  // through a link, would put a document where the site's memory was. Refused before anything is
  // read.
  if (const auto same = SameFileRefusal({{"--out", &request.outPath}, {"--csv", &request.csvPath}}))
    return UsageError(*same, false);
  for (std::size_t i = 0; i < request.logPaths.size(); ++i) {
    const std::string& log = request.logPaths[i];
    if (const auto same = SameFileRefusal(
            {{"--log", &log}, {"--out", &request.outPath}, {"--csv", &request.csvPath}}))
      return UsageError(*same, false);
    // One ledger given twice would count every line twice.
    for (std::size_t j = i + 1; j < request.logPaths.size(); ++j) {
      if (const auto same = SameFileRefusal({{"--log", &log}, {"--log", &request.logPaths[j]}}))
        return UsageError(*same, false);
    }
  }

  // Read as they are, without their lock: a station may be appending to one right now, and the
  // document must not wait for it. What it is writing is a torn last line, passed over.
  std::vector<HandoverLedger> ledgers;
  for (const std::string& log : request.logPaths) {
    HandoverLedger ledger{log, {}};
    std::string error;
    if (!ReadInputFile(log, ledger.text, error, TextLanguage(), kLedgerReadLimit))
      return UsageError(error, false);
    ledgers.push_back(std::move(ledger));
  }
  const HandoverRead read = ReadHandover(ledgers);
  switch (read.problem) {
    case HandoverProblem::None:
      break;
    case HandoverProblem::NotLedger:
      return UsageError(Say(TextId::LogNotLedger, {request.logPaths[read.ledger]}), false);
    case HandoverProblem::Damaged:
      return UsageError(
          Say(TextId::LogDamaged, {request.logPaths[read.ledger], std::to_string(read.line)}),
          false);
    case HandoverProblem::NoUnits:
      return UsageError(T(TextId::HandoverNoUnits), false);
  }

  HandoverHeader header;
  header.site = request.site;
  header.by = request.by;
  header.version = VELKORIN_VERSION;
  header.language = TextLanguage();
  const std::string html = HandoverHtml(read.model, header);
  const std::string csv = request.csvPath.empty() ? std::string() : HandoverCsv(read.model, header);
  if (!WriteOutput(request.outPath, html))
    return kExitRecordFailed;
  std::cout << Say(TextId::HandoverWritten,
                   {request.outPath, std::to_string(read.model.units.size())})
            << std::endl;
  if (!request.csvPath.empty()) {
    if (!WriteOutput(request.csvPath, csv))
      return kExitRecordFailed;
    std::cout << Say(TextId::HandoverCsvWritten, {request.csvPath}) << std::endl;
  }
  return kExitDone;
}

}  // namespace

std::function<int()> DefineHandover(CLI::App& command, CommandContext&) {
  auto request = std::make_shared<HandoverRequest>();
  command.add_option("--log", request->logPaths, T(TextId::CliHandoverLogOption))
      ->required()
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  command.add_option("--site", request->site, T(TextId::CliSiteOption))->required();
  command.add_option("--by", request->by, T(TextId::CliByOption));
  command.add_option("--out", request->outPath, T(TextId::CliOutOption))->required();
  command.add_option("--csv", request->csvPath, T(TextId::CliCsvOption));
  return [request] { return RunHandover(*request); };
}

}  // namespace velkorin::cli
