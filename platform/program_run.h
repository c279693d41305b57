// Programs started by their path with an argument vector, without any
// command interpreter, and their output read back. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Seconds that the output of a program that has ended is still read.
constexpr double kOutputGrace = 0.5;

// The full path of a program found in the absolute directories of PATH;
// relative entries, and so the current directory, are never searched.
// Empty when none holds it.
std::string find_on_path(const std::string& name);

// The full path of a program of the operating system: in the system
// directory on Windows ("wsl.exe", "PING.EXE"); found on PATH elsewhere.
std::string system_program(const std::string& name);

// Whether the engine runs on this machine itself (Linux, where the machine
// plays the part of the WSL distro), so that its programs and the POSIX
// paths it is given ("/data") are this machine's; on Windows they are the
// WSL distro's.
bool engine_is_local();

// How the engine shell is to name the engine's program: on Linux, where the
// shell runs in the slot directory, the absolute path found by find_on_path
// (empty when there is none), so that nothing in the slot stands in for it;
// on Windows the bare name, found by the WSL distro's own shell.
std::string engine_program_for_shell(const std::string& name);

// Runs the program at path with argv (argv[0] is the name it is given),
// standard input empty, standard output and error joined and handed to
// sink piece by piece as they arrive, until the program has ended and its
// output is drained. Returns true with exit_status (-1 when it did not exit
// normally), or false with the system's error number in start_error when
// it can't be started. Once the program has ended, what is waiting in its
// output is read and the read stops after a short grace (kOutputGrace),
// even when something the program started still holds the output: that
// holder is ended (on Windows with the job object, on Linux with the
// program's process group), and the result is the program's own. stop,
// when given, is asked after each piece of output and at least every
// 200 ms while the program runs: true ends the program and what it
// started at once (exit_status -1). On
// Windows the program and everything it starts are in a job object:
// stopping ends them all, and so does the end of this process while the
// program runs. A program that ended with its output closed leaves what it
// started running, as it would without quayside.
bool run_program(const std::string& path, const std::vector<std::string>& argv,
                 const std::function<void(std::string_view)>& sink, int& exit_status,
                 const std::function<bool()>& stop = nullptr, int* start_error = nullptr);

}  // namespace platform
