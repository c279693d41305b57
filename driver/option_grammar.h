// How an engine's command line reads options: the words of create_args or
// build_args taken apart the way the engine's own option parser (Go's
// pflag, for Podman, Docker and the WSL containers tool alike) takes them
// apart. "--opt=value" and "--opt value"; short options alone, clustered
// ("-tv X" is "-t -v X") and with their value attached ("-vX", "-v=X"); an
// option that takes no value may still be given one after '=' ("-t=false").
// What the option is and whether it may be used is the table's business
// (option_tables.h) and the policy's (engine_policy.h), not the reader's.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Whether an option takes a value.
enum class OptionArity {
  none,      // a switch: a value only after '=' ("--read-only=false")
  required,  // the value after '=', attached to a short option, or the next word
  attached,  // an optional value, only after '=' ("--pull" or "--pull=never")
};

// What the policy checks of an option's value (engine_policy.cpp reads each).
enum class ValueRule {
  any,          // shapes only the container, whatever the value
  refused,      // refused whatever the value (a switch set to false passes)
  environment,  // NAME=VALUE: a bare NAME would copy the machine's own variable
  label,        // KEY=VALUE or KEY, the key outside the engines' own namespaces
  tmpfs,        // a container path, with options after ':'
  network,      // the container's own network (none, bridge, private, user-mode)
  build_network,
  name_space,   // private kinds only; host, ns:PATH and container:NAME refused
  volume,       // SOURCE:TARGET[:OPTIONS], the source judged by where it lies
  mount,        // --mount's CSV, the bind source judged by where it lies
  security,     // no-new-privileges only
  slot_file,    // a file inside the slot (the build's recipe)
  oom_score,    // 0 or more: the container offers itself to the OOM killer first
  pull,         // an image pull policy
};

// Which of the volunteer's switches allows the option with any value.
enum class OptionGroup { none, privileged, devices, host_namespaces, system_mounts };

// One option of an engine's command, as data.
struct OptionSpec {
  const char* name;     // the long name with its dashes: "--volume"
  char short_name;      // 'v', or 0 when it has none
  OptionArity arity;
  ValueRule rule;
  OptionGroup group;    // the switch that allows every value; none: only allow_options
  const char* why;      // why it is refused (rule refused), or null for the common reason
};

// The options of one command of one engine.
struct OptionTable {
  const char* command;  // "Podman create", for messages
  const OptionSpec* specs;
  std::size_t size;
};

// One option as the engine reads it.
struct ParsedOption {
  const OptionSpec* entry = nullptr;  // null: an option the table doesn't know, or no option at all
  std::string name;                  // the name as read: "--volume", "-v", or the unknown word
  std::string written;               // the words it came from, as written: "-tv /etc:/x"
  std::string value;
  bool has_value = false;
  bool positional = false;           // not an option: the engine would read it as the image or context
};

// The entry of table named name ("--volume" or "-v"); null when none.
const OptionSpec* find_option(const OptionTable& table, const std::string& name);

// Reads words with table's grammar into options, in order. Reading stops
// after the first word the table doesn't know (an unknown option or a
// positional word): without its grammar nothing after it can be read as
// the engine reads it. Returns false when an option that takes a value
// ends the words without one (problem says which); options then holds
// what was read before it.
bool read_options(const std::vector<std::string>& words, const OptionTable& table,
                  std::vector<ParsedOption>& options, std::string& problem);
