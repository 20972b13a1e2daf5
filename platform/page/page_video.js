// The page's video of the picture (Shift+F12, Record video): every shown
// frame from the next one on, each once and in order, frame k at
// (k - first) / refresh seconds, as --video writes them. The frames come
// from the program as it shows them (Module.page.videoFrame, palette
// indices and the palette), not from the canvas, so nothing the page lays
// over the picture is in them; each is enlarged a whole number of times to
// about 1280 pixels wide, without smoothing.
//
// Where the browser has WebCodecs, a VideoEncoder (VP9, else VP8) takes
// each frame with its emulated time and the WebM around it is written here
// (webmFile); while the encoder has more than a few frames waiting the run
// is held (Module._page_video_hold), so none is dropped. Elsewhere the
// frames are drawn in a canvas a MediaRecorder records: it stamps them with
// the time they came and drops some on a busy machine, and the page says
// which of the two records.
'use strict';

// ---- WebM: EBML elements, the file as a whole once the video ends ---------------

const webm = (() => {
  const ids = {
    EBML: 0x1A45DFA3, EBMLVersion: 0x4286, EBMLReadVersion: 0x42F7, EBMLMaxIDLength: 0x42F2,
    EBMLMaxSizeLength: 0x42F3, DocType: 0x4282, DocTypeVersion: 0x4287, DocTypeReadVersion: 0x4285,
    Segment: 0x18538067, Info: 0x1549A966, TimecodeScale: 0x2AD7B1, Duration: 0x4489, MuxingApp: 0x4D80,
    WritingApp: 0x5741, Tracks: 0x1654AE6B, TrackEntry: 0xAE, TrackNumber: 0xD7, TrackUID: 0x73C5,
    TrackType: 0x83, FlagLacing: 0x9C, CodecID: 0x86, DefaultDuration: 0x23E383, Video: 0xE0,
    PixelWidth: 0xB0, PixelHeight: 0xBA, Cues: 0x1C53BB6B, CuePoint: 0xBB, CueTime: 0xB3,
    CueTrackPositions: 0xB7, CueTrack: 0xF7, CueClusterPosition: 0xF1, Cluster: 0x1F43B675, Timecode: 0xE7,
    SimpleBlock: 0xA3,
  };
  // Big-endian, in width bytes (the fewest that hold it when width is 0).
  function unsigned(value, width = 0) {
    if (!width) for (width = 1; width < 8 && value >= 2 ** (8 * width); ++width);
    const out = new Uint8Array(width);
    for (let i = width - 1; i >= 0; --i, value = Math.floor(value / 256)) out[i] = value % 256;
    return out;
  }
  // An element's size: a variable-length integer, its length marked by the
  // first byte's leading zeros (all ones is "unknown", so never used).
  function size(n) {
    let width = 1;
    while (n >= 2 ** (7 * width) - 1) ++width;
    const out = unsigned(n, width);
    out[0] |= 0x80 >> (width - 1);
    return out;
  }
  const join = (parts) => {
    const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    let at = 0;
    for (const part of parts) out.set(part, at), (at += part.length);
    return out;
  };
  const element = (name, body) => join([unsigned(ids[name]), size(body.length), body]);
  const master = (name, ...children) => element(name, join(children));
  const uint = (name, value, width = 0) => element(name, unsigned(value, width));
  const text = (name, value) => element(name, new TextEncoder().encode(value));
  function float(name, value) {
    const body = new Uint8Array(8);
    new DataView(body.buffer).setFloat64(0, value);
    return element(name, body);
  }
  // Track 1, the block's time from its cluster's (signed 16 bits), flags.
  function simpleBlock(chunk, clusterTime) {
    const head = new Uint8Array(4);
    head[0] = 0x81;
    new DataView(head.buffer).setInt16(1, chunk.time - clusterTime);
    head[3] = chunk.key ? 0x80 : 0;
    return element('SimpleBlock', join([head, chunk.data]));
  }

  // The file: chunks are {data, time (ms), key}, in order, the first a key
  // frame. A cluster begins at each key frame (and before a block's time
  // would pass 16 bits); the cues, before the clusters, name each one.
  // Positions in the cues are 8 bytes wide, so their size is known before
  // the clusters are placed.
  function file({codecId, width, height, hz, chunks, durationMs}) {
    const clusters = [];
    for (const chunk of chunks) {
      const open = clusters.at(-1);
      if (!open || chunk.key || chunk.time - open.time > 30000) clusters.push({time: chunk.time, blocks: [chunk]});
      else open.blocks.push(chunk);
    }
    const clusterBytes = clusters.map((c) => master('Cluster', uint('Timecode', c.time),
                                                    ...c.blocks.map((b) => simpleBlock(b, c.time))));
    const head = join([
      master('Info', uint('TimecodeScale', 1000000), float('Duration', durationMs),
             text('MuxingApp', 'page_video.js'), text('WritingApp', 'page_video.js')),
      master('Tracks', master('TrackEntry', uint('TrackNumber', 1), uint('TrackUID', 1), uint('TrackType', 1),
                              uint('FlagLacing', 0), text('CodecID', codecId),
                              uint('DefaultDuration', Math.round(1e9 / hz)),
                              master('Video', uint('PixelWidth', width), uint('PixelHeight', height)))),
    ]);
    const cues = (positions) => master('Cues', ...clusters.map((c, i) => master('CuePoint', uint('CueTime', c.time),
      master('CueTrackPositions', uint('CueTrack', 1), uint('CueClusterPosition', positions[i], 8)))));
    const positions = [];
    let at = head.length + cues(clusters.map(() => 0)).length;
    for (const bytes of clusterBytes) positions.push(at), (at += bytes.length);
    const body = [head, cues(positions), ...clusterBytes];
    const bodySize = body.reduce((sum, part) => sum + part.length, 0);
    const ebml = master('EBML', uint('EBMLVersion', 1), uint('EBMLReadVersion', 1), uint('EBMLMaxIDLength', 4),
                        uint('EBMLMaxSizeLength', 8), text('DocType', 'webm'), uint('DocTypeVersion', 4),
                        uint('DocTypeReadVersion', 2));
    return new Blob([ebml, unsigned(ids.Segment), size(bodySize), ...body], {type: 'video/webm'});
  }
  return {file};
})();

