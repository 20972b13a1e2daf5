// Options kept in a file, with the options' own names, read before the
// command line, which wins:
//
//     # comments and blank lines are skipped
//     scale = 2
//     fullscreen = true
//     [dorvex]            # what follows holds for dorvex only
//     mouse-scale = 0.5
//
// An entry in the program's section replaces the entries of that name
// before any section; within one section a name is given once, unless its
// option is one that repeats (screenshot, key).
//
// The file is the one --config names, or else, for a run in a window, the
// user's own: $XDG_CONFIG_HOME/vesa_suite/config (~/.config when unset).
// Headless runs, --verify and --bench read no file unless --config names
// one, so they stay the same on every machine. It is read as data files are
// (file_read.h): a FIFO, a device or a folder is refused at once, and a
// file longer than 1 MiB is refused unread.
#pragma once

#include <string>

#include "platform/run/options.h"

namespace platform {

// The user's file, or empty when no home folder is known.
std::string user_config_path();

// parse_options, with the config file's entries for every option the
// command line does not name. A bad entry ends the run with status 2 and
// one line naming the file and line. options.config_path is the file read.
ParsedOptions parse_options_and_config(int argc, const char* const* argv, const char* program_name,
                                       const ProgramHelp& help = {});

}  // namespace platform
