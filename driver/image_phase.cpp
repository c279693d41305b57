#include "driver/image_phase.h"

#include <cstdio>
#include <string>

#include "driver/client_requests.h"
#include "driver/end_summary.h"
#include "driver/engine_faults.h"
#include "driver/engine_policy.h"
#include "driver/image.h"
#include "driver/job.h"
#include "lib/file_util.h"
#include "platform/files.h"

namespace {

// Whether the recipe may be built from; says why not.
JobEnd judge_recipe(const JobDescription& about) {
  // The recipe lies in the slot, where the container may have planted a
  // link to any file of the machine, or a FIFO: the engine would read it.
  const std::string& recipe = about.recipe_file;
  platform::PathKind kind = platform::path_kind(recipe);
  if (kind != platform::PathKind::file && kind != platform::PathKind::missing) {
    std::fprintf(stderr, "%s is not a regular file (a link, a FIFO or a device); no image is built from it\n",
                 recipe.c_str());
    return JobEnd::finish_early(1, "building the image: " + recipe + " is not a regular file");
  }
  if (recipe.size() >= 3 && recipe.compare(recipe.size() - 3, 3, ".in") == 0) {
    std::fprintf(stderr, "--dockerfile %s: no image is built from it: %s\n", recipe.c_str(), kPreprocessedRecipe);
    return JobEnd::finish_early(kPolicyRefusedStatus, "building the image: --dockerfile " + recipe + " is refused");
  }
  return JobEnd::go_on();
}

}  // namespace

JobEnd ensure_image(JOB& job) {
  const JobDescription& about = job.desc;
  bool exists = false;
  EngineReply listed = image_exists(job, exists);
  if (!listed.ok()) {
    // A command given up for the client's request is no failure: the
    // request is carried out instead.
    JobEnd requested = requested_end(*job.runtime);
    if (requested.ends()) return requested;
    std::fprintf(stderr, "the engine's list of images could not be read (error %d)\n",
                 listed.result != 0 ? listed.result : -1);
    if (listed.unreachable()) return wait_for_engine("image query");
    return JobEnd::finish_early(1, engine_failure(about.config, listed.reason, "reading the engine's list of images"));
  }
  if (exists) return JobEnd::go_on();
  // Images are never pulled: one named in job.toml that is not here can
  // only be built, from the job's own recipe.
  if (!about.config.image_name.empty() && !path_exists(about.recipe_file)) {
    std::fprintf(stderr, "image %s is not on this machine and the job has no %s to build it; images are never pulled\n",
                 about.config.image_name.c_str(), about.recipe_file.c_str());
    return JobEnd::finish_early(1);
  }
  JobEnd refused = judge_recipe(about);
  if (refused.ends()) return refused;
  if (job.verbose() != 0) std::fputs("building image\n", stderr);
  return build_image(job);
}
