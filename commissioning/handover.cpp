/*
 * Turns one or more station ledgers into a handover report and renders it twice: as a printable
 * HTML page and as a CSV register. ReadHandover checks each ledger with CheckLedger, collects
 * every readable line with a sortable instant, and merges the lines into one time-ordered history.
 * It then folds that history unit by unit, keyed by normalised MAC, into each unit's latest
 * result, time and held values, and FillValues runs the address checks on those values.
 * HandoverHtml and HandoverCsv only read the resulting model. Both word every heading, result and
 * value through Words in the header's language, and pass all text through HtmlEscaped or CsvCell
 * on the way out.
 */
#include "commissioning/handover.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <map>

#include "gateway/values.h"
#include "text/address_words.h"

namespace velkorin::commissioning {
namespace {

// Whether a ledger's text can be read at all, judged as the station judges a log it is given:
// anything but entries is not a ledger, and damage before the last entry means the ledger cannot
// be trusted (only a torn tail is passed over).
HandoverProblem CheckLedger(std::string_view text, int& damagedLine) {
  const StationMemory memory = ReadStationLog(text);
  // Whitespace-only text counts as an empty ledger, not a foreign file: it passes with no problem
  // and adds no lines.
  const bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
  // Text with no entries at all is refused when it has damage or does not begin the way a written
  // entry begins, so a ledger whose only line is torn, or that holds only passed-over lines, still
  // passes.
  if (!blank && memory.entries == 0 &&
      (memory.damagedLine != 0 || text.rfind("{\"time\":", 0) != 0))
    return HandoverProblem::NotLedger;
  // Only damage followed by a later entry sets damagedLine; a torn tail is reported by
  // ReadStationLog in other fields and is ignored here.
  if (memory.damagedLine != 0) {
    // damagedLine is written only on this path, so the caller's line stays as it was for every
    // other result.
    damagedLine = memory.damagedLine;
    return HandoverProblem::Damaged;
  }
  return HandoverProblem::None;
}

// A string is returned as is and an integer as its decimal text; a missing key or any other JSON
// type (float, bool, null, object) gives nullopt, which the tables show as not recorded.
std::optional<std::string> ValueText(const nlohmann::json& held, const char* key) {
  const auto at = held.find(key);
  if (at == held.end())
    return std::nullopt;
  if (at->is_string())
    return at->get<std::string>();
  if (at->is_number_integer())
    return std::to_string(at->get<long long>());
  return std::nullopt;
}

// Indexes the per-unit arrays, so HeldValue's enumerators must run from 0 to kHeldValues - 1 in
// the tables' column order.
int Index(HeldValue value) {
  return static_cast<int>(value);
}

// The value an address finding is about.
HeldValue ValueOfFinding(AddressFindingKind kind) {
  // Each kind about the mask, gateway or server goes to that column; the IP kinds break out of the
  // switch and, like any kind not listed, land on the IP column.
  switch (kind) {
    case AddressFindingKind::NonContiguousMask:
    case AddressFindingKind::MaskZero:
    case AddressFindingKind::MaskAllOnes:
      return HeldValue::Mask;
    case AddressFindingKind::GatewayOutsideSubnet:
    case AddressFindingKind::GatewayIsOwnIp:
      return HeldValue::Gateway;
    case AddressFindingKind::ServerAtOwnIp:
    case AddressFindingKind::ServerNotUsable:
    case AddressFindingKind::ServerUnreachable:
      return HeldValue::ServerIp;
    case AddressFindingKind::IpIsNetworkAddress:
    case AddressFindingKind::IpIsBroadcastAddress:
    case AddressFindingKind::IpNotUsable:
    case AddressFindingKind::IpReserved:
      break;
  }
  return HeldValue::Ip;
}

// Fills unit.values and unit.findings from one entry's held JSON; the caller clears both first, so
// nothing from an older entry survives.
void FillValues(HandoverUnit& unit, std::string_view heldText) {
  // Parsing without exceptions means malformed text yields a non-object value, so a damaged held
  // field leaves every value unrecorded instead of aborting the whole read.
  const auto held = nlohmann::json::parse(heldText, nullptr, false);
  if (!held.is_object())
    return;
  static constexpr std::pair<HeldValue, const char*> kKeys[] = {
      {HeldValue::Ip, "ipAddress"},           {HeldValue::Mask, "subnetMask"},
      {HeldValue::Gateway, "gatewayAddress"}, {HeldValue::ServerIp, "serverIpAddress"},
      {HeldValue::ServerPort, "serverPort"},  {HeldValue::UnitId, "mbtAduId"},
      {HeldValue::Speed, "baudRate"},         {HeldValue::Parity, "parity"},
      {HeldValue::Station, "rs485Id"},        {HeldValue::Timeout, "timeoutMs"},
  };
  // Each slot takes its key's text or nullopt. Afterwards, a parity of "space" with a parityCode
  // of 4 would read "space (4)"; the code is appended only when the parity itself was recorded.
  for (const auto& [value, key] : kKeys)
    unit.values[Index(value)] = ValueText(held, key);
  // A parity code past odd is kept beside its name: the unit holds the code.
  if (const auto code = ValueText(held, "parityCode");
      code && unit.values[Index(HeldValue::Parity)])
    *unit.values[Index(HeldValue::Parity)] += " (" + *code + ")";

  // The address checks need all four addresses; without them nothing is claimed.
  GatewaySettings settings;
  // The four pointers follow the order of the first four HeldValue enumerators, so unit.values[i]
  // for i from 0 to 3 fills the matching settings field.
  std::uint32_t* const addresses[] = {&settings.ipAddress, &settings.subnetMask,
                                      &settings.gatewayAddress, &settings.serverIpAddress};
  // A missing or unparsable address returns before CheckAddresses runs, leaving the findings empty
  // for all columns, not just the bad one.
  for (int i = 0; i < 4; ++i) {
    const auto& text = unit.values[i];
    const auto parsed = text ? ParseDottedQuad(*text) : std::nullopt;
    if (!parsed)
      return;
    *addresses[i] = *parsed;
  }
  // Each finding is filed under the column ValueOfFinding picks, so one cell can carry several
  // warnings.
  for (const AddressFinding& finding : CheckAddresses(settings))
    unit.findings[Index(ValueOfFinding(finding.kind))].push_back(finding);
}

// Only Done, Unchanged, Checked and Released leave a unit unmarked; every other outcome is marked,
// and so is any unit whose latest line is a start.
bool NeedsCheck(const HandoverUnit& unit) {
  if (unit.noOutcome)
    return true;
  switch (unit.result) {
    case Outcome::Done:
    case Outcome::Unchanged:
    case Outcome::Checked:
    case Outcome::Released:
      return false;
    default:
      return true;
  }
}

}  // namespace

// The first ledger with a problem ends the read. It returns the problem, that ledger's index and,
// for damage, the line, with a model that holds only the names of the earlier ledgers and no units
// or history.
HandoverRead ReadHandover(const std::vector<HandoverLedger>& ledgers) {
  HandoverRead read;
  HandoverModel& model = read.model;
  // Pairs each entry with the instant it sorts by, which may be borrowed from an earlier line.
  struct Timed {
    long long instant;
    HandoverEntry entry;
  };
  std::vector<Timed> timed;
  for (std::size_t i = 0; i < ledgers.size(); ++i) {
    read.problem = CheckLedger(ledgers[i].text, read.line);
    if (read.problem != HandoverProblem::None) {
      read.ledger = i;
      return read;
    }
    model.ledgers.push_back(ledgers[i].name);
    // A line whose time cannot be read (edited by hand) stays where the ledger put it: next to
    // the line before it.
    long long last = LLONG_MIN;
    // last resets per ledger, so lines before a ledger's first readable time sort at LLONG_MIN,
    // ahead of everything. Later unreadable lines take the previous readable instant: times t,
    // (none), t+5 sort as t, t, t+5.
    for (LedgerLine& line : ReadLedgerLines(ledgers[i].text)) {
      if (const auto instant = InstantOf(line.entry.time))
        last = *instant;
      // HandoverEntry keeps the ledger index and the line number for the history's source column;
      // the entry is moved out of the temporary line list.
      timed.push_back({last, {i, line.line, std::move(line.entry)}});
    }
  }
  // In order of instant; a ledger's own order (and the order of the ledgers) within one instant.
  std::stable_sort(timed.begin(), timed.end(),
                   [](const Timed& a, const Timed& b) { return a.instant < b.instant; });

  // first and lastSeen track only readable instants; if there are none, firstTime and lastTime
  // stay empty and the page shows the period as not recorded.
  std::optional<long long> first, lastSeen;
  std::map<std::string, std::size_t> unitOfMac;
  std::vector<std::size_t> latestOf;  // by unit: its latest entry's place in the history
  for (std::size_t at = 0; at < timed.size(); ++at) {
    const StationEntry& entry = timed[at].entry.entry;
    if (const auto instant = InstantOf(entry.time)) {
      if (!first || *instant < *first) {
        first = instant;
        model.firstTime = entry.time;
      }
      // With >=, the last of several equal instants in history order supplies lastTime's text, for
      // example one moment written with two different offsets.
      if (!lastSeen || *instant >= *lastSeen) {
        lastSeen = instant;
        model.lastTime = entry.time;
      }
    }
    // "-" stands for a unit whose MAC could not be read: not a unit the site has.
    if (entry.mac == "-")
      continue;
    // A MAC that NormaliseMac cannot read keeps its raw text, so spellings of one readable MAC
    // share a unit while each unreadable spelling stands alone.
    const std::string mac = NormaliseMac(entry.mac).value_or(entry.mac);
    // emplace leaves an existing mapping alone; fresh is true only for a MAC seen for the first
    // time, which takes the next unit slot and its own latestOf entry.
    const auto [it, fresh] = unitOfMac.emplace(mac, model.units.size());
    if (fresh) {
      model.units.emplace_back();
      model.units.back().mac = mac;
      latestOf.push_back(at);
    }
    HandoverUnit& unit = model.units[it->second];
    // Every later entry overwrites result, time and history position, so after the loop they
    // describe the unit's last line in history order.
    latestOf[it->second] = at;
    unit.result = entry.result;
    unit.time = entry.time;
    unit.noOutcome = entry.result == Outcome::Started;
    // Only an entry that carries held replaces values and findings, and replaces them wholly;
    // entries without it keep what an earlier entry recorded.
    if (!entry.held.empty()) {
      unit.values = {};
      unit.findings = {};
      FillValues(unit, entry.held);
    }
  }
  // The entries are moved only now, because entry above refers into timed while the loop runs.
  model.history.reserve(timed.size());
  for (Timed& t : timed)
    model.history.push_back(std::move(t.entry));

  // NoUnits is reported with the history and the ledger names still filled in.
  if (model.units.empty()) {
    read.problem = HandoverProblem::NoUnits;
    return read;
  }
  // needsCheck is set on every unit before sorting because the comparator reads it.
  std::vector<std::size_t> order(model.units.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    model.units[i].needsCheck = NeedsCheck(model.units[i]);
    order[i] = i;
  }
  // The ones to check first, then in the order they were last worked on.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // latestOf values are distinct history positions, so no two units tie and the unstable sort
    // still gives one fixed order. For example, unmarked units last touched at positions 9 and 4
    // come out 4 then 9, after every marked unit.
    if (model.units[a].needsCheck != model.units[b].needsCheck)
      return model.units[a].needsCheck;
    return latestOf[a] < latestOf[b];
  });
  // The units are moved into a new vector in the sorted order; permuting in place by index would
  // overwrite units not yet moved.
  std::vector<HandoverUnit> units;
  units.reserve(order.size());
  for (const std::size_t i : order)
    units.push_back(std::move(model.units[i]));
  model.units = std::move(units);
  return read;
}

