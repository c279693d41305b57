/*
 * Parses init_data.xml into an INIT_DATA, either from an open stream or from text already in
 * memory; both entry points wrap their input in a TEXT_SOURCE and share one parser. The parser
 * first requires the app_init_data root, then clears the record, sets the fraction_done range to
 * 0..1 and walks the tags until the closing root tag. Nested elements (project and global
 * preferences, host and proxy info) go to their own readers, flat fields go through take_field,
 * and any other tag is skipped. The record's reset is defined here as well.
 */
#include "lib/init_data.h"

#include <cstring>
#include <memory>

#include "lib/clock.h"
#include "lib/result_codes.h"
#include "lib/time_text.h"
#include "lib/xml_scan.h"

void INIT_DATA::reset() {
  // A fresh record holds the cleared values; the nested records clear by
  // their own rules, which keep some of their parts. On the heap: the
  // record is large.
  auto cleared = std::make_unique<INIT_DATA>();
  // Moved rather than copied, since the raw element may be large; the moved-from value in *this
  // disappears when cleared is assigned back.
  cleared->project_preferences = std::move(project_preferences);
  cleared->host_info = host_info;
  cleared->host_info.reset();
  // proxy_info is not carried over, so it takes the fresh record's default values instead of reset
  // rules of its own.
  cleared->global_preferences = global_preferences;
  cleared->global_preferences.reset();
  *this = std::move(*cleared);
}

namespace {

// Each take_* stores the value only when the current tag has its name, and || stops at the first
// match. False means no flat field matched, so the caller skips the element.
bool take_field(XML_READER& r, INIT_DATA& d) {
  if (r.take_text("user_name", d.user_name)) {
    decode_entities(d.user_name);  // the client encodes these twice
    return true;
  }
  if (r.take_text("team_name", d.team_name)) {
    decode_entities(d.team_name);
    return true;
  }
  return r.take_int("major_version", d.major_version) || r.take_int("minor_version", d.minor_version) ||
         r.take_int("release", d.release) || r.take_int("app_version", d.app_version) ||
         r.take_text("app_name", d.app_name) || r.take_text("plan_class", d.plan_class) ||
         r.take_text("symstore", d.symstore) || r.take_text("acct_mgr_url", d.acct_mgr_url) ||
         r.take_int("userid", d.userid) || r.take_int("teamid", d.teamid) || r.take_int("hostid", d.hostid) ||
         r.take_text("project_dir", d.project_dir) || r.take_text("corvo_dir", d.corvo_dir) ||
         r.take_text("wu_name", d.wu_name) || r.take_text("result_name", d.result_name) ||
         r.take_text("authenticator", d.authenticator) || r.take_int("slot", d.slot) ||
         r.take_int("client_pid", d.client_pid) || r.take_double("user_total_credit", d.user_total_credit) ||
         r.take_double("user_expavg_credit", d.user_expavg_credit) ||
         r.take_double("host_total_credit", d.host_total_credit) ||
         r.take_double("host_expavg_credit", d.host_expavg_credit) ||
         r.take_double("resource_share_fraction", d.resource_share_fraction) ||
         r.take_double("starting_elapsed_time", d.starting_elapsed_time) ||
         r.take_flag("using_sandbox", d.using_sandbox) ||
         r.take_flag("vm_extensions_disabled", d.vm_extensions_disabled) ||
         r.take_double("rsc_fpops_est", d.rsc_fpops_est) || r.take_double("rsc_fpops_bound", d.rsc_fpops_bound) ||
         r.take_double("rsc_memory_bound", d.rsc_memory_bound) ||
         r.take_double("rsc_disk_bound", d.rsc_disk_bound) ||
         r.take_double("computation_deadline", d.computation_deadline) ||
         r.take_double("fraction_done_start", d.fraction_done_start) ||
         r.take_double("fraction_done_end", d.fraction_done_end) || r.take_text("gpu_type", d.gpu_type) ||
         r.take_int("gpu_device_num", d.gpu_device_num) ||
         r.take_int("gpu_opencl_dev_index", d.gpu_opencl_dev_index) || r.take_double("gpu_usage", d.gpu_usage) ||
         r.take_double("ncpus", d.ncpus) || r.take_flag("vbox_window", d.vbox_window) ||
         r.take_flag("no_priority_change", d.no_priority_change) ||
         r.take_int("process_priority", d.process_priority) ||
         r.take_int("process_priority_special", d.process_priority_special) ||
         r.take_double("checkpoint_period", d.checkpoint_period) ||
         r.take_text("comm_obj_name", d.comm_obj_name) || r.take_double("wu_cpu_time", d.wu_cpu_time);
}

// The timestamp that starts each message the parser writes to stderr.
const char* now_text() { return time_text(now_seconds(), false); }

}  // namespace

