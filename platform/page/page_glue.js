// The C++ side's calls into the page (see page_glue.h). The page's script
// (page.js) puts its handlers in Module.page before the program loads.
mergeInto(LibraryManager.library, {
  page_present: function (rgba, width, height) {
    Module.page.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
  },
  page_presents_indexed: function () {
    return Module.page.presentsIndexed && Module.page.presentsIndexed() ? 1 : 0;
  },
  page_present_indexed: function (indices, palette, width, height, spans, spanCount, paletteChanged, resized) {
    Module.page.presentIndexed({indices, palette, width, height,
                                spans: HEAP32.slice(spans >> 2, (spans >> 2) + 2 * spanCount),
                                paletteChanged: paletteChanged !== 0, resized: resized !== 0});
  },
  page_state: function (text) {
    Module.page.state(UTF8ToString(text));
  },
  page_verified: function (text, status) {
    Module.page.verified(UTF8ToString(text), status);
  },
  page_screenshot: function (pixels, palette, width, height, frame) {
    Module.page.screenshot(HEAPU8.slice(pixels, pixels + width * height), HEAPU8.slice(palette, palette + 768),
                           width, height, frame);
  },
  page_video_frame: function (pixels, palette, width, height, frame) {
    Module.page.videoFrame(HEAPU8.subarray(pixels, pixels + width * height), HEAPU8.subarray(palette, palette + 768),
                           width, height, frame);
  },
  page_hint: function (text) {
    Module.page.hint(UTF8ToString(text));
  },
  page_xray: function (text) {
    Module.page.xray(UTF8ToString(text));
  },
  page_notice: function (text) {
    Module.page.notice(UTF8ToString(text));
  },
  page_progress: function (fraction) {
    Module.page.progress(fraction);
  },
  page_keys: function (text) {
    Module.page.keys(UTF8ToString(text));
  },
});
