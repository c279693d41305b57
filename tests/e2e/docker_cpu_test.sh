#!/bin/bash
# A job busy on one CPU for 60 seconds on Docker: the CPU time it reports
# is within 5 % of what the kernel counted for its first process, and
# within 1 % of its cgroup's count, which quayside reads without starting
# engine programs; a suspend and a resume are carried out within 5 s, and
# the end is seen within one cycle. A job busy for 14 seconds that ends at
# once is credited within 2 % of its cgroup's count: the seconds since the
# last report come with the last one, at the exit.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/docker_lib.sh"
. "$(dirname "$0")/cpu_lib.sh"

make_busy_job
run_busy_job_watched busy --engine docker
expect_eq "exit status of the busy job" 0 "$status"
check_cpu_time 5
check_cgroup_cpu_time 1

run_short_busy_job short --engine docker
expect_eq "exit status of the short busy job" 0 "$status"
check_cgroup_cpu_time 2

finish_test
