// Whether extraction replaced a file in use (its old copy goes at the next
// restart of Windows); set by UnRAR's file creation, which the installer's
// patch routes through CreateReplacingLocked.
#pragma once

namespace installer {

bool extraction_replaced_files();

}  // namespace installer
