// "Вычислить КЗ": the control value of the administrators' base computed
// from a file and written to "hash.adm" on a drive the user chooses, or
// to the control-value page of a tablet or the token.
#pragma once

#include <string>

#include "apps/settings/tollend_state.h"
#include "common/dialog_view.h"
#include "operations/keys/control_value.h"

namespace settings {

enum class ValuePlace { file = 0, tablet = 1, token = 2 };

// Longest path of the file whose value is computed, and of the chosen
// "hash.adm".
inline constexpr std::size_t value_file_limit = 531;

// The text shown with a value written to a carrier: the path, then the
// bytes 0-15 and 16-31 each as "%02X ", a line each.
std::string control_value_text(const std::string& path, const unsigned char (&value)[operations::control_value_size]);

// Whether a carrier of this family may hold the control value.
bool control_value_family(int family);

// Reports in boxes; nothing is written unless the value was computed.
void ComputeControlValue(common::DialogView& view, TollendState& state, const std::string& path, ValuePlace place);

}  // namespace settings