namespace {

// Declared ahead so that the two public entry points can call it.
int parse_init_data(TEXT_SOURCE& source, INIT_DATA& data);

}  // namespace

int parse_init_data_file(std::FILE* file, INIT_DATA& data) {
  TEXT_SOURCE source(file);
  return parse_init_data(source, data);
}

int parse_init_data_text(const std::string& text, INIT_DATA& data) {
  // The source reads through c_str, so nothing after an embedded NUL byte is seen.
  TEXT_SOURCE source(text.c_str());
  return parse_init_data(source, data);
}

namespace {

int parse_init_data(TEXT_SOURCE& source, INIT_DATA& data) {
  XML_READER reader(&source);
  // The root is checked before anything is cleared, so a file without it leaves data exactly as it
  // was.
  if (!reader.expect_root("app_init_data")) {
    std::fprintf(stderr, "%s: no start tag in app init data\n", now_text());
    return RC_XML_UNEXPECTED;
  }
  // This clears the optional itself, because INIT_DATA::reset keeps project_preferences; without
  // it, preferences from an earlier parse would outlive a file that has none.
  data.project_preferences.reset();
  data.reset();
  // A file that omits both tags gives the range 0 to 1, not the struct's default of 0 to 0.
  data.fraction_done_start = 0;
  data.fraction_done_end = 1.0;
  for (;;) {
    // Input that ends before /app_init_data lands here; the fields read up to that point stay in
    // data.
    if (reader.next_tag()) {
      std::fprintf(stderr, "%s: parse_init_data_file: no end tag\n", now_text());
      return RC_XML_UNEXPECTED;
    }
    // Stray text between tags is reported and passed over; it does not end the parse.
    if (!reader.last_was_tag) {
      std::fprintf(stderr, "%s: unexpected text in init_data.xml: %s\n", now_text(), reader.tag);
      continue;
    }
    if (reader.tag_is("/app_init_data")) return RC_SUCCESS;
    if (reader.tag_is("project_preferences")) {
      // If the element appears twice, the second replaces the first. The raw copy reads straight
      // from the source, and any failure ends the parse with its code.
      data.project_preferences.reset();
      if (int result = copy_element_raw(source, "project_preferences", data.project_preferences); result != 0) {
        return result;
      }
    } else if (reader.tag_is("global_preferences")) {
      bool venue_found = false;
      // venue_found and mask are only out-arguments that read_global_prefs requires; their values
      // are not used.
      GLOBAL_PREFS_MASK mask;
      if (int result = read_global_prefs(data.global_preferences, reader, "", venue_found, mask); result != 0) {
        return result;
      }
    } else if (reader.tag_is("host_info")) {
      parse_host_info(data.host_info, reader);
    } else if (reader.tag_is("proxy_info")) {
      parse_proxy_info(data.proxy_info, reader);
    } else if (!take_field(reader, data)) {
      // A tag that no reader claims is skipped together with its contents, so fields this parser
      // does not know do not stop it.
      reader.skip_element(reader.tag, false, "parse_init_data_file");
    }
  }
}

}  // namespace
