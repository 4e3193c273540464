/*
 * Gives access to a Name field through the slot that holds its CHOICE value. One function hands
 * out the RDNSequence list inside, building what is missing; the other replaces the whole CHOICE
 * by a copy. Replacing the field frees the old list, so a pointer obtained earlier must not be
 * used afterwards.
 */
#include "asn1/names/name_field.h"

#include "asn1/asn1_result.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/names/name_types.h"

namespace asn1 {

int name_field(void** slot, Asn1List** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  auto* choice = static_cast<Asn1ChoiceValue*>(*slot);
  if (choice == nullptr) {
    choice = static_cast<Asn1ChoiceValue*>(allocate_node(sizeof(Asn1ChoiceValue)));
    if (choice == nullptr) return ASN1_ERR_NO_MEMORY;
    *slot = choice;
  }
  // A node allocated just above goes through these tests too, which relies on allocate_node
  // returning zeroed memory.
  if (choice->index != 0) return ASN1_ERR_CHOICE;
  if (choice->value == nullptr) {
    const int result = create_value(&kRdnSequenceDescriptor, &choice->value, true);
    if (result != ASN1_OK) return result;
  }
  *out = static_cast<Asn1List*>(choice->value);
  return ASN1_OK;
}

int set_name_field(void** slot, const Asn1List* name) {
  if (name == nullptr) return ASN1_ERR_PARAM;
  void* copy = nullptr;
  // Copied before the old field is freed, so name may be the field's own list and a failure leaves
  // the field unchanged.
  int result = copy_value(&kRdnSequenceDescriptor, name, &copy);
  if (result != ASN1_OK) return result;
  auto* choice = static_cast<Asn1ChoiceValue*>(allocate_node(sizeof(Asn1ChoiceValue)));
  if (choice == nullptr) {
    free_value(&kRdnSequenceDescriptor, copy);
    return ASN1_ERR_NO_MEMORY;
  }
  choice->index = 0;
  choice->value = copy;
  free_value(&kNameDescriptor, *slot);
  *slot = choice;
  return ASN1_OK;
}

}  // namespace asn1
