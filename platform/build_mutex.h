// A machine-wide mutex that serialises image builds of all jobs on the
// machine, whichever user or session runs them. Released by its owner, or
// by the system when the owner dies.
#pragma once

#include <memory>
#include <string>

namespace platform {

class MachineMutex {
 public:
  virtual ~MachineMutex() = default;

  // Opens (creating if needed) the mutex of that name without taking it,
  // so that any user of the machine can take it. Null on failure, with
  // error saying what could not be opened and why.
  static std::unique_ptr<MachineMutex> open(const std::string& name, std::string& error);

  // Where the mutex of that name lives, for messages: a file's path, or
  // the named object's name.
  static std::string place(const std::string& name);

  // Whether it is this user's turn for a chore done at most every seconds
  // on the machine (the reaping of orphans), kept as a mark named name
  // beside the mutex; a turn taken marks the time. A mark another user
  // planted is not trusted: then it is always the turn. Never on Windows,
  // where the engine sees the slots under paths of its own.
  static bool take_turn(const std::string& name, double seconds);

  // Waits at most seconds (0: without limit) to own it; an owner that ended
  // without releasing it counts as released. False on time-out or failure.
  virtual bool wait(double seconds) = 0;

  virtual void release() = 0;
};

}  // namespace platform
