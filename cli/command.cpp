#include "cli/command.h"

#include <iostream>

#include "cli/files.h"
#include "cli/fault_report.h"
#include "cli/interrupt.h"
#include "commissioning/json_text.h"
#include "cli/tracing_link.h"

namespace velkorin::cli {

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

int ExitCodeOf(const UnitReport& report) {
  switch (report.status) {
    case UnitStatus::Done:
    case UnitStatus::Unchanged:
      return kExitDone;
    case UnitStatus::OtherUnit:
      return kExitOtherUnit;
    case UnitStatus::Failed:
      return report.stopped ? kExitInterrupted
                            : ExitCodeFor(report.failure.outcome, report.failure.linkError.fault);
    case UnitStatus::PartlyWritten:
      return kExitPartlyWritten;
    case UnitStatus::Mismatch:
      return kExitEchoDiffers;
    case UnitStatus::RecordFailed:
      return kExitRecordFailed;
  }
  return kExitReceiveFailed;
}

std::string Detail(const ExchangeResult& r, const std::string& port) {
  const ResultWords words = DescribeResult(r, port, TextLanguage());
  return words.hint.empty() ? words.detail : words.detail + "; " + words.hint;
}

std::string UnitDetail(const UnitReport& report, const std::string& port) {
  if (report.status == UnitStatus::RecordFailed)
    return Say(TextId::RecordNotWrittenNothingSent, {report.recordError});
  if (report.stopped)
    return T(TextId::StopDuringWriteNothing);
  std::string detail = Detail(report.failure, port);
  if (report.status == UnitStatus::PartlyWritten)
    detail += "; " + Say(TextId::UnitAccepted, {JoinCommands(report.accepted)});
  return detail;
}

std::string JoinCommands(const std::string& accepted) {
  std::string text;
  for (const std::string& c : AcceptedCommands(accepted))
    text += (text.empty() ? "" : ", ") + c;
  return text.empty() ? T(TextId::NoCommands) : text;
}

OJson FailureJson(const ExchangeResult& r, const std::string& port, int code) {
  OJson j = {{"error", code},
             {"message", DescribeResult(r, port, TextLanguage()).message},
             {"command", nullptr},
             {"detail", Detail(r, port)}};
  if (r.command != 0)
    j["command"] = std::string(":") + r.command;
  return j;
}

int ReportFailure(const ExchangeResult& r, const std::string& port, bool json) {
  const int code = ExitCodeFor(r.outcome, r.linkError.fault);
  std::cerr << Say(TextId::DetailLine, {Detail(r, port)}) << '\n';
  if (json)
    std::cout << Dump(FailureJson(r, port, code)) << '\n';
  return code;
}

void PrintSettings(const GatewaySettings& s, bool json) {
  if (json) {
    std::cout << SettingsJson(s) << '\n';
    return;
  }
  for (const std::string& line : SettingsLines(s, TextLanguage()))
    std::cout << line << '\n';
}

int UsageError(const std::string& message, bool json) {
  Complain(message);
  if (json) {
    std::cout << Dump(OJson{{"error", kExitUsage}, {"message", message}, {"command", nullptr}})
              << '\n';
  }
  return kExitUsage;
}

int RecordError(const std::string& message, bool json) {
  Complain(message);
  if (json) {
    std::cout << Dump(
                     OJson{{"error", kExitRecordFailed}, {"message", message}, {"command", nullptr}})
              << '\n';
  }
  return kExitRecordFailed;
}

void WarnFindings(const std::vector<AddressFinding>& findings) {
  for (const AddressFinding& f : findings)
    Complain(Say(TextId::WarningLine, {DescribeFinding(f, TextLanguage())}));
}

std::string ResultText(RowResult result) {
  switch (result) {
    case RowResult::Done:
      return T(TextId::ResultDone);
    case RowResult::Unchanged:
      return T(TextId::ResultUnchanged);
    case RowResult::OtherUnit:
      return T(TextId::ResultOtherUnit);
    case RowResult::Failed:
      return T(TextId::ResultFailed);
    case RowResult::PartlyWritten:
      return T(TextId::ResultPartlyWritten);
    case RowResult::Mismatch:
      return T(TextId::ResultMismatch);
    case RowResult::RecordFailed:
      return T(TextId::ResultRecordFailed);
    case RowResult::Skipped:
      return T(TextId::ResultSkipped);
    case RowResult::Interrupted:
      return T(TextId::ResultInterrupted);
    case RowResult::NoRow:
      return T(TextId::ResultNoRow);
    case RowResult::Started:
    case RowResult::PassedOver:
      break;  // log lines only, never told as a unit's result
  }
  return std::string(ResultName(result));
}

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
  return j;
}

