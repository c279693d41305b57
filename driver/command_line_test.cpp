/*
 * Checks read_command_line: each case's arguments against the resulting config file, recipe,
 * verbosity, sporadic flag and job arguments, the keeping of unknown options, and the error for a
 * trailing option without its value.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include "test_support.h"

using Args = std::vector<std::string>;

TEST(CommandLine, OptionsAnywhereAndJobArgumentsInOrder) {
  // Each row gives the arguments and what the description must hold afterwards; a fresh JOB's
  // defaults are job.toml, Dockerfile, verbosity 1 and not sporadic.
  struct {
    Args arguments;
    std::string config_file;
    std::string recipe_file;
    int verbose;
    bool sporadic;
    Args job_args;
  } cases[] = {
      {{}, "job.toml", "Dockerfile", 1, false, {}},
      {{"--config", "x.toml", "a", "--verbose", "b"}, "x.toml", "Dockerfile", 2, false, {"a", "b"}},
      {{"a", "--sporadic"}, "job.toml", "Dockerfile", 1, true, {"a"}},
      {{"--dockerfile", "Recipe", "--config", "c.toml"}, "c.toml", "Recipe", 1, false, {}},
      {{"--verbosity", "-x", "--SPORADIC", "--config=x"}, "job.toml", "Dockerfile", 1, false,
       {"--verbosity", "-x", "--SPORADIC", "--config=x"}},
      {{"--config", "--verbose"}, "--verbose", "Dockerfile", 1, false, {}},
      // "--" ends quayside's options and is not the job's.
      {{"--verbose", "--", "1", "--config", "x", "--"}, "job.toml", "Dockerfile", 2, false,
       {"1", "--config", "x", "--"}},
      {{"--", "--verbose"}, "job.toml", "Dockerfile", 1, false, {"--verbose"}},
  };
  for (const auto& c : cases) {
    // A fresh JOB per case, so nothing set by one case carries into the next.
    JOB job;
    ASSERT_EQ(read_command_line(c.arguments, job.desc), 0);
    EXPECT_EQ(job.desc.config_file, c.config_file);
    EXPECT_EQ(job.desc.recipe_file, c.recipe_file);
    EXPECT_EQ(job.desc.config.verbose, c.verbose);
    EXPECT_EQ(job.desc.sporadic, c.sporadic);
    EXPECT_EQ(job.desc.job_args, c.job_args);
  }
}

// An unknown option before the job's arguments may be a typing mistake: it
// is kept to be said, and reaches the job all the same.
TEST(CommandLine, UnknownOptionsBeforeTheJobsArgumentsAreKept) {
  JOB job;
  // Only "--verbos" and "-x" come before "1", the first plain argument; "--later" comes after it,
  // and "--" drops itself but passes "--after" on.
  ASSERT_EQ(read_command_line({"--verbos", "-x", "1", "--later", "--", "--after"}, job.desc), 0);
  EXPECT_EQ(job.desc.unknown_options, (Args{"--verbos", "-x"}));
  EXPECT_EQ(job.desc.job_args, (Args{"--verbos", "-x", "1", "--later", "--after"}));
}

TEST(CommandLine, AnOptionWithoutItsValueIsAnError) {
  for (const char* option : {"--config", "--dockerfile"}) {
    JOB job;
    // Captures stderr so the exact message can be compared.
    StderrCapture log;
    EXPECT_EQ(read_command_line({"a", option}, job.desc), 1);
    EXPECT_EQ(log.text(), std::string("missing value for ") + option + "\n");
  }
}
