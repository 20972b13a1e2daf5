// Reading "sin.tab" and "cos.tab" at start-up.
//
// A file is read as one item of 1440 bytes. A short file fills only its
// leading entries and leaves the rest 0, with a one-line warning; a file
// that cannot be opened or read (missing, a directory, a FIFO or device, no
// permission), or that holds an entry outside -256..256, is replaced by the
// table computed by the generator's own rule, with a one-line note naming
// the first bad entry. Both lines go to standard error.
#pragma once

#include <string>

#include "dorvex/trig.h"
#include "platform/machine/machine.h"

namespace dorvex {

enum class TableSource { file, short_file, computed };

inline constexpr const char* sin_table_name = "sin.tab";
inline constexpr const char* cos_table_name = "cos.tab";

// Fills table from the file at path; name is the file's name for messages.
TableSource load_table_file(const std::string& path, const char* name, Wave wave,
                            int32_t (&table)[table_entries]);

// Once, during set-up: "sin.tab" then "cos.tab", found through the machine's
// data path (current folder, then the data folder beside the executable).
void load_tables(const platform::Machine& machine, TrigTables& tables);

}  // namespace dorvex
