// The browser edition in headless Chromium, checked against the native
// build and through the page's own controls (keys, pointer, touch): every
// golden recording verifies in the page, a tampered one names its frame,
// each program's picture after F1 equals the native screenshot of the same
// frame pixel for pixel, and so does the canvas itself by WebGL and by the
// 2D canvas (asked for, or after a lost context), Esc reaches the programs
// (and only frees a taken pointer), the browser keeps its shortcuts, a
// phone and devicePixelRatio 2 get a usable, sharp picture.
//   node browser_test.mjs WEB_BUILD NATIVE_BUILD GOLDEN_FOLDER   (QUICK=1: not the golden recordings)
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const [webBuild, nativeBuild, goldenFolder] = process.argv.slice(2).map((p) => path.resolve(p));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'browser-test-'));
const timeout = 60000;  // per wait; a busy machine is slow, never wrong
let failures = 0, passes = 0;

function check(ok, what, detail = '') {
  console.log((ok ? 'ok   ' : 'FAIL ') + what + (ok || !detail ? '' : ': ' + detail));
  if (ok) ++passes;
  else ++failures;
}

// ---- files: the build at /, the golden recordings at /golden/, this run's at /scratch/ ----
const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png',
               '.wasm': 'application/wasm', '.ico': 'image/vnd.microsoft.icon'};
const requested = new Set();
function serve() {
  const roots = [['/golden/', goldenFolder], ['/scratch/', scratch], ['/', webBuild]];
  const server = http.createServer((request, response) => {
    const url = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    requested.add(url);
    const [prefix, root] = roots.find(([p]) => url.startsWith(p));
    const file = path.join(root, url.slice(prefix.length) || 'index.html');
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] ?? 'text/plain'});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- PNG pixels as red, green, blue (8-bit indexed, RGB or RGBA; any filter) ----
function decodePng(bytes) {
  let at = 8, width = 0, height = 0, colourType = 3, palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at), type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') [width, height, colourType] = [body.readUInt32BE(0), body.readUInt32BE(4), body[9]];
    if (type === 'PLTE') palette = body;
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const bpp = {3: 1, 2: 3, 6: 4}[colourType], stride = width * bpp;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; ++i) {
      const at = y * stride + i;
      const a = i >= bpp ? pixels[at - bpp] : 0, b = y > 0 ? pixels[at - stride] : 0;
      const c = i >= bpp && y > 0 ? pixels[at - stride - bpp] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      pixels[at] = (raw[y * (stride + 1) + 1 + i] + predicted) & 0xFF;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) {
    if (bpp === 1) palette.copy(rgb, i * 3, pixels[i] * 3, pixels[i] * 3 + 3);
    else pixels.copy(rgb, i * 3, i * bpp, i * bpp + 3);
  }
  return {width, height, rgb};
}

// ---- the native build ----
function native(program, args) {
  try {
    return {status: 0, out: execFileSync(path.join(nativeBuild, program), args, {encoding: 'utf8', stdio: 'pipe'})};
  } catch (error) {
    return {status: error.status, out: String(error.stdout) + String(error.stderr)};
  }
}

// ---- the browser ----
// CHROMIUM names it; else the first chromium (or chromium-browser) on PATH.
function chromium_path() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  return '/usr/bin/chromium';
}

async function launch() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--disable-background-timer-throttling',
                '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows',
                // Without a GPU, WebGL is SwiftShader's, which Chromium gives
                // only when asked (it warns that it will stop offering it).
                '--enable-unsafe-swiftshader'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  return puppeteer.launch({executablePath: chromium_path(), headless: true, args,
                           userDataDir: fs.mkdtempSync(path.join(scratch, 'profile-')), protocolTimeout: timeout});
}

// Each page in a context of its own, closed with it: no page sees another's
// storage, focus or pointer lock.
async function newPage(browser) {
  const context = await browser.createBrowserContext();
  return context.newPage();
}

async function closePage(page) {
  await page.browserContext().close();
}

async function verifiedInPage(browser, base, program, url) {
  const page = await newPage(browser);
  await page.goto(`${base}/index.html?program=${program}&verify=${url}`);
  await page.waitForFunction(() => document.getElementById('result').textContent !== '', {timeout});
  const result = await page.evaluate(() => {
    const element = document.getElementById('result');
    return [element.textContent, document.title, Number(element.dataset.status)];
  });
  await closePage(page);
  return result;
}

async function openProgram(browser, base, program) {
  const page = await newPage(browser);
  await page.setViewport({width: 1100, height: 850});
  await page.goto(`${base}/index.html?program=${program}`);
  await page.waitForFunction(() => window.session && session.state() === 'running', {timeout});
  return page;
}

async function framesPass(page, count) {
  const from = await page.evaluate(() => session.frame());
  await page.waitForFunction((until) => session.frame() >= until, {timeout}, from + count);
}

async function stateBecomes(page, text) {
  try {
    await page.waitForFunction((t) => session.state() === t, {timeout}, text);
    return true;
  } catch {
    return false;
  }
}

// How many frames a key tap spans in a running page depends on the load; a
// paused page takes the taps in its queue and runs one frame per '.', so
// each tap is seen by exactly one frame.
async function pause(page) {
  await page.keyboard.press('Pause');
  await page.waitForFunction(() => session.state() === 'paused', {timeout});
}

async function advance(page, count) {
  for (let i = 0; i < count; ++i) {
    const from = await page.evaluate(() => session.frame());
    await page.keyboard.press('Period');
    await page.waitForFunction((f) => session.frame() > f, {timeout}, from);
  }
}

// F1 loads the grey ramp in dorvex; the others load the black palette
// first. Each press is one toggle however long it is held, and the hint
// says how many more it takes.
const hintText = () => document.getElementById('hint').hidden ? '' : document.getElementById('hint-step').textContent;
async function showPicture(page, program) {
  const presses = program === 'dorvex' ? 1 : 2;
  const hints = [];
  for (let i = 0; i < presses; ++i) {
    hints.push(await page.evaluate(hintText));
    await page.keyboard.down('F1');
    await advance(page, 3);
    await page.keyboard.up('F1');
    await advance(page, 1);
  }
  await page.waitForFunction(() => document.getElementById('hint').hidden, {timeout});
  return hints;
}

async function testGoldenRecordings(browser, base) {
  for (const file of fs.readdirSync(goldenFolder).filter((f) => f.endsWith('.rec')).sort()) {
    const program = file.split('-')[0];
    const expected = native(program, ['--verify', path.join(goldenFolder, file)]).out.trim().split('\n').pop();
    const [result, title] = await verifiedInPage(browser, base, program, 'golden/' + file);
    check(result === expected && title === result && /^verified \d+ frames$/.test(result),
          `${file} verifies in the page as natively`, `page "${result}", native "${expected}"`);
  }
}

async function testTamperedRecording(browser, base) {
  const lines = fs.readFileSync(path.join(goldenFolder, 'brenna-roll.rec'), 'utf8').split('\n');
  const frameLines = lines.map((l, i) => [l, i]).filter(([l]) => l.startsWith('#@ frame '));
  const [line, index] = frameLines[Math.floor(frameLines.length / 2)];
  const frame = line.split(' ')[2];
  const hash = line.split(' ')[3];
  lines[index] = `#@ frame ${frame} ${hash.slice(0, 15)}${hash[15] === '0' ? '1' : '0'}`;
  fs.writeFileSync(path.join(scratch, 'tampered.rec'), lines.join('\n'));
  const [result, title] = await verifiedInPage(browser, base, 'brenna', 'scratch/tampered.rec');
  check(result.startsWith(`frame ${frame} differs`) && title === result, `a tampered recording names frame ${frame}`,
        result);
}

