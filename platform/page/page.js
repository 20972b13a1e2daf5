// The page around the programs: the list, a verification, and one
// program's canvas, keyboard, pointer, touch, buttons and overlays. The
// program itself comes from NAME.js (the emscripten build); its C++ side
// calls Module.page.* and is called through Module._page_* (page_front_end.cpp).
'use strict';

// The programs; each one's keys come from its own table (Module.page.keys).
const programs = ['brenna', 'quillo', 'dorvex', 'talpin'];
const pageKeys = ['Click the picture: the mouse goes to the program (Esc or the middle button frees it)',
                  'Tab: from the picture to the bar', 'F12: screenshot (PNG)',
                  'Shift+F12: start / stop a video of the picture (WebM)',
                  'Pause: pause / resume; . while paused: one frame', 'Alt+Enter: fullscreen (hold Esc to leave it)',
                  'F10: this help',
                  // The window's F5, F7 and F6 are the browser's here (reload, caret browsing, the address bar).
                  'F4: save a state (kept in this browser; Download state makes it a file, a state file dropped on ' +
                  'the page loads it)', 'Shift+F4: load the state kept', 'Backspace (held): rewind, a frame a frame'];

const params = new URLSearchParams(location.search);
const name = params.get('program');
const $ = (id) => document.getElementById(id);

function download(bytes, fileName, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], {type}));
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// The program nearest to a mistyped name, as the command line's hints judge
// it (platform/nearest_name.h), or null.
function nearestProgram(typed) {
  const a = typed.toLowerCase();
  const allowed = a.length <= 4 ? 1 : a.length <= 8 ? 2 : 3;
  let best = null, bestEdits = allowed + 1;
  for (const name of programs) {
    let edits;
    if (a.length >= 3 && a.length < name.length && name.startsWith(a)) {
      edits = 1;
    } else {
      const d = Array.from({length: a.length + 1}, (_, i) => [i, ...Array(name.length).fill(0)]);
      for (let j = 0; j <= name.length; ++j) d[0][j] = j;
      for (let i = 1; i <= a.length; ++i) {
        for (let j = 1; j <= name.length; ++j) {
          d[i][j] = Math.min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] === name[j - 1] ? 0 : 1));
          if (i > 1 && j > 1 && a[i - 1] === name[j - 2] && a[i - 2] === name[j - 1])
            d[i][j] = Math.min(d[i][j], d[i - 2][j - 2] + 1);
        }
      }
      edits = d[a.length][name.length];
    }
    if (edits < bestEdits) [best, bestEdits] = [name, edits];
  }
  return best;
}

// Served, the program's wasm is a file of its own, compiled as it streams
// in; opened from a file, where nothing can be fetched, it comes inside a
// script (NAME.wasm.js) instead.
function loadProgram(program) {
  const load = () => {
    const script = document.createElement('script');
    script.src = program + '.js';
    script.onerror = () => report('cannot load ' + script.src, 2);
    document.body.appendChild(script);
  };
  if (location.protocol !== 'file:') return load();
  const inside = document.createElement('script');
  inside.src = program + '.wasm.js';
  inside.onload = () => {
    Module.wasmBinary = Uint8Array.from(atob(window.programWasm), (c) => c.charCodeAt(0));
    delete window.programWasm;
    load();
  };
  inside.onerror = () => report('cannot load ' + inside.src, 2);
  document.body.appendChild(inside);
}

// Messages for people: where they are looking (the box at the top of the
// window), and said aloud by a screen reader.
function report(text, status) {
  $('result').textContent = text;
  $('result').dataset.status = String(status);
  document.title = text;
}
// A click puts a message away (a verdict stays).
$('result').addEventListener('click', () => {
  if (!$('verify').contains($('result'))) $('result').textContent = '';
});
$('result').title = 'click to close';
function announce(text) {
  $('announce').textContent = text;
}

// ---- dropped recordings, kept states -----------------------------------------
// The dropped file waits in IndexedDB (a long recording is many megabytes,
// beyond what session storage holds) for the page that checks it; the last
// state saved of each program is kept there too.
function store(database, mode, work) {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open(database, 1);
    open.onupgradeneeded = () => open.result.createObjectStore('files');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const transaction = open.result.transaction('files', mode);
      const request = work(transaction.objectStore('files'));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error);
    };
  });
}
const keepDropped = (file) => store('dropped-recording', 'readwrite', (files) => files.put(file, 'last'));
const takeDropped = () => store('dropped-recording', 'readonly', (files) => files.get('last'));
// {name, bytes} by program.
const keepState = (program, state) => store('save-states', 'readwrite', (files) => files.put(state, program));
const keptState = (program) => store('save-states', 'readonly', (files) => files.get(program));

