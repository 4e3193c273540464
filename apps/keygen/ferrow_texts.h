// The key generation program's result-code texts (its rows laid over the
// shared table) and its operation log (a 2048-character entry buffer).
#pragma once

#include <cstddef>

#include "apps/keygen/ferrow_settings.h"

namespace keygen {

inline constexpr std::size_t log_entry_cut = 2047;

// Sets the texts' overlay and the log from the settings; once, at start-up.
void configure_ferrow_texts(const FerrowSettings& settings);

}  // namespace keygen
