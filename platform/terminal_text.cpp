#include "platform/terminal_text.h"

#include <cstdio>

namespace platform {
namespace {

void append_escaped(unsigned char byte, std::string& out) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  out += text;
}

bool c0_or_del(unsigned char byte) { return (byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F; }

bool continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// The length of the sequence a lead byte begins; 0 for a byte that begins
// none (a continuation byte, or a lead UTF-8 never uses).
std::size_t sequence_length(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return 2;
  if (byte >= 0xE0 && byte <= 0xEF) return 3;
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  return 0;
}

// Whether the second byte of a sequence may follow its lead: no overlong
// form, no surrogate, nothing above U+10FFFF.
bool second_fits(unsigned char lead, unsigned char byte) {
  if (lead == 0xE0) return byte >= 0xA0 && byte <= 0xBF;
  if (lead == 0xED) return byte >= 0x80 && byte <= 0x9F;
  if (lead == 0xF0) return byte >= 0x90 && byte <= 0xBF;
  if (lead == 0xF4) return byte >= 0x80 && byte <= 0x8F;
  return continuation(byte);
}

// A byte on its own, outside any valid sequence.
void append_alone(unsigned char byte, std::string& out) {
  if (c0_or_del(byte) || (byte >= 0x80 && byte <= 0x9F)) {
    append_escaped(byte, out);
  } else {
    out += static_cast<char>(byte);
  }
}

}  // namespace

void TerminalText::flush_held(std::string& out) {
  for (char raw : held_) append_alone(static_cast<unsigned char>(raw), out);
  held_.clear();
  wanted_ = 0;
}

void TerminalText::escape(std::string_view bytes, std::string& out) {
  for (char raw : bytes) {
    auto byte = static_cast<unsigned char>(raw);
    if (!held_.empty()) {
      auto lead = static_cast<unsigned char>(held_[0]);
      bool fits = held_.size() == 1 ? second_fits(lead, byte) : continuation(byte);
      if (fits) {
        held_ += static_cast<char>(byte);
        if (held_.size() < wanted_) continue;
        // U+0080 to U+009F are the C1 controls.
        if (lead == 0xC2 && byte <= 0x9F) {
          append_escaped(0xC2, out);
          append_escaped(byte, out);
        } else {
          out += held_;
        }
        held_.clear();
        wanted_ = 0;
        continue;
      }
      // Cut short: what was held stands alone, and this byte is judged anew.
      flush_held(out);
    }
    if (std::size_t length = sequence_length(byte)) {
      held_ = static_cast<char>(byte);
      wanted_ = length;
    } else {
      append_alone(byte, out);
    }
  }
}

void TerminalText::finish(std::string& out) { flush_held(out); }

std::string escaped(std::string_view text) {
  TerminalText terminal;
  std::string out;
  terminal.escape(text, out);
  terminal.finish(out);
  return out;
}

}  // namespace platform
