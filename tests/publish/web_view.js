// Drives the web view in headless Chromium as a viewer would: opens the page from the broker,
// types the name and password, connects, and waits until the gauges have shown minReadings
// readings; then prints what the page shows (its text, the gauges' values, the reading line)
// as JSON and saves a screenshot. Chromium is driven over its DevTools protocol with
// Debian's node-ws.
//
//   node web_view.js URL USER PREFIX SCREENSHOT MIN_READINGS   (password: WL_VIEWER_PASSWORD)
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const WebSocket = require('ws');

const [url, user, prefix, screenshot, minText] = process.argv.slice(2);
const password = process.env.WL_VIEWER_PASSWORD || '';
const minReadings = Number(minText || '1');
const chromiumPath = process.env.WL_CHROMIUM || 'chromium';

function fail(text) {
  console.error('web_view: ' + text);
  process.exitCode = 1;
}

function startChromium(profile) {
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 `--user-data-dir=${profile}`, '--remote-debugging-port=0',
                 '--window-size=1280,1100', 'about:blank'];
  if (process.getuid && process.getuid() === 0) flags.unshift('--no-sandbox');
  // A process group of its own, so that its helpers end with it.
  const browser = spawn(chromiumPath, flags, { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  const address = new Promise((resolve, reject) => {
    let seen = '';
    browser.stderr.on('data', (chunk) => {
      seen += chunk;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(seen);
      if (m) resolve(m[1]);
    });
    browser.on('exit', (code) => reject(new Error(`chromium ended (${code}): ${seen}`)));
  });
  return { browser, address };
}

async function pageSocket(browserAddress) {
  const { host } = new URL(browserAddress);
  const targets = await (await fetch(`http://${host}/json/list`)).json();
  const page = targets.find((t) => t.type === 'page');
  const socket = new WebSocket(page.webSocketDebuggerUrl);
  await new Promise((resolve, reject) => { socket.on('open', resolve); socket.on('error', reject); });
  let next = 0;
  const waiting = new Map();
  socket.on('message', (data) => {
    const m = JSON.parse(data);
    if (m.id && waiting.has(m.id)) {
      waiting.get(m.id)(m);
      waiting.delete(m.id);
    }
  });
  const call = (method, params = {}) => new Promise((resolve) => {
    next += 1;
    waiting.set(next, resolve);
    socket.send(JSON.stringify({ id: next, method, params }));
  });
  const evaluate = async (expression) =>
    (await call('Runtime.evaluate', { expression, returnByValue: true })).result.result.value;
  return { socket, call, evaluate };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What the page shows, all in one go so that it belongs to one reading.
const SNAPSHOT = `JSON.stringify({
  text: document.body.innerText,
  values: [...document.querySelectorAll('.gauge .value')].map((e) => e.textContent),
  reading: document.getElementById('reading').textContent,
  counts: document.getElementById('counts').textContent,
  error: document.getElementById('loginError').textContent })`;

async function run() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'wingload-chromium-'));
  const { browser, address } = startChromium(profile);
  try {
    const page = await pageSocket(await address);
    await page.call('Page.enable');
    await page.call('Page.navigate', { url });
    for (let i = 0; i < 100 && (await page.evaluate('document.readyState')) !== 'complete'; ++i)
      await sleep(100);
    await page.evaluate(`(() => {
      document.getElementById('user').value = ${JSON.stringify(user)};
      document.getElementById('password').value = ${JSON.stringify(password)};
      document.getElementById('prefix').value = ${JSON.stringify(prefix)};
      document.getElementById('connect').click(); })()`);
    let shown = null;
    for (let i = 0; i < 300; ++i) {
      shown = JSON.parse(await page.evaluate(SNAPSHOT));
      const count = Number((/^(\d+) readings/.exec(shown.counts) || [0, 0])[1]);
      if (count >= minReadings) break;
      await sleep(100);
    }
    const picture = await page.call('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(screenshot, Buffer.from(picture.result.data, 'base64'));
    console.log(JSON.stringify(shown));
    page.socket.close();
  } finally {
    const ended = new Promise((resolve) => (browser.exitCode !== null ? resolve() : browser.on('exit', resolve)));
    try {
      process.kill(-browser.pid, 'SIGTERM');
    } catch (e) { /* already gone */ }
    await ended;
    await sleep(300);
    try {
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch (e) {
      console.error(`web_view: ${profile} left behind: ${e.message}`);
    }
  }
}

run().catch((e) => fail(e.stack || String(e)));
