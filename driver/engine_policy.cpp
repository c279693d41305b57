/*
 * Checks a job's mount entries and its create and build argument words against the volunteer's
 * engine policy, and returns one line naming the first refusal and the setting that would allow
 * it, or an empty string when nothing is refused. engine_policy_refusal works out the allowances
 * for the project and the project's directory, then builds a Judge for each engine to be checked.
 * refusal_for_engine checks the mount key first, then create_args, then build_args. words_refusal
 * reads the words with the engine's option table and asks the Judge about each option in turn.
 * message turns a Refusal into the text the volunteer reads.
 */
#include "driver/engine_policy.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "driver/host_place.h"
#include "driver/option_grammar.h"
#include "driver/option_tables.h"
#include "platform/terminal_text.h"

namespace {

// Why something is refused and what would allow it.
struct Refusal {
  std::string why;
  std::string setting;  // "allow_options = [\"--device\"]"; empty: no setting allows it
  // A default-built Refusal has refused false, so returning {} anywhere below means allowed.
  bool refused = false;
};

Refusal refuse(const std::string& why, const std::string& setting) { return {why, setting, true}; }

// Used where case must not matter: reserved label keys and pull policies.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// An exact, case-sensitive match against the listed words.
bool one_of(const std::string& value, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (value == w) return true;
  }
  return false;
}

// A group with no switch gives nullptr, and then the message offers only allow_options for the
// option itself.
const char* switch_of(OptionGroup group) {
  switch (group) {
    case OptionGroup::privileged: return "allow_privileged";
    case OptionGroup::devices: return "allow_devices";
    case OptionGroup::host_namespaces: return "allow_host_namespaces";
    case OptionGroup::system_mounts: return "allow_system_mounts";
    default: return nullptr;
  }
}

// The values pflag reads as false for a switch.
bool false_word(const std::string& value) { return one_of(value, {"0", "f", "F", "false", "FALSE", "False"}); }