// A recording made now natively holds XXH3 hashes ('#@ hash xxh3'); the
// page checks those as it checks the XXH64 of the kept ones.
async function testNewRecordingFormat(browser, base) {
  const file = path.join(scratch, 'quillo-new.rec');
  native('quillo', ['--headless', '--frames', '40', '--record', file]);
  const text = fs.readFileSync(file, 'utf8');
  const [result] = await verifiedInPage(browser, base, 'quillo', 'scratch/quillo-new.rec');
  check(text.includes('\n#@ hash xxh3\n') && result === 'verified 40 frames',
        'a new native recording (XXH3) verifies in the page', result);
}

// ?bench=N flies the program's bench flight for N frames in the page and
// writes one line of timings, the whole page frame among them.
async function testBench(browser, base) {
  const page = await newPage(browser);
  await page.goto(`${base}/index.html?program=dorvex&bench=30`);
  await page.waitForFunction(() => document.getElementById('result').textContent !== '', {timeout});
  const line = await page.$eval('#result', (element) => element.textContent);
  await closePage(page);
  check(/^bench dorvex frames=30 fps=[\d.]+ frame_us_median=[\d.]+ /.test(line) && !line.includes('\n'),
        'the page\'s bench writes its line', line);
}

// Bad recordings get one line naming the file, and status 2.
async function testBadRecordings(browser, base) {
  fs.writeFileSync(path.join(scratch, 'notes.txt'), '# notes, not a recording\n');
  const cases = [
    ['golden/missing.rec', /^cannot read golden\/missing\.rec: 404\b/],
    ['scratch/notes.txt', /^scratch\/notes\.txt: not a recording \(no '#@ program' line\)$/],
    ['golden/quillo-mouse.rec', /^golden\/quillo-mouse\.rec is a recording of quillo, not of brenna$/],
  ];
  for (const [url, expected] of cases) {
    const [result, , status] = await verifiedInPage(browser, base, 'brenna', url);
    check(expected.test(result) && status === 2 && !result.includes('\n'), `brenna refuses ${url} in one line`,
          `"${result}", status ${status}`);
  }
}

// The page's settings go through the command line's option checks.
async function testBadSettings(browser, base) {
  const cases = [
    ['refresh=0', "brenna: --refresh: '0' is not a whole number from 1 to 1000"],
    ['vbe=9', "brenna: --vbe: '9' is not a version such as 2.0, or none"],
    ['program=brena', 'no program called brena here (did you mean brenna?)'],
    ['program=nothing', 'no program called nothing here (brenna, quillo, dorvex or talpin)'],
  ];
  for (const [setting, expected] of cases) {
    const page = await newPage(browser);
    await page.goto(`${base}/index.html?${setting.startsWith('program=') ? '' : 'program=brenna&'}${setting}`);
    await page.waitForFunction(() => document.getElementById('result').textContent !== '', {timeout});
    const [result, status, seen] = await page.evaluate(() => {
      const element = document.getElementById('result'), box = element.getBoundingClientRect();
      return [element.textContent, Number(element.dataset.status),
              // No session at all when no program is named.
              box.top >= 0 && box.bottom <= innerHeight &&
                  (typeof session === 'undefined' || session.state() === 'not started')];
    });
    check(result === expected && status === 2 && seen,
          `the page refuses ${setting} as the command line does, in view`, `${result} (in view: ${seen})`);
    await closePage(page);
  }
}

async function testDroppedRecording(browser, base) {
  const page = await newPage(browser);
  await page.goto(`${base}/index.html`);
  const text = fs.readFileSync(path.join(goldenFolder, 'dorvex-exit.rec'), 'utf8');
  await Promise.all([page.waitForNavigation(), page.evaluate((t) => {
    const data = new DataTransfer();
    data.items.add(new File([t], 'dorvex-exit.rec'));
    document.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));
  }, text)]);
  await page.waitForFunction(() => document.getElementById('result').textContent !== '', {timeout});
  const result = await page.evaluate(() => document.getElementById('result').textContent);
  const expected = native('dorvex', ['--verify', path.join(goldenFolder, 'dorvex-exit.rec')]).out.trim();
  const verdict = await page.evaluate(() => [document.getElementById('verify-title').textContent,
                                               Array.from(document.querySelectorAll('#verify a'), (a) => a.textContent)]);
  check(result === expected && verdict[0] === 'dorvex: dorvex-exit.rec verified' && verdict[1].includes('All programs'),
        'a recording dropped on the page is verified by its program, with a way back', `${result}; ${verdict}`);
  await closePage(page);
}

const drop = (page, name, bytes) => page.evaluate((name, bytes) => {
  const data = new DataTransfer();
  data.items.add(new File([new Uint8Array(bytes)], name));
  document.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));
}, name, Array.from(bytes));

// A wrong file dropped is said in words, in view; a recording dropped on a
// running program asks before anything leaves, and the session goes on.
async function testDroppedOnPlayer(browser, base) {
  let page = await newPage(browser);
  await page.goto(`${base}/index.html`);
  await drop(page, 'brenna.png', fs.readFileSync(path.join(webBuild, 'stills', 'brenna.png')));
  await page.waitForFunction(() => document.getElementById('result').textContent !== '', {timeout});
  const [text, inView] = await page.evaluate(() => {
    const box = document.getElementById('result').getBoundingClientRect();
    return [document.getElementById('result').textContent, box.top >= 0 && box.bottom <= innerHeight];
  });
  check(text === 'brenna.png: this is not a recording (it is not text)' && inView,
        'a picture dropped on the page is said to be no recording, in view', text);
  await closePage(page);

  page = await openProgram(browser, base, 'brenna');
  await drop(page, 'quillo-mouse.rec', fs.readFileSync(path.join(goldenFolder, 'quillo-mouse.rec')));
  await page.waitForFunction(() => !document.getElementById('ask').hidden, {timeout});
  const asked = await page.evaluate(() => document.getElementById('ask-text').textContent);
  await page.click('#ask-cancel');
  await framesPass(page, 2);
  check(/quillo-mouse\.rec/.test(asked) && page.url().includes('program=brenna') &&
        await page.evaluate(() => session.state()) === 'running',
        'a recording dropped on a running program asks first, and the session goes on', asked);
  await closePage(page);
}

// A long replay runs in slices: the progress bar moves while the page
// stays responsive, and the verdict names the program.
async function testLongVerification(browser, base) {
  const recording = path.join(scratch, 'talpin-long.rec');
  native('talpin', ['--headless', '--frames', '1500', '--record', recording]);
  const page = await newPage(browser);
  await page.goto(`${base}/index.html?program=talpin&verify=scratch/talpin-long.rec`);
  const moving = await page.waitForFunction(() => {
    const value = document.getElementById('verify-progress').value;
    return value > 0 && value < 1;
  }, {timeout, polling: 'raf'}).then(() => true, () => false);
  await page.waitForFunction(() => document.getElementById('result').textContent !== '', {timeout});
  const [result, heading] = await page.evaluate(() => [document.getElementById('result').textContent,
                                                       document.getElementById('verify-title').textContent]);
  check(moving && result === 'verified 1500 frames' && heading === 'talpin: scratch/talpin-long.rec verified',
        'a long verification shows its progress and its verdict', `${moving}, ${result}, ${heading}`);
  await closePage(page);
}