OJson UnitJson(const UnitReport& report, RowResult result, const std::string& port) {
  OJson j = {{"result", std::string(ResultName(result))}};
  j["mac"] = report.haveBefore ? OJson(FormatMac(report.before)) : OJson(nullptr);
  OJson changed = OJson::array();
  for (const FieldChange& c : WroteSomething(report) ? report.changes : std::vector<FieldChange>{})
    changed.push_back(InfoOf(c.field).key);
  j["changed"] = changed;
  j["written"] = WroteSomething(report);
  j["accepted"] = AcceptedCommands(report.accepted);
  if (report.finishedEarlierWrite)
    j["finishedEarlierWrite"] = true;
  if (report.status == UnitStatus::PartlyWritten)
    j["unconfirmed"] = std::string(":") + report.failure.command;
  if (IsFailedRow(result)) {
    j["error"] = ExitCodeOf(report);
    j["message"] = result == RowResult::RecordFailed
                       ? T(TextId::ResultRecordFailed)
                       : DescribeResult(report.failure, port, TextLanguage()).message;
    j["detail"] = UnitDetail(report, port);
  }
  if (report.status == UnitStatus::Mismatch) {
    OJson list = OJson::array();
    for (const FieldChange& c : report.mismatches)
      list.push_back({{"key", InfoOf(c.field).key}, {"wanted", c.from}, {"found", c.to}});
    j["mismatches"] = list;
  }
  return j;
}

std::string UnitText(const UnitReport& report, RowResult result, const std::string& port) {
  std::string text = ResultText(result);
  if (report.haveBefore)
    text += " " + FormatMac(report.before);
  if (!report.changes.empty() && WroteSomething(report)) {
    text += " (";
    for (std::size_t i = 0; i < report.changes.size(); ++i)
      text += (i ? ", " : "") + std::string(InfoOf(report.changes[i].field).key);
    text += ")";
  }
  if (report.finishedEarlierWrite)
    text += "; " + T(TextId::EarlierWriteFinished);
  if (IsFailedRow(result))
    text += ": " + UnitDetail(report, port);
  if (report.status == UnitStatus::Mismatch) {
    text += ": " + T(TextId::UnitReadBack);
    for (const FieldChange& c : report.mismatches)
      text += " " + Say(TextId::UnitWanted, {InfoOf(c.field).key, c.to, c.from});
  }
  return text;
}

void NoteUnfinished(const std::string& port, const GatewaySettings& read) {
  Complain(Say(TextId::UnfinishedWriteNote, {port, FormatMac(read)}));
}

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
  for (const std::string& conflict : FindPlanConflicts(plan, TextLanguage())) {
    Complain(path + ": " + conflict);
    conflicts = true;
  }
  for (const Profile& p : plan) {
    for (const AddressFinding& f : CheckProfileAddresses(p.values)) {
      Complain(Say(allowOdd ? TextId::PlanRowWarning : TextId::PlanRowFinding,
                   {path, std::to_string(p.line), DescribeFinding(f, TextLanguage())}));
      oddAddresses = oddAddresses || !allowOdd;
    }
  }
  // The flag is named only where it would help: it lets odd addresses through, not conflicts.
  if (oddAddresses)
    refusal = Say(TextId::PlanRefused, {path});
  else if (conflicts)
    refusal = Say(TextId::PlanRefusedConflicts, {path});
  return !conflicts && !oddAddresses;
}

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