// The engine's own namespaces of labels and annotations: the engine, its
// runtime or a hook of the machine acts on them.
bool reserved_key(const std::string& key) {
  // Matched as prefixes of the lowered key, so "Com.Docker.Compose.project" is caught by
  // "com.docker.". "cdi.k8s.io" has no trailing dot and so also catches longer names that begin
  // with it.
  static const char* const kReserved[] = {"io.containers.", "io.podman.",  "run.oci.",   "io.kubernetes.",
                                          "io.crun.",       "org.criu.",   "com.docker.", "org.opencontainers.",
                                          "oci.",           "io.katacontainers.", "org.systemd.", "cdi.k8s.io",
                                          "nvidia.",        "com.nvidia."};
  std::string k = lower(key);
  for (const char* prefix : kReserved) {
    if (k.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Decides, for one engine, whether an option or a mount keeps to the container, given the
// allowances and the places a bind mount may reach.
class Judge {
 public:
  // allowed_ holds a reference, so the allowances must outlive the Judge. places_[0] is always the
  // slot, which the slot_file rule relies on.
  Judge(const POLICY_ALLOWANCES& allowed, const std::string& slot_dir, const std::string& project_dir, int engine)
      : allowed_(allowed), slot_dir_(slot_dir), engine_(engine) {
    places_.push_back(resolved_place(slot_dir));
    if (!project_dir.empty()) places_.push_back(resolved_place(project_dir));
    for (const auto& dir : allowed.allow_mounts) volunteer_places_.push_back(resolved_place(dir));
  }

  // The refusal of one option, or none.
  Refusal option(const ParsedOption& o) const {
    // o.entry must be non-null; words_refusal returns before calling this for an option it does
    // not know.
    const OptionSpec& entry = *o.entry;
    // The order matters: allow_options by name wins first, then the group's switch, and only then
    // are the option's values judged.
    if (option_allowed(entry.name)) return {};
    const char* group = switch_of(entry.group);
    if (group != nullptr && group_allowed(entry.group)) return {};
    Refusal r = value_refusal(entry, o);
    if (!r.refused) return r;
    // An empty setting is filled in here, so every refusal from an option names something to set.
    // For example, --privileged gives "allow_privileged = true or allow_options =
    // [\"--privileged\"]".
    if (r.setting.empty()) {
      r.setting = "allow_options = [\"" + std::string(entry.name) + "\"]";
      if (group != nullptr) r.setting = std::string(group) + " = true or " + r.setting;
    }
    return r;
  }

  // The refusal of a mount read from the mount key or an option.
  Refusal mount(const MountRequest& m, const std::string& option) const {
    // The mount key is no option: only the switch of all mounts allows more.
    if (option.empty() && allowed_.allow_system_mounts) return {};
    // A mount that comes from an option can be allowed by naming that option. The mount key itself
    // can only be allowed by allow_system_mounts.
    std::string by_name =
        option.empty() ? "allow_system_mounts = true" : "allow_options = [\"" + option + "\"]";
    if (!m.problem.empty()) return refuse("its value can't be read safely: " + m.problem, by_name);
    // tmpfs is always allowed. A named volume needs allow_system_mounts even when it came from an
    // option, because allow_options for that option already returned earlier in option().
    switch (m.kind) {
      case MountRequest::Kind::tmpfs: return {};
      case MountRequest::Kind::anonymous:
        return refuse("it makes a volume of the engine's that outlives the job", by_name);
      case MountRequest::Kind::other:
        return refuse("a mount of type " + m.type + " reaches beyond the container (an image, a device, other files)",
                      by_name);
      case MountRequest::Kind::volume:
        if (allowed_.allow_system_mounts) return {};
        return refuse("it mounts the engine's volume \"" + m.sources.back() + "\", which other containers may share",
                      "allow_system_mounts = true");
      case MountRequest::Kind::bind: break;
    }
    // This check is repeated because the earlier one covered only the mount key, not mounts that
    // come from options.
    if (allowed_.allow_system_mounts) return {};
    // Each source may resolve to several places. Every one of them must lie within the slot, the
    // project's directory or an allow_mounts directory, and the first place that does not is
    // refused.
    for (const auto& source : m.sources) {
      std::vector<std::string> reached;
      std::string problem;
      if (!resolved_places(source, slot_dir_, reached, problem)) {
        return refuse("its source " + source + ": " + problem, "allow_system_mounts = true");
      }
      for (const auto& place : reached) {
        if (within_any(place, places_) || within_any(place, volunteer_places_)) continue;
        // The "(it leads to ...)" note is added only when the resolved place differs from the
        // source as written.
        std::string where = place == source ? "" : " (it leads to " + place + ")";
        return refuse("its source " + source + where + " lies outside the slot and the project's directory",
                      "allow_mounts = [\"" + place + "\"] or allow_system_mounts = true");
      }
    }
    return {};
  }

 private:
  // The alias works one way only: allowing "--network" also allows "--net", but allowing "--net"
  // does not allow "--network".
  bool option_allowed(const std::string& name) const {
    for (const auto& allowed : allowed_.allow_options) {
      if (allowed == name || (name == "--net" && allowed == "--network")) return true;
    }
    return false;
  }

  bool group_allowed(OptionGroup group) const {
    switch (group) {
      case OptionGroup::privileged: return allowed_.allow_privileged;
      case OptionGroup::devices: return allowed_.allow_devices;
      case OptionGroup::host_namespaces: return allowed_.allow_host_namespaces;
      case OptionGroup::system_mounts: return allowed_.allow_system_mounts;
      default: return false;
    }
  }

  static bool within_any(const std::string& place, const std::vector<std::string>& bases) {
    for (const auto& base : bases) {
      if (lies_within(place, base)) return true;
    }
    return false;
  }

  // Why a namespace value leaves the container's own: host and ns:PATH
  // only by the group's switch, another container's by name.
  static Refusal namespace_refusal(const std::string& value, const std::string& name) {
    // host and ns: get an empty setting, so option() offers the group's switch. Joining another
    // container's or pod's namespace is offered only by the option's own name.
    if (value == "host") return refuse("it shares the machine's own namespace", "");
    if (value.rfind("ns:", 0) == 0) return refuse("it joins a namespace of the machine by its path", "");
    if (value.rfind("container:", 0) == 0 || value.rfind("pod:", 0) == 0)
      return refuse("it joins another container's namespace", "allow_options = [\"" + name + "\"]");
    return refuse("\"" + value + "\" is not a kind quayside knows to keep to the container",
                  "allow_options = [\"" + name + "\"]");
  }

  Refusal value_refusal(const OptionSpec& entry, const ParsedOption& o) const {
    const std::string& v = o.value;
    const std::string name = entry.name;
    switch (entry.rule) {
      case ValueRule::any: return {};
      case ValueRule::refused:
        // A switch written with a false value, such as --privileged=false, turns the setting off
        // and is allowed.
        if (entry.arity == OptionArity::none && o.has_value && false_word(v)) return {};
        return refuse(entry.why != nullptr ? entry.why : "it is not among the options that shape only the container",
                      "");
      case ValueRule::environment:
        // The value must be NAME=VALUE with a name before the '='. "FOO" and "=x" are refused. An
        // empty value has no '=', so v[0] is never read.
        if (v.find('=') != std::string::npos && v[0] != '=') return {};
        return refuse("a name without a value copies the machine's own variable into the container", "");
      case ValueRule::label:
        // The key is the text before the first '=', or the whole value when there is no '='.
        if (!reserved_key(v.substr(0, v.find('=')))) return {};
        return refuse("the engine, its runtime or the machine's hooks act on that name", "");
      case ValueRule::tmpfs:
        if (!v.empty() && v[0] == '/') return {};
        return refuse("a tmpfs goes onto a path inside the container", "");
      case ValueRule::network:
      case ValueRule::build_network: {
        bool build = entry.rule == ValueRule::build_network;
        // Each engine has its own list, and the lists differ for build and for create. Only
        // Podman's create also accepts slirp4netns followed by options.
        bool ok = engine_ == ENGINE_PODMAN
                      ? (build ? one_of(v, {"none", "private"}) : one_of(v, {"none", "bridge", "private", "slirp4netns"}) ||
                                                                      slirp_options_ok(v))
                      : (build ? one_of(v, {"none", "default", "bridge"}) : one_of(v, {"none", "bridge", "default"}));
        if (ok) return {};
        if (v == "host" || v.rfind("ns:", 0) == 0 || v.rfind("container:", 0) == 0) return namespace_refusal(v, name);
        return refuse("\"" + v + "\" is not one of the container's own networks (a network of the engine's that "
                      "other containers share, or options that reach the machine)",
                      "");
      }
      case ValueRule::name_space:
        if (one_of(v, {"", "private", "none", "shareable", "auto", "keep-id", "nomap"})) return {};
        return namespace_refusal(v, name);
      // Volume and mount values go to mount() with the option's name, so the refusal can offer
      // allow_options for it.
      case ValueRule::volume: return mount(read_volume_value(v), name);
      case ValueRule::mount: return mount(read_mount_value(v), name);
      case ValueRule::security:
        if (one_of(v, {"no-new-privileges", "no-new-privileges=true", "no-new-privileges:true"})) return {};
        return refuse("it changes the container's confinement", "");
      case ValueRule::slot_file: {
        std::vector<std::string> reached;
        std::string problem;
        // An empty value, "-", or anything containing "://" is refused before any path is
        // resolved.
        if (v.empty() || v == "-" || v.find("://") != std::string::npos)
          return refuse("the recipe must be a file inside the slot", "");
        // A recipe name ending in ".in" is refused with its own reason.
        if (v.size() >= 3 && v.compare(v.size() - 3, 3, ".in") == 0) return refuse(kPreprocessedRecipe, "");
        if (!resolved_places(v, slot_dir_, reached, problem)) return refuse(problem, "");
        for (const auto& place : reached) {
          // Unlike a bind mount, the recipe must resolve within the slot alone; the project's
          // directory is not enough.
          if (!lies_within(place, places_[0])) return refuse("the recipe must be a file inside the slot", "");
        }
        return {};
      }
      case ValueRule::oom_score: {
        // Only digits, optionally after one '+', are allowed. So "0" and "+100" pass, while
        // "-500", "+" and an empty value are refused.
        bool digits = !v.empty() && std::all_of(v.begin() + (v[0] == '+' ? 1 : 0), v.end(),
                                                [](unsigned char c) { return std::isdigit(c) != 0; });
        if (digits && v != "+") return {};
        return refuse("the machine's out-of-memory killer would spare the container and take other programs", "");
      }
      case ValueRule::pull:
        // A pull given with no value is allowed. A given value is compared without regard to case,
        // so "Always" passes.
        if (!o.has_value || one_of(lower(v), {"always", "missing", "never", "newer", "true", "false"})) return {};
        return refuse("\"" + v + "\" is not a pull policy", "");
    }
    // Reached only for a rule that the switch does not list.
    return {};
  }

  // slirp4netns with options that keep the machine's own loopback shut.
  static bool slirp_options_ok(const std::string& value) {
    const std::string prefix = "slirp4netns:";
    if (value.rfind(prefix, 0) != 0) return false;
    std::string rest = value.substr(prefix.size());
    std::size_t start = 0;
    // With start <= size, an empty remainder or a trailing comma yields one empty option, whose
    // key "" is not listed, so it is refused. "slirp4netns:mtu=1500,allow_host_loopback=false"
    // passes, while "slirp4netns:allow_host_loopback=true" does not.
    while (start <= rest.size()) {
      std::size_t end = rest.find(',', start);
      if (end == std::string::npos) end = rest.size();
      std::string option = rest.substr(start, end - start);
      std::string key = option.substr(0, option.find('='));
      if (!(one_of(key, {"mtu", "enable_ipv6", "cidr", "port_handler"}) || option == "allow_host_loopback=false"))
        return false;
      start = end + 1;
    }
    return true;
  }

  const POLICY_ALLOWANCES& allowed_;
  std::string slot_dir_;
  int engine_;
  // places_[0] is the slot, followed by the project's directory when there is a project.
  std::vector<std::string> places_;            // the slot first, then the project's directory
  std::vector<std::string> volunteer_places_;  // allow_mounts
};

// A project's name as a TOML key: bare when it can be, else quoted.
std::string table_key(const std::string& name) {
  // Letters, digits, '_' and '-' stay bare. Anything else is quoted with '"' and '\\' escaped, so
  // "my proj" becomes "\"my proj\"".
  bool bare = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '_' || c == '-';
  });
  if (bare) return name;
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
  return quoted + "\"";
}

std::string message(const char* key, const std::string& written, const Refusal& r, const ENGINE_POLICY& policy,
                    const std::string& project) {
  // Gives "KEY: WRITTEN is refused: WHY." and then either says that no setting allows it or names
  // the setting and the file where it goes.
  std::string text = std::string(key) + ": " + written + " is refused: " + r.why + ".";
  if (r.setting.empty()) return text + " No setting allows it.";
  std::string where = policy.settings_file.empty() ? std::string("quayside.toml in the client's data directory")
                                                   : policy.settings_file;
  text += " The volunteer can allow it with " + r.setting + " in " + where;
  if (!project.empty()) text += " (under [projects." + table_key(project) + "] for this project alone)";
  return text;
}

// The refusal of the first option of words that is not allowed.
std::string words_refusal(const char* key, const std::vector<std::string>& words, const OptionTable& table,
                          const Judge& judge, const ENGINE_POLICY& policy, const std::string& project, bool build) {
  std::vector<ParsedOption> options;
  std::string problem;
  // read_options may stop before the end of the words. The options read so far are still judged in
  // order, and the first refusal among them is reported before any reading problem.
  bool complete = read_options(words, table, options, problem);
  for (const auto& o : options) {
    // A word that is not an option would shift how the engine reads everything after it, so it is
    // refused whatever the policy says.
    if (o.positional) {
      return message(key, o.written.empty() ? "\"\"" : o.written,
                     refuse(std::string("it is not an option: ") + table.command + " would read it as " +
                                (build ? "a second build context" : "the image's name or its command"),
                            ""),
                     policy, project);
    }
    if (o.entry == nullptr) {
      return message(key, o.written,
                     refuse(o.name + " is not an option of " + table.command +
                                " that quayside knows, so the words after it can't be read as the engine reads them",
                            ""),
                     policy, project);
    }
    Refusal r = judge.option(o);
    if (r.refused) return message(key, o.written, r, policy, project);
  }
  // When every option that was read passes but the reading stopped early, the problem is reported
  // against the last word.
  if (!complete) return message(key, words.back(), refuse(problem, ""), policy, project);
  return {};
}

std::string refusal_for_engine(const JOB_CONFIG& config, const ENGINE_POLICY& policy, const Judge& judge,
                               int engine, const std::string& project) {
  // The mount key passes an empty option name, which mount() takes to mean the key and not an
  // option.
  for (const auto& m : config.mount) {
    Refusal r = judge.mount(read_volume_value(m), "");
    if (r.refused) return message("mount", "\"" + m + "\"", r, policy, project);
  }
  // An engine that has no table for a command has that command's words left unchecked here.
  if (const OptionTable* create = option_table(engine, EngineCommandKind::create)) {
    std::string said = words_refusal("create_args", config.create_arg_words, *create, judge, policy, project, false);
    if (!said.empty()) return said;
  }
  if (const OptionTable* build = option_table(engine, EngineCommandKind::build)) {
    std::string said = words_refusal("build_args", config.build_arg_words, *build, judge, policy, project, true);
    if (!said.empty()) return said;
  }
  return {};
}

}  // namespace

