/*
 * Probes a port for a gateway by running only the first step of the read exchange, with a shorter
 * first-byte limit, and folds the exchange's outcome into a ProbeStatus. ProbeGateways spreads the
 * ports over worker threads that take indices from one shared counter, with a fresh link for each
 * port.
 */
#include "protocol/probe.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace velkorin {

ProbeResult ProbeGateway(Link& link, const std::string& portName, std::uint32_t firstByteLimitMs) {
  // A one-element copy, so the exchange stops after that single reply and the step list from
  // ReadExchangeSteps keeps its own limit.
  ExchangeStep steps[] = {ReadExchangeSteps().front()};
  steps[0].firstByteLimitMs = firstByteLimitMs;
  ProbeResult result;
  result.portName = portName;
  NoReports view;  // a probe's result says it all
  const ExchangeResult exchange =
      RunExchangeSteps(link, portName, result.settings, view, steps);
  result.linkError = exchange.linkError;
  switch (exchange.outcome) {
    case ExchangeOutcome::Done:
      result.status = ProbeStatus::Gateway;
      break;
    case ExchangeOutcome::OpenFailed:
      result.status = ProbeStatus::OpenFailed;
      break;
    case ExchangeOutcome::SendFailed:
    case ExchangeOutcome::Stopped:  // a probe's view never stops it
      result.status = ProbeStatus::SendFailed;
      break;
    case ExchangeOutcome::HungUp:
      result.status = ProbeStatus::HungUp;
      break;
    case ExchangeOutcome::ReceiveFailed:
    case ExchangeOutcome::BadData:
      // Silence is a reply that timed out before its first byte; anything else that came back
      // is not a gateway's answer.
      result.status = exchange.linkError.fault == LinkFault::TimedOut &&
                              exchange.linkError.received == 0
                          ? ProbeStatus::NoAnswer
                          : ProbeStatus::OtherReply;
      break;
  }
  return result;
}

std::vector<ProbeResult> ProbeGateways(const std::vector<std::string>& portNames,
                                       const std::function<std::unique_ptr<Link>()>& makeLink,
                                       std::size_t parallel, std::uint32_t firstByteLimitMs) {
  std::vector<ProbeResult> results(portNames.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // next++ hands each index to exactly one thread, so each results slot is written by one thread
    // without a lock. The joins below order those writes before the return. makeLink is called
    // from several threads at once.
    for (std::size_t i = next++; i < portNames.size(); i = next++) {
      const std::unique_ptr<Link> link = makeLink();
      results[i] = ProbeGateway(*link, portNames[i], firstByteLimitMs);
    }
  };
  // Never more threads than ports, and at least one: parallel 0 gives 1, and 8 over 3 ports gives
  // 3. The calling thread is one of them, so workers - 1 threads are started.
  const std::size_t workers =
      std::clamp<std::size_t>(parallel, 1, std::max<std::size_t>(1, portNames.size()));
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < workers; ++i)
    threads.emplace_back(work);
  work();
  for (std::thread& thread : threads)
    thread.join();
  return results;
}

}  // namespace velkorin
