#include "runtime/log_copy_cut.h"

namespace {

// Below this the line that says what was cut is about as long as the cut.
constexpr long long kSmallestCopyToCut = 1024;

}  // namespace

LogCopyCut plan_log_copy_cut(long long start, long long end) {
  if (start < 0 || end - start < kSmallestCopyToCut) return {};
  long long keep = (end - start) / 8;
  return {start + keep, end - keep};
}
