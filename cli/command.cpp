/*
 * Holds the helpers every command of velkorin-cli shares: texts in the chosen language, stderr
 * lines under one lock, failures told as a message, a detail line and optional JSON, and each
 * unit's outcome as JSON or one line of text. Commands build a Failure through ExchangeFailure,
 * UsageError or RecordError and hand it to Tell, whose returned code becomes the command's exit
 * code. UnitJson and UnitText take the result apart from the report's status, so a caller can word
 * a unit by a result other than its raw status. LoadPlan and SameFileRefusal check the command's
 * input files before the caller goes on.
 */
#include "cli/command.h"

#include <iostream>

#include "cli/files.h"
#include "cli/interrupt.h"
#include "cli/tracing_link.h"
#include "commissioning/json_text.h"

namespace velkorin::cli {

// The language is a function-local static, so every T and Say call reads whatever was last
// assigned through this reference; Korean holds until something assigns another.
Language& TextLanguage() {
  static Language language = Language::Korean;
  return language;
}

std::string T(TextId id) {
  return std::string(Text(id, TextLanguage()));
}

std::string Say(TextId id, std::initializer_list<std::string_view> args) {
  return FormatText(Text(id, TextLanguage()), args);
}

// The lock keeps a line from another thread from landing inside this one, and the flush makes the
// line show at once, ahead of later stdout output.
void Complain(const std::string& text) {
  const std::lock_guard lock(StderrLock());
  std::cerr << "velkorin-cli: " << text << '\n' << std::flush;
}

std::mutex& StderrLock() {
  static std::mutex lock;
  return lock;
}

void ConsoleView::ShowResult(const ExchangeResult& result) {
  // With the program's name, as every other line on stderr has it. The port only words the
  // detail, which is told apart.
  std::cerr << "velkorin-cli: " << DescribeResult(result, {}, TextLanguage()).message << '\n'
            << std::flush;
}

// With a hint the line reads "detail; hint"; without one it is the detail alone.
std::string Detail(const ExchangeResult& r, const std::string& port) {
  const ResultWords words = DescribeResult(r, port, TextLanguage());
  return words.hint.empty() ? words.detail : words.detail + "; " + words.hint;
}

// The order of these checks decides the wording: a refusal text wins over any status, then record
// failure, skip and odd addresses each have their own; only the rest fall back to the failed
// exchange's detail.
std::string UnitDetail(const UnitReport& report, const std::string& port) {
  if (!report.refusal.empty())
    return report.refusal;
  if (report.status == Outcome::RecordFailed)
    return Say(TextId::RecordNotWrittenNothingSent, {report.recordError});
  if (report.status == Outcome::Skipped)
    return T(TextId::StopDuringWriteNothing);
  if (report.status == Outcome::OddAddresses) {
    // Findings are joined with "; ", so two findings give "first; second" inside the odd-address
    // text.
    std::string said;
    for (const AddressFinding& f : report.findings)
      said += (said.empty() ? "" : "; ") + DescribeAddressFinding(f, TextLanguage());
    return Say(TextId::OddAddressesNothingSent, {said});
  }
  std::string detail = Detail(report.failure, port);
  if (report.status == Outcome::PartlyWritten)
    detail += "; " + Say(TextId::UnitAccepted, {JoinCommands(report.accepted)});
  return detail;
}

// An empty list of accepted commands yields the NoCommands text, never an empty string.
std::string JoinCommands(const std::string& accepted) {
  std::string text;
  for (const std::string& c : AcceptedCommands(accepted))
    text += (text.empty() ? "" : ", ") + c;
  return text.empty() ? T(TextId::NoCommands) : text;
}

Failure ExchangeFailure(const ExchangeResult& r, const std::string& port) {
  return {ExitCodeOfExchange(r.outcome, r.linkError.fault),
          DescribeResult(r, port, TextLanguage()).message, r.command, Detail(r, port)};
}

// Returning the code lets callers end with "return Tell(...)"; `said` skips only the message,
// while the detail line and the JSON object are still printed.
int Tell(const Failure& failure, bool json, bool said) {
  if (!said)
    Complain(failure.message);
  if (!failure.detail.empty()) {
    const std::lock_guard lock(StderrLock());
    std::cerr << Say(TextId::DetailLine, {failure.detail}) << '\n' << std::flush;
  }
  if (json)
    std::cout << Dump(failure.Json()) << '\n';
  return failure.code;
}

int ReportFailure(const ExchangeResult& r, const std::string& port, bool json) {
  // The exchange's view has said its message already.
  return Tell(ExchangeFailure(r, port), json, true);
}

// Under JSON the settings go out as one line of SettingsJson; otherwise one stdout line per entry
// of SettingsLines.
void PrintSettings(const GatewaySettings& s, bool json) {
  if (json) {
    std::cout << SettingsJson(s) << '\n';
    return;
  }
  for (const std::string& line : SettingsLines(s, TextLanguage()))
    std::cout << line << '\n';
}

int UsageError(const std::string& message, bool json) {
  return Tell(Failure{kExitUsage, message}, json);
}

int RecordError(const std::string& message, bool json) {
  return Tell(Failure{kExitRecordFailed, message}, json);
}

// Each finding becomes its own warning line; `own` picks the wording for values the unit already
// holds and the write leaves alone.
void WarnFindings(const std::vector<AddressFinding>& findings, bool own) {
  for (const AddressFinding& f : findings)
    Complain(Say(own ? TextId::WarningOwnLine : TextId::WarningLine,
                 {DescribeAddressFinding(f, TextLanguage())}));
}

// An outcome whose info carries no words is shown by its plain name, the same one the JSON uses.
std::string ResultText(Outcome result) {
  const auto words = InfoOf(result).words;
  return words ? T(*words) : std::string(OutcomeName(result));
}

// The values are applied to a blank GatewaySettings so that FieldText formats each one as a read
// would; only fields the values set appear, addresses and parity as strings and all others as
// integers.
OJson ProfileValuesJson(const WriteValues& values) {
  OJson j = OJson::object();
  GatewaySettings s;
  ApplyWriteValues(values, s);
  for (const FieldInfo& f : Fields()) {
    if (!values.Has(f.field))
      continue;
    const std::string text = FieldText(f.field, s);
    const bool isText = f.field == Field::Ip || f.field == Field::Subnet ||
                        f.field == Field::Gateway || f.field == Field::ServerIp ||
                        f.field == Field::Parity;
    if (isText)
      j[f.key] = text;
    else
      j[f.key] = std::stoll(text);
  }
  if (values.parityCode && *values.parityCode >= kParityNames.size())
    j["parityCode"] = *values.parityCode;  // as read --json gives it: "odd" alone is not the code
  return j;
}

// `result` words the unit while `report.status` still decides "unconfirmed" and "mismatches", so a
// caller can pass a result that differs from the raw status.
OJson UnitJson(const UnitReport& report, Outcome result, const std::string& port) {
  OJson j = {{"result", std::string(OutcomeName(result))}};
  j["mac"] = report.haveBefore ? OJson(FormatMac(report.before)) : OJson(nullptr);
  OJson changed = OJson::array();
  // Changed keys are listed only when the unit was written or would change; otherwise "changed" is
  // an empty array.
  const bool changes = Wrote(result) || result == Outcome::WouldChange;
  for (const FieldChange& c : changes ? report.changes : std::vector<FieldChange>{})
    changed.push_back(InfoOf(c.field).key);
  j["changed"] = changed;
  j["written"] = Wrote(result);
  j["accepted"] = AcceptedCommands(report.accepted);
  if (report.finishedEarlierWrite)
    j["finishedEarlierWrite"] = true;
  if (report.status == Outcome::PartlyWritten)
    j["unconfirmed"] = std::string(":") + report.failure.command;
  // Both arrays are written together as soon as either has entries, so a reader finds both keys or
  // neither.
  if (!report.findings.empty() || !report.ownFindings.empty()) {
    OJson findings = OJson::array(), own = OJson::array();
    for (const AddressFinding& f : report.findings)
      findings.push_back(DescribeAddressFinding(f, TextLanguage()));
    for (const AddressFinding& f : report.ownFindings)
      own.push_back(DescribeAddressFinding(f, TextLanguage()));
    j["findings"] = findings;
    j["ownFindings"] = own;
  }
  // Failed and partly written units take the exchange's message; every other failed result uses
  // its own result text.
  if (IsFailed(result)) {
    j["error"] = ExitCodeOfUnit(report);
    j["message"] = result == Outcome::Failed || result == Outcome::PartlyWritten
                       ? DescribeResult(report.failure, port, TextLanguage()).message
                       : ResultText(result);
    j["detail"] = UnitDetail(report, port);
    // The command the exchange failed at, as a failed read or write names it.
    if (result == Outcome::Failed || result == Outcome::PartlyWritten)
      j["command"] = CommandJson(report.failure.command);
  }
  if (report.status == Outcome::Mismatch) {
    OJson list = OJson::array();
    for (const FieldChange& c : report.mismatches)
      list.push_back({{"key", InfoOf(c.field).key}, {"wanted", c.from}, {"found", c.to}});
    j["mismatches"] = list;
  }
  // The unit's values as read, and as it holds them now (or, checked, would hold them): null
  // where they are not known, as after a write cut off with values that may have landed.
  const bool afterKnown = report.haveBefore && (!Wrote(result) || Settled(result) ||
                                                result == Outcome::Mismatch);
  // Without a read of the unit, "before" is null, and "after" is then null as well.
  j["before"] = report.haveBefore ? OJson::parse(SettingsJson(report.before)) : OJson(nullptr);
  j["after"] = afterKnown ? OJson::parse(SettingsJson(report.after)) : OJson(nullptr);
  // The exit code velkorin-cli would give for this unit alone.
  UnitReport ended = report;
  // ExitCodeOfUnit reads the status, so the copy carries `result` in its place and the code
  // matches what this object reports.
  ended.status = result;
  j["exitCode"] = ExitCodeOfUnit(ended);
  return j;
}

// Written units list the changed keys; a check lists each as "key: from -> to"; failures add the
// unit's detail after a colon.
std::string UnitText(const UnitReport& report, Outcome result, const std::string& port) {
  std::string text = ResultText(result);
  if (report.haveBefore)
    text += " " + FormatMac(report.before);
  if (!report.changes.empty() && Wrote(result)) {
    text += " (";
    for (std::size_t i = 0; i < report.changes.size(); ++i)
      text += (i ? ", " : "") + std::string(InfoOf(report.changes[i].field).key);
    text += ")";
  }
  // A check says each value from and to, as diff does.
  if (!report.changes.empty() && result == Outcome::WouldChange) {
    text += " (";
    for (std::size_t i = 0; i < report.changes.size(); ++i) {
      const FieldChange& c = report.changes[i];
      text += (i ? ", " : "") + std::string(InfoOf(c.field).key) + ": " + c.from + " -> " + c.to;
    }
    text += ")";
  }
  if (report.finishedEarlierWrite)
    text += "; " + T(TextId::EarlierWriteFinished);
  if (IsFailed(result))
    text += ": " + UnitDetail(report, port);
  if (report.status == Outcome::Mismatch) {
    text += ": " + T(TextId::UnitReadBack);
    for (const FieldChange& c : report.mismatches)
      text += " " + Say(TextId::UnitWanted, {InfoOf(c.field).key, c.to, c.from});
  }
  return text;
}

void NoteUnfinished(const std::string& port, const GatewaySettings& read) {
  Complain(Say(TextId::UnfinishedWriteNote, {port, FormatMac(read)}));
}

// Every conflict and every odd address is printed before deciding, so a person sees all of a
// plan's problems in one run rather than the first alone.
bool LoadPlan(const std::string& path, bool allowOdd, bool requirePort, std::vector<Profile>& plan,
              std::string& refusal) {
  std::string text, error;
  if (!ReadInputFile(path, text, error, TextLanguage())) {
    refusal = error;
    return false;
  }
  auto parsed = PlanFromText(text, error, requirePort, TextLanguage());
  if (!parsed) {
    refusal = Say(TextId::PlanNothingOpened, {path, error});
    return false;
  }
  plan = std::move(*parsed);
  bool conflicts = false, oddAddresses = false;
  for (const std::string& conflict : FindPlanConflicts(plan, TextLanguage(), requirePort)) {
    Complain(path + ": " + conflict);
    conflicts = true;
  }
  for (const Profile& p : plan) {
    for (const AddressFinding& f : CheckProfileAddresses(p.values)) {
      Complain(Say(allowOdd ? TextId::PlanRowWarning : TextId::PlanRowFinding,
                   {path, std::to_string(p.line), DescribeAddressFinding(f, TextLanguage())}));
      // With allowOdd a finding is only a warning and never refuses the plan.
      oddAddresses = oddAddresses || !allowOdd;
    }
  }
  // The flag is named only where it would help: it lets odd addresses through, not conflicts.
  if (oddAddresses)
    refusal = Say(TextId::PlanRefused, {path});
  else if (conflicts)
    refusal = Say(TextId::PlanRefusedConflicts, {path});
  // Conflicts refuse the plan even when allowOdd is set.
  return !conflicts && !oddAddresses;
}

// Each pair is compared once; for three paths a, b and c that is a-b, a-c and b-c. Empty paths are
// skipped, and the first pair naming one file decides the refusal.
std::optional<std::string> SameFileRefusal(
    std::initializer_list<std::pair<std::string_view, const std::string*>> paths) {
  for (auto a = paths.begin(); a != paths.end(); ++a) {
    for (auto b = a + 1; b != paths.end(); ++b) {
      if (!a->second->empty() && !b->second->empty() &&
          (*a->second == *b->second || SameFile(*a->second, *b->second))) {
        return Say(TextId::SameFileRefused,
                   {std::string(a->first) + " " + *a->second,
                    std::string(b->first) + " " + *b->second});
      }
    }
  }
  return std::nullopt;
}

}  // namespace velkorin::cli