// Each of the five characters becomes its entity and every other byte is copied as is, so
// multi-byte UTF-8 passes through unchanged and "a<b" becomes "a&lt;b".
std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// "=1,2" first gains an apostrophe, then needs quoting for its comma, giving "'=1,2" inside
// quotes; a"b becomes "a""b", with the inner quote doubled.
std::string CsvCell(std::string_view text) {
  std::string cell;
  // A spreadsheet runs a cell that starts like a formula; a ledger is a file anyone can edit.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
    cell += '\'';
  cell += text;
  // A cell with no comma, quote or line break is written bare.
  if (cell.find_first_of(",\"\r\n") == std::string::npos)
    return cell;
  std::string quoted = "\"";
  for (const char c : cell) {
    if (c == '"')
      quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

namespace {

// The document's words in its language.
class Words {
 public:
  // Holds only the language; every lookup goes through Text, so one Words serves a whole document.
  explicit Words(Language language) : language_(language) {}
  std::string operator()(TextId id) const { return std::string(Text(id, language_)); }
  std::string Say(TextId id, std::initializer_list<std::string_view> args) const {
    return FormatText(Text(id, language_), args);
  }
  // Started has its own handover wording; other outcomes use their catalogue words when InfoOf
  // gives some, and otherwise the outcome's name.
  std::string Result(Outcome outcome) const {
    if (outcome == Outcome::Started)
      return (*this)(TextId::HandoverStarted);
    const auto words = InfoOf(outcome).words;
    return words ? (*this)(*words) : std::string(OutcomeName(outcome));
  }
  // A unit's result as the table shows it, without the mark.
  std::string UnitResult(const HandoverUnit& unit) const {
    return unit.noOutcome ? (*this)(TextId::HandoverNoOutcome) : Result(unit.result);
  }
  // A missing value reads as not recorded, so the CSV never has an empty value cell.
  std::string Value(const HandoverUnit& unit, int i) const {
    const auto& value = unit.values[i];
    if (!value)
      return (*this)(TextId::HandoverNotRecorded);
    if (i != Index(HeldValue::Parity))
      return *value;
    // Parity by the words the command line uses; a code past odd keeps its number.
    static constexpr std::pair<std::string_view, TextId> kParity[] = {
        {"none", TextId::CliParityNone},
        {"even", TextId::CliParityEven},
        {"odd", TextId::CliParityOdd}};
    // Matched by prefix, so "even (2)" becomes the command line's word for even followed by "
    // (2)"; a name not in the list is shown as stored.
    for (const auto& [name, id] : kParity) {
      if (value->rfind(name, 0) == 0)
        return (*this)(id) + value->substr(name.size());
    }
    return *value;
  }
  std::string Finding(const AddressFinding& finding) const {
    return DescribeAddressFinding(finding, language_);
  }
  // The headings of the units' table, in its order.
  std::vector<std::string> UnitColumns() const {
    // Thirteen headings: the MAC, the ten held values in HeldValue order, then result and time.
    // The unit rows and CSV cells are built in this same order.
    const TextId ids[] = {
        TextId::CliMacLabel,       TextId::CliIpLabel,       TextId::CliSubnetLabel,
        TextId::CliGatewayLabel,   TextId::CliServerIpLabel, TextId::CliServerPortLabel,
        TextId::MbtAduIdLabel,     TextId::BaudRateLabel,    TextId::ParityLabel,
        TextId::Rs485IdLabel,      TextId::TimeoutLabel,     TextId::HandoverResultColumn,
        TextId::HandoverWhenColumn};
    std::vector<std::string> columns;
    for (const TextId id : ids)
      columns.push_back((*this)(id));
    return columns;
  }
  Language language() const { return language_; }

 private:
  Language language_;
};

// A time as people read it on paper: the date and the time apart, the offset kept.
std::string ShownTime(std::string_view time) {
  // Only the separator at index 10 changes, and only when the text is longer than ten characters;
  // anything else, including a time InstantOf rejects, is shown as stored.
  std::string shown(time);
  if (shown.size() > 10 && shown[10] == 'T')
    shown[10] = ' ';
  return shown;
}

// Print layout: A4 landscape, table heads repeated on every page, rows never split, and marked
// rows and finding cells shaded, with print colour adjustment asking browsers to keep that shading
// on paper.
constexpr std::string_view kStyle = R"(
@page { size: A4 landscape; margin: 12mm 10mm; }
* { box-sizing: border-box; }
body { font-family: "Noto Sans CJK KR", "NanumGothic", "Malgun Gothic", "Apple SD Gothic Neo", sans-serif;
  font-size: 8.5pt; color: #000; background: #fff; margin: 0; }
h1 { font-size: 16pt; margin: 0 0 3mm 0; }
h2 { font-size: 11pt; margin: 6mm 0 2mm 0; break-after: avoid; page-break-after: avoid; }
dl.facts { display: grid; grid-template-columns: max-content auto; gap: 1mm 4mm; margin: 0 0 2mm 0; }
dl.facts dt { font-weight: bold; }
dl.facts dd { margin: 0; }
ul.counts { margin: 0; padding: 0; list-style: none; }
ul.counts li { display: inline-block; margin-right: 5mm; }
p.note { margin: 0 0 2mm 0; }
table { border-collapse: collapse; width: 100%; }
thead { display: table-header-group; }
tfoot { display: table-footer-group; }
tr { break-inside: avoid; page-break-inside: avoid; }
th, td { border: 0.6pt solid #555; padding: 1mm 1.2mm; text-align: left; vertical-align: top;
  overflow-wrap: anywhere; }
th { background: #e8e8e8; overflow-wrap: normal; word-break: keep-all; }
td.mac, td.time, .value { white-space: nowrap; }
tr.check td { background: #fde3e3; border-top: 1.5pt solid #000; border-bottom: 1.5pt solid #000; }
tr.check td.result { font-weight: bold; }
.mark { font-weight: bold; white-space: nowrap; }
.none { color: #555; font-style: italic; }
.finding { display: block; font-weight: bold; font-size: 7.5pt; }
td.finding-value { background: #fff4cc; }
small { color: #333; }
.signatures { display: flex; gap: 10mm; margin-top: 8mm; break-inside: avoid; page-break-inside: avoid; }
.sign { flex: 1; border: 1pt solid #000; padding: 2mm 3mm; min-height: 38mm; }
.sign h3 { font-size: 10pt; margin: 0 0 3mm 0; }
.sign p { margin: 0 0 6mm 0; border-bottom: 0.6pt solid #000; padding-bottom: 1mm; }
@media print { th, tr.check td, td.finding-value { -webkit-print-color-adjust: exact; print-color-adjust: exact; } }
)";

}  // namespace

// Builds the page front to back in printed order: header facts with counts, the units table, the
// history, then the signatures. The reserve is only a size estimate.
std::string HandoverHtml(const HandoverModel& model, const HandoverHeader& header) {
  const Words w(header.language);
  std::string html;
  html.reserve(4096 + model.units.size() * 700 + model.history.size() * 400);
  const auto add = [&html](std::string_view part) { html += part; };

  add("<!DOCTYPE html>\n<html lang=\"");
  // Any language other than Korean is labelled English.
  add(header.language == Language::Korean ? "ko" : "en");
  add("\">\n<head>\n<meta charset=\"utf-8\">\n<title>");
  add(HtmlEscaped(w(TextId::HandoverTitle) + " - " + header.site));
  add("</title>\n<style>");
  add(kStyle);
  add("</style>\n</head>\n<body>\n<header>\n<h1>");
  add(HtmlEscaped(w(TextId::HandoverTitle)));
  add("</h1>\n<dl class=\"facts\">\n");
  // fact takes a value that is already escaped, because some values carry their own markup (the
  // period's span, the ledgers' <br>, the counts list); callers must escape plain text first.
  const auto fact = [&](TextId term, const std::string& escapedValue) {
    add("<dt>");
    add(HtmlEscaped(w(term)));
    add("</dt><dd>");
    add(escapedValue);
    add("</dd>\n");
  };
  fact(TextId::HandoverSite, HtmlEscaped(header.site));
  fact(TextId::HandoverPeriod,
       model.firstTime.empty()
           ? "<span class=\"none\">" + HtmlEscaped(w(TextId::HandoverNotRecorded)) + "</span>"
           : HtmlEscaped(ShownTime(model.firstTime)) + " &ndash; " +
                 HtmlEscaped(ShownTime(model.lastTime)));
  fact(TextId::HandoverVersion, HtmlEscaped("velkorin-cli " + header.version));
  // An empty by leaves this fact out; the signature box below still prints its name line, left
  // blank.
  if (!header.by.empty())
    fact(TextId::HandoverBy, HtmlEscaped(header.by));
  std::string ledgers;
  for (const std::string& name : model.ledgers)
    ledgers += (ledgers.empty() ? "" : "<br>") + HtmlEscaped(name);
  fact(TextId::HandoverLedgers, ledgers);

  // How many units ended how: the ones without an outcome apart, then by result.
  std::map<std::pair<int, int>, std::pair<std::string, int>> counts;
  // The key sorts marked units (0) before unmarked ones (1), then no outcome (-1) before results
  // in enum order. Two Done units and one stopped after a start give the marked no-outcome entry
  // with 1, then Done with 2. Every unit with the same key writes the same label.
  for (const HandoverUnit& unit : model.units) {
    const std::pair<int, int> key{unit.needsCheck ? 0 : 1,
                                  unit.noOutcome ? -1 : static_cast<int>(unit.result)};
    auto& [label, count] = counts[key];
    label = (unit.needsCheck ? w(TextId::HandoverCheckMark) + " " : "") + w.UnitResult(unit);
    ++count;
  }
  std::string countList = "<ul class=\"counts\">";
  for (const auto& [key, value] : counts) {
    countList += "<li>" + HtmlEscaped(value.first) + ": " + std::to_string(value.second) + "</li>";
  }
  // The total counts every unit, marked or not.
  countList += "<li>" +
               HtmlEscaped(w.Say(TextId::HandoverTotal, {std::to_string(model.units.size())})) +
               "</li></ul>";
  fact(TextId::HandoverCounts, countList);
  add("</dl>\n</header>\n");

  // The latest state of each unit.
  add("<section class=\"units\">\n<h2>");
  add(HtmlEscaped(w(TextId::HandoverUnitsHeading)));
  add("</h2>\n<p class=\"note\">");
  add(HtmlEscaped(w(TextId::HandoverUnitsNote)));
  add("</p>\n<table class=\"units\">\n<thead><tr>");
  for (const std::string& column : w.UnitColumns()) {
    add("<th>");
    add(HtmlEscaped(column));
    add("</th>");
  }
  add("</tr></thead>\n<tbody>\n");
  for (const HandoverUnit& unit : model.units) {
    add(unit.needsCheck ? "<tr class=\"check\">" : "<tr>");
    add("<td class=\"mac\">");
    add(HtmlEscaped(unit.mac));
    add("</td>");
    // One cell per held value; a cell with findings gets the highlighted class even when its value
    // is missing.
    for (int i = 0; i < kHeldValues; ++i) {
      const bool found = !unit.findings[i].empty();
      add(found ? "<td class=\"finding-value\">" : "<td>");
      // The missing case is handled here rather than by Value so that it can carry the muted
      // style.
      if (unit.values[i]) {
        add("<span class=\"value\">");
        add(HtmlEscaped(w.Value(unit, i)));
        add("</span>");
      } else {
        add("<span class=\"none\">");
        add(HtmlEscaped(w(TextId::HandoverNotRecorded)));
        add("</span>");
      }
      for (const AddressFinding& finding : unit.findings[i]) {
        add("<span class=\"finding\">&#9888; ");
        add(HtmlEscaped(w.Finding(finding)));
        add("</span>");
      }
      add("</td>");
    }
    add("<td class=\"result\">");
    if (unit.needsCheck) {
      add("<span class=\"mark\">");
      add(HtmlEscaped(w(TextId::HandoverCheckMark)));
      add("</span> ");
    }
    add(HtmlEscaped(w.UnitResult(unit)));
    add("</td><td class=\"time\">");
    add(HtmlEscaped(ShownTime(unit.time)));
    add("</td></tr>\n");
  }
  add("</tbody>\n</table>\n</section>\n");

  // Every entry, in order.
  add("<section class=\"history\">\n<h2>");
  add(HtmlEscaped(w(TextId::HandoverHistoryHeading)));
  add("</h2>\n<table class=\"history\">\n<thead><tr>");
  for (const TextId id :
       {TextId::HandoverTimeColumn, TextId::CliMacLabel, TextId::HandoverRowColumn,
        TextId::HandoverResultColumn, TextId::HandoverDetailColumn, TextId::HandoverSourceColumn}) {
    add("<th>");
    add(HtmlEscaped(w(id)));
    add("</th>");
  }
  add("</tr></thead>\n<tbody>\n");
  // With a single ledger, the source column shows only the line number.
  const bool severalLedgers = model.ledgers.size() > 1;
  for (const HandoverEntry& h : model.history) {
    const StationEntry& e = h.entry;
    add("<tr><td class=\"time\">");
    add(HtmlEscaped(ShownTime(e.time)));
    add("</td><td class=\"mac\">");
    add(HtmlEscaped(e.mac));
    add("</td><td>");
    // A row of 0 leaves the cell empty, plan included.
    if (e.row > 0) {
      add(std::to_string(e.row));
      if (!e.plan.empty()) {
        add("<br><small>");
        add(HtmlEscaped(e.plan));
        add("</small>");
      }
    }
    add("</td><td>");
    add(HtmlEscaped(w.Result(e.result)));
    add("</td><td>");
    add(HtmlEscaped(e.detail));
    add("</td><td>");
    if (severalLedgers) {
      // h.ledger matches model.ledgers' positions because ReadHandover pushes each name, in ledger
      // order, before reading its lines.
      add(HtmlEscaped(model.ledgers[h.ledger]));
      add(":");
    }
    add(std::to_string(h.line));
    add("</td></tr>\n");
  }
  add("</tbody>\n</table>\n</section>\n");

  // Two signatures: who hands the work over, who takes it.
  add("<section class=\"signatures\">\n");
  // Both boxes get name, signature and date lines; only the handing-over name is filled in, from
  // header.by.
  for (const TextId who : {TextId::HandoverHandedOverBy, TextId::HandoverReceivedBy}) {
    add("<div class=\"sign\"><h3>");
    add(HtmlEscaped(w(who)));
    add("</h3>");
    for (const TextId line :
         {TextId::HandoverSignName, TextId::HandoverSignature, TextId::HandoverSignDate}) {
      add("<p>");
      add(HtmlEscaped(w(line)));
      add(": ");
      if (line == TextId::HandoverSignName && who == TextId::HandoverHandedOverBy)
        add(HtmlEscaped(header.by));
      add("</p>");
    }
    add("</div>\n");
  }
  add("</section>\n</body>\n</html>\n");
  return html;
}

// Carries the units only, not the history; the first three bytes are the UTF-8 byte order mark.
std::string HandoverCsv(const HandoverModel& model, const HandoverHeader& header) {
  const Words w(header.language);
  std::string csv = "\xEF\xBB\xBF";
  const auto row = [&csv](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0)
        csv += ',';
      csv += CsvCell(cells[i]);
    }
    csv += "\r\n";
  };
  // One extra column gathers every finding of a unit, joined by "; ", since CSV cells carry no
  // highlighting.
  std::vector<std::string> columns = w.UnitColumns();
  columns.push_back(w(TextId::HandoverFindingsColumn));
  row(columns);
  for (const HandoverUnit& unit : model.units) {
    // The cells are the MAC, ten values, result, time and findings: fourteen, matching the
    // headings.
    std::vector<std::string> cells{unit.mac};
    std::string findings;
    for (int i = 0; i < kHeldValues; ++i) {
      cells.push_back(w.Value(unit, i));
      for (const AddressFinding& finding : unit.findings[i])
        findings += (findings.empty() ? "" : "; ") + w.Finding(finding);
    }
    cells.push_back((unit.needsCheck ? w(TextId::HandoverCheckMark) + " " : "") +
                    w.UnitResult(unit));
    cells.push_back(ShownTime(unit.time));
    cells.push_back(findings);
    row(cells);
  }
  return csv;
}

}  // namespace velkorin::commissioning
