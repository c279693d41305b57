// The volunteer's settings of what a project's job may ask of the engine
// beyond the built-in list: quayside.toml in the client's data directory,
// with the same keys for every project at the top and for one project in
// [projects.NAME]. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

// What one table of the settings allows; everything off by default.
struct POLICY_ALLOWANCES {
  bool allow_privileged = false;       // --privileged, --cap-add, --security-opt of any value
  bool allow_devices = false;          // --device and the options that name a device
  bool allow_host_namespaces = false;  // host and ns:PATH for --network, --pid, --ipc, --uts, --userns, --cgroupns
  bool allow_system_mounts = false;    // a mount of any source
  std::vector<std::string> allow_options;  // long option names allowed with any value
  std::vector<std::string> allow_mounts;   // host directories a mount's source may lie in
};

// The volunteer's allowances: those for every project, and each project's
// own (by the project's directory name) added to them.
struct ENGINE_POLICY : POLICY_ALLOWANCES {
  std::map<std::string, POLICY_ALLOWANCES> projects;
  std::string settings_file;  // where the allowances were looked for; empty: nowhere
};

// The name of the settings file in the client's data directory.
inline constexpr const char* kPolicyFileName = "quayside.toml";

// Reads client_dir/quayside.toml into policy (with no client_dir, nothing is
// read and nothing is allowed). A missing file allows nothing beyond the
// built-in list; a file that can't be read or understood (not a plain file
// of at most 64 KiB, bad TOML, an unknown key, a value of the wrong kind, an
// option no engine table knows, a mount that is no absolute path) allows
// nothing either, after a message naming the file, the line and the key.
void read_engine_policy(const std::string& client_dir, ENGINE_POLICY& policy);

// Where a standalone run looks for quayside.toml, since it has no client's
// data directory and whoever starts it is the volunteer:
// $XDG_CONFIG_HOME/quayside, else $APPDATA/quayside, else
// $HOME/.config/quayside; empty when none of them is set to an absolute path.
std::string standalone_settings_dir();

// Whether settings_dir, links resolved, lies in the slot or in the
// project's directory: places the job can write (init_data.xml, which
// names the client's data directory, lies in the slot too), where no
// volunteer's settings are ever read.
bool settings_dir_in_jobs_reach(const std::string& settings_dir, const std::string& slot_dir,
                                const std::string& project_dir);

// What policy allows the project named project (the global allowances with
// the project's own added).
POLICY_ALLOWANCES allowances_for(const ENGINE_POLICY& policy, const std::string& project);
