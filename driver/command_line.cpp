/*
 * Holds quayside's help text and parses its arguments into a JobDescription in one left-to-right
 * pass. Known options set fields, "--" hands the rest over unread, and any other argument goes to
 * the job; dashed ones that come before the first plain argument are also recorded as unknown
 * options.
 */
#include "driver/command_line.h"

#include <cstdio>


const char kQuaysideUsage[] =
    "usage: quayside [--sporadic] [--verbose] [--config FILE] [--dockerfile FILE] [--] [ARGS...]\n"
    "Runs one volunteer-computing job in a container, in the job's directory.\n"
    "  --config FILE       the job's configuration (default job.toml)\n"
    "  --dockerfile FILE   the image recipe (default Dockerfile)\n"
    "  --verbose           log every engine command and the client's requests\n"
    "  --sporadic          keep the sporadic state files ac and ca\n"
    "  --help, --version   this text, or the version (first argument only)\n"
    "  --                  the end of quayside's options: what follows is ARGS\n"
    "  ARGS                handed to the container in the environment variable ARGS\n"
    "The volunteer's client starts quayside in the job's slot directory, with\n"
    "init_data.xml beside it. Without init_data.xml the job runs standalone: no\n"
    "client, Podman as the engine, the image built at once from the recipe (or\n"
    "image_name of job.toml).\n"
    "Output: everything goes to stderr.txt in the directory; a standalone run\n"
    "started from a terminal shows it there as well. How the job ended is left\n"
    "in corvo_finish_called (the exit status) or corvo_temporary_exit.\n"
    "Exit codes: the container's exit status when it ended (0: success);\n"
    "1 when quayside could not run the job (stderr.txt's last lines say why;\n"
    "with no finish file, the command line or job.toml is wrong); 0 after a\n"
    "temporary exit, a quit, an abort or Ctrl-C (no finish file).\n"
    "job.toml's keys: docs/job-toml.md; writing a job: docs/writing-a-job.md;\n"
    "options: docs/command-line.md; exit codes: docs/exit-codes.md.\n";

int read_command_line(const std::vector<std::string>& arguments, JobDescription& job) {
  // Set by the first argument not starting with '-'. After that, dashed arguments are no longer
  // recorded as unknown: for "a", "--x", nothing is kept.
  bool job_args_begun = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      // Everything after it is the job's, as it stands.
      job.job_args.insert(job.job_args.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
      // The "--" itself is not added, and a later "--" is copied like any other argument.
      break;
    }
    if (argument == "--sporadic") {
      job.sporadic = true;
    } else if (argument == "--verbose") {
      // Sets level 2; without it the level stays at whatever the description already holds.
      job.config.verbose = 2;
    } else if (argument == "--config" || argument == "--dockerfile") {
      // A value is required, and it is taken literally even when it looks like an option:
      // "--config --verbose" names the file "--verbose".
      if (i + 1 == arguments.size()) {
        std::fprintf(stderr, "missing value for %s\n", argument.c_str());
        return 1;
      }
      (argument == "--config" ? job.config_file : job.recipe_file) = arguments[++i];
      // Only --config marks its file as named; --dockerfile leaves no such flag.
      if (argument == "--config") job.config_file_named = true;
    } else {
      // An option quayside does not know, before the job's arguments, may be
      // a mistyped one of its own: it is said, and handed to the job.
      bool dashed = argument.size() > 1 && argument[0] == '-';
      if (dashed && !job_args_begun) job.unknown_options.push_back(argument);
      job_args_begun = job_args_begun || !dashed;
      job.job_args.push_back(argument);
    }
  }
  return 0;
}
