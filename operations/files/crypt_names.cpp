/*
 * Builds an output path in two steps: first the folder, then the ending, where taking off the
 * opposite ending goes before adding one.
 */
#include "operations/files/crypt_names.h"

#include "operations/files/path_parts.h"

namespace operations {
namespace {

const char cry_ending[] = ".CRY";
const char decry_ending[] = ".DECRY";

bool ends_with(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The output path: the input's name in `folder`, or the input path.
std::string output_base(bool use_folder, const std::string& folder, const std::string& input) {
  if (!use_folder) return input;
  const std::size_t cut = last_separator(input);
  // The folder is joined as it stands: "D:\out\" and "C:\in\a.txt" give "D:\out\a.txt".
  return folder + (cut == std::string::npos ? input : input.substr(cut + 1));
}

}  // namespace

std::string encrypted_name(const CryptNaming& naming, const std::string& input) {
  std::string output = output_base(naming.cry_use_dir, naming.cry_dir, input);
  // sizeof counts the null, so the least length is 7 + 1 = 8: "ab.DECRY" becomes "ab". The length
  // covers the folder too.
  if (naming.decry_ext && output.size() >= sizeof decry_ending + 1 && ends_with(output, decry_ending))
    output.resize(output.size() - (sizeof decry_ending - 1));
  else if (naming.cry_ext)
    output += cry_ending;
  return output;
}

std::string decrypted_name(const CryptNaming& naming, const std::string& input) {
  std::string output = output_base(naming.decry_use_dir, naming.decry_dir, input);
  // Here the least length is 6: "ab.CRY" becomes "ab", while a bare "a.CRY" can only gain
  // ".DECRY".
  if (naming.cry_ext && output.size() >= sizeof cry_ending + 1 && ends_with(output, cry_ending))
    output.resize(output.size() - (sizeof cry_ending - 1));
  else if (naming.decry_ext)
    output += decry_ending;
  return output;
}

}  // namespace operations
