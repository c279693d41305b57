// The end of a job for good: the container's log goes to standard error,
// the container is removed, and the image too when it is the job's own.
#pragma once

struct JOB;

// Every command's result is ignored.
void cleanup_container(JOB& job);

// Copies the container's log to standard error (the slot's stderr.txt),
// within the job's log limit, and leaves the container: before a container
// stopped from outside starts again. The result is ignored.
void copy_container_log(JOB& job);

// Removes the job's own image, and one named in job.toml when quayside
// built it, holding the machine-wide build lock as builds do. The result is
// ignored.
void remove_job_image(JOB& job);
