// The page around the programs: the list, and one program's canvas,
// keyboard, pointer, buttons and overlays. The program itself comes from
// NAME.js (the emscripten build); its C++ side calls Module.page.* and is
// called through Module._page_* (page_front_end.cpp).
'use strict';

// The programs; each one's keys come from its own table (Module.page.keys).
const programs = ['brenna', 'quillo', 'dorvex', 'talpin'];
const pageKeys = ['Click the picture: the mouse goes to the program (Esc or the middle button frees it)',
                  'F12: screenshot (PNG)', 'Pause: pause / resume; . while paused: one frame',
                  'Alt+Enter: fullscreen', 'F10: this help'];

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

function loadProgram(program) {
  const script = document.createElement('script');
  script.src = program + '.js';
  script.onerror = () => report('cannot load ' + script.src, 2);
  document.body.appendChild(script);
}

function report(text, status) {
  $('result').textContent = text;
  $('result').dataset.status = String(status);
  document.title = text;
}

// A recording dropped anywhere is checked by the program it names.
function acceptDroppedRecordings() {
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    const file = e.dataTransfer.files[0];
    if (!file) return;
    const text = await file.text();
    const named = /^#@ program (\w+)/m.exec(text);
    if (!named || !programs.includes(named[1])) {
      report(file.name + ': not a recording of one of these programs', 2);
      return;
    }
    sessionStorage.setItem('dropped-recording', text);
    sessionStorage.setItem('dropped-name', file.name);
    location.href = '?program=' + named[1] + '&verify=dropped';
  });
}

// ---- verify: replay a recording, no animation frames --------------------

