// Text on its way to a person's terminal. The log holds what the container,
// the engine and the job's files printed, and a terminal acts on control
// characters (titles, clipboard writes, screen clears): there they are
// shown escaped. Files keep the bytes as they are; a line of quayside's own
// that quotes such text escapes it with escaped() wherever it goes. No
// state beyond the caller's; any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class TerminalText {
 public:
  // Appends bytes to out with every control character but newline and tab
  // written as "\xHH": C0 controls, DEL, C1 controls as UTF-8 encodes them,
  // and bytes 0x80 to 0x9F that are no part of valid UTF-8 (an 8-bit
  // terminal reads 0x9B as CSI). Valid UTF-8 letters stay, and so do other
  // bytes above 0x9F (a letter in an 8-bit code page). A UTF-8 sequence cut
  // between two calls is judged whole.
  void escape(std::string_view bytes, std::string& out);

  // Appends what is held of a sequence cut at the end of the text, judged
  // as it stands.
  void finish(std::string& out);

 private:
  void flush_held(std::string& out);
  std::string held_;       // the start of a UTF-8 sequence, not yet complete
  std::size_t wanted_ = 0;  // the length of the sequence held_ begins
};

// text escaped as above, whole (newlines and tabs stay): for a message
// that quotes what an engine or a container printed.
std::string escaped(std::string_view text);

}  // namespace platform
