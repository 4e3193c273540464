// Where the random generator's state lies beside a key file.
#pragma once

#include <string>

namespace operations {

// "prnd.db3" in the folder of `key_path`; the bare name without a folder.
std::string prnd_path_beside(const std::string& key_path);

}  // namespace operations
