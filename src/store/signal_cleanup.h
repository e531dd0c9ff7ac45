// Paths removed when the program is ended by SIGINT, SIGTERM, SIGHUP, SIGQUIT
// or SIGPIPE: a
// temporary not yet renamed into place, an earlier run's result file that
// this run has not replaced yet. The handler unlinks every armed path and
// ends the program by the signal's default action, as if no handler had been
// there.
//
// The paths sit in a fixed table of slots (the handler may use nothing but
// the system's async-signal-safe calls); runs sharing one process arm slots
// of their own. The handlers are installed on the first arming, and only for
// signals whose action is still the default (a signal the program was
// started to ignore stays ignored).
#pragma once

#include <signal.h>

#include <string>
#include <vector>

namespace korva {

// Arms a path for removal on a stopping signal. Returns the slot, or -1 when
// the path does not fit or every slot is in use (the path is then only
// removed by the run itself).
int armRemovalOnSignal(const char* path);

// Disarms a slot returned by armRemovalOnSignal; -1 is ignored.
void disarmRemoval(int slot);

// Holds the stopping signals back from the calling thread while it lives:
// one that arrives meanwhile ends the program only once the holder is gone
// (a result set renames its files into place under one).
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t saved_;  // the thread's earlier signal mask
};

// A list of paths a run removes unless it reaches them (writes them itself),
// armed for removal on a stopping signal meanwhile.
class RemovalList {
 public:
  RemovalList() = default;
  ~RemovalList() { disarmAll(); }
  RemovalList(const RemovalList&) = delete;
  RemovalList& operator=(const RemovalList&) = delete;

  // Adds a path (armed on a stopping signal).
  void add(const std::string& path);
  // Takes a path off the list: the run has reached it.
  void reached(const std::string& path);
  // Removes every path still on the list and empties it.
  void removeAll();
  bool empty() const { return entries_.empty(); }

 private:
  void disarmAll();
  struct Entry {
    std::string path;
    int slot;
  };
  std::vector<Entry> entries_;
};

}  // namespace korva
