/*
 * Maps the client's request bits to a job end, an abort only when abort is the sole ending bit
 * set; requested_end also logs it.
 */
#include "driver/client_requests.h"

#include <cstdio>

#include "driver/job_runtime.h"

JobEnd end_asked_by(std::int32_t bits) {
  if ((bits & kRequestsEndingJob) == 0) return JobEnd::go_on();
  return JobEnd::request((bits & kRequestsEndingJob) == kRequestAbort);
}

JobEnd requested_end(JobRuntime& runtime) {
  JobEnd end = end_asked_by(request_bits(runtime.client_status()));
  if (end.ends()) std::fputs("client exit request during init\n", stderr);
  return end;
}
