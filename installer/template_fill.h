// The installer's templates: texts in which each "%s" takes the next
// argument and "%%" stands for one percent sign. Any other '%' directive,
// or more places than arguments, makes the template unusable; fewer
// places than arguments are fine (the rest go unused).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace installer {

// The filled text; nothing when the template is unusable.
std::optional<std::string> fill_template(const std::string& text, const std::vector<std::string>& arguments);

// The same argument `count` times.
std::vector<std::string> repeated(const std::string& argument, std::size_t count);

// Arguments the installer gives each template.
constexpr std::size_t registry_key_places = 28;
constexpr std::size_t registr2_places = 27;
constexpr std::size_t install_reg_places = 13;
constexpr std::size_t uninstall_places = 53;

// The folder as a registry-file string: each backslash doubled.
std::string registry_escaped(const std::string& folder);

// testhash.cmd's two arguments: the drive ("X:" when the folder's second
// character is ':', else empty) and the folder in quotation marks with each
// '%' doubled, so that cmd.exe reads it back as it is.
std::vector<std::string> batch_arguments(const std::string& folder);

// registr2.key from the unfilled registry.key: the machine key's header,
// then each line (through its CR and an LF after it) that holds "%s", then
// whatever follows the last CR.
std::string registr2_template(const std::string& registry_key);

// install.reg's end unless the kind is update in place: the user's
// settings deleted.
extern const char user_settings_removal[];

}  // namespace installer
