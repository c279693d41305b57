// The free-form engine options of job.toml: any text either is refused or
// splits into words that, shown to a shell and split again, are the same
// words; the words are then read as each engine reads them and judged by
// the policy, and the text read as a mount's value, without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/engine_policy.h"
#include "driver/mount_source.h"
#include "driver/option_tables.h"
#include "driver/shell_words.h"
#include "engine/engine_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  read_volume_value(text);
  read_mount_value(text);
  std::vector<std::string> words;
  std::string problem;
  if (!split_option_words(text, words, problem)) return 0;
  for (int engine : {ENGINE_PODMAN, ENGINE_DOCKER, ENGINE_WSLC}) {
    for (EngineCommandKind kind : {EngineCommandKind::create, EngineCommandKind::build}) {
      std::vector<ParsedOption> options;
      read_options(words, *option_table(engine, kind), options, problem);
      for (const auto& o : options) {
        if (o.entry != nullptr && (o.positional || o.written.empty())) std::abort();
      }
    }
  }
  JOB_CONFIG config;
  config.create_arg_words = words;
  config.build_arg_words = words;
  engine_policy_refusal(config, ENGINE_POLICY(), "", "/nonexistent/slot");
  EngineCommand command;
  command.add_all(words);
  std::vector<std::string> again;
  if (!split_option_words(render_posix(command), again, problem)) std::abort();
  if (again != words) std::abort();
  return 0;
}
