// What a phase of the job came to: the job goes on, or how it ends. Every
// phase returns one; only the top of the driver carries an end out
// (end_job.h), in one place and one order.
#pragma once

#include <string>
#include <utility>

struct JobEnd {
  enum class Kind {
    go_on,
    finish,          // the finish file with code, the job's status
    fail,            // a finish with status 1, unless the client asked for the job's end meanwhile
    temporary_exit,  // the client starts the job again after delay seconds, for reason
    leave,           // the process ends with code and no finish file: all is kept for the next run
    request,         // the client asked for the job's end: a quit, an abort or its loss
  };
  Kind kind = Kind::go_on;
  int code = 0;        // finish: the status; leave: the exit code
  int delay = 0;       // temporary_exit: seconds
  std::string reason;  // temporary_exit: what the client is told
  // finish, fail: why quayside ends the job, said as its last line; empty
  // when the container's own status ends it.
  std::string summary;
  bool kill_first = false;  // finish, fail: the container may run, and is killed before the clean-up
  bool clean_up = true;     // finish: the container's log is copied and the container and image removed
  bool abort = false;       // request: an abort removes all the job made; a quit or a lost client keeps it
  bool copy_log = false;    // temporary_exit: the container's log is copied first, as it starts again

  bool ends() const { return kind != Kind::go_on; }

  static JobEnd go_on() { return {}; }
  static JobEnd finish(int status, std::string summary = "") {
    JobEnd end = of(Kind::finish, status);
    end.summary = std::move(summary);
    return end;
  }
  // A finish before any container of the job was set about: nothing to
  // copy or remove; the summary, when given, is said.
  static JobEnd finish_early(int status, std::string summary = "") {
    JobEnd end = finish(status, std::move(summary));
    end.clean_up = false;
    return end;
  }
  static JobEnd fail(std::string summary, bool kill_first = false) {
    JobEnd end = of(Kind::fail, 1);
    end.summary = std::move(summary);
    end.kill_first = kill_first;
    return end;
  }
  static JobEnd temporary_exit(int delay, std::string reason) {
    JobEnd end = of(Kind::temporary_exit, 0);
    end.delay = delay;
    end.reason = std::move(reason);
    return end;
  }
  static JobEnd leave(int code) { return of(Kind::leave, code); }
  static JobEnd request(bool abort) {
    JobEnd end = of(Kind::request, 0);
    end.abort = abort;
    return end;
  }

 private:
  static JobEnd of(Kind kind, int code) {
    JobEnd end;
    end.kind = kind;
    end.code = code;
    return end;
  }
};