// ---- the picture, enlarged -------------------------------------------------------

// Palette indices through the palette (8 bits a colour) into the 32-bit
// RGBX words of out (outWidth x outHeight), each output pixel the nearest
// source pixel: a whole factor makes squares, and a picture of another size
// (a mode switch) fills the video's all the same.
function enlargePicture(pixels, palette, width, height, out, outWidth, outHeight) {
  const colours = new Uint32Array(256);
  for (let i = 0; i < 256; ++i)
    colours[i] = (0xFF000000 | palette[3 * i + 2] << 16 | palette[3 * i + 1] << 8 | palette[3 * i]) >>> 0;
  const columns = new Uint32Array(outWidth);
  for (let x = 0; x < outWidth; ++x) columns[x] = Math.floor(x * width / outWidth);
  let sourceRow = -1;
  for (let y = 0; y < outHeight; ++y) {
    const row = y * outWidth, from = Math.floor(y * height / outHeight);
    if (from === sourceRow) {
      out.copyWithin(row, row - outWidth, row);
      continue;
    }
    sourceRow = from;
    const base = from * width;
    for (let x = 0; x < outWidth; ++x) out[row + x] = colours[pixels[base + columns[x]]];
  }
}

// The video's size for a first picture of width x height: a whole number
// of times it, about 1280 wide, even both ways (the encoders halve colour).
function videoSize(width, height) {
  let factor = Math.max(1, Math.floor(1280 / width));
  if ((width * factor) % 2 || (height * factor) % 2) factor *= 2;
  return {width: width * factor, height: height * factor};
}

