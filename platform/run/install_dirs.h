// Where an installed suite keeps its data files: relative to the folder of
// the executable (so a moved install or an unpacked tarball works), and
// the absolute folder the build was configured for. The build defines both
// for the files that include this; the defaults are those of /usr/local.
#pragma once

#ifndef SUITE_RELATIVE_DATA_DIR
#define SUITE_RELATIVE_DATA_DIR "../share/vesa_suite"
#endif
#ifndef SUITE_INSTALLED_DATA_DIR
#define SUITE_INSTALLED_DATA_DIR "/usr/local/share/vesa_suite"
#endif
