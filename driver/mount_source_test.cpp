// Mount values read as the engines read them: -v's SOURCE:TARGET, and
// --mount's CSV with its quotes, its keys in any case and the last of a
// repeated source taken (every one is kept, so that each is judged).
#include <gtest/gtest.h>

#include "driver/mount_source.h"
#include "platform/program_run.h"

namespace {

const char* kind_name(MountRequest::Kind kind) {
  switch (kind) {
    case MountRequest::Kind::bind: return "bind";
    case MountRequest::Kind::volume: return "volume";
    case MountRequest::Kind::anonymous: return "anonymous";
    case MountRequest::Kind::tmpfs: return "tmpfs";
    default: return "other";
  }
}

// "KIND SOURCE|SOURCE..." or "problem: ...".
std::string described(const MountRequest& m) {
  if (!m.problem.empty()) return "problem: " + m.problem;
  std::string out = kind_name(m.kind);
  for (std::size_t i = 0; i < m.sources.size(); ++i) out += (i == 0 ? " " : "|") + m.sources[i];
  return out;
}

}  // namespace

TEST(MountSource, VolumeValues) {
  const struct {
    const char* value;
    const char* read;
  } cases[] = {
      {"/etc:/e", "bind /etc"},
      {"/etc:/e:ro,z", "bind /etc"},
      {"./data:/d", "bind ./data"},
      {"../x:/x", "bind ../x"},
      {"refdata:/ref", "volume refdata"},
      {"/scratch", "anonymous"},
      {"./in:/in:ro,Z,U,rshared", "bind ./in"},
      {"./in:/in:O,upperdir=/etc,workdir=/tmp/w", "problem: the option \"upperdir=/etc\" is not one quayside knows for a mount"},
      {"./in:/in:idmap=uids=0-1-1", "problem: the option \"idmap=uids=0-1-1\" is not one quayside knows for a mount"},
      {"./in:/in:", "problem: the option \"\" is not one quayside knows for a mount"},
      {"./in:/in:ro:extra", "problem: the option \"ro:extra\" is not one quayside knows for a mount"},
  };
  for (const auto& c : cases) EXPECT_EQ(described(read_volume_value(c.value)), c.read) << c.value;
  // A drive letter is a path only for an engine that reads Windows paths;
  // an engine on Linux makes a named volume of it.
  bool windows_paths = !platform::engine_is_local();
  if (windows_paths) {
    EXPECT_EQ(described(read_volume_value("C:\\data:/data")), "bind C:\\data");
  }
  EXPECT_EQ(described(read_volume_value("c:/etc:ro")), windows_paths ? "bind c:/etc" : "volume c");
}

TEST(MountSource, MountValuesAsCsv) {
  const struct {
    const char* value;
    const char* read;
  } cases[] = {
      {"type=bind,source=/etc,target=/e", "bind /etc"},
      {"type=bind,src=/tmp,src=/etc,dst=/x", "bind /tmp|/etc"},
      {"type=bind,\"src=/etc\",dst=/x", "bind /etc"},
      {"\"type=bind\",\"source=/a,b\",target=/x", "bind /a,b"},
      {"type=bind,\"src=/x\"\"y\",dst=/x", "bind /x\"y"},
      {"TYPE=BIND,SRC=/etc,DST=/x", "bind /etc"},
      {"type=bind,source=/data,target=/d,readonly,bind-propagation=rprivate", "bind /data"},
      {"type=tmpfs,target=/t,tmpfs-size=64m", "tmpfs"},
      {"type=volume,source=cache,target=/c", "volume cache"},
      {"source=cache,target=/c", "volume cache"},
      {"target=/c", "anonymous"},
      {"type=image,source=alpine,target=/i", "other alpine"},
      {"type=devpts,target=/dev/pts", "other"},
      // What no engine reads, or reads in ways quayside can't tell apart.
      {"type=bind,src=/etc\",dst=/x", "problem: a quote stands inside a field"},
      {"type=bind,\"src=/etc", "problem: a quote is not closed"},
      {"type=bind,\"src=/etc\"x,dst=/x", "problem: text follows a closing quote"},
      {"type=tmpfs,type=bind,src=/etc,dst=/x", "problem: type is given twice with different values"},
      {"type=bind,dst=/x", "problem: a bind mount has no source"},
      {"type=bind,src=/d,dst=/x,volume-driver=evil", "problem: the key \"volume-driver\" is not one quayside knows for a bind mount"},
      {"type=bind, src=/etc,dst=/x", "problem: the key \" src\" is not one quayside knows for a bind mount"},
  };
  for (const auto& c : cases) EXPECT_EQ(described(read_mount_value(c.value)), c.read) << c.value;
}
