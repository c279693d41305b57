// The files an image recipe (a Dockerfile) takes from the job's directory:
// the sources of its COPY and ADD instructions, for a check before a
// project ships the job.
#pragma once

#include <string>
#include <vector>

struct RECIPE_SOURCE {
  int line = 0;             // where the instruction begins
  std::string instruction;  // "COPY" or "ADD"
  std::string source;       // as written
};

// Every source of a COPY or ADD in text, in order. Sources that are not in
// the build's directory are left out: those of COPY --from (another stage
// or image) and ADD's URLs. Continued lines (a '\' at the end) and the JSON
// form (["a", "b", "/dest/"]) are read; the last word is the destination.
std::vector<RECIPE_SOURCE> recipe_sources(const std::string& text);
