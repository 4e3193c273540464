// Which Office application a document belongs to, whatever signature blocks
// follow it: read from the document's own layout (RTF's opening, the zip
// directory's part names, the compound file's stream and class names).
#pragma once

#include <cstdint>
#include <string>

#include "core/binding/core_table.h"

namespace propsheet {

enum OfficeType : int {
  office_unknown = 0,
  office_word = 1,            // a compound Word document, or RTF
  office_excel_compound = 2,  // an Excel workbook in a compound file
  office_excel_zip = 3,       // an Excel workbook in the zip-based format
  office_word_zip = 4,        // a Word document in the zip-based format
};

// The most blocks looked past at the end of a document.
constexpr int office_blocks_limit = 100;

// The type of the document at `path` whose last `appended` bytes are
// signature blocks, which are not looked at. Files under 100 bytes, and any
// that cannot be read, are unknown.
int DetectOfficeType(const std::string& path, std::int64_t appended);

// The same past the document's own blocks (at most office_blocks_limit).
int DetectOfficeType(const binding::CoreTable& core, const std::string& path);

}  // namespace propsheet