// The page's help lists the program's keys as --help does (one table in the
// program); keys typed into the page reach the program (F1 shows the
// picture), and the page's screenshot and recording agree with the native
// build's replay.
async function testPictureAfterF1(browser, base, program) {
  const page = await openProgram(browser, base, program);
  const listed = await page.evaluate(() => Array.from(document.querySelectorAll('#program-keys li'), (li) => li.textContent));
  // --help aligns and wraps its entries: compared word by word.
  const words = (text) => text.replace(/:/g, ' ').split(/\s+/).filter((w) => w).join(' ');
  const help = words(native(program, ['--help']).out);
  const unlisted = listed.filter((line) => !help.includes(words(line)));
  check(listed.length > 0 && unlisted.length === 0, `${program}: the page's help lists the keys --help lists`,
        listed.length === 0 ? 'no keys listed' : unlisted.join(' | '));
  await pause(page);
  const hints = await showPicture(page, program);
  const expectedHints = program === 'dorvex' ? ['Press F1 to show the picture.']
                                             : ['Press F1 twice to show the picture.', 'Press F1 to show the picture.'];
  check(hints.join('|') === expectedHints.join('|'), `${program}: the hint counts the presses of F1 still needed`,
        hints.join(' | '));
  // Paused: the picture on the screen, at once, compressed.
  const shot = await page.evaluate(async () => {
    const {frame, png} = await session.screenshot();
    return {frame, png: Array.from(png)};
  });
  const recording = await page.evaluate(() => session.recording());
  await closePage(page);
  const taps = recording.split('\n').filter((l) => / (down|up) F1$/.test(l)).map((l) => l.split(' '));
  check(taps.length === 2 * (program === 'dorvex' ? 1 : 2) &&
        taps.every(([frame, way], i) => way === (i % 2 ? 'up' : 'down') && (i % 2 === 0 || +frame === +taps[i - 1][0] + 1)),
        `${program}: F1 held over frames reaches the program as a one-frame tap a press`,
        taps.map((t) => t.join(' ')).join(' | '));
  const recordingPath = path.join(scratch, `${program}.rec`), nativePath = path.join(scratch, `${program}-native.png`);
  fs.writeFileSync(recordingPath, recording);
  const replay = native(program, ['--verify', recordingPath, '--screenshot', `${shot.frame}:${nativePath}`]);
  check(replay.status === 0, `${program}: the page's recording verifies natively`, replay.out.trim());
  if (replay.status !== 0) return;
  const inPage = decodePng(Buffer.from(shot.png)), natively = decodePng(fs.readFileSync(nativePath));
  check(shot.png.length < inPage.width * inPage.height / 3, `${program}: the page's PNG is compressed`,
        `${shot.png.length} bytes for ${inPage.width} x ${inPage.height}`);
  const lit = inPage.rgb.some((v) => v !== 0);
  check(lit && inPage.width === natively.width && inPage.height === natively.height && inPage.rgb.equals(natively.rgb),
        `${program}: the screenshot at frame ${shot.frame} after F1 equals the native one`,
        lit ? 'pixels differ' : 'the picture is still black');
}

// The canvas shows the frame's own colours, pixel for pixel, however it
// draws: by WebGL2 or WebGL1 where the browser has them (the frame's
// indices and palette looked up on the GPU), by its 2D context when asked,
// and by the 2D context again once the WebGL context is lost. Each
// picture, one device pixel a frame pixel, equals the native screenshot
// of that frame.
async function testCanvasPixels(browser, base) {
  const cases = [  // program, the page's choice, whether the WebGL context is then lost
    ['quillo', '', false],
    ['brenna', 'webgl1', false],
    ['talpin', '2d', false],
    ['dorvex', '', true],
  ];
  for (const [program, asked, lose] of cases) {
    const page = await newPage(browser);
    await page.setViewport({width: 1300, height: 1000});
    await page.goto(`${base}/index.html?program=${program}&scaling=integer${asked ? '&canvas=' + asked : ''}`);
    await page.waitForFunction(() => window.session && session.state() === 'running', {timeout});
    // What the browser offers decides what the page should use.
    const offered = await page.evaluate(() => ['webgl2', 'webgl1'].filter((kind) =>
      document.createElement('canvas').getContext(kind === 'webgl1' ? 'webgl' : kind) !== null));
    const kinds = asked === '2d' ? [] : asked === 'webgl1' ? offered.filter((k) => k === 'webgl1') : offered;
    const drew = await page.evaluate(() => session.canvas());
    await pause(page);
    await showPicture(page, program);
    let after = drew;
    if (lose && drew !== '2d') {
      await page.evaluate((kind) => document.getElementById('screen').getContext(kind === 'webgl1' ? 'webgl' : kind)
        .getExtension('WEBGL_lose_context').loseContext(), drew);
      await page.waitForFunction(() => session.canvas() === '2d', {timeout});
      after = '2d, the context lost';
    }
    const frame = await page.evaluate(async () => {
      for (const overlay of document.querySelectorAll('.overlay')) overlay.hidden = true;
      await new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted)));
      return session.frame();
    });
    const shown = decodePng(Buffer.from(await (await page.$('#screen')).screenshot()));
    const recordingPath = path.join(scratch, `${program}-canvas.rec`), nativePath = path.join(scratch, `${program}-canvas.png`);
    fs.writeFileSync(recordingPath, await page.evaluate(() => session.recording()));
    await closePage(page);
    const replay = native(program, ['--verify', recordingPath, '--screenshot', `${frame}:${nativePath}`]);
    const natively = replay.status === 0 ? decodePng(fs.readFileSync(nativePath)) : null;
    const same = natively && shown.width === natively.width && shown.height === natively.height &&
                 shown.rgb.equals(natively.rgb) && natively.rgb.some((v) => v !== 0);
    let differ = 0;
    if (natively && shown.rgb.length === natively.rgb.length)
      for (let i = 0; i < shown.rgb.length; i += 3) differ += shown.rgb.compare(natively.rgb, i, i + 3, i, i + 3) !== 0;
    check(drew === (kinds[0] ?? '2d') && same,
          `${program}: the canvas drawn by ${after} (${asked || 'the page\'s choice'}; the browser offers ` +
          `${offered.join(' and ') || 'no WebGL'}) shows frame ${frame} as the native screenshot`,
          `drawn by ${drew}, ${natively ? `${shown.width} x ${shown.height} shown, ${natively.width} x ` +
          `${natively.height} natively, ${differ} pixels differ` : replay.out.trim()}`);
  }
}

// A stage smaller than the mode: the canvas is shrunk smoothly, so every
// bright pixel of the frame still lights the place its centre lands on;
// shrinking by dropping rows and columns loses brenna's one-pixel lines
// wherever they run along a dropped one.
async function testShrunkPicture(browser, base) {
  const page = await newPage(browser);
  await page.setViewport({width: 700, height: 560});
  await page.goto(`${base}/index.html?program=brenna&scaling=fit`);
  await page.waitForFunction(() => window.session && session.state() === 'running', {timeout});
  await pause(page);
  await showPicture(page, 'brenna');
  const frame = decodePng(Buffer.from(await page.evaluate(async () => Array.from((await session.screenshot()).png))));
  await page.evaluate(() => {
    for (const overlay of document.querySelectorAll('.overlay')) overlay.hidden = true;
    return new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted)));
  });
  const shown = decodePng(Buffer.from(await (await page.$('#screen')).screenshot()));
  await closePage(page);
  let bright = 0, lost = 0;
  for (let y = 0; y < frame.height; ++y) {
    const sy = Math.floor((y + 0.5) * shown.height / frame.height);
    for (let x = 0; x < frame.width; ++x) {
      const i = (y * frame.width + x) * 3;
      if (Math.max(frame.rgb[i], frame.rgb[i + 1], frame.rgb[i + 2]) < 96) continue;
      ++bright;
      const o = (sy * shown.width + Math.floor((x + 0.5) * shown.width / frame.width)) * 3;
      if (shown.rgb[o] === 0 && shown.rgb[o + 1] === 0 && shown.rgb[o + 2] === 0) ++lost;
    }
  }
  check(shown.width < frame.width && bright > 0 && lost === 0,
        `a ${shown.width} x ${shown.height} picture of brenna's ${frame.width} x ${frame.height} keeps every bright pixel`,
        `${lost} of ${bright} lost`);
}

