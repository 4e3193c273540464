/*
 * Stands in for an office application by answering each call from a few fixed rules and writing it
 * down. RecordingStarter makes the application object, and invoke makes a further object for each
 * answer that is one, with a path longer by that call. All of them share one Recording, which
 * holds the counters, the transcript and the writes, and so outlives the objects when a test
 * checks that none is left.
 */
#include "recording_automation.h"

#include <cstdio>

namespace propsheet_test {
namespace {

using automation::Value;

std::string hex(int id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(id));
  return text;
}

// The separator depends on out being non-empty, which holds because value_text never returns an
// empty text.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
  return out;
}

class RecordingObject : public automation::Object {
 public:
  // number_ is drawn from recording_, so recording_ must stay declared before it. The first object
  // made is #0 and the next #1, across all programs started on the same recording.
  RecordingObject(std::shared_ptr<Recording> recording, std::string path, bool excel)
      : recording_(std::move(recording)), path_(std::move(path)), excel_(excel), number_(next_number()) {
    ++recording_->live;
  }
  ~RecordingObject() override { --recording_->live; }

  Value invoke(std::int32_t id, automation::Call call, const std::vector<Value>& arguments) override {
    std::vector<std::string> texts;
    for (const Value& argument : arguments) texts.push_back(value_text(argument));
    const char* kind = call == automation::Call::get ? "get" : call == automation::Call::put ? "put" : "call";
    std::string line = "#" + std::to_string(number_) + " " + kind + " " + hex(id) + "(" + joined(texts) + ")";
    // Counted before comparing, so the first call is 1 and a fail_call of 0 never matches. The
    // failing call is in the transcript, but it stores no write and makes no object.
    if (++recording_->calls == recording_->fail_call) {
      recording_->transcript.push_back(line + " -> failed");
      throw automation::Failure("Сбой вызова " + hex(id));
    }
    Value result;
    if (call == automation::Call::put) {
      // Only the first argument is kept, and a later write to the same path and id replaces it;
      // the transcript still shows both.
      recording_->writes[path_ + "=" + hex(id)] = texts.empty() ? "" : texts[0];
    } else if (int number = 0; answers_number(id, number)) {
      // Numbers are tried before objects, since gives_object accepts every get and would otherwise
      // answer a count with an object.
      result = Value::integer(number);
    } else if (gives_object(id, call)) {
      // From the application, whose path is "", a get of 0x23c without arguments gives the path
      // ".0x23c()".
      auto child = std::make_shared<RecordingObject>(recording_, path_ + step(id, texts), excel_);
      result.kind = Value::Kind::object;
      result.object = child;
    }
    if (result.kind == Value::Kind::object)
      line += " -> #" + std::to_string(static_cast<RecordingObject&>(*result.object).number_);
    else if (result.kind == Value::Kind::whole)
      line += " -> " + std::to_string(result.number);
    recording_->transcript.push_back(line);
    return result;
  }

 private:
  int next_number() { return recording_->made++; }

  bool ends_with(const std::string& tail) const {
    // The length is checked first: for a path shorter than the tail the subtraction would wrap
    // round and compare would throw.
    return path_.size() >= tail.size() && path_.compare(path_.size() - tail.size(), tail.size(), tail) == 0;
  }

  bool answers_number(int id, int& number) const {
    if (!excel_) {
      number = 0;
      return id == 0x1F9;
    }
    if (id == 0x101) number = recording_->first_row;
    else if (id == 0x76 && ends_with(step(0x1EE))) number = recording_->sheets;
    else if (id == 0x76 && ends_with(step(0x102))) number = recording_->rows;
    else return false;
    return true;
  }

  bool gives_object(int id, automation::Call call) const {
    if (call == automation::Call::get) return true;
    // Calls other than a get return an object just for these ids; the rest leave an empty value
    // and a transcript line without an arrow.
    return excel_ ? id == 0x2AA : id == 0xF || id == 0;
  }

  std::shared_ptr<Recording> recording_;
  std::string path_;
  bool excel_;
  int number_;
};

}  // namespace

// An omitted argument and an empty value give different texts, so a test can tell them apart. A
// text "abc" by reference becomes "&BSTR abc".
std::string value_text(const Value& value) {
  std::string text = value.by_reference ? "&" : "";
  switch (value.kind) {
    case Value::Kind::boolean: return text + "BOOL " + std::to_string(value.number);
    case Value::Kind::short_int: return text + "I2 " + std::to_string(value.number);
    case Value::Kind::whole: return text + "I4 " + std::to_string(value.number);
    case Value::Kind::text: return text + "BSTR " + value.text;
    case Value::Kind::omitted: return text + "MISSING";
    case Value::Kind::object: return text + "OBJECT";
    case Value::Kind::empty: break;
  }
  return text + "EMPTY";
}

// The arguments are texts as value_text writes them, and the id is in lower-case hex: step(0x2AA,
// {"I4 1"}) is ".0x2aa(I4 1)".
std::string step(int id, const std::vector<std::string>& arguments) { return "." + hex(id) + "(" + joined(arguments) + ")"; }

propsheet::StampInputs sample_stamp_inputs(int rows) {
  propsheet::StampInputs in;
  in.document = sample_document;
  in.operator_name = "Петров";
  in.version = "Торвекс 4.2";
  in.checked_at = {{8, 3, 2026}, 9, 5, 7};
  const propsheet::SignatureRow signers[] = {
      {"Иванов И.И.", "истинная"}, {"=HYPERLINK(\"http://x\")", "ложная!"}, {"USER0001", "истинная"}};
  // More than three rows give three, zero or fewer give none; the bound has to follow the size of
  // signers.
  for (int i = 0; i < rows && i < 3; ++i) in.rows.push_back(signers[i]);
  return in;
}

automation::ObjectRef RecordingStarter::create(const std::string& program_id) {
  // Noted before the installed check, so an attempt at a missing program shows too. Creating is
  // not counted in calls, so fail_call cannot hit it; a missing program is a null result.
  recording->transcript.push_back("create " + program_id);
  if (installed.count(program_id) == 0) return nullptr;
  return std::make_shared<RecordingObject>(recording, "", program_id == "Excel.Application");
}

}  // namespace propsheet_test