namespace {

// The refusal quotes the project's words: shown without the control bytes
// that would move a terminal, and on one line, so that no word of it can
// pass for a line of quayside's own.
std::string one_line(const std::string& text) {
  // Escapes the text first, then also writes newlines and tabs as \n and \t, so the refusal stays
  // on one line.
  std::string shown;
  for (char c : platform::escaped(text)) {
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

std::string engine_policy_refusal(const JOB_CONFIG& config, const ENGINE_POLICY& policy,
                                  const std::string& client_dir, const std::string& slot_dir, int engine_type,
                                  const std::string& project) {
  POLICY_ALLOWANCES allowed = allowances_for(policy, project);
  std::string project_dir;
  // With no client directory, the project's directory sits inside the slot. Otherwise it sits
  // under projects, two levels above the slot.
  if (!project.empty()) project_dir = client_dir.empty() ? slot_dir + "/" + project : slot_dir + "/../../projects/" + project;
  // An engine not yet known: the job must keep to every engine's list.
  std::vector<int> engines = {engine_type};
  // When there is no create table for engine_type, both Podman and Docker are checked, in that
  // order.
  if (option_table(engine_type, EngineCommandKind::create) == nullptr) engines = {ENGINE_PODMAN, ENGINE_DOCKER};
  for (int engine : engines) {
    Judge judge(allowed, slot_dir, project_dir, engine);
    std::string said = refusal_for_engine(config, policy, judge, engine, project);
    // The first engine that refuses decides the text; with both engines checked, Podman's refusal
    // comes first.
    if (!said.empty()) return one_line(said);
  }
  return {};
}
