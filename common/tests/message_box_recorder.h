// Records the message boxes shown while it lives; each is answered OK.
#pragma once

#include <vector>

#include "platform/message_box.h"

class MessageBoxRecorder {
 public:
  MessageBoxRecorder() {
    previous_ = platform::set_message_box_hook([this](const platform::MessageBoxCall& call) {
      boxes.push_back(call);
      return platform::answer_ok;
    });
  }
  ~MessageBoxRecorder() { platform::set_message_box_hook(previous_); }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  std::vector<platform::MessageBoxCall> boxes;

 private:
  platform::MessageBoxHook previous_;
};
