// The random generator's key: where its state lies beside a key file, and
// the steps that make sure the generator is keyed (a key that exists, one
// read from the carrier or the flash drive, or a new one from the user's
// input, written where it belongs), talking through the program's prompter.
#pragma once

#include <string>

#include "core/binding/core_table.h"
#include "operations/keys/prompter.h"

namespace operations {

// "prnd.db3" in the folder of `key_path`; the bare name without a folder.
std::string prnd_path_beside(const std::string& key_path);

// The program's texts of the steps; "{}" stands for the carrier's label
// (the error text: the code, its meaning, the label).
struct GeneratorKeyTexts {
  std::string main_key_label;          // the carrier of the main key
  std::string sign_key_label;          // the carrier of the signature key
  std::string attach_tablet;           // a tablet to read the key from
  std::string insert_token;            // likewise the token
  std::string enter_or_escape;         // {} the request above
  std::string read_from_carrier;       // read; waits for the user
  std::string insert_flash;            // a flash drive to read from; waits
  std::string read_from_flash;         // read
  std::string making_new_key;          // {} {}: the label twice
  std::string cancelled;               // the user ended the new key's input
  std::string attach_tablet_to_write;  // a tablet to write the new key to
  std::string insert_token_to_write;   // likewise the token
  std::string enter_to_go_on;          // {} the request above; waits
  std::string not_for_generator;       // a TM1992 cannot keep the key
  std::string written;                 // written; waits
  std::string write_failed;            // waits
  std::string error;                   // {} code, {} its text, {} label; waits
  std::string given_up;                // waits

};

// What a program with boxes shows besides the texts, and the steps that
// go otherwise there. An empty text is not shown.
struct GeneratorKeyBoxes {
  struct Captions {
    std::string flash;                // {} the generator file's path
    std::string new_key;
    std::string cancelled;
    std::string not_written;
    std::string not_for_generator;
    std::string written;
    std::string write_failed_file;    // {} the generator file's path
    std::string write_failed_carrier;
    std::string error;
    std::string given_up;
  } captions;
  bool ask_before_new_key = false;        // making_new_key is a question; Cancel gives up
  bool tell_write_request = true;         // the write request told before the wait
  bool seeding_8_is_error = false;        // 8 from the seeding is an error, not a write
  bool write_failed_cancel_ends = false;  // Cancel after write_failed: 1 without given_up
  std::string not_written_tablet;         // when set: Cancel of the write wait tells it and gives 1
  std::string not_written_token;
};

// Makes sure the generator of `context` is keyed: 0, or 1 after the texts
// tell the user the keys are not made. `carrier` 1 is a tablet, else the
// token; `key_path` is the key file's (empty for a tablet or token).
int init_prnd_key(const binding::CoreTable& core, cr_handle context, Prompter& prompter, const GeneratorKeyTexts& texts,
                  bool for_main_key, int carrier, const std::string& key_path);
int init_prnd_key(const binding::CoreTable& core, cr_handle context, Prompter& prompter, const GeneratorKeyTexts& texts,
                  const GeneratorKeyBoxes& boxes, bool for_main_key, int carrier, const std::string& key_path);

}  // namespace operations
