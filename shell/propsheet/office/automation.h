// The automation interface the stamps are replayed over: objects reached by
// dispatch identifier, with property reads and writes and method calls.
// On Windows it is IDispatch (win/dispatch_driver.h); tests record it.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace propsheet::automation {

enum class Call { get, put, method };

class Object;
// The last holder of an object releases it.
using ObjectRef = std::shared_ptr<Object>;

// One argument or result. Arguments go in the order the call takes them.
struct Value {
  enum class Kind { empty, boolean, short_int, whole, text, omitted, object };
  Kind kind = Kind::empty;
  std::int32_t number = 0;  // boolean (0 or 1), short_int, whole
  std::string text;         // UTF-8
  ObjectRef object;
  bool by_reference = false;

  static Value flag(bool on) { return make(Kind::boolean, on ? 1 : 0); }
  // A flag given as a two-byte integer, 1 or 0.
  static Value short_flag(bool on) { return make(Kind::short_int, on ? 1 : 0); }
  static Value integer(std::int32_t number) { return make(Kind::whole, number); }
  static Value string(std::string text) {
    Value value = make(Kind::text, 0);
    value.text = std::move(text);
    return value;
  }
  // An argument left out (the error value "parameter not found").
  static Value missing() { return make(Kind::omitted, 0); }
  static Value make(Kind kind, std::int32_t number) {
    Value value;
    value.kind = kind;
    value.number = number;
    return value;
  }
  Value reference() const {
    Value copy = *this;
    copy.by_reference = true;
    return copy;
  }
};

// A failing call: the text the application or the system gave.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Object {
 public:
  virtual ~Object() = default;
  // The call's result (empty when it gives none); throws Failure.
  virtual Value invoke(std::int32_t id, Call call, const std::vector<Value>& arguments) = 0;

  Value get(std::int32_t id, const std::vector<Value>& arguments = {}) { return invoke(id, Call::get, arguments); }
  void put(std::int32_t id, const Value& value) { invoke(id, Call::put, {value}); }
  Value call(std::int32_t id, const std::vector<Value>& arguments = {}) { return invoke(id, Call::method, arguments); }
  // A property read or method call whose result must be an object; throws
  // Failure when it is not.
  ObjectRef get_object(std::int32_t id, const std::vector<Value>& arguments = {});
  ObjectRef call_object(std::int32_t id, const std::vector<Value>& arguments = {});
  // A property read whose result must be a number.
  std::int32_t get_number(std::int32_t id);
};

// Starts applications by programmatic identifier.
class Starter {
 public:
  virtual ~Starter() = default;
  // Readies the system's automation support for this thread; false when it
  // cannot be.
  virtual bool initialize() = 0;
  // The application's object, or null when it is not installed or does not start.
  virtual ObjectRef create(const std::string& program_id) = 0;
};

}  // namespace propsheet::automation
