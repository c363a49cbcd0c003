#pragma once

namespace velkorin::commissioning {

// Ctrl+C as the runners see it. A write in flight is bracketed, so a first interrupt lets it
// finish; a runner starts no new write once an interrupt was requested.
class Interruption {
 public:
  virtual ~Interruption() = default;
  virtual bool Requested() const = 0;
  virtual void EnterWrite() = 0;
  virtual void LeaveWrite() = 0;
  // Brackets a write about to start. False, with nothing bracketed, when an interrupt came
  // first: an interrupt lets a write on the wire finish, it never lets one begin.
  bool BeginWrite() {
    EnterWrite();
    if (!Requested())
      return true;
    LeaveWrite();
    return false;
  }
};

}  // namespace velkorin::commissioning
