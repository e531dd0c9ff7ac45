/*
 * Keeps a fixed, process-wide table of paths that a signal handler unlinks before letting the
 * signal end the program. Arming claims a free slot by compare-and-swap, copies the path in and
 * then publishes it; disarming frees the slot. RemovalList ties slots to one list of paths, and
 * StopSignalsHeld blocks the same signals in one thread.
 */
#include "store/signal_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace korva {

namespace {

constexpr int kSlots = 32;
constexpr int kPathBytes = 4096;

// A slot goes from kFree to kFilling to kArmed and back to kFree. The handler skips kFilling, so
// it does not read a half-copied path.
enum SlotState : int { kFree = 0, kFilling = 1, kArmed = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathBytes];
};

Slot gSlots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

extern "C" void removeArmedPaths(int sig) {
  const int saved = errno;
  for (Slot& slot : gSlots) {
    if (slot.state.load(std::memory_order_acquire) == kArmed) ::unlink(slot.path);
  }
  errno = saved;
  // The action is back to the default (SA_RESETHAND) and the signal is not
  // blocked in here (SA_NODEFER): this ends the program as the signal would
  // have without the handler.
  ::raise(sig);
}

void installHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : kSignals) {
      struct sigaction old {};
      if (::sigaction(sig, nullptr, &old) != 0) continue;
      // With SA_SIGINFO the handler sits in sa_sigaction, so the flag is tested before sa_handler
      // is compared.
      if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction act {};
      act.sa_handler = removeArmedPaths;
      sigemptyset(&act.sa_mask);
      act.sa_flags = SA_RESETHAND | SA_NODEFER;
      ::sigaction(sig, &act, nullptr);
    }
  });
}

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slot states");

}  // namespace

int armRemovalOnSignal(const char* path) {
  const std::size_t n = std::strlen(path);
  // A path of 4095 bytes still fits with its terminator; one of 4096 is refused.
  if (n >= static_cast<std::size_t>(kPathBytes)) return -1;
  installHandlers();
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (gSlots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) {
      std::memcpy(gSlots[i].path, path, n + 1);
      gSlots[i].state.store(kArmed, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

void disarmRemoval(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  gSlots[slot].state.store(kFree, std::memory_order_release);
}

StopSignalsHeld::StopSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : kSignals) sigaddset(&held, sig);
  ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

// Restoring the saved mask, not unblocking, lets holders nest: an inner one leaves the signals
// blocked for the outer.
StopSignalsHeld::~StopSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

void RemovalList::add(const std::string& path) {
  for (const Entry& e : entries_) {
    if (e.path == path) return;
  }
  // The entry is kept even when arming returns -1, so removeAll still unlinks the path.
  entries_.push_back({path, armRemovalOnSignal(path.c_str())});
}

void RemovalList::reached(const std::string& path) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].path == path) {
      disarmRemoval(entries_[i].slot);
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void RemovalList::removeAll() {
  // Unlinking comes before disarming, so a signal in between still finds the path armed.
  for (const Entry& e : entries_) {
    ::unlink(e.path.c_str());
    disarmRemoval(e.slot);
  }
  entries_.clear();
}

void RemovalList::disarmAll() {
  for (const Entry& e : entries_) disarmRemoval(e.slot);
  entries_.clear();
}

}  // namespace korva
