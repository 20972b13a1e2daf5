// The browser build writes no PNG files: the page makes its screenshots
// itself (the browser's deflate), from the picture page_screenshot hands it.
#include "platform/run/png_file.h"

namespace platform {

bool write_png_file(std::FILE*, const Picture&) { return false; }

}  // namespace platform
