/*
 * Wraps the raw automation calls so that callers get a result of the expected type or a Failure
 * naming the call's identifier.
 */
#include "shell/propsheet/office/automation.h"

namespace propsheet::automation {
namespace {

ObjectRef object_of(const Value& value, std::int32_t id) {
  // The kind alone is not enough: an object value may hold a null reference, which callers would
  // then dereference.
  if (value.kind != Value::Kind::object || !value.object)
    throw Failure("the call " + std::to_string(id) + " gave no object");
  return value.object;
}

}  // namespace

ObjectRef Object::get_object(std::int32_t id, const std::vector<Value>& arguments) {
  return object_of(get(id, arguments), id);
}

ObjectRef Object::call_object(std::int32_t id, const std::vector<Value>& arguments) {
  return object_of(call(id, arguments), id);
}

std::int32_t Object::get_number(std::int32_t id) {
  const Value value = get(id);
  // A boolean also uses the number field but is refused here.
  if (value.kind != Value::Kind::whole && value.kind != Value::Kind::short_int)
    throw Failure("the call " + std::to_string(id) + " gave no number");
  return value.number;
}

}  // namespace propsheet::automation
