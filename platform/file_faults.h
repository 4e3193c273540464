// Faults the tests inject into file writing: the Nth write, flush-and-sync
// or rename from now on fails, so that every writer's cleanup can be shown
// on every system, in process; and the Nth read (through read_some) finds
// the file ended, as one cut short under its reader would. Untouched,
// nothing ever fails.
#pragma once

namespace platform {

// create: a file's creation where a writer asks for it by hand (the
// installer's extraction); truncate: a file's end moved back.
enum class FileStep { write, sync, rename, read, create, truncate };

// Makes the `nth` (from 1) coming call of `step` fail, once; 0 disarms it.
// Arming one step disarms the others and restarts the count.
void file_fault_arm(FileStep step, int nth);
void file_fault_disarm();

// Whether the armed fault has fired since it was armed.
bool file_fault_fired();

// Counts a call of `step`; true when this is the one that is to fail.
bool file_fault_due(FileStep step);

}  // namespace platform
