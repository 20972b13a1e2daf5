// The page's bench line for each program, in headless Chromium, the page
// served cross-origin isolated so that its clock counts in 5 µs steps (not
// 100). Not a test: the figures in doc/browser.md come from it.
//   node page_bench.mjs WEB_BUILD [FRAMES] [QUERY]   (QUERY e.g. '&canvas=2d' or '&gpu-wait')
// PLAY=1: in play instead (1100 x 850, the picture shown by F1), the main
// thread's time in each of FRAMES animation frames' callbacks.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [webBuild, frames = '1200', query = ''] = process.argv.slice(2);
if (!webBuild) {
  console.error('usage: [PLAY=1] node page_bench.mjs WEB_BUILD [FRAMES] [QUERY]');
  process.exit(2);
}
const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm'};
const server = http.createServer((request, response) => {
  const file = path.join(webBuild, decodeURIComponent(new URL(request.url, 'http://x').pathname));
  if (!fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404);
    return response.end();
  }
  response.writeHead(200, {'Content-Type': types[path.extname(file)] ?? 'text/plain',
                           'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp'});
  fs.createReadStream(file).pipe(response);
});
await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
const args = ['--disable-gpu', '--enable-unsafe-swiftshader', '--disable-background-timer-throttling',
              '--disable-renderer-backgrounding'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', headless: true, args});
try {
  for (const program of ['brenna', 'quillo', 'dorvex', 'talpin']) {
    if (process.env.PLAY) {
      await play(program);
      continue;
    }
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html?program=${program}&bench=${frames}${query}`);
    await page.waitForFunction(() => document.getElementById('result').textContent !== '', {timeout: 300000});
    console.log(await page.$eval('#result', (element) => element.textContent));
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}

async function play(program) {
  const page = await browser.newPage();
  await page.setViewport({width: 1100, height: 850});
  // Each animation frame's callbacks (the program's loop among them), timed.
  await page.evaluateOnNewDocument(() => {
    window.callbackMs = [];
    const request = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => request((time) => {
      const start = performance.now();
      callback(time);
      window.callbackMs.push(performance.now() - start);
    });
  });
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html?program=${program}${query}`);
  await page.waitForFunction(() => window.session && session.state() === 'running', {timeout: 60000});
  for (let i = 0; i < (program === 'dorvex' ? 1 : 2); ++i) {
    const from = await page.evaluate(() => session.frame());
    await page.keyboard.press('F1');
    await page.waitForFunction((until) => session.frame() >= until, {timeout: 60000}, from + 3);
  }
  await page.evaluate(() => (window.callbackMs = []));
  await page.waitForFunction((count) => window.callbackMs.length >= count, {timeout: 300000, polling: 500}, Number(frames));
  const ms = (await page.evaluate(() => window.callbackMs)).sort((a, b) => a - b);
  const at = (q) => Math.round(1000 * ms[Math.min(ms.length - 1, Math.floor(q * ms.length))]);
  console.log(`play ${program}${query} animation_frames=${ms.length} us_median=${at(0.5)} us_p95=${at(0.95)} us_p99=${at(0.99)}`);
  await page.close();
}

