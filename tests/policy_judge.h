// The volunteer's policy asked of a job made of a few values, as the
// policy's tests ask it on every platform. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/engine_policy.h"
#include "driver/shell_words.h"

// The refusal of a job with these mounts and option texts under policy,
// judged for engine in the slot slot of the client's data directory
// client; empty when it passes.
inline std::string judge_job(const std::string& client, const std::string& slot, int engine,
                             std::vector<std::string> mounts, const std::string& create_args,
                             const std::string& build_args, const ENGINE_POLICY& policy, const std::string& project) {
  JOB_CONFIG config;
  config.mount = std::move(mounts);
  std::string problem;
  EXPECT_TRUE(split_option_words(create_args, config.create_arg_words, problem)) << create_args;
  EXPECT_TRUE(split_option_words(build_args, config.build_arg_words, problem)) << build_args;
  return engine_policy_refusal(config, policy, client, slot, engine, project);
}
