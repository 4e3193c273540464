#include "operations/keys/generator_key.h"

#include "operations/files/path_parts.h"

namespace operations {

std::string prnd_path_beside(const std::string& key_path) {
  const std::size_t cut = last_separator(key_path);
  return (cut == std::string::npos ? std::string() : key_path.substr(0, cut + 1)) + "prnd.db3";
}

}  // namespace operations