async function testEscape(browser, base) {
  let page = await openProgram(browser, base, 'brenna');
  await testBrowserKeys(page);
  await page.keyboard.press('Escape');
  check(await stateBecomes(page, 'ended with status 0'), 'Esc ends brenna with status 0');
  // The end is shown over the picture, with a way on; the screenshot still
  // works, and the browser has its keys back.
  const end = await page.evaluate(async () => {
    const shot = await session.screenshot();
    const f5 = new KeyboardEvent('keydown', {code: 'F5', key: 'F5', bubbles: true, cancelable: true});
    return {text: document.getElementById('end').hidden ? '' : document.getElementById('end').textContent,
            shot: shot.frame === session.frame() && shot.png.length > 0,
            f5: document.activeElement.dispatchEvent(f5) && document.getElementById('screen').dispatchEvent(f5)};
  });
  check(/brenna ended with status 0/.test(end.text) && /Restart/.test(end.text) && /All programs/.test(end.text) &&
        end.shot && end.f5, 'the end shows over the picture with Restart and All programs; screenshot and F5 work',
        JSON.stringify(end));
  // The recording of a run that ended names its end, status and last picture.
  const recordingPath = path.join(scratch, 'brenna-esc.rec');
  fs.writeFileSync(recordingPath, await page.evaluate(() => session.recording()));
  const replay = native('brenna', ['--verify', recordingPath]);
  check(replay.status === 0 && /^#@ end \d+ exit 0 [0-9a-f]{16}$/m.test(fs.readFileSync(recordingPath, 'utf8')),
        "the recording of brenna's run to Esc verifies natively, end and all", replay.out.trim());
  await closePage(page);

  // The browser ends the pointer lock on Esc itself; the program still gets its Esc.
  page = await openProgram(browser, base, 'brenna');
  await page.click('#screen');
  const locked = await page.waitForFunction(() => document.pointerLockElement !== null, {timeout}).then(() => true,
                                                                                                        () => false);
  check(locked, 'a click on the picture takes the pointer');
  await page.mouse.move(600, 400);
  await page.mouse.move(640, 380);
  await page.mouse.down({button: 'right'});
  await page.mouse.up({button: 'right'});
  await framesPass(page, 2);
  const events = (await page.evaluate(() => session.recording())).split('\n');
  check(events.some((l) => /^\d+ mouse -?\d+ -?\d+$/.test(l)) && events.some((l) => /^\d+ button right down$/.test(l)),
        'mouse motion and buttons reach the program while the pointer is taken',
        events.filter((l) => !l.startsWith('#')).join(' | '));
  // Esc with the pointer taken only frees it; the program is told nothing
  // of it, and Esc with the pointer free ends it.
  await page.keyboard.press('Escape');
  const freed = await page.waitForFunction(() => document.pointerLockElement === null, {timeout}).then(() => true,
                                                                                                      () => false);
  await framesPass(page, 3);
  check(freed && await page.evaluate(() => session.state()) === 'running' &&
        !(await page.evaluate(() => session.recording())).includes(' down Esc'),
        'Esc with the pointer taken frees it and leaves brenna running');
  await page.keyboard.press('Escape');
  check(await stateBecomes(page, 'ended with status 0'), 'Esc with the pointer free ends brenna');
  await closePage(page);

  // In fullscreen the keyboard lock gives Esc to the program, pointer taken or not.
  page = await openProgram(browser, base, 'brenna');
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.getElementById('stage').dataset.escape === 'program', {timeout});
  await page.click('#screen');
  await page.waitForFunction(() => document.pointerLockElement !== null, {timeout});
  await page.keyboard.press('Escape');
  check(await stateBecomes(page, 'ended with status 0') && await page.evaluate(() => !!document.fullscreenElement),
        'in fullscreen Esc reaches brenna with the pointer taken, and the page stays fullscreen');
  await closePage(page);

  page = await openProgram(browser, base, 'dorvex');
  await pause(page);
  await showPicture(page, 'dorvex');
  await page.keyboard.press('Pause');
  await page.keyboard.press('Escape');
  check(await stateBecomes(page, 'waiting for a key'), 'Esc in dorvex shows the exit picture and waits for a key');
  const waitedAt = await page.evaluate(() => session.frame());
  await animationFrames(page, 30);
  check(await page.evaluate(() => session.state()) === 'waiting for a key' &&
        await page.evaluate(() => session.frame()) === waitedAt, 'dorvex stays on its exit picture until a key');
  await page.keyboard.press('KeyA');
  check(await stateBecomes(page, 'ended with status 97'), "the next key ends dorvex with that key's code ('a', 97)");
  await closePage(page);
}

// The player takes keys only while it has the focus, and never the
// browser's shortcuts that the program has no use for; Tab leaves it for
// the bar, and the Scaling list gives the focus back.
async function testBrowserKeys(page) {
  const cases = [  // code, modifiers, taken by the program
    ['F5', {}, false], ['KeyR', {ctrlKey: true}, false], ['KeyL', {ctrlKey: true}, false],
    ['ArrowLeft', {altKey: true}, false], ['KeyF', {ctrlKey: true}, false], ['KeyP', {ctrlKey: true}, false],
    ['KeyS', {ctrlKey: true}, false], ['KeyD', {ctrlKey: true}, false], ['Digit0', {ctrlKey: true}, false],
    ['Backspace', {}, true],  // the page's rewind
    ['ArrowLeft', {}, true], ['F1', {}, true],
  ];
  const taken = await page.evaluate((cases) => cases.map(([code, modifiers]) => {
    const screen = document.getElementById('screen');
    const down = new KeyboardEvent('keydown', {code, ...modifiers, bubbles: true, cancelable: true});
    const prevented = !screen.dispatchEvent(down);
    screen.dispatchEvent(new KeyboardEvent('keyup', {code, ...modifiers, bubbles: true, cancelable: true}));
    return prevented;
  }), cases);
  const wrong = cases.filter((c, i) => c[2] !== taken[i]).map(([code, m]) => Object.keys(m).join('+') + ' ' + code);
  check(wrong.length === 0, "the player takes the program's keys and leaves the browser's shortcuts",
        wrong.join(', '));
  await page.keyboard.press('Tab');
  const inBar = await page.evaluate(() => document.getElementById('bar').contains(document.activeElement));
  await page.select('#scaling', 'integer');
  const back = await page.evaluate(() => document.activeElement.id);
  check(inBar && back === 'screen', 'Tab moves from the player to the bar; the Scaling list hands the focus back',
        `in the bar: ${inBar}, then ${back}`);
}

// What the page downloads, through the browser's own downloads: next()
// waits for the next one to be written, and gives its name and bytes.
async function downloads(page) {
  const folder = fs.mkdtempSync(path.join(scratch, 'downloads-'));
  const cdp = await page.browser().target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allowAndName', downloadPath: folder, eventsEnabled: true,
                                                 browserContextId: page.browserContext().id});
  const names = new Map(), done = [], waiting = [];
  cdp.on('Browser.downloadWillBegin', (e) => names.set(e.guid, e.suggestedFilename));
  cdp.on('Browser.downloadProgress', (e) => {
    // Every session hears of every download: this page's are written in its folder.
    if (e.state !== 'completed' || !fs.existsSync(path.join(folder, e.guid))) return;
    const file = {name: names.get(e.guid), bytes: fs.readFileSync(path.join(folder, e.guid))};
    if (waiting.length) waiting.shift()(file);
    else done.push(file);
  });
  return {next: () => (done.length ? Promise.resolve(done.shift()) : new Promise((resolve) => waiting.push(resolve)))};
}