// ---- recorders: one for each video --------------------------------------------------

// The encoders WebCodecs may have, best first, and the Matroska codec each is.
const webCodecs = [{codec: 'vp09.00.40.08', codecId: 'V_VP9', name: 'VP9'},
                   {codec: 'vp8', codecId: 'V_VP8', name: 'VP8'}];
// The first encoder this browser has, for a picture of about the video's
// size; null without WebCodecs (or with neither codec).
async function chooseWebCodecs() {
  if (!window.VideoEncoder || !window.VideoFrame) return null;
  for (const choice of webCodecs) {
    const supported = await VideoEncoder.isConfigSupported({codec: choice.codec, width: 1280, height: 800})
      .then((s) => s.supported, () => false);
    if (supported) return choice;
  }
  return null;
}

// Frames the encoder may have waiting before the run is held (each is a
// whole enlarged picture, about 4 MB), and when it goes on again.
const encoderQueueHeld = 8, encoderQueueResumed = 2;

// Every frame, stamped with its emulated time, into a VideoEncoder; the
// WebM is ours. hold(true) holds the run while the encoder is behind.
function webCodecsRecorder(choice, hz, hold) {
  let encoder = null, size = null, first = -1, failure = null, held = false;
  const chunks = [];
  const setHeld = (on) => {
    if (held !== on) hold((held = on));
  };
  const loosen = () => encoder && held && encoder.encodeQueueSize <= encoderQueueResumed && setHeld(false);
  function configure(width, height) {
    size = videoSize(width, height);
    encoder = new VideoEncoder({
      output: (chunk) => {
        const data = new Uint8Array(chunk.byteLength);
        chunk.copyTo(data);
        chunks.push({data, time: Math.round(chunk.timestamp / 1000), key: chunk.type === 'key'});
        loosen();
      },
      error: (error) => {
        failure = failure ?? error.message;
        setHeld(false);
      },
    });
    // 'quality', not 'realtime': a realtime encoder may drop frames to keep up.
    encoder.configure({codec: choice.codec, width: size.width, height: size.height, bitrate: 8e6,
                       framerate: hz, latencyMode: 'quality'});
    encoder.addEventListener('dequeue', loosen);
    size.words = new Uint32Array(size.width * size.height);
  }
  let frames = 0;
  return {
    describe: `${choice.name} by WebCodecs, every frame at ${hz} Hz`,
    frame(pixels, palette, width, height, k) {
      if (failure) return;
      if (first < 0) {
        first = k;
        configure(width, height);
      }
      enlargePicture(pixels, palette, width, height, size.words, size.width, size.height);
      const frame = new VideoFrame(size.words, {format: 'RGBX', codedWidth: size.width, codedHeight: size.height,
                                                timestamp: Math.round((k - first) * 1e6 / hz),
                                                duration: Math.round(1e6 / hz)});
      try {
        encoder.encode(frame, {keyFrame: frames % (2 * hz) === 0});
        ++frames;
      } catch (error) {
        failure = failure ?? error.message;
      } finally {
        frame.close();
      }
      if (!failure && encoder.encodeQueueSize >= encoderQueueHeld) setHeld(true);
    },
    // The WebM of what was encoded, and the frames in it.
    async finish(lastShown) {
      setHeld(false);
      if (!encoder) return {blob: null, frames: 0};
      await encoder.flush().catch((error) => (failure = failure ?? error.message));
      if (encoder.state !== 'closed') encoder.close();
      const durationMs = chunks.length ? ((lastShown - first + 1) * 1000) / hz : 0;
      const blob = chunks.length ? webm.file({codecId: choice.codecId, width: size.width, height: size.height, hz,
                                              chunks, durationMs}) : null;
      return {blob, frames: chunks.length, failure};
    },
  };
}