// The name messages give the recording: its URL when that is a plain
// relative path, else its last part.
function recordingName(url) {
  if (url === 'dropped') url = sessionStorage.getItem('dropped-name') ?? 'dropped.rec';
  if (/^[\w.-]+(\/[\w.-]+)*$/.test(url) && !url.split('/').includes('..')) return url;
  return url.replace(/[?#].*$/, '').split('/').pop().replace(/[^\w.-]/g, '_') || 'recording';
}

async function verify(program, url) {
  $('player').hidden = true;
  let text;
  if (url === 'dropped') {
    text = sessionStorage.getItem('dropped-recording');
    if (text === null) return report('no dropped recording to check', 2);
  } else {
    let response;
    try {
      response = await fetch(url);
    } catch (error) {
      return report('cannot read ' + url + ': ' + error.message, 2);
    }
    if (!response.ok) return report('cannot read ' + url + ': ' + response.status + ' ' + response.statusText, 2);
    text = await response.text();
  }
  const file = recordingName(url);
  window.Module = {
    arguments: ['--verify', file],
    preRun: [() => {
      FS.mkdirTree('/page/' + file.split('/').slice(0, -1).join('/'));
      FS.chdir('/page');
      FS.writeFile(file, text);
    }],
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
    page: {verified: report, present() {}, state() {}, screenshot() {}},
  };
  loadProgram(program);
}

// ---- play -----------------------------------------------------------------

function play(program) {
  const canvas = $('screen');
  const context = canvas.getContext('2d');
  let image = null;
  let scaling = params.get('scaling') === 'fit' ? 'fit' : 'integer';
  $('scaling').value = scaling;
  $('name').textContent = program;
  document.title = program;

  // ---- picture ----
  // The frame goes into an off-screen canvas of the mode's size. At a whole
  // factor the screen canvas is that size too, its pixels squares; at any
  // other size it is drawn sharp-bilinear: the frame enlarged by the next
  // whole factor without smoothing, and that scaled to the size smoothly,
  // so only the squares' edges blend and no one-pixel line is dropped.
  const frame = document.createElement('canvas');
  const frameContext = frame.getContext('2d');
  function fitCanvas() {
    const stage = $('stage');
    const width = frame.width, height = frame.height;
    const room = Math.min(stage.clientWidth / width, stage.clientHeight / height);
    const factor = scaling === 'fit' || room < 1 ? room : Math.floor(room);
    const whole = Number.isInteger(factor);
    const enlarged = whole ? 1 : Math.max(1, Math.ceil(factor));
    if (canvas.width !== width * enlarged || canvas.height !== height * enlarged) {
      canvas.width = width * enlarged;
      canvas.height = height * enlarged;
    }
    canvas.style.imageRendering = whole ? 'pixelated' : 'auto';
    canvas.style.width = Math.max(1, Math.floor(width * factor)) + 'px';
    canvas.style.height = Math.max(1, Math.floor(height * factor)) + 'px';
    drawFrame();
  }
  function drawFrame() {
    context.imageSmoothingEnabled = false;
    context.drawImage(frame, 0, 0, canvas.width, canvas.height);
  }
  function present(rgba, width, height) {
    if (frame.width !== width || frame.height !== height || image === null) {
      frame.width = width;
      frame.height = height;
      image = frameContext.createImageData(width, height);
      fitCanvas();
    }
    image.data.set(rgba);
    frameContext.putImageData(image, 0, 0);
    drawFrame();
    updateHint();
  }
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);
  $('scaling').addEventListener('change', () => {
    scaling = $('scaling').value;
    fitCanvas();
  });
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else $('stage').requestFullscreen().catch(() => {});
  }

  // ---- overlays: the hint (the first seconds, and while the palette is black), and help ----
  $('hint').innerHTML = '<h2></h2><p></p><p>F10 shows the keys.</p>';
  $('hint').querySelector('h2').textContent = program;
  const help = $('help');
  help.innerHTML = '<h2></h2><ul id="program-keys"></ul><h2>Page</h2><ul id="page-keys"></ul>';
  help.querySelector('h2').textContent = program;
  function listKeys(list, lines) {
    for (const line of lines) {
      const item = document.createElement('li');
      item.textContent = line;
      help.querySelector('#' + list).appendChild(item);
    }
  }
  listKeys('page-keys', pageKeys);
  // From the program as it starts: its first step, then "KEYS\tWHAT" a line.
  function keys(text) {
    const [first, ...entries] = text.split('\n');
    $('hint').querySelector('p').textContent = first;
    listKeys('program-keys', entries.map((entry) => entry.replace('\t', ': ')));
  }
  const started = performance.now();
  let hintCheckedAt = -1e9;
  function updateHint() {
    const now = performance.now();
    if (now - hintCheckedAt < 250) return;
    hintCheckedAt = now;
    const black = Module._page_palette_black() !== 0;
    $('hint').hidden = !help.hidden || !(black || now - started < 10000) || ended;
  }
  function toggleHelp() {
    help.hidden = !help.hidden;
    hintCheckedAt = -1e9;
  }

  // ---- state, screenshots, recordings ----
  let ended = false;
  let paused = false;
  const screenshotWaiters = [];
  let ready = false;  // the program has started: its functions can be called
  function state(text) {
    if (!ready && document.hidden) Module._page_set_hidden(1);
    ready = true;
    $('state').textContent = text;
    ended = text.startsWith('ended');
    if (ended) {
      document.title = program + ' ' + text;
      $('hint').hidden = true;
    }
  }
  function screenshot(png, frame) {
    const fileName = program + '-' + String(frame).padStart(6, '0') + '.png';
    const waiters = screenshotWaiters.splice(0);
    if (waiters.length === 0) download(png, fileName, 'image/png');
    for (const resolve of waiters) resolve({frame, png});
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
    if (!ready) return;
    paused = on;
    Module._page_set_paused(on ? 1 : 0);
    $('pause').textContent = on ? 'Resume' : 'Pause';
  }

  // ---- keyboard ----
  const held = new Set();
  let lastEscapeDown = -1e9, injectedEscapeAt = -1e9, swallowEscapeUp = false;
  function sendKey(code, down, shifted) {
    if (!ready) return 0;
    return Module.ccall('page_key', 'number', ['string', 'number', 'number'], [code, down ? 1 : 0, shifted ? 1 : 0]);
  }
  function pageKey(e) {
    if (!ready) return false;
    if (e.code === 'F12') return takeScreenshot(), true;
    if (e.code === 'F10') return toggleHelp(), true;
    if (e.code === 'Enter' && e.altKey) return toggleFullscreen(), true;
    if (e.code === 'Pause') return setPaused(!paused), true;
    if (e.code === 'Period' && paused) return Module._page_advance(), true;
    return false;
  }
  window.addEventListener('keydown', (e) => {
    if (e.target instanceof HTMLSelectElement) return;
    if (e.code === 'Escape') {
      lastEscapeDown = performance.now();
      // The lock's end already gave the program its Esc.
      if (lastEscapeDown - injectedEscapeAt < 500) {
        swallowEscapeUp = true;
        e.preventDefault();
        return;
      }
    }
    if (!e.repeat && pageKey(e)) {
      e.preventDefault();
      return;
    }
    if (['F12', 'F10', 'Pause'].includes(e.code)) return e.preventDefault();
    const shifted = e.getModifierState('Shift') !== e.getModifierState('CapsLock');
    if (sendKey(e.code, true, shifted)) {
      held.add(e.code);
      e.preventDefault();
    }
  }, true);
  window.addEventListener('keyup', (e) => {
    if (e.code === 'Escape' && swallowEscapeUp) {
      swallowEscapeUp = false;
      return;
    }
    held.delete(e.code);
    if (sendKey(e.code, false, false)) e.preventDefault();
  }, true);
  // Keys held when the page loses the keyboard are let go, so none sticks.
  window.addEventListener('blur', () => {
    for (const code of held) sendKey(code, false, false);
    held.clear();
    for (let bit = 0; bit < 3; ++bit) if (buttons & (1 << bit)) Module._page_mouse_button(bit, 0);
    buttons = 0;
  });
  document.addEventListener('visibilitychange', () => {
    if (ready) Module._page_set_hidden(document.hidden ? 1 : 0);
  });

  // ---- pointer: Pointer Lock on a click; the click itself is not passed on ----
  let buttons = 0, releasing = false;
  const locked = () => document.pointerLockElement === canvas;
  canvas.addEventListener('mousedown', (e) => {
    e.preventDefault();
    if (!locked()) {
      canvas.requestPointerLock();
      return;
    }
    if (e.button === 1) {
      releasing = true;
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
  // The browser ends the lock on Esc and may keep the key from the page; Esc
  // is a program key, so a lock that ended while the page kept the focus,
  // without an Esc press seen, gives the program the Esc it asked for.
  document.addEventListener('pointerlockchange', () => {
    if (locked()) return;
    if (releasing || !document.hasFocus() || document.hidden) {
      releasing = false;
      return;
    }
    setTimeout(() => {
      if (performance.now() - lastEscapeDown < 500) return;
      injectedEscapeAt = performance.now();
      sendKey('Escape', true, false);
      sendKey('Escape', false, false);
    }, 50);
  });

  $('pause').addEventListener('click', () => setPaused(!paused));
  $('shot').addEventListener('click', takeScreenshot);
  $('record').addEventListener('click', saveRecording);
  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('help-button').addEventListener('click', toggleHelp);
  for (const button of document.querySelectorAll('#bar button')) button.addEventListener('keydown', (e) => {
    if (e.code === 'Space' || e.code === 'Enter') e.preventDefault();  // keys go to the program, not the button
  });

  // For checks from outside (the browser tests).
  window.session = {
    state: () => $('state').textContent,
    frame: () => Module._page_shown_frames(),
    screenshot: () => new Promise((resolve) => {
      screenshotWaiters.push(resolve);
      takeScreenshot();
    }),
    recording: recordingText,
  };

  const seed = params.get('seed') ?? String(Math.floor(Date.now() / 1000));
  const args = ['--seed', seed, '--refresh', params.get('refresh') ?? '60'];
  if (params.get('vbe')) args.push('--vbe', params.get('vbe'));
  window.Module = {
    arguments: args,
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
    page: {present, state, screenshot, verified: report, keys},
  };
  loadProgram(program);
}

acceptDroppedRecordings();
if (name === null) {
  $('list').hidden = false;
} else if (!programs.includes(name)) {
  const near = nearestProgram(name);
  report('no program called ' + name + ' here' +
         (near ? ' (did you mean ' + near + '?)' : ' (' + programs.slice(0, -1).join(', ') + ' or ' + programs.at(-1) + ')'), 2);
} else if (params.get('verify') !== null) {
  verify(name, params.get('verify'));
} else {
  $('player').hidden = false;
  play(name);
}