async function animationFrames(page, count) {
  await page.evaluate((n) => new Promise((resolve) => {
    let ticks = 0;
    const next = () => (++ticks === n ? resolve() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }), count);
}

// The page tells the program when the tab is hidden; the program holds
// between frames until it shows again.
async function testHiddenTabPauses(browser, base) {
  const page = await openProgram(browser, base, 'quillo');
  await framesPass(page, 2);
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', {configurable: true, get: () => h});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  const heldAt = await page.evaluate(() => session.frame());
  await animationFrames(page, 30);
  check(await page.evaluate(() => session.frame()) === heldAt, 'a hidden tab holds the program');
  await setHidden(false);
  await framesPass(page, 2);
  await closePage(page);
}

// The program runs at the emulated rate whatever the monitor's: the page's
// clock and animation frames are replaced by ones the test drives, ticking
// at a monitor's rate for one second of that clock.
async function testPacing(browser, base) {
  const cases = [  // monitor Hz, emulated Hz, frames shown in that second
    [60, 60, 60], [144, 60, 60], [120, 60, 60], [30, 60, 60], [60, 70, 70], [144, 30, 30], [60, 300, 300],
    [60, 1000, 1000],
    [1, 60, 1],  // after a stall the run goes on from now, it does not race
  ];
  for (const [monitor, refresh, expected] of cases) {
    const page = await newPage(browser);
    await page.evaluateOnNewDocument(() => {
      let now = 0;
      const waiting = [];
      Object.defineProperty(performance, 'now', {value: () => now, configurable: true});
      window.requestAnimationFrame = (callback) => waiting.push(callback);
      window.tickMonitor = (hz, ticks) => {
        for (let i = 0; i < ticks; ++i) {
          now += 1000 / hz;
          for (const callback of waiting.splice(0)) callback(now);
        }
      };
    });
    await page.goto(`${base}/index.html?program=quillo&refresh=${refresh}`);
    await page.waitForFunction(() => window.Module && Module.calledRun, {timeout, polling: 50});
    const first = await page.evaluate((hz) => (tickMonitor(hz, 1), session.frame()), monitor);
    const shown = await page.evaluate((hz) => (tickMonitor(hz, hz), session.frame()), monitor) - first;
    check(first === 1 && shown === expected, `a ${monitor} Hz monitor shows ${expected} frames a second at ${refresh} Hz`,
          `first tick showed ${first}, the next second ${shown}`);
    await closePage(page);
  }
}

// A phone: the page fits its width, the program's keys are on the screen
// and work by touch, and a drag on the picture moves the mouse.
async function testPhone(browser, base) {
  const page = await newPage(browser);
  await page.setViewport({width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true});
  await page.goto(`${base}/index.html?program=quillo`);
  await page.waitForFunction(() => window.session && session.state() === 'running', {timeout});
  const layout = await page.evaluate(() => ({width: document.documentElement.scrollWidth,
                                             keys: Array.from(document.querySelectorAll('#touch-keys button'),
                                                              (b) => b.textContent)}));
  check(layout.width <= 390 && layout.keys.includes('F1') && layout.keys.includes('Esc'),
        "on a phone the page fits 390 px and shows the program's keys", JSON.stringify(layout));
  const f1 = await page.evaluateHandle(() => Array.from(document.querySelectorAll('#touch-keys button'))
    .find((b) => b.textContent === 'F1'));
  for (let i = 0; i < 2; ++i) {
    await f1.tap();
    await framesPass(page, 2);
  }
  const box = await (await page.$('#screen')).boundingBox();
  await page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
  await page.touchscreen.touchMove(box.x + box.width / 2 + 60, box.y + box.height / 2);
  await page.touchscreen.touchEnd();
  await framesPass(page, 2);
  const seen = await page.evaluate(() => ({black: Module._page_palette_black(),
                                           mouse: /^\d+ mouse [1-9]\d* 0$/m.test(session.recording())}));
  check(seen.black === 0 && seen.mouse, 'two taps of the on-screen F1 show the picture; a drag moves the mouse',
        JSON.stringify(seen));
  // The bar's buttons keep to one row that scrolls sideways: on its own
  // row upright, beside the name on its side.
  const rows = () => page.evaluate(() => document.getElementById('bar').getBoundingClientRect().height /
                                         document.getElementById('pause').getBoundingClientRect().height);
  const upright = await rows();
  await page.setViewport({width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true});
  await page.waitForFunction(() => document.getElementById('bar').getBoundingClientRect().height <
                                   2 * document.getElementById('pause').getBoundingClientRect().height, {timeout})
    .catch(() => {});
  const onItsSide = await rows();
  check(upright < 3 && onItsSide < 2, "on a phone the bar's buttons keep to one row, which scrolls sideways",
        `the bar is ${upright.toFixed(1)} buttons high upright, ${onItsSide.toFixed(1)} on its side`);
  await closePage(page);
}

// At devicePixelRatio 2 the picture is drawn in device pixels: by whole
// factors it shows only the frame's own colours, none blurred between.
async function testSharpAtRatio2(browser, base) {
  const page = await newPage(browser);
  // A page smaller than the mode in CSS pixels, larger in device pixels.
  await page.setViewport({width: 900, height: 700, deviceScaleFactor: 2});
  await page.goto(`${base}/index.html?program=talpin&scaling=integer`);
  await page.waitForFunction(() => window.session && session.state() === 'running', {timeout});
  await pause(page);
  await showPicture(page, 'talpin');
  const frame = decodePng(Buffer.from(await page.evaluate(async () => Array.from((await session.screenshot()).png))));
  await page.evaluate(() => new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted))));
  const size = await page.evaluate(() => [document.getElementById('screen').width, devicePixelRatio]);
  const shown = decodePng(Buffer.from(await (await page.$('#screen')).screenshot()));
  await closePage(page);
  const colours = new Set();
  for (let i = 0; i < frame.rgb.length; i += 3) colours.add(frame.rgb.readUIntBE(i, 3));
  let foreign = 0;
  for (let i = 0; i < shown.rgb.length; i += 3) if (!colours.has(shown.rgb.readUIntBE(i, 3))) ++foreign;
  check(size[0] % frame.width === 0 && shown.width >= size[0] - 1 && foreign === 0,
        `at devicePixelRatio 2 talpin is drawn in whole device pixels (${size[0] / frame.width} a pixel)`,
        `canvas ${size[0]} wide, ${shown.width} shown, ${foreign} blurred pixels`);
}

