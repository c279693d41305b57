// What a mount asks for, read as the engine reads it: the value of -v,
// --volume or the mount key ("SOURCE:TARGET[:OPTIONS]"), and the value of
// --mount, a line of CSV ("type=bind,\"src=/a,b\",dst=/x") whose fields are
// KEY=VALUE or a bare KEY, and where a key given twice takes its last
// value. Pure functions; any thread.
#pragma once

#include <string>
#include <vector>

struct MountRequest {
  enum class Kind {
    bind,       // a host path
    volume,     // a volume of the engine's, named
    anonymous,  // a volume the engine makes and keeps
    tmpfs,      // memory only: no source
    other,      // another type (image, devpts, glob, ...)
  };
  Kind kind = Kind::other;
  std::string type;                  // as written for --mount ("bind"), empty for -v
  std::vector<std::string> sources;  // every source given, in order; the engine takes the last
  std::string problem;               // why it can't be read, or a key quayside does not know
};

// The source of a mount "SOURCE:TARGET[:OPTIONS]" (a Windows drive letter
// kept with its path); the whole text when it has no target.
std::string mount_volume_source(const std::string& value);

// Reads the value of -v, --volume or the mount key. An option after the
// target that quayside does not know (one with a value, as Podman's
// upperdir=, names a place of the machine) gets a problem.
MountRequest read_volume_value(const std::string& value);

// Reads the value of --mount. A value that isn't one line of CSV, or that
// has a key quayside does not know for its type, gets a problem.
MountRequest read_mount_value(const std::string& value);