// A state file starts "vesa_suite state\n", its format (4 bytes) and the
// program's name (4 bytes of length, then the name).
const stateMagic = 'vesa_suite state\n';
function stateProgram(head) {
  if (new TextDecoder('latin1').decode(head.subarray(0, stateMagic.length)) !== stateMagic) return null;
  const view = new DataView(head.buffer, head.byteOffset, head.byteLength);
  if (head.length < stateMagic.length + 8) return '';
  const length = view.getUint32(stateMagic.length + 4, true);
  const at = stateMagic.length + 8;
  return length > 64 || at + length > head.length ? '' : new TextDecoder('latin1').decode(head.subarray(at, at + length));
}

// What a dropped file is: the program whose recording or state it is, or
// why it is neither.
async function readDropped(file) {
  const head = new Uint8Array(await file.slice(0, 4096).arrayBuffer());
  const stateOf = stateProgram(head);
  if (stateOf !== null) {
    if (!programs.includes(stateOf)) return {error: file.name + ': a save state of no program here'};
    return {program: stateOf, state: {name: file.name, bytes: new Uint8Array(await file.arrayBuffer())}};
  }
  const text = new TextDecoder('utf-8', {fatal: false}).decode(head);
  if (head.some((b) => (b < 0x20 && b !== 9 && b !== 10 && b !== 13) || b === 0x7F) || text.includes('\uFFFD'))
    return {error: file.name + ': this is not a recording (it is not text)'};
  const named = /^#@ program (\w+)/m.exec(text);
  if (!named) return {error: file.name + ": this is not a recording (no '#@ program' line)"};
  if (!programs.includes(named[1])) return {error: file.name + ': a recording of ' + named[1] + ', not of one of these programs'};
  return {program: named[1]};
}

// A dropped state is kept for its program, and loaded by the player
// (loadDropped), else by a player of its program that the page opens.
function acceptDroppedRecordings(askFirst, loadDropped) {
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    const file = e.dataTransfer.files[0];
    if (!file) return;
    const {program, state, error} = await readDropped(file);
    if (error) return report(error, 2);
    if (state) {
      if (loadDropped && program !== name) return report(`${file.name}: a save state of ${program}, not of ${name}`, 2);
      if (loadDropped) return loadDropped(state);
      try {
        await keepState(program + ' dropped', state);
      } catch (failure) {
        return report(file.name + ': cannot keep it: ' + failure.message, 2);
      }
      location.href = '?program=' + program + '&state=dropped';
      return;
    }
    try {
      await keepDropped({name: file.name, text: await file.text()});
    } catch (failure) {
      return report(file.name + ': cannot keep it to check: ' + failure.message, 2);
    }
    const url = '?program=' + program + '&verify=dropped';
    if (askFirst) askFirst(file.name, program, url);
    else location.href = url;
  });
}

// ---- verify: replay a recording, with its progress ---------------------------

// The name messages give the recording: its URL when that is a plain
// relative path, else its last part.
function recordingName(url, dropped) {
  if (url === 'dropped') url = dropped ?? 'dropped.rec';
  if (/^[\w.-]+(\/[\w.-]+)*$/.test(url) && !url.split('/').includes('..')) return url;
  return url.replace(/[?#].*$/, '').split('/').pop().replace(/[^\w.-]/g, '_') || 'recording';
}

async function verify(program, url) {
  $('verify').hidden = false;
  $('verify').insertBefore($('result'), $('verify-progress').nextSibling);
  $('result').removeAttribute('title');
  $('verify-run').href = '?program=' + program;
  $('verify-run').textContent = 'Run ' + program;
  let text, dropped;
  const shown = (file) => ($('verify-title').textContent = program + ': checking ' + file);
  shown(url);
  const verdict = (line, status) => {
    report(line, status);
    $('verify-progress').value = 1;
    const words = status === 0 ? 'verified' : status === 1 ? 'does not verify' : 'cannot be checked';
    $('verify-title').textContent = program + ': ' + recordingName(url, dropped) + ' ' + words;
    announce($('verify-title').textContent + ': ' + line);
  };
  if (url === 'dropped') {
    const file = await takeDropped().catch(() => undefined);
    if (!file) return verdict('no dropped recording to check', 2);
    [text, dropped] = [file.text, file.name];
  } else {
    let response;
    try {
      response = await fetch(url);
    } catch (error) {
      return verdict('cannot read ' + url + ': ' + error.message, 2);
    }
    if (!response.ok) return verdict('cannot read ' + url + ': ' + response.status + ' ' + response.statusText, 2);
    text = await response.text();
  }
  const file = recordingName(url, dropped);
  shown(file);
  window.Module = {
    arguments: ['--verify', file],
    preRun: [() => {
      FS.mkdirTree('/page/' + file.split('/').slice(0, -1).join('/'));
      FS.chdir('/page');
      FS.writeFile(file, text);
    }],
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
    page: {verified: verdict, progress: (fraction) => ($('verify-progress').value = fraction),
           present() {}, state() {}, screenshot() {}, hint() {}, keys() {}},
  };
  loadProgram(program);
}

// ---- PNG: 8-bit indexed, compressed by the browser's deflate ----------------

const crcTable = Array.from({length: 256}, (_, n) => {
  for (let k = 0; k < 8; ++k) n = n & 1 ? 0xEDB88320 ^ (n >>> 1) : n >>> 1;
  return n >>> 0;
});
function crc32(bytes, crc = 0xFFFFFFFF) {
  for (const byte of bytes) crc = crcTable[(crc ^ byte) & 0xFF] ^ (crc >>> 8);
  return crc;
}
async function encodePng(pixels, palette, width, height) {
  const rows = new Uint8Array((width + 1) * height);
  for (let y = 0; y < height; ++y) rows.set(pixels.subarray(y * width, (y + 1) * width), y * (width + 1) + 1);
  const zlib = new Uint8Array(await new Response(new Blob([rows]).stream()
    .pipeThrough(new CompressionStream('deflate'))).arrayBuffer());
  const chunk = (type, body) => {
    const out = new Uint8Array(12 + body.length), view = new DataView(out.buffer);
    view.setUint32(0, body.length);
    for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
    out.set(body, 8);
    view.setUint32(8 + body.length, (crc32(out.subarray(4, 8 + body.length)) ^ 0xFFFFFFFF) >>> 0);
    return out;
  };
  const header = new Uint8Array(13), view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, 3, 0, 0, 0], 8);
  const parts = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header), chunk('PLTE', palette),
                 chunk('IDAT', zlib), chunk('IEND', new Uint8Array(0))];
  return new Uint8Array(await new Blob(parts).arrayBuffer());
}

