// The printed form of a public key, filled into an RTF template: the key
// record's 256 bytes as sixteen hex lines, the control value (the first
// eight bytes of the record's GOST R 34.11-94 digest, which the caller
// computes), the owner's texts, the key identifier and the carrier's
// number. The key generation program prints it for a new key, the settings
// program for a registered one.
//
// The template's RTF source must hold, as plain text: sixteen
// "12 34 56 78 12 34 56 78 12 34 56 78 12 34 56 78"; "1234 5678 1234 5678";
// the identifier line "Идентификатор: _идентификатор_будет_здесь_" and the
// tablet line "Номер таблетки: _номер_будет_здесь_", each letter a \'xx
// escape of its code-page-1251 byte; after the tablet line one more
// "_номер_будет_здесь_" so written; optionally "_FIO_", "_Dolzhnost_" and
// "_Organizatsija_".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

inline constexpr int form_record_size = 256;
inline constexpr int form_number_size = 8;

// Format errors: the hex line 1-16 that is missing, or one of these.
inline constexpr int form_no_control_value = 20;
inline constexpr int form_no_number_marker = 21;
inline constexpr int form_no_identifier_line = 100;
inline constexpr int form_no_tablet_line = 101;

struct PublicKeyForm {
  const std::uint8_t* record = nullptr;          // form_record_size bytes
  std::uint8_t digest_head[8] = {};              // the record's digest, first eight bytes
  std::string identifier;                        // code page 1251
  const std::uint8_t* carrier_number = nullptr;  // form_number_size bytes; none: the tablet line goes
  std::string full_name;                         // code page 1251, each
  std::string position;
  std::string organisation;
  // What the identifier and tablet lines are searched with in front (the
  // template's "\par " for a program that replaces the paragraph mark
  // too); it is kept in front of what replaces them.
  std::string line_prefix;
};

// Fills `text` (the template's source) in place, in the order the markers
// are listed above. 0, or the first format error (the text then partly
// filled, and not to be written).
int FillPublicKeyForm(std::string& text, const PublicKeyForm& form);

// The two parts of the form the settings program's key card fills too:
// the sixteen hex lines and the control value (0, the line 1-16 missing,
// or form_no_control_value); the identifier line and the tablet line
// (form_no_identifier_line, form_no_tablet_line).
int FillKeyRecordLines(std::string& text, const std::uint8_t* record, const std::uint8_t (&digest_head)[8]);
int FillIdentifierLines(std::string& text, const PublicKeyForm& form);

// The template's identifier line, tablet line and number marker as they
// stand in its source.
std::string PublicKeyFormIdentifierLine();
std::string PublicKeyFormTabletLine();
std::string PublicKeyFormNumberMarker();

}  // namespace common
