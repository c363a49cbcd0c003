/*
 * Marks a unit's MAC in the record of unfinished writes before its write, and removes the mark
 * when Close finds it may. A null record makes every call pass.
 */
#include "commissioning/write_record.h"

namespace velkorin::commissioning {

WriteRecord::WriteRecord(UnfinishedWrites* record, std::string port)
    : record_(record), port_(std::move(port)) {}

bool WriteRecord::EarlierUnfinished(const std::string& mac) const {
  return record_ != nullptr && record_->IsUnfinished(mac);
}

bool WriteRecord::Open(const std::string& mac) {
  mac_ = mac;
  if (record_ == nullptr)
    return true;
  earlier_ = record_->IsUnfinished(mac);
  if (!record_->Begin(mac, port_)) {
    error_ = record_->LastError();
    return false;
  }
  open_ = true;
  return true;
}

void WriteRecord::Close(const ExchangeResult& writeResult) {
  if (!open_)
    return;
  const bool saved = writeResult.outcome == ExchangeOutcome::Done;
  // A pending earlier write keeps the mark even when this one failed before anything could land:
  // only a saved write may clear it then.
  if (!saved && (WriteMayHaveLanded(writeResult) || earlier_))
    return;
  open_ = false;
  if (!record_->Finish(mac_))
    error_ = record_->LastError();
}

}  // namespace velkorin::commissioning
