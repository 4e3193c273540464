/*
 * Loads the signature key by one of three routes, then keys the generator and asks the core for
 * the signer's identifier. load_sign_key first makes the checks that need no key; load_key picks
 * the route, and the helpers share one SignKeyLoading, where the core puts the key handle and the
 * identifier. Each later step runs only while the result is done. A failure closes a key already
 * opened, so loaded.key is set on success alone.
 */
#include "operations/keys/sign_key_loading.h"

#include "core/result_codes.h"
#include "operations/files/core_text.h"
#include "operations/files/file_checks.h"
#include "operations/keys/master_key_record.h"

namespace operations {
namespace {

constexpr int password_tries = 3;
// The room the core is given for a carrier's number and for identifiers.
constexpr int tablet_number_size = 30, sign_key_id_size = 40, file_key_id_size = 33, signer_id_size = 80;
// cr_read_skey_mk's codes for the record's file and the key's file.
constexpr int result_record_file_fault = 13, result_key_file_fault = 15;

struct SignKeyLoading {
  const binding::CoreTable& core;
  cr_handle context;
  Prompter& prompter;
  const SignKeyPlace& place;
  const SignKeyTexts& texts;
  cr_handle key = 0;
  // The loads are told a capacity of 40 or 33 and cr_elgkey_getid the full 80, all for this one
  // buffer.
  char id[signer_id_size] = {};

  // Hands `result` back unchanged, so a caller can return it in one line, or drop it and go on to
  // tell the details.
  KeyResult fail(const std::string& log_text, const std::string& text, KeyResult result) {
    prompter.log(log_text);
    prompter.tell(text);
    return result;
  }
};

// The attempts of a key on a tablet or token, with or without the
// master-key record.
KeyResult load_from_tablet(SignKeyLoading& load, const SecretText* record) {
  int result = 0;
  for (int attempt = 0; attempt < tablet_attempts; ++attempt) {
    load.prompter.tell(load.texts.attach_tablet);
    unsigned char number[tablet_number_size];
    const KeyResult attached =
        wait_for_tablet(load.core, load.context, load.prompter, load.texts.wait, number, tablet_number_size);
    // A wait that does not end well ends the whole load; only a failed read goes on to the next
    // attempt.
    if (!attached.done()) return attached;
    // Both sizes go to the core by pointer, so they are set afresh for each attempt.
    int length = tablet_number_size;
    int id_size = sign_key_id_size;
    if (record != nullptr)
      result = load.core.cr_load_elgkey_mk(load.context, record->text().data(), mk_record_size, nullptr, 0, number,
                                           &length, load.id, &id_size, &load.key);
    else
      result = load.core.cr_load_elgkey(load.context, nullptr, 0, nullptr, 0, number, &length, load.id, &id_size,
                                        &load.key);
    load.prompter.tell(load.texts.attempt_end);
    if (result == 0) return {};
  }
  return load.fail(load.texts.log_tablet_unreadable, load.texts.tablet_unreadable, {KeyEnd::failed, result});
}

KeyResult load_under_master_key(SignKeyLoading& load) {
  const SignKeyPlace& place = load.place;
  const SignKeyTexts& texts = load.texts;
  SecretText record;
  // Read before the carrier is looked at, since both routes need the record. With a carrier a
  // failure ends the load at once; with a file its code joins the core's codes below.
  int result = read_mk_record(place.record_path, record);
  if (place.carrier != 0) {
    if (result != 0)
      return load.fail(fill_text(texts.log_record_unreadable, {place.record_path}),
                       fill_text(texts.record_unreadable, {place.record_path}), {KeyEnd::failed, result});
    return load_from_tablet(load, &record);
  }
  if (result == 0) {
    int id_size = sign_key_id_size;
    result = load.core.cr_read_skey_mk(load.context, record.text().data(), mk_record_size,
                                       core_path(place.key_path).c_str(), load.id, &id_size, &load.key);
  }
  if (result == 0) return {};
  load.fail(texts.log_key_unreadable, texts.key_unreadable, {});
  // A record that does not open gives 13 without the core being called; a short one gives 18,
  // which gets the general message only.
  if (result == result_record_file_fault) load.prompter.tell(texts.record_file_fault);
  if (result == result_key_file_fault) load.prompter.tell(texts.key_file_fault);
  if (result == CR_ERR_KEY_PASSWORD) load.prompter.tell(texts.record_decrypt_fault);
  return {KeyEnd::failed, result};
}

KeyResult load_with_password(SignKeyLoading& load) {
  const std::string& key_path = load.place.key_path;
  const SignKeyTexts& texts = load.texts;
  // Checked before the prompt, so that the user is not asked for the password of a file that does
  // not open.
  if (file_openable(key_path) != 0) {
    load.fail(fill_text(texts.log_key_file_missing, {key_path}), fill_text(texts.key_file_missing, {key_path}), {});
    load.prompter.tell(fill_text(texts.key_load_error, {std::to_string(CR_ERR_OPEN_FILE)}));
    return {KeyEnd::failed, CR_ERR_OPEN_FILE};
  }
  const PasswordAsk ask = {texts.password_prompt, key_password_max, password_tries};
  const int result =
      load_key_with_password(load.core, load.context, load.prompter, ask, key_path, load.id, file_key_id_size, &load.key);
  if (result == 0) return {};
  if (result == result_cancelled) return {KeyEnd::cancelled, 0};
  return load.fail(texts.log_password_failed, texts.password_failed, {KeyEnd::refused, result});
}

// The master key setting is looked at first: with under_master_key set and carrier 1, the tablet
// is read with the record.
KeyResult load_key(SignKeyLoading& load) {
  if (load.place.under_master_key) return load_under_master_key(load);
  if (load.place.carrier != 0) return load_from_tablet(load, nullptr);
  return load_with_password(load);
}

}  // namespace

KeyResult load_sign_key(const binding::CoreTable& core, const Asn1Table& asn1, cr_handle context, Prompter& prompter,
                        const SignKeyPlace& place, const SignKeyTexts& texts, SignKey& loaded) {
  if (place.carrier == 0 && !on_removable_drive(prompter, texts.removable, place.key_path)) return {KeyEnd::setup, 0};
  if (place.cms) {
    const KeyResult read = load_user_certs(asn1, prompter, texts.certificates, place.user_cert_mask, loaded.certificates);
    if (!read.done()) return read;
  }
  SignKeyLoading load{core, context, prompter, place, texts};
  KeyResult result = load_key(load);
  // The generator step gets the key's path only when the key came from a file; with a carrier it
  // gets an empty one.
  if (result.done() && init_prnd_key(core, context, prompter, texts.generator, false, place.carrier,
                                     place.carrier == 0 ? place.key_path : std::string()) != 0)
    result = load.fail(texts.log_generator_failed, texts.generator_failed, {KeyEnd::refused, 0});
  if (result.done() && load.key != 0) {
    // The identifier kept is the one from this call, written over what the load left in load.id.
    int size = signer_id_size;
    const int got = core.cr_elgkey_getid(context, load.key, load.id, &size);
    if (got != 0) {
      prompter.tell(fill_text(texts.key_load_error, {std::to_string(got)}));
      result = {KeyEnd::failed, got};
    } else {
      loaded.signer_id = id_from_core(load.id);
    }
  }
  if (!result.done()) {
    // Needed when the key loaded but the generator or the identifier then failed.
    if (load.key != 0) core.cr_elgkey_close(context, load.key);
    return result;
  }
  loaded.key = load.key;
  return result;
}

}  // namespace operations
