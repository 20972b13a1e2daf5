// The page's bench line for each program, in headless Chromium, the page
// served cross-origin isolated so that its clock counts in 5 µs steps (not
// 100). Not a test: the figures in doc/browser.md come from it.
//   node page_bench.mjs WEB_BUILD [FRAMES] [QUERY]   (QUERY e.g. '&canvas=2d' or '&gpu-wait')
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [webBuild, frames = '1200', query = ''] = process.argv.slice(2);
if (!webBuild) {
  console.error('usage: node page_bench.mjs WEB_BUILD [FRAMES] [QUERY]');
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
