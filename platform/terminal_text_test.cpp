// What reaches a terminal: text as it is, control characters escaped, in
// pieces of any size.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal_text.h"

TEST(TerminalText, ControlCharactersAreShownEscaped) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain text\n\tindented\n", "plain text\n\tindented\n"},
      {"\x1b]0;title\x07", "\\x1B]0;title\\x07"},                     // a window title
      {"\x1b]52;c;ZXZpbA==\x1b\\", "\\x1B]52;c;ZXZpbA==\\x1B\\"},      // a clipboard write
      {"\x1b[2J\x1b[H", "\\x1B[2J\\x1B[H"},                             // a screen clear
      {"a\rb\x7f" "c", "a\\x0Db\\x7Fc"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"\xc2\x9b" "31m", "\\xC2\\x9B31m"},                             // CSI as a UTF-8 C1 control
      {"J\xc3\xb6rg \xc2\xa9 \xce\xa9", "J\xc3\xb6rg \xc2\xa9 \xce\xa9"},  // letters and signs stay
      {"\x9b" "31m", "\\x9B31m"},                                     // CSI as a raw 8-bit byte
      {"a\x85z\x90", "a\\x85z\\x90"},                                  // NEL, DCS alone
      {"\xe2\x82\xac \xf0\x9f\x98\x80", "\xe2\x82\xac \xf0\x9f\x98\x80"},  // a sign and an emoji stay
      {"\xe2\x82" "x\x9b", "\xe2\\x82x\\x9B"},                          // a sequence cut short
      {"\xe0\x80\x9b", "\xe0\\x80\\x9B"},                               // an overlong form is no letter
      {"caf\xe9 \xa0", "caf\xe9 \xa0"},                                 // Latin-1 letters stay
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {1u, 2u, 3u, 100u}) {
      platform::TerminalText terminal;
      std::string out;
      for (std::size_t at = 0; at < c.in.size(); at += piece)
        terminal.escape(std::string_view(c.in).substr(at, piece), out);
      terminal.finish(out);
      EXPECT_EQ(out, c.out) << c.in << " in pieces of " << piece;
    }
  }
}

TEST(TerminalText, AQuotedLineIsEscapedWhole) {
  const char line[] = "{\"State\":\"\x1b[2J\0\x07\"}\n";
  EXPECT_EQ(platform::escaped(std::string_view(line, sizeof line - 1)),
            "{\"State\":\"\\x1B[2J\\x00\\x07\"}\n");
  EXPECT_EQ(platform::escaped("ends in a lead \xc2"), "ends in a lead \xc2");
}
