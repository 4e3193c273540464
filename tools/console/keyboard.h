// The prompts' keyboard routines over the console: a yes/no on Enter or
// ESC, and one typed line with its echo (masked for passwords).
#pragma once

#include <string>

#include "operations/keys/secret_text.h"

namespace console {

class Tool;

constexpr int key_enter = 13;
constexpr int key_line_feed = 10;
constexpr int key_backspace = 8;
constexpr int key_space = 32;
// The first code of a cursor key (0 is the other); its second code is
// thrown away, so that an arrow key is no character of a line.
constexpr int key_extended = 0xE0;

// Reads keys until Enter (prints "\n", 1) or ESC (prints " - нажат ESC\n",
// 0). A console that cannot be read counts as ESC.
int confirm_key(Tool& tool);

// Reads one line of at most `max` characters (below 200) into `line`,
// whose text is its start: true, or false after ESC, or a console that
// cannot be read, has printed "Пароль неверен!" ("Ввод неверен!" for a line
// that is not secret). A secret line echoes "*" and its Cyrillic letters
// become the Latin letters of the same keys.
bool read_line(Tool& tool, operations::SecretText& line, int max, bool secret);

// read_line that ends the run with 100 where it gives false, and for a
// `max` of 200 or more.
void input_line(Tool& tool, operations::SecretText& line, int max, bool secret);

// Every Cyrillic letter of the Russian keyboard layout becomes the Latin
// letter on the same key ("ф" -> "a"); ё stays.
void map_layout_to_latin(std::string& utf8);

}  // namespace console