// ---- play -----------------------------------------------------------------

function play(program) {
  const canvas = $('screen');
  let scaling = params.get('scaling') === 'integer' ? 'integer' : 'fit';
  $('scaling').value = scaling;
  $('name').textContent = program;
  canvas.setAttribute('aria-label', program + "'s picture: while it has the focus, keys go to the program");
  document.title = program;

  // ---- picture ----
  // The frame's size is the off-screen canvas's; the screen canvas has
  // exactly the device pixels it covers. Where a whole number of device
  // pixels a frame pixel fits, they are squares; otherwise it is drawn
  // sharp-bilinear: the frame enlarged by the next whole factor without
  // smoothing, and that scaled to the size smoothly, so only the squares'
  // edges blend and no one-pixel line is dropped.
  //
  // The screen draws by WebGL where the browser has it (page_screen.js:
  // the frame's indices and palette, only what changed), else, or once the
  // context is lost, by its 2D context: the frame's RGBA bytes into the
  // off-screen canvas, drawn from there. &canvas=2d (or webgl1) chooses;
  // &gpu-wait has each WebGL frame wait for the GPU (for the bench).
  const frame = document.createElement('canvas');
  let frameContext = null, image = null;
  const enlarged = document.createElement('canvas');
  const enlargedContext = enlarged.getContext('2d');
  const asked = params.get('canvas');
  let glScreen = null;
  if (asked !== '2d') {
    try {
      glScreen = makeGlScreen(canvas, asked === 'webgl1' ? ['webgl1'] : ['webgl2', 'webgl1'],
                              params.get('gpu-wait') !== null);
    } catch (error) {
      console.warn(error.message);
    }
  }
  let target = canvas, context = null;  // where the 2D path draws
  // A canvas that has had a WebGL context takes no 2D one: the 2D path
  // then draws on a canvas laid over it, which lets the events through.
  function use2d() {
    glScreen = null;
    if (canvas.getContext('2d') === null) {
      target = document.createElement('canvas');
      target.className = 'screen-layer';
      canvas.after(target);
    }
    context = target.getContext('2d');
    image = null;
    fitCanvas();
  }
  canvas.addEventListener('webglcontextlost', () => use2d());
  let whole = true, step = 1;
  function fitCanvas() {
    const stage = $('stage'), ratio = window.devicePixelRatio || 1;
    const width = frame.width, height = frame.height;
    const room = Math.min(stage.clientWidth * ratio / width, stage.clientHeight * ratio / height);
    const factor = scaling === 'fit' || room < 1 ? room : Math.floor(room);
    const deviceWidth = Math.max(1, Math.floor(width * factor)), deviceHeight = Math.max(1, Math.floor(height * factor));
    whole = deviceWidth % width === 0 && deviceHeight % height === 0 && deviceWidth / width === deviceHeight / height;
    for (const screen of new Set([canvas, target])) {
      if (screen.width !== deviceWidth || screen.height !== deviceHeight) {
        screen.width = deviceWidth;
        screen.height = deviceHeight;
      }
      screen.style.width = deviceWidth / ratio + 'px';
      screen.style.height = deviceHeight / ratio + 'px';
    }
    if (target !== canvas) {
      target.style.left = canvas.offsetLeft + 'px';
      target.style.top = canvas.offsetTop + 'px';
    }
    step = Math.max(1, Math.ceil(factor));
    if (!glScreen && !whole && (enlarged.width !== width * step || enlarged.height !== height * step)) {
      enlarged.width = width * step;
      enlarged.height = height * step;
    }
    drawFrame();
  }
  function drawFrame() {
    if (glScreen) return glScreen.draw(whole ? 0 : step);
    if (!context) return;
    if (whole) {
      context.imageSmoothingEnabled = false;
      context.drawImage(frame, 0, 0, target.width, target.height);
      return;
    }
    enlargedContext.imageSmoothingEnabled = false;
    enlargedContext.drawImage(frame, 0, 0, enlarged.width, enlarged.height);
    context.imageSmoothingEnabled = true;
    context.drawImage(enlarged, 0, 0, target.width, target.height);
  }
  // The frame's size (and, for the 2D path, its bytes).
  function frameSize(width, height) {
    if (frame.width === width && frame.height === height && (glScreen || image !== null)) return;
    frame.width = width;
    frame.height = height;
    if (!glScreen) {
      frameContext = frame.getContext('2d');
      image = frameContext.createImageData(width, height);
    }
    fitCanvas();
  }
  // The 2D path: width x height RGBA bytes.
  function present(rgba, width, height) {
    if (glScreen) return;  // lost since: the next frame comes as RGBA
    if (!context) use2d();
    frameSize(width, height);
    image.data.set(rgba);
    frameContext.putImageData(image, 0, 0);
    drawFrame();
    updateHint();
  }
  // The WebGL path: the frame's changed rows and palette (page_glue.h).
  function presentIndexed(picture) {
    if (!glScreen) return;
    frameSize(picture.width, picture.height);
    // Unchanged, the canvas keeps what it shows (no draw for the GPU to do).
    if (glScreen.upload(picture, Module.HEAPU8)) drawFrame();
    updateHint();
  }
  new ResizeObserver(fitCanvas).observe($('stage'));
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', fitCanvas);
  $('scaling').addEventListener('change', () => {
    scaling = $('scaling').value;
    fitCanvas();
    canvas.focus();
  });

  // Fullscreen takes Esc from the browser where it can (the Keyboard Lock
  // API), so that Esc reaches the program; holding Esc still leaves.
  let escapeLocked = false;
  function toggleFullscreen() {
    if (document.fullscreenElement) return document.exitFullscreen();
    $('stage').requestFullscreen().then(() => {
      canvas.focus();
      if (!navigator.keyboard?.lock) return;
      navigator.keyboard.lock(['Escape']).then(() => {
        escapeLocked = true;
        $('stage').dataset.escape = 'program';  // for people's style sheets and the tests
      }, () => {});
    }, () => {});
  }
  document.addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement) return;
    escapeLocked = false;
    delete $('stage').dataset.escape;
    navigator.keyboard?.unlock?.();
  });

  // ---- overlays: the hint (while the palette is black), help, notices, the end ----
  const touch = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
  $('hint').innerHTML = '<h2></h2><p id="hint-step"></p><p></p>';
  $('hint').lastChild.textContent = touch ? 'The keys are below the picture; a drag on the picture moves the mouse.'
                                          : 'Click the picture to give it the mouse; Esc frees it. F10 shows the keys.';
  $('hint').querySelector('h2').textContent = program;
  const help = $('help');
  help.innerHTML = '<h2></h2><ul id="program-keys"></ul><h2>Page</h2><ul id="page-keys"></ul>' +
                   '<h2>X-ray</h2><ul id="xray-keys"></ul><ul id="help-xray-legend" class="legend column"></ul>';
  help.querySelector('h2').textContent = program;
  function listKeys(list, lines) {
    for (const line of lines) {
      const item = document.createElement('li');
      item.textContent = line;
      help.querySelector('#' + list).appendChild(item);
    }
  }
  listKeys('page-keys', pageKeys);
  // From the program as it starts: its first step, then "KEYS\tWHAT\tCODES" a line.
  function keys(text) {
    xrayHelp();
    const [first, ...entries] = text.split('\n');
    hint(first);
    const rows = entries.map((entry) => entry.split('\t'));
    listKeys('program-keys', rows.map(([keys, does]) => keys + ': ' + does));
    for (const [, , named] of rows) for (const [, code] of namedKeys(named)) programFKeys.add(code);
    touchKeys(rows);
  }
  // "Left:75 Right:77 ": the keys a row names and their make codes.
  const namedKeys = (text) => (text ?? '').split(' ').filter(Boolean).map((pair) => {
    const at = pair.lastIndexOf(':');
    return [pair.slice(0, at), Number(pair.slice(at + 1))];
  });
  function hint(text) {
    $('hint-step').textContent = text;
  }
  let hintCheckedAt = -1e9;
  function updateHint() {
    const now = performance.now();
    if (now - hintCheckedAt < 100) return;
    hintCheckedAt = now;
    const black = Module._page_palette_black() !== 0;
    $('hint').hidden = !help.hidden || !black || ended;
  }
  function toggleHelp() {
    help.hidden = !help.hidden;
    hintCheckedAt = -1e9;
    updateHint();
  }
  // The x-ray (F8): its keys, as the window lists them, and what the
  // colours of the frame it replays mean, below the picture and in the help.
  function xrayHelp() {
    const [f8, ...rows] = Module.ccall('page_xray_help', 'string', [], []).split('\n');
    const line = ([keys, does, more]) => keys + ': ' + does + (more ? '; ' + more : '');
    listKeys('xray-keys', [line(f8.split('\t')), ...rows.map((row) => line(row.split('\t')))]);
  }
  let legendShown = false;
  function xray(text) {
    const replaying = /^x-ray of/.test(text);
    $('xray').hidden = text === '';
    $('xray-info').textContent = text;
    $('xray-legend').hidden = !replaying;
    if (replaying === legendShown) return;
    legendShown = replaying;
    const legend = replaying ? Module.ccall('page_xray_legend', 'string', [], []).split('\n').filter(Boolean) : [];
    for (const list of [$('help-xray-legend'), $('xray-legend')]) {
      list.replaceChildren();
      for (const entry of legend) {
        const [what, means, colour] = entry.split('\t');
        const item = document.createElement('li'), swatch = document.createElement('span');
        swatch.className = 'swatch';
        swatch.style.background = colour;
        item.title = means;
        item.append(swatch, list === $('xray-legend') ? what : what + ': ' + means);
        list.appendChild(item);
      }
    }
  }
  let noticeTimer = 0;
  function notice(text) {
    $('notice').textContent = text;
    $('notice').hidden = false;
    announce(text);
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => ($('notice').hidden = true), 3000);
  }

  // ---- state, screenshots, recordings ----
  let ended = false;
  let paused = false;
  const screenshotWaiters = [];
  let ready = false;  // the program has started: its functions can be called
  function state(text) {
    if (!ready && document.hidden) Module._page_set_hidden(1);
    if (!ready) canvas.focus();
    if (ready || text !== 'running') announce(program + ' ' + text);
    if (!ready && loadAtStart) keptState(program + ' dropped').then((kept) => loadState(kept ?? null), () => loadState(null));
    ready = true;
    $('state').textContent = text;
    if (text.startsWith('ended') && !ended) {
      ended = true;
      document.title = program + ' ' + text;
      $('hint').hidden = true;
      $('end-text').textContent = program + ' ' + text;
      $('end').hidden = false;
      $('pause').disabled = true;
      video.stop();
      if (document.pointerLockElement) document.exitPointerLock();
      $('restart').focus();
    }
  }
  async function screenshot(pixels, palette, width, height, frame) {
    const png = await encodePng(pixels, palette, width, height);
    const fileName = program + '-' + String(frame).padStart(6, '0') + '.png';
    const waiters = screenshotWaiters.splice(0);
    if (waiters.length === 0) download(png, fileName, 'image/png');
    for (const resolve of waiters) resolve({frame, png, fileName});
  }
  function takeScreenshot() {
    if (ready) Module._page_request_screenshot();
  }
  function recordingText() {
    if (Module.ccall('page_save_recording', 'number', ['string'], ['/session.rec']) !== 0) return null;
    return FS.readFile('/session.rec', {encoding: 'utf8'});
  }
  function saveRecording() {
    if (!ready) return;
    const text = recordingText();
    if (text === null) report('the recording could not be written', 2);
    else download(text, program + '.rec', 'text/plain');
  }
  function setPaused(on) {
    if (!ready || ended) return;
    paused = on;
    Module._page_set_paused(on ? 1 : 0);
    $('pause').textContent = on ? 'Resume' : 'Pause';
  }

  // ---- video: every shown frame as a WebM (page_video.js) ----
  const video = pageVideo({program, notice, download, button: $('video')});

  // ---- save states and rewind (platform/states): F4, Shift+F4, Backspace held, and the bar ----
  // The last state saved is kept in the browser (IndexedDB) for this
  // program, and loads from there, in a later visit too; Download state
  // makes it a file, which dropped on the page loads again.
  let kept = null;  // {name, bytes}
  keptState(program).then((state) => {
    kept = kept ?? state ?? null;
    $('download-state').disabled = !kept;
  }, () => {});
  function saveState() {
    if (!ready || ended) return;
    const error = Module.ccall('page_save_state', 'string', ['string'], ['/page-state']);
    if (error) return report(error, 2);
    const bytes = FS.readFile('/page-state');
    FS.unlink('/page-state');
    const frame = Module._page_shown_frames();
    kept = {name: program + '-' + String(frame).padStart(6, '0') + '.state', bytes};
    $('download-state').disabled = false;
    keepState(program, kept).then(() => notice(`State saved after frame ${frame}, kept in this browser`),
                                  (failure) => report('the state could not be kept: ' + failure.message, 2));
  }
  function loadState(state = kept) {
    if (!ready || ended) return;
    if (!state) return notice(`No state of ${program} kept: F4 or Save state saves one`);
    // Named as the file was, so that what refuses it names it.
    const file = state.name.replace(/[^\w.-]/g, '_').replace(/^\.*/, '') || 'dropped.state';
    FS.writeFile(file, state.bytes);
    const error = Module.ccall('page_load_state', 'string', ['string'], [file]);
    FS.unlink(file);
    if (error) return report(error, 2);
    if (state !== kept) keepState(program, state).catch(() => {});
    kept = state;
    $('download-state').disabled = false;
    notice(`State loaded: ${state.name}, frame ${Module._page_shown_frames()}`);
  }
  function downloadState() {
    if (kept) download(kept.bytes, kept.name, 'application/octet-stream');
  }
  let rewinding = false;
  function rewind(on) {
    if (!ready || ended || on === rewinding) return;
    rewinding = on;
    Module._page_rewind(on ? 1 : 0);
    $('rewind').classList.toggle('held', on);
  }
  // The state asked for in the address (a state dropped on the list): loaded once the program runs.
  const loadAtStart = params.get('state') === 'dropped';

  // ---- keyboard: the player's while it has the focus ----
  // The program is given keys by position (KeyboardEvent.code). The page
  // keeps the browser's own: anything with Ctrl, Alt or Meta (but
  // Alt+Enter), Tab (it leaves the player for the bar), and the function
  // keys unless the program's table names them; while the program waits
  // for any key, it takes those too. Backspace (rewind), F4 (states), F8
  // (the x-ray) and F10, F12 and Pause are the page's own.
  const held = new Set();
  const programFKeys = new Set();  // make codes the program's table names
  const functionKeyCode = (code) => (/^F([1-9]|10)$/.test(code) ? 0x3A + Number(code.slice(1)) : 0);
  function sendKey(code, down, shifted) {
    if (!ready) return 0;
    return Module.ccall('page_key', 'number', ['string', 'number', 'number'], [code, down ? 1 : 0, shifted ? 1 : 0]);
  }
  function programTakes(e) {
    if (e.ctrlKey || e.altKey || e.metaKey || e.code === 'Tab') return false;
    if ($('state').textContent === 'waiting for a key') return true;
    const f = functionKeyCode(e.code);
    if (f) return programFKeys.has(f);
    return e.code !== 'Backspace' && !/^F\d+$/.test(e.code);
  }
  function pageKey(e) {
    if (e.code === 'F12' && e.shiftKey && !e.ctrlKey && !e.altKey) return ready && video.toggle(), true;
    if (e.code === 'F12' && !e.ctrlKey && !e.altKey) return takeScreenshot(), true;
    if (e.code === 'F10' && !e.ctrlKey && !e.altKey) return toggleHelp(), true;
    if (e.code === 'Enter' && e.altKey) return toggleFullscreen(), true;
    if (e.code === 'Pause') return setPaused(!paused), true;
    if (e.code === 'F4' && !e.ctrlKey && !e.altKey) return (e.shiftKey ? loadState() : saveState()), true;
    if (e.code === 'Backspace' && !e.ctrlKey && !e.altKey) return rewind(true), true;
    if (e.code === 'Period' && paused && !e.ctrlKey && !e.altKey) return Module._page_advance(), true;
    return false;
  }
  canvas.addEventListener('keydown', (e) => {
    if (!ready || ended) return;
    if (e.code === 'Tab' && !e.shiftKey && !e.ctrlKey && !e.altKey) {
      e.preventDefault();
      $('bar').querySelector('a, button').focus();
      return;
    }
    if (pageKey(e)) {
      e.preventDefault();
      return;
    }
    // F8, and while the x-ray replays every key, are the x-ray's.
    if (!e.ctrlKey && !e.altKey && !e.metaKey && Module.ccall('page_xray_key', 'number', ['string', 'number'],
                                                               [e.code, e.repeat ? 1 : 0])) {
      e.preventDefault();
      return;
    }
    // With the pointer taken (and Esc not the page's, as in fullscreen with
    // the keyboard lock), Esc only frees the pointer.
    if (e.code === 'Escape' && document.pointerLockElement === canvas && !escapeLocked) {
      document.exitPointerLock();
      e.preventDefault();
      return;
    }
    if (!programTakes(e)) return;
    const shifted = e.getModifierState('Shift') !== e.getModifierState('CapsLock');
    if (sendKey(e.code, true, shifted)) {
      held.add(e.code);
      e.preventDefault();
    }
  });
  canvas.addEventListener('keyup', (e) => {
    if (e.code === 'Backspace') rewind(false);
    if (!held.delete(e.code)) return;
    sendKey(e.code, false, false);
    e.preventDefault();
  });
  // Keys held when the player loses the keyboard are let go, so none sticks.
  function letGo() {
    rewind(false);
    for (const code of held) sendKey(code, false, false);
    held.clear();
    releaseButtons();
  }
  canvas.addEventListener('blur', letGo);
  window.addEventListener('blur', letGo);
  document.addEventListener('visibilitychange', () => {
    if (ready) Module._page_set_hidden(document.hidden ? 1 : 0);
  });

  // ---- pointer: Pointer Lock on a click; the click itself is not passed on ----
  let buttons = 0;
  const locked = () => document.pointerLockElement === canvas;
  function releaseButtons() {
    for (let bit = 0; bit < 3; ++bit) if (buttons & (1 << bit)) Module._page_mouse_button(bit, 0);
    buttons = 0;
  }
  canvas.addEventListener('mousedown', (e) => {
    e.preventDefault();
    canvas.focus();
    if (ended || e.sourceCapabilities?.firesTouchEvents) return;
    if (!locked()) {
      canvas.requestPointerLock();
      return;
    }
    if (e.button === 1) {
      document.exitPointerLock();
      return;
    }
    const bit = e.button === 0 ? 0 : e.button === 2 ? 1 : -1;
    if (bit < 0 || !ready) return;
    buttons |= 1 << bit;
    Module._page_mouse_button(bit, 1);
  });
  window.addEventListener('mouseup', (e) => {
    const bit = e.button === 0 ? 0 : e.button === 2 ? 1 : -1;
    if (bit < 0 || !(buttons & (1 << bit))) return;
    buttons &= ~(1 << bit);
    Module._page_mouse_button(bit, 0);
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  document.addEventListener('mousemove', (e) => {
    if (ready && locked() && (e.movementX || e.movementY)) Module._page_mouse_move(e.movementX, e.movementY);
  });
  // However the lock ends (Esc, the middle button, the browser), the
  // program is told nothing but that its buttons are up.
  document.addEventListener('pointerlockchange', () => {
    if (locked()) return notice('The mouse is the program\'s: Esc or the middle button frees it');
    if (ready) releaseButtons();
    if (!ended) notice('The mouse is free: click the picture to give it back');
  });

  // ---- touch: a drag on the picture moves the mouse; the program's keys on screen ----
  let dragFrom = null;
  canvas.addEventListener('touchstart', (e) => {
    e.preventDefault();
    const t = e.changedTouches[0];
    dragFrom = {x: t.clientX, y: t.clientY};
  }, {passive: false});
  canvas.addEventListener('touchmove', (e) => {
    e.preventDefault();
    if (!dragFrom || !ready || ended) return;
    const t = e.changedTouches[0];
    // One frame pixel of drag is one mickey, whatever the picture's size.
    const scale = frame.width / canvas.getBoundingClientRect().width;
    const dx = Math.trunc((t.clientX - dragFrom.x) * scale), dy = Math.trunc((t.clientY - dragFrom.y) * scale);
    if (!dx && !dy) return;
    dragFrom = {x: dragFrom.x + dx / scale, y: dragFrom.y + dy / scale};
    Module._page_mouse_move(dx, dy);
  }, {passive: false});
  canvas.addEventListener('touchend', () => (dragFrom = null));
  const keyLabels = {KpPlus: '+', KpMinus: '\u2212', PgUp: 'PgUp', PgDn: 'PgDn', Left: '\u2190', Right: '\u2192',
                     Up: '\u2191', Down: '\u2193'};
  function touchKeys(rows) {
    const bar = $('touch-keys');
    bar.hidden = !touch;
    // A program that reads the left button gets one to hold while the
    // other hand drags on the picture.
    if (rows.some(([keys]) => /button/i.test(keys))) {
      const button = document.createElement('button');
      button.textContent = 'Left button';
      const press = (down) => (e) => {
        e.preventDefault();
        const was = (buttons & 1) !== 0;
        if (!ready || ended || was === down) return;
        buttons = down ? buttons | 1 : buttons & ~1;
        Module._page_mouse_button(0, down ? 1 : 0);
      };
      button.addEventListener('pointerdown', press(true));
      for (const up of ['pointerup', 'pointercancel', 'pointerleave']) button.addEventListener(up, press(false));
      button.addEventListener('contextmenu', (e) => e.preventDefault());
      bar.appendChild(button);
    }
    const seen = new Set();
    for (const [, does, named] of rows) {
      for (const [label, code] of namedKeys(named)) {
        if (seen.has(code)) continue;
        seen.add(code);
        const button = document.createElement('button');
        button.textContent = keyLabels[label] ?? label;
        button.setAttribute('aria-label', label + ': ' + does);
        const press = (down) => (e) => {
          e.preventDefault();
          if (ready && !ended) Module._page_key_scan(code, down ? 1 : 0);
        };
        button.addEventListener('pointerdown', press(true));
        for (const up of ['pointerup', 'pointercancel', 'pointerleave']) button.addEventListener(up, press(false));
        button.addEventListener('contextmenu', (e) => e.preventDefault());
        bar.appendChild(button);
      }
    }
  }

  // ---- buttons: used by click or by keyboard, the player gets the focus back ----
  const back = (action) => () => {
    action();
    if (!ended) canvas.focus();
  };
  $('pause').addEventListener('click', back(() => setPaused(!paused)));
  $('shot').addEventListener('click', back(takeScreenshot));
  $('record').addEventListener('click', back(saveRecording));
  $('video').addEventListener('click', back(() => ready && video.toggle()));
  $('save-state').addEventListener('click', back(saveState));
  $('load-state').addEventListener('click', back(() => loadState()));
  $('download-state').addEventListener('click', back(downloadState));
  // Rewind runs while the button is held down.
  $('rewind').addEventListener('pointerdown', (e) => {
    e.preventDefault();
    rewind(true);
  });
  for (const up of ['pointerup', 'pointercancel', 'pointerleave']) $('rewind').addEventListener(up, () => rewind(false));
  $('rewind').addEventListener('contextmenu', (e) => e.preventDefault());
  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('help-button').addEventListener('click', back(toggleHelp));
  $('restart').addEventListener('click', () => location.reload());

  // A recording dropped on a running program opens in a tab of its own
  // when asked, so the session here is kept.
  acceptDroppedRecordings((file, other, url) => {
    $('ask-text').textContent = `Check ${file} (a recording of ${other})? It opens in a new tab; ` +
                                `${program} here goes on.`;
    $('ask').hidden = false;
    $('ask-open').onclick = () => {
      window.open(url, '_blank');
      $('ask').hidden = true;
      canvas.focus();
    };
    $('ask-cancel').onclick = () => {
      $('ask').hidden = true;
      canvas.focus();
    };
    $('ask-open').focus();
  }, (state) => loadState(state));

  // For checks from outside (the browser tests).
  window.session = {
    state: () => $('state').textContent,
    frame: () => Module._page_shown_frames(),
    // How the canvas draws: 'webgl2', 'webgl1' or '2d'.
    canvas: () => (glScreen ? glScreen.kind : '2d'),
    screenshot: () => new Promise((resolve) => {
      screenshotWaiters.push(resolve);
      takeScreenshot();
    }),
    recording: recordingText,
    // The next video saved: {fileName, blob, frames, first, last, encoder}.
    video: video.saved,
  };

  // Settings the program refuses (a bad &refresh=) are said where the
  // picture would be.
  function refused(text, status) {
    report(text, status);
    $('state').textContent = 'not started';
    announce(text);
  }

  const seed = params.get('seed') ?? String(Math.floor(Date.now() / 1000));
  const args = ['--seed', seed, '--refresh', params.get('refresh') ?? '60'];
  if (params.get('vbe')) args.push('--vbe', params.get('vbe'));
  if (params.get('raw-keys') !== null) args.push('--raw-keys');
  if (params.get('bench')) args.push('--bench', params.get('bench'));  // the line goes into #result
  window.Module = {
    arguments: args,
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
    page: {present, presentIndexed, presentsIndexed: () => glScreen !== null, state, screenshot, verified: refused, keys,
           hint, xray, notice, videoFrame: video.frame},
  };
  loadProgram(program);
}

if (name === null) {
  acceptDroppedRecordings(null);
  $('list').hidden = false;
} else if (!programs.includes(name)) {
  acceptDroppedRecordings(null);
  const near = nearestProgram(name);
  report('no program called ' + name + ' here' +
         (near ? ' (did you mean ' + near + '?)' : ' (' + programs.slice(0, -1).join(', ') + ' or ' + programs.at(-1) + ')'), 2);
  $('list').hidden = false;
} else if (params.get('verify') !== null) {
  acceptDroppedRecordings(null);
  verify(name, params.get('verify'));
} else {
  $('player').hidden = false;
  play(name);
}