// F8 x-rays the next frame as the window does: the program holds while
// its strokes replay under the x-ray's keys (none reaches the program), the
// line says where it stands, the legend is beside it; the strokes are the
// ones the native --xray logs of that frame, and the recording verifies.
async function testXray(browser, base) {
  const page = await openProgram(browser, base, 'quillo');
  await pause(page);
  await showPicture(page, 'quillo');
  const info = () => page.evaluate(() => document.getElementById('xray').hidden ? '' :
                                           document.getElementById('xray-info').textContent);
  await page.keyboard.press('F8');
  await advance(page, 2);
  const frame = await page.evaluate(() => session.frame());
  await page.waitForFunction(() => session.state() === 'x-ray', {timeout});
  const total = Number(/\/(\d+) /.exec(await info())?.[1]);
  // Each key's line (the replay plays on by itself until a key stops it).
  const steps = [['End', `x-ray of frame ${frame}: stroke ${total}/${total} stopped`], ['Home', `stroke 0/${total} stopped`],
                 ['ArrowRight', `stroke 1/${total} stopped`], ['ArrowRight', `stroke 2/${total} stopped`],
                 ['ArrowLeft', `stroke 1/${total} stopped`]];
  const seen = [];
  for (const [key, expected] of steps) {
    await page.keyboard.press(key);
    seen.push(await page.waitForFunction((e) => document.getElementById('xray-info').textContent.includes(e),
                                         {timeout}, expected).then(() => key, () => `${key}: not "${expected}"`));
  }
  const slower = await info();
  await page.keyboard.press('ArrowUp');
  await page.waitForFunction((b) => document.getElementById('xray-info').textContent !== b, {timeout}, slower);
  const speed = (line) => Number(/ x(\d+) /.exec(line)?.[1]);
  const faster = speed(await info()) > speed(slower);
  await page.keyboard.press('KeyA');  // the program's key (any key) is the x-ray's now
  const legend = await page.evaluate(() => document.querySelectorAll('#xray-legend li').length);
  await page.keyboard.press('F8');
  const left = await stateBecomes(page, 'paused') && await info() === '';
  const recording = await page.evaluate(() => session.recording());
  await closePage(page);
  const recordingPath = path.join(scratch, 'quillo-xray.rec'), xrayDir = path.join(scratch, 'quillo-xray');
  fs.writeFileSync(recordingPath, recording);
  const replay = native('quillo', ['--verify', recordingPath]);
  const xray = native('quillo', ['--headless', '--input', recordingPath, '--frames', String(frame),
                                 '--xray', `${frame}:${xrayDir}`]);
  const strokes = xray.status !== 0 ? []
    : fs.readFileSync(path.join(xrayDir, 'strokes.txt'), 'utf8').split('\n').filter((l) => /^\d/.test(l));
  check(seen.every((line, i) => line === steps[i][0]) && faster && legend > 0 && left,
        'F8 in the page x-rays the next frame: End, Home, Right, Left step it, Up speeds it, F8 leaves',
        seen.join(' | ') + ` (faster ${faster}, legend ${legend}, left ${left})`);
  check(replay.status === 0 && total > 0 && strokes.length === total && !/ down (Up|A|Right|End)$/m.test(recording),
        "the page's x-ray has the native --xray strokes of that frame; its keys stay out of the recording",
        `${replay.out.trim()}; ${xray.out.trim()}; ${strokes.length} native strokes, ${total} in the page`);
}

// Save states and rewinding through the page's keys and buttons: F4
// saves (kept in the browser, downloaded by its button, loading natively),
// Backspace held rewinds one frame an animation frame and the picture
// after release is the one shown at that frame before; the recording
// across the rewind verifies; the state dropped back loads, Shift+F4 loads
// the kept one after a reload, and a recording made from it verifies with
// --load-state.
async function testStates(browser, base) {
  let page = await openProgram(browser, base, 'brenna');
  const saved = await downloads(page);
  const notice = () => page.evaluate(() => document.getElementById('notice').textContent);
  await pause(page);
  await showPicture(page, 'brenna');
  await page.keyboard.press('Pause');
  await framesPass(page, 40);
  await page.keyboard.press('F4');
  await page.waitForFunction(() => /^State saved after frame \d+/.test(document.getElementById('notice').textContent),
                             {timeout});
  const savedAt = Number(/frame (\d+)/.exec(await notice())[1]);
  await page.click('#download-state');
  const state = await saved.next();
  const statePath = path.join(scratch, state.name);
  fs.writeFileSync(statePath, state.bytes);
  const natively = native('brenna', ['--headless', '--load-state', statePath, '--frames', String(savedAt + 5)]);
  check(state.name === `brenna-${String(savedAt).padStart(6, '0')}.state` && natively.status === 0,
        "F4 saves a state, its button downloads it, and it loads natively", `${state.name}: ${natively.out.trim()}`);

  // Paused, so that the frame after release stays on the screen.
  await framesPass(page, 90);
  await pause(page);
  const before = await page.evaluate(() => [session.frame(), session.recording()]);
  await page.keyboard.down('Backspace');
  await page.waitForFunction(() => session.state() === 'rewinding', {timeout});
  const rewinding = await page.evaluate(() => session.frame());
  await animationFrames(page, 60);
  const during = await page.evaluate(() => session.frame());
  await page.keyboard.up('Backspace');
  await page.waitForFunction(() => session.state() === 'paused', {timeout});
  const k = await page.evaluate(() => session.frame());
  const shot = decodePng(Buffer.from(await page.evaluate(async () => Array.from((await session.screenshot()).png))));
  await page.keyboard.press('Pause');
  await framesPass(page, 20);
  const after = await page.evaluate(() => session.recording());
  const beforePath = path.join(scratch, 'brenna-before.rec'), afterPath = path.join(scratch, 'brenna-rewound.rec');
  const shownPath = path.join(scratch, 'brenna-shown.png');
  fs.writeFileSync(beforePath, before[1]);
  fs.writeFileSync(afterPath, after);
  const then = native('brenna', ['--verify', beforePath, '--screenshot', `${k}:${shownPath}`]);
  const replay = native('brenna', ['--verify', afterPath]);
  // The hold may go back a frame or so more between the look and the
  // release's arrival: what counts is where it ended and what it shows there.
  check(during < rewinding && rewinding - during >= 30 && k <= during && then.status === 0 &&
        shot.rgb.equals(decodePng(fs.readFileSync(shownPath)).rgb),
        "Backspace held rewinds a frame an animation frame; after release the picture is the one shown then",
        `from ${before[0]}: ${rewinding} -> ${during}, released at ${k}; ${then.out.trim()}`);
  const frames = after.split('\n').filter((l) => l.startsWith('#@ frame ')).map((l) => Number(l.split(' ')[2]));
  check(replay.status === 0 && frames.every((f, i) => f === frames[0] + i),
        'the recording across a rewind keeps what was lived last and verifies natively', replay.out.trim());

  // A native state, packed by zlib, loads too; then the one saved here.
  const nativePath = path.join(scratch, 'brenna-native.state');
  native('brenna', ['--headless', '--frames', '30', '--save-state', `30:${nativePath}`]);
  await drop(page, 'brenna-native.state', fs.readFileSync(nativePath));
  await page.waitForFunction(() => /^State loaded: brenna-native/.test(document.getElementById('notice').textContent),
                             {timeout});
  const nativeLoaded = /frame 30$/.test(await notice());
  await drop(page, state.name, state.bytes);
  await page.waitForFunction((n) => document.getElementById('notice').textContent.startsWith('State loaded: ' + n),
                             {timeout}, state.name);
  const loadedAt = Number(/frame (\d+)$/.exec(await notice())[1]);
  const damaged = Buffer.from(state.bytes);
  damaged[damaged.length >> 1] ^= 0xFF;
  await drop(page, 'damaged.state', damaged);
  await page.waitForFunction(() => document.getElementById('result').textContent !== '', {timeout});
  const refused = await page.evaluate(() => document.getElementById('result').textContent);
  check(/^damaged\.state: [^\n]+$/.test(refused) && await page.evaluate(() => session.state()) === 'running',
        'a damaged state dropped on the page is refused in one line naming it, and the run goes on', refused);
  check(loadedAt === savedAt && nativeLoaded,
        "the state file dropped on the page loads, and so does a native one", `frame ${loadedAt}, saved at ${savedAt}`);

  // Another visit: the kept state loads by Shift+F4, and a recording from it verifies with it.
  const first = page;
  page = await first.browserContext().newPage();
  await first.close();
  await page.goto(`${base}/index.html?program=brenna`);
  await page.waitForFunction(() => window.session && session.state() === 'running', {timeout});
  await page.keyboard.down('Shift');
  await page.keyboard.press('F4');
  await page.keyboard.up('Shift');
  await page.waitForFunction(() => /^State loaded/.test(document.getElementById('notice').textContent), {timeout});
  const keptAt = Number(/frame (\d+)$/.exec(await notice())[1]);
  await framesPass(page, 10);
  const fromState = await page.evaluate(() => session.recording());
  await closePage(page);
  const fromStatePath = path.join(scratch, 'brenna-from-state.rec');
  fs.writeFileSync(fromStatePath, fromState);
  const withState = native('brenna', ['--verify', fromStatePath, '--load-state', statePath]);
  const without = native('brenna', ['--verify', fromStatePath]);
  check(keptAt === savedAt && withState.status === 0 && without.status !== 0,
        'the kept state loads in a later visit; its recording verifies with --load-state of it, and says so without',
        `frame ${keptAt}; ${withState.out.trim()}; ${without.out.trim()}`);
}

