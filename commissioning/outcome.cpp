/*
 * Every outcome's spelling, catalog words and four flags live in one table here, which InfoOf and
 * OutcomeName read by outcome and OutcomeFromName reads by name; the IsFailed, Wrote, Settled and
 * SentNothing helpers in the header read their flags through InfoOf.
 */
#include "commissioning/outcome.h"

namespace velkorin::commissioning {
namespace {

// clang-format off
constexpr OutcomeInfo kOutcomes[] = {
    // outcome                 name              words              failed wrote settled sentNothing
    {Outcome::Done, "done", TextId::ResultDone, false, true, true, false},
    {Outcome::Unchanged, "unchanged", TextId::ResultUnchanged, false, false, true, false},
    {Outcome::OtherUnit, "other-unit", TextId::ResultOtherUnit, false, false, false, true},
    {Outcome::Failed, "failed", TextId::ResultFailed, true, false, false, true},
    {Outcome::PartlyWritten, "partly-written", TextId::ResultPartlyWritten, true, true, false, false},
    {Outcome::Unverified, "unverified", TextId::ResultUnverified, false, true, false, false},
    {Outcome::Mismatch, "mismatch", TextId::ResultMismatch, false, true, false, false},
    {Outcome::RecordFailed, "record-failed", TextId::ResultRecordFailed, true, false, false, true},
    {Outcome::OddAddresses, "odd-addresses", TextId::ResultOddAddresses, true, false, false, true},
    {Outcome::Skipped, "skipped", TextId::ResultSkipped, false, false, false, true},
    {Outcome::Interrupted, "interrupted", TextId::ResultInterrupted, false, false, false, false},
    {Outcome::NoRow, "no-row", TextId::ResultNoRow, false, false, false, true},
    {Outcome::Started, "started", std::nullopt, false, false, false, false},
    {Outcome::PassedOver, "passed-over", std::nullopt, false, false, false, false},
    {Outcome::AddressHeld, "address-held", TextId::ResultAddressHeld, true, false, false, true},
    {Outcome::Checked, "checked", TextId::ResultChecked, false, false, false, false},
    {Outcome::Released, "released", TextId::ResultReleased, false, false, false, false},
    {Outcome::WouldChange, "would-change", TextId::ResultWouldChange, false, false, false, false},
};
// clang-format on

}  // namespace

// A linear search over the eighteen rows; each enumerator has exactly one row, so a match is found
// for every named outcome.
const OutcomeInfo& InfoOf(Outcome outcome) {
  for (const OutcomeInfo& info : kOutcomes) {
    if (info.outcome == outcome)
      return info;
  }
  // Reached only for a value outside the enum; indexing by the enumerator's number lands on the
  // Failed row only while the table keeps the enum's order.
  return kOutcomes[static_cast<int>(Outcome::Failed)];
}

std::string_view OutcomeName(Outcome outcome) {
  return InfoOf(outcome).name;
}

// The match is exact and case-sensitive: "Done" or "done " yield nullopt, as does any name no row
// spells.
std::optional<Outcome> OutcomeFromName(std::string_view name) {
  for (const OutcomeInfo& info : kOutcomes) {
    if (info.name == name)
      return info.outcome;
  }
  return std::nullopt;
}

}  // namespace velkorin::commissioning