// The frames drawn into a canvas a MediaRecorder records, as they come.
function mediaRecorderRecorder(type) {
  const source = document.createElement('canvas');
  const context = source.getContext('2d', {alpha: false});
  let recorder = null, track = null, image = null, words = null, frames = 0;
  const chunks = [];
  return {
    describe: 'by MediaRecorder: stamped as they come, and frames may be dropped on a busy machine',
    frame(pixels, palette, width, height) {
      if (!recorder) {
        Object.assign(source, videoSize(width, height));
        image = context.createImageData(source.width, source.height);
        words = new Uint32Array(image.data.buffer);
        const stream = source.captureStream(0);
        track = stream.getVideoTracks()[0];
        recorder = new MediaRecorder(stream, {mimeType: type, videoBitsPerSecond: 8e6});
        recorder.ondataavailable = (e) => e.data.size > 0 && chunks.push(e.data);
        recorder.start(1000);
      }
      enlargePicture(pixels, palette, width, height, words, source.width, source.height);
      context.putImageData(image, 0, 0);
      track.requestFrame();
      ++frames;
    },
    finish() {
      if (!recorder) return Promise.resolve({blob: null, frames: 0});
      return new Promise((resolve) => {
        recorder.onstop = () => resolve({blob: new Blob(chunks, {type: 'video/webm'}), frames});
        track.stop();
        recorder.stop();
      });
    },
  };
}

// ---- the control: start, frames, stop --------------------------------------------

// The page's video for program: notice(text) tells people, download(blob,
// name, type) saves, button is the bar's; saved({fileName, blob, frames,
// first, last, encoder}) hears of each video saved. Module is the running
// program's.
function pageVideo({program, notice, download, button}) {
  const mediaType = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm']
    .find((t) => window.MediaRecorder?.isTypeSupported(t));
  let choice = null;
  const chosen = chooseWebCodecs().then((c) => (choice = c));
  const waiters = [];
  let recording = null;  // {recorder, first, last}

  async function start() {
    await chosen;
    if (recording) return;
    const hz = Module._page_refresh_hz();
    const hold = (held) => Module._page_video_hold(held ? 1 : 0);
    let recorder;
    if (choice) recorder = webCodecsRecorder(choice, hz, hold);
    else if (mediaType && HTMLCanvasElement.prototype.captureStream) recorder = mediaRecorderRecorder(mediaType);
    else return notice('This browser cannot record video');
    recording = {recorder, first: -1, last: -1};
    Module._page_video(1);
    button.textContent = 'Stop video';
    button.classList.add('recording');
    button.dataset.encoder = choice ? 'webcodecs' : 'mediarecorder';
    notice(`Recording a video (${recorder.describe}): Shift+F12 or Stop video ends it`);
  }
  async function stop() {
    if (!recording) return;
    const {recorder, first, last} = recording;
    recording = null;
    Module._page_video(0);
    button.textContent = 'Record video';
    button.classList.remove('recording');
    const {blob, frames, failure} = await recorder.finish(last);
    if (!blob) return notice(failure ? 'The video failed: ' + failure : 'No frame was shown: no video saved');
    const fileName = program + '-' + String(first).padStart(6, '0') + '.webm';
    download(blob, fileName, 'video/webm');
    notice(`Video saved: ${fileName} (${frames} frames)` + (failure ? `; it stops there: ${failure}` : ''));
    const encoder = button.dataset.encoder;
    for (const resolve of waiters.splice(0)) resolve({fileName, blob, frames, first, last, encoder});
  }
  return {
    // Shown frame k, from the program while a video is on.
    frame(pixels, palette, width, height, k) {
      if (!recording) return;
      if (recording.first < 0) recording.first = k;
      recording.last = k;
      recording.recorder.frame(pixels, palette, width, height, k);
    },
    toggle: () => (recording ? stop() : start()),
    stop,
    recording: () => recording !== null,
    // The next video saved.
    saved: () => new Promise((resolve) => waiters.push(resolve)),
  };
}
