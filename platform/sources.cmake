# The source lists of the platform's layers, one place for the native build
# (each layer's CMakeLists.txt) and the browser build (platform/page), which
# takes the portable lists alone: what needs libpng, zlib, giflib, SDL or a
# config file of its own is in the native lists.
set(suite_platform ${CMAKE_CURRENT_LIST_DIR})
set(platform_machine_sources
  ${suite_platform}/machine/machine.cpp ${suite_platform}/machine/keys.cpp ${suite_platform}/machine/file_read.cpp
  ${suite_platform}/machine/nearest_name.cpp)
set(platform_run_sources
  ${suite_platform}/run/session.cpp ${suite_platform}/run/options.cpp ${suite_platform}/run/help_layout.cpp ${suite_platform}/run/host_key_names.cpp
  ${suite_platform}/run/input_script.cpp ${suite_platform}/run/key_rows.cpp ${suite_platform}/run/toggle_taps.cpp
  ${suite_platform}/run/stop_signal.cpp ${suite_platform}/run/picture.cpp ${suite_platform}/run/frame_convert.cpp
  ${suite_platform}/run/output_file.cpp ${suite_platform}/run/version.cpp
  ${suite_platform}/run/recording/frame_hash.cpp ${suite_platform}/run/recording/recording_file.cpp
  ${suite_platform}/run/recording/recording_log.cpp ${suite_platform}/run/recording/replay_check.cpp)
# The picture outputs (PNG, GIF, the pictures kept beside a recording) and
# what reads the native build's own files.
set(platform_run_native_sources
  ${suite_platform}/run/config_file.cpp ${suite_platform}/run/png_libpng.cpp
  ${suite_platform}/run/recording/picture_store.cpp ${suite_platform}/run/recording/gif_writer.cpp
  ${suite_platform}/run/recording/frame_outputs.cpp ${suite_platform}/run/recording/made_folders.cpp
  ${suite_platform}/run/suite_module.cpp)
set(platform_headless_sources ${suite_platform}/headless/headless_host.cpp)
set(platform_headless_native_sources ${suite_platform}/headless/verify.cpp ${suite_platform}/headless/frame_spool.cpp)
set(platform_bench_sources ${suite_platform}/bench/bench_front_end.cpp ${suite_platform}/bench/page_diff.cpp)
set(platform_xray_sources
  ${suite_platform}/xray/stroke_log.cpp ${suite_platform}/xray/xray_picture.cpp ${suite_platform}/xray/xray_replay.cpp)
# The save states' portable part (state_keys.cpp, which names files in a
# folder, is the native front ends'); zlib packs their images, and natively
# zstd the timeline's snapshots (snapshot_packer.cpp packs in place in the
# browser build).
set(platform_states_sources
  ${suite_platform}/states/machine_image.cpp ${suite_platform}/states/save_state.cpp
  ${suite_platform}/states/state_saver.cpp ${suite_platform}/states/timeline.cpp
  ${suite_platform}/states/snapshot_packer.cpp)