// A WebM's frames, read here apart from the page's writer: the codec, the
// picture's size and each block's time in ms (the clusters' times plus the
// blocks'), with the block's bytes and whether it is a key frame. Runs in
// the page.
function readWebm(bytes) {
  const vint = (at, keepMarker) => {
    let width = 1;
    while (width <= 8 && !(bytes[at] & (0x80 >> (width - 1)))) ++width;
    let value = keepMarker ? bytes[at] : bytes[at] & (0xFF >> width);
    for (let i = 1; i < width; ++i) value = value * 256 + bytes[at + i];
    return [value, at + width];
  };
  const uint = (from, to) => bytes.subarray(from, to).reduce((v, b) => v * 256 + b, 0);
  const masters = new Set([0x18538067, 0x1654AE6B, 0xAE, 0xE0, 0x1F43B675]);
  const out = {codec: '', width: 0, height: 0, frames: []};
  let clusterTime = 0;
  const walk = (from, to) => {
    for (let at = from; at < to;) {
      const [id, sized] = vint(at, true);
      const [size, body] = vint(sized, false);
      const end = body + size;
      if (masters.has(id)) walk(body, end);
      else if (id === 0x86) out.codec = String.fromCharCode(...bytes.subarray(body, end));
      else if (id === 0xB0) out.width = uint(body, end);
      else if (id === 0xBA) out.height = uint(body, end);
      else if (id === 0xE7) clusterTime = uint(body, end);
      else if (id === 0xA3) {
        const relative = new DataView(bytes.buffer, bytes.byteOffset + body + 1, 2).getInt16(0);
        out.frames.push({time: clusterTime + relative, key: (bytes[body + 3] & 0x80) !== 0,
                         data: bytes.subarray(body + 4, end)});
      }
      at = end;
    }
  };
  walk(0, bytes.length);
  return out;
}

// Starts a video by Shift+F12 and waits until it records.
async function startVideo(page) {
  await page.keyboard.down('Shift');
  await page.keyboard.press('F12');
  await page.keyboard.up('Shift');
  await page.waitForFunction(() => document.getElementById('video').textContent === 'Stop video', {timeout});
}

// The bar's button stops it: the video the page saved, and the file downloaded.
async function stopVideo(page, saved) {
  const made = page.evaluate(async () => {
    const {fileName, blob, frames, first, last, encoder} = await session.video();
    return {fileName, type: blob.type, size: blob.size, frames, first, last, encoder};
  });
  await page.click('#video');
  const video = await made;
  return {video, file: await saved.next(), mode: await page.evaluate(() => document.getElementById('video').textContent)};
}

// The WebM plays in a <video> to its end: its size, its length in seconds
// and whether its last picture is lit.
async function playWebm(page, bytes) {
  return page.evaluate(async (bytes) => {
    const element = document.createElement('video');
    element.muted = true;
    element.src = URL.createObjectURL(new Blob([new Uint8Array(bytes)], {type: 'video/webm'}));
    await new Promise((resolve, reject) => {
      element.onerror = () => reject(new Error(element.error?.message ?? 'cannot play'));
      element.onended = resolve;
      element.play().catch(reject);
    });
    const canvas = document.createElement('canvas');
    [canvas.width, canvas.height] = [element.videoWidth, element.videoHeight];
    const context = canvas.getContext('2d');
    context.drawImage(element, 0, 0);
    const rgba = context.getImageData(0, 0, canvas.width, canvas.height).data;
    return {width: element.videoWidth, height: element.videoHeight, duration: element.duration,
            lit: rgba.some((v, i) => i % 4 !== 3 && v > 40)};
  }, Array.from(bytes)).catch((error) => ({error: error.message}));
}

// Shift+F12 records every frame shown from the next one on, once, paused
// or running (the page's clock catching up runs several frames between two
// pictures on the canvas) or across a rewind, stamped at the emulated rate:
// the file holds exactly those frames, its blocks at k / 60 s, and its
// first frame decoded is the program's picture of that frame, without the
// notice shown over it. The button stops it.
async function testVideo(browser, base) {
  const page = await openProgram(browser, base, 'brenna');
  const saved = await downloads(page);
  await pause(page);
  await showPicture(page, 'brenna');
  await startVideo(page);
  const recording = await page.evaluate(() => [document.getElementById('video').dataset.encoder,
                                               document.getElementById('notice').textContent]);
  await advance(page, 1);
  const shot = await page.evaluate(async () => {
    const {frame, png} = await session.screenshot();
    return {frame, png: Array.from(png)};
  });
  const picture = decodePng(Buffer.from(shot.png));
  await page.keyboard.press('Pause');
  await framesPass(page, 60);
  // A rewind: the frames shown again are in the video once, the run's new
  // ones after the frame it had reached.
  const reached = await page.evaluate(() => session.frame());
  await page.keyboard.down('Backspace');
  await page.waitForFunction(() => session.state() === 'rewinding', {timeout});
  await animationFrames(page, 10);
  await page.keyboard.up('Backspace');
  await page.waitForFunction(() => session.state() === 'running', {timeout});
  const rewoundTo = await page.evaluate(() => session.frame());
  await page.waitForFunction((f) => session.frame() > f, {timeout}, reached + 10);
  await pause(page);
  const until = await page.evaluate(() => session.frame());
  const {video, file, mode} = await stopVideo(page, saved);
  const read = await page.evaluate(async (bytes, readWebm, hz, picture) => {
    const webm = new Function('return ' + readWebm)()(new Uint8Array(bytes));
    // Every block through the browser's decoder; the first picture kept.
    let decoded = 0, first = null, failure = '';
    const decoder = new VideoDecoder({
      output: (frame) => {
        if (decoded++ === 0) {
          const canvas = new OffscreenCanvas(frame.displayWidth, frame.displayHeight);
          const context = canvas.getContext('2d');
          context.drawImage(frame, 0, 0);
          first = context.getImageData(0, 0, canvas.width, canvas.height).data;
        }
        frame.close();
      },
      error: (error) => (failure = error.message),
    });
    decoder.configure({codec: {V_VP9: 'vp09.00.40.08', V_VP8: 'vp8'}[webm.codec] ?? webm.codec});
    for (const block of webm.frames)
      decoder.decode(new EncodedVideoChunk({type: block.key ? 'key' : 'delta', timestamp: block.time * 1000,
                                            data: block.data}));
    await decoder.flush().catch((error) => (failure = failure || error.message));
    // The decoded first frame against the screenshot at the centre of each
    // enlarged square: the share of pixels off by more than the encoder's
    // loss (the next frame is some 7 % off).
    let off = 1;
    if (first) {
      const factor = webm.width / picture.width, centre = factor >> 1;
      off = 0;
      for (let y = 0; y < picture.height; ++y)
        for (let x = 0; x < picture.width; ++x) {
          const at = ((y * factor + centre) * webm.width + x * factor + centre) * 4, want = (y * picture.width + x) * 3;
          if ([0, 1, 2].some((c) => Math.abs(first[at + c] - picture.rgb[want + c]) > 48)) ++off;
        }
      off /= picture.width * picture.height;
    }
    const lit = picture.rgb.filter((v) => v > 40).length / picture.rgb.length;
    const late = webm.frames.filter((block, i) => Math.abs(block.time - i * 1000 / hz) > 0.5).length;
    return {codec: webm.codec, size: [webm.width, webm.height], blocks: webm.frames.length, decoded, late,
            key: webm.frames[0]?.key, off, lit, failure};
  }, Array.from(file.bytes), readWebm.toString(), 60,
  {width: picture.width, height: picture.height, rgb: Array.from(picture.rgb)});
  const played = await playWebm(page, file.bytes);
  await closePage(page);
  const named = video.fileName === `brenna-${String(video.first).padStart(6, '0')}.webm`;
  check(recording[0] === 'webcodecs' && /WebCodecs/.test(recording[1]) && mode === 'Record video' && named &&
        file.name === video.fileName && video.type === 'video/webm' && file.bytes.length === video.size &&
        file.bytes.readUInt32BE(0) === 0x1A45DFA3 && file.bytes.includes('webm'),
        'Shift+F12 records a WebM by WebCodecs, and says so; the button stops it and downloads it',
        JSON.stringify({recording, mode, video, file: [file.name, file.bytes.length]}));
  check(video.first === shot.frame && video.last === until && video.frames === until - shot.frame + 1 &&
        video.frames > 70 && rewoundTo < reached &&
        read.blocks === video.frames && read.decoded === video.frames && read.late === 0 && read.key &&
        !read.failure,
        'the video holds every frame shown from the next one on, each at k / 60 s, and each decodes',
        JSON.stringify({video, read, reached, rewoundTo}));
  check(read.size[0] % picture.width === 0 && read.size[0] / picture.width === read.size[1] / picture.height &&
        read.lit > 0.01 && read.off < 0.005,
        "its first frame is brenna's picture of that frame, whole times its size", JSON.stringify(read));
  check(!played.error && played.width === read.size[0] && played.height === read.size[1] && played.lit &&
        Math.abs(played.duration - video.frames / 60) < 1 / 60,
        'a <video> plays it to the end, as long as the frames shown at 60 Hz', JSON.stringify(played));
}

