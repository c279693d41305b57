// The words of create_args and build_args read as each engine's parser
// reads them: long options with '=' or the next word, short options alone,
// clustered and with attached values, switches, optional values, and the
// first word no table knows ending the reading.
#include <gtest/gtest.h>

#include "driver/option_grammar.h"
#include "driver/option_tables.h"
#include "driver/shell_words.h"
#include "engine/engine_type.h"

namespace {

// The options as read, one "NAME[=VALUE]" each (the entry's long name), "?"
// before an unknown option and "!" before a positional word; "error: ..."
// when the words end too soon.
std::string reading(int engine, EngineCommandKind command, const std::string& text) {
  std::vector<std::string> words;
  std::string problem;
  EXPECT_TRUE(split_option_words(text, words, problem)) << text;
  std::vector<ParsedOption> options;
  bool complete = read_options(words, *option_table(engine, command), options, problem);
  std::string out;
  for (const auto& o : options) {
    if (!out.empty()) out += " ";
    if (o.positional) {
      out += "!" + o.name;
    } else if (o.entry == nullptr) {
      out += "?" + o.name;
    } else {
      out += o.entry->name + (o.has_value ? "=" + o.value : "");
    }
  }
  if (!complete) out += (out.empty() ? "" : " ") + std::string("error: ") + problem;
  return out;
}

constexpr EngineCommandKind kCreate = EngineCommandKind::create;
constexpr EngineCommandKind kBuild = EngineCommandKind::build;

}  // namespace

TEST(OptionGrammar, EachEngineReadsItsOwnOptions) {
  const struct {
    int engine;
    EngineCommandKind command;
    const char* words;
    const char* read;
  } cases[] = {
      // Long options, with '=' or the next word; a value may begin with '-'.
      {ENGINE_PODMAN, kCreate, "--env A=1 --env=B=2", "--env=A=1 --env=B=2"},
      {ENGINE_PODMAN, kCreate, "--user --privileged", "--user=--privileged"},
      {ENGINE_DOCKER, kCreate, "--network=none --shm-size 1g", "--network=none --shm-size=1g"},
      // Switches take no next word, but a value after '='.
      {ENGINE_PODMAN, kCreate, "--read-only true", "--read-only !true"},
      {ENGINE_PODMAN, kCreate, "--privileged=false --init", "--privileged=false --init"},
      // Short options: alone, clustered, with the value attached or after '='.
      {ENGINE_PODMAN, kCreate, "-tv /etc:/hostetc", "--tty --volume=/etc:/hostetc"},
      {ENGINE_DOCKER, kCreate, "-tv /etc:/hostetc", "--tty --volume=/etc:/hostetc"},
      {ENGINE_PODMAN, kCreate, "-itv/etc:/x", "--interactive --tty --volume=/etc:/x"},
      {ENGINE_PODMAN, kCreate, "-v=/etc:/x", "--volume=/etc:/x"},
      {ENGINE_PODMAN, kCreate, "-ev=/etc:/x", "--env=v=/etc:/x"},
      {ENGINE_PODMAN, kCreate, "-t=false -e=A=1", "--tty=false --env=A=1"},
      {ENGINE_DOCKER, kCreate, "-m 1g -c 512 -w /w -u 1000 -h box -l a=b", "--memory=1g --cpu-shares=512 --workdir=/w "
                                                                        "--user=1000 --hostname=box --label=a=b"},
      // The first word no table knows ends the reading: its arity is unknown.
      {ENGINE_PODMAN, kCreate, "--shm-size=1g --bogus -v /:/x", "--shm-size=1g ?--bogus"},
      {ENGINE_PODMAN, kCreate, "-tz /etc", "--tty ?-z"},
      {ENGINE_PODMAN, kCreate, "-r", "?-r"},
      // Podman's global options are read after the command's name too.
      {ENGINE_PODMAN, kCreate, "--runtime=/x --root /r", "--runtime=/x --root=/r"},
      {ENGINE_DOCKER, kCreate, "--runtime /x", "--runtime=/x"},
      {ENGINE_DOCKER, kCreate, "--root /r", "?--root"},
      // Not an option: the image's name to the engine; "--" and "-" too.
      {ENGINE_DOCKER, kCreate, "--init busybox", "--init !busybox"},
      {ENGINE_PODMAN, kCreate, "-- --privileged", "!--"},
      {ENGINE_PODMAN, kCreate, "-", "!-"},
      // A value missing at the end.
      {ENGINE_PODMAN, kCreate, "--init -v", "--init error: -v needs a value"},
      {ENGINE_DOCKER, kCreate, "--network", "error: --network needs a value"},
      // Builds: -t is the tag there, -f the recipe; Podman's --pull has an
      // optional value, Docker's is a switch.
      {ENGINE_PODMAN, kBuild, "-t x -f Containerfile", "--tag=x --file=Containerfile"},
      {ENGINE_PODMAN, kBuild, "--pull never", "--pull !never"},
      {ENGINE_PODMAN, kBuild, "--pull=never --no-cache", "--pull=never --no-cache"},
      {ENGINE_DOCKER, kBuild, "--pull --build-arg A=1", "--pull --build-arg=A=1"},
      {ENGINE_DOCKER, kBuild, "-qf x", "--quiet --file=x"},
      {ENGINE_PODMAN, kBuild, "-v/:/host", "--volume=/:/host"},
      // The WSL containers tool reads as Docker's client does.
      {ENGINE_WSLC, kCreate, "-itv /a:/b --net none", "--interactive --tty --volume=/a:/b --net=none"},
      {ENGINE_WSLC, kBuild, "--network=none", "--network=none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reading(c.engine, c.command, c.words), c.read)
        << engine_display_name(c.engine) << (c.command == kBuild ? " build: " : " create: ") << c.words;
  }
}

TEST(OptionGrammar, WrittenKeepsTheProjectsWords) {
  std::vector<ParsedOption> options;
  std::string problem;
  ASSERT_TRUE(read_options({"-tv", "/etc:/x", "--env=A=1"}, *option_table(ENGINE_PODMAN, kCreate), options, problem));
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[1].written, "-tv /etc:/x");
  EXPECT_EQ(options[1].name, "-v");
  EXPECT_EQ(options[2].written, "--env=A=1");
}

TEST(OptionGrammar, TablesKnowEveryOptionOnce) {
  for (int engine : {ENGINE_PODMAN, ENGINE_DOCKER, ENGINE_WSLC}) {
    for (EngineCommandKind command : {kCreate, kBuild}) {
      const OptionTable& table = *option_table(engine, command);
      for (std::size_t i = 0; i < table.size; ++i) {
        const OptionSpec& entry = table.specs[i];
        EXPECT_EQ(find_option(table, entry.name), &entry) << table.command << " " << entry.name;
        if (entry.short_name != 0) {
          EXPECT_EQ(find_option(table, std::string("-") + entry.short_name), &entry) << table.command << " " << entry.name;
        }
      }
    }
  }
  EXPECT_EQ(option_table(ENGINE_UNKNOWN, kCreate), nullptr);
  EXPECT_TRUE(option_known("--device"));
  EXPECT_TRUE(option_known("--runtime"));
  EXPECT_FALSE(option_known("-v"));
  EXPECT_FALSE(option_known("--no-such-option"));
}