// Where the browser has no VP9 encoder the video is VP8; without WebCodecs
// a MediaRecorder records it (stamped as the frames come, some perhaps
// dropped); the page says which.
async function testVideoFallbacks(browser, base) {
  const cases = [
    {what: 'without a VP9 encoder the video is VP8 by WebCodecs, every frame', encoder: 'webcodecs',
     notice: /^Recording a video \(VP8 by WebCodecs/, codec: 'V_VP8',
     hide: () => {
       const supported = VideoEncoder.isConfigSupported.bind(VideoEncoder);
       VideoEncoder.isConfigSupported = (config) =>
         /^vp09/.test(config.codec) ? Promise.resolve({supported: false, config}) : supported(config);
     }},
    {what: 'without WebCodecs the video is a WebM by MediaRecorder, and the page says so', encoder: 'mediarecorder',
     notice: /^Recording a video \(by MediaRecorder/, hide: () => delete window.VideoEncoder},
  ];
  for (const {what, encoder, notice, codec, hide} of cases) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(hide);
    await page.setViewport({width: 1100, height: 850});
    await page.goto(`${base}/index.html?program=brenna`);
    await page.waitForFunction(() => window.session && session.state() === 'running', {timeout});
    const saved = await downloads(page);
    await pause(page);
    await showPicture(page, 'brenna');
    const picture = decodePng(Buffer.from(await page.evaluate(async () => Array.from((await session.screenshot()).png))));
    await page.keyboard.press('Pause');
    await startVideo(page);
    const recording = await page.evaluate(() => [document.getElementById('video').dataset.encoder,
                                                 document.getElementById('notice').textContent]);
    await framesPass(page, 30);
    const {video, file} = await stopVideo(page, saved);
    const read = await page.evaluate((bytes, readWebm) => {
      const {codec, frames} = new Function('return ' + readWebm)()(new Uint8Array(bytes));
      return {codec, blocks: frames.length};
    }, Array.from(file.bytes), readWebm.toString());
    const played = await playWebm(page, file.bytes);
    await closePage(page);
    check(recording[0] === encoder && notice.test(recording[1]) && file.name === video.fileName &&
          file.bytes.readUInt32BE(0) === 0x1A45DFA3 && !played.error && played.lit &&
          played.width % picture.width === 0 && played.width / picture.width === played.height / picture.height &&
          (!codec || (read.codec === codec && read.blocks === video.frames && video.frames === video.last - video.first + 1)),
          what, JSON.stringify({recording, video, read, played}));
  }
}

// For people and screen readers: the list's links read once, the picture
// has a name, states are announced, there is an icon; served, the wasm is
// a file of its own (compiled as it streams in).
async function testPolish(browser, base) {
  const page = await newPage(browser);
  await page.goto(`${base}/index.html`);
  const alts = await page.evaluate(() => Array.from(document.querySelectorAll('.programs img'), (i) => i.alt));
  const icon = await page.evaluate(async () => (await fetch('favicon.ico')).status);
  await closePage(page);
  const player = await openProgram(browser, base, 'brenna');
  await pause(player);
  const named = await player.evaluate(() => [document.getElementById('screen').getAttribute('aria-label'),
                                              document.getElementById('announce').textContent,
                                              document.getElementById('announce').getAttribute('aria-live')]);
  await closePage(player);
  check(alts.length === 4 && alts.every((a) => a === '') && icon === 200 && /^brenna/.test(named[0]) &&
        named[1] === 'brenna paused' && named[2] === 'polite' && requested.has('/brenna.wasm') &&
        !requested.has('/brenna.wasm.js'),
        'links read once, the picture is named, states are announced, favicon, a streamed wasm',
        JSON.stringify({alts, icon, named, wasm: [...requested].filter((u) => u.includes('wasm'))}));
}

// Opened from the file, the wasm comes inside a script: the page works there too.
async function testOpensFromFile(browser) {
  const page = await newPage(browser);
  await page.goto('file://' + path.join(webBuild, 'index.html') + '?program=quillo');
  const running = await page.waitForFunction(() => window.session && session.state() === 'running', {timeout})
    .then(() => true, () => false);
  check(running, 'the page runs a program opened from the file');
  await closePage(page);
}

const server = await serve();
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await launch();
try {
  if (!process.env.QUICK) await testGoldenRecordings(browser, base);
  await testTamperedRecording(browser, base);
  await testNewRecordingFormat(browser, base);
  await testBench(browser, base);
  await testBadRecordings(browser, base);
  await testDroppedRecording(browser, base);
  await testBadSettings(browser, base);
  for (const program of ['brenna', 'quillo', 'dorvex', 'talpin']) await testPictureAfterF1(browser, base, program);
  await testCanvasPixels(browser, base);
  await testShrunkPicture(browser, base);
  await testEscape(browser, base);
  await testHiddenTabPauses(browser, base);
  await testPacing(browser, base);
  await testDroppedOnPlayer(browser, base);
  await testLongVerification(browser, base);
  await testPhone(browser, base);
  await testSharpAtRatio2(browser, base);
  await testVideo(browser, base);
  await testVideoFallbacks(browser, base);
  await testXray(browser, base);
  await testStates(browser, base);
  await testPolish(browser, base);
  await testOpensFromFile(browser);
  await testOpensFromFile(browser);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scratch, {recursive: true, force: true});
}
console.log(`browser: ${passes} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
