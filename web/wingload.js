// Wingload's web view: logs in to the broker that served the page, subscribes to one
// publisher's prefix and shows every reading on eight gauges with their zones, the followed
// sensor's trace, the link to the data server and the events (topics and payloads of format
// version 1: docs/mqtt.md). A value is shown as the exact text it was published with.
'use strict';

const HISTORY = 250; // readings the trace holds
const view = {
  client: null,
  topics: null,
  sensors: [], // the retained sensor table: eight gauges
  gauges: [], // {sensor, box, canvas, value, history}
  followed: 0,
  lastNumber: new Map(), // session -> last reading number shown
  lastEvent: new Map(), // session -> last event number listed
  received: 0,
  missed: 0,
};

const $ = (id) => document.getElementById(id);

function topicsFor(prefix) {
  const base = prefix + '/v1/';
  return { all: base + '+', reading: base + 'reading', sensors: base + 'sensors',
           link: base + 'link', events: base + 'events', publisher: base + 'publisher' };
}

function setLamp(id, state, title) {
  const lamp = $(id);
  lamp.className = 'lamp ' + state;
  if (title !== undefined) lamp.title = title;
}

// A line gauge's zone goes by the value's magnitude, a ring gauge's by the value itself.
function zoneOf(sensor, v) {
  const x = sensor.kind === 'line' ? Math.abs(v) : v;
  const strict = sensor.kind === 'line';
  if (strict ? x > sensor.red : x >= sensor.red) return 'red';
  if (strict ? x > sensor.yellow : x >= sensor.yellow) return 'yellow';
  return 'green';
}

const ZONE_COLOURS = { green: '#9ad9a8', yellow: '#f2e27a', red: '#f0a49c' };

function drawLine(g, v) {
  const c = g.canvas.getContext('2d');
  const s = g.sensor;
  const w = g.canvas.width;
  const h = g.canvas.height;
  const x = (t) => ((t - s.min) / (s.max - s.min)) * w;
  c.clearRect(0, 0, w, h);
  const bands = [[-s.max, -s.red, 'red'], [-s.red, -s.yellow, 'yellow'],
                 [-s.yellow, s.yellow, 'green'], [s.yellow, s.red, 'yellow'], [s.red, s.max, 'red']];
  for (const [from, to, zone] of bands) {
    c.fillStyle = ZONE_COLOURS[zone];
    c.fillRect(x(Math.max(from, s.min)), 8, x(Math.min(to, s.max)) - x(Math.max(from, s.min)), 16);
  }
  if (Number.isFinite(v)) {
    const at = Math.min(Math.max(x(v), 0), w);
    c.fillStyle = '#1c1c1c';
    c.fillRect(at - 2, 2, 4, 28);
  }
}

function drawRing(g, v) {
  const c = g.canvas.getContext('2d');
  const s = g.sensor;
  const w = g.canvas.width;
  const h = g.canvas.height;
  const cx = w / 2;
  const cy = h - 8;
  const r = Math.min(w / 2, h) - 14;
  const angle = (t) => Math.PI + (Math.min(Math.max(t, 0), s.max) / s.max) * Math.PI;
  c.clearRect(0, 0, w, h);
  c.lineWidth = 14;
  for (const [from, to, zone] of [[0, s.yellow, 'green'], [s.yellow, s.red, 'yellow'],
                                  [s.red, s.max, 'red']]) {
    c.strokeStyle = ZONE_COLOURS[zone];
    c.beginPath();
    c.arc(cx, cy, r, angle(from), angle(to));
    c.stroke();
  }
  if (Number.isFinite(v)) {
    c.strokeStyle = '#1c1c1c';
    c.lineWidth = 3;
    c.beginPath();
    c.moveTo(cx, cy);
    c.lineTo(cx + Math.cos(angle(v)) * (r + 6), cy + Math.sin(angle(v)) * (r + 6));
    c.stroke();
  }
}

function drawGauge(g, v) {
  if (g.sensor.kind === 'ring') drawRing(g, v); else drawLine(g, v);
}

function drawTrace() {
  const g = view.gauges[view.followed];
  if (!g) return;
  const canvas = $('trace');
  const c = canvas.getContext('2d');
  const s = g.sensor;
  const w = canvas.width;
  const h = canvas.height;
  const y = (t) => h - ((Math.min(Math.max(t, s.min), s.max) - s.min) / (s.max - s.min)) * h;
  c.clearRect(0, 0, w, h);
  const bands = s.kind === 'ring'
    ? [[0, s.yellow, 'green'], [s.yellow, s.red, 'yellow'], [s.red, s.max, 'red']]
    : [[-s.max, -s.red, 'red'], [-s.red, -s.yellow, 'yellow'], [-s.yellow, s.yellow, 'green'],
       [s.yellow, s.red, 'yellow'], [s.red, s.max, 'red']];
  c.globalAlpha = 0.35;
  for (const [from, to, zone] of bands) {
    c.fillStyle = ZONE_COLOURS[zone];
    c.fillRect(0, y(to), w, y(from) - y(to));
  }
  c.globalAlpha = 1;
  c.strokeStyle = '#24313d';
  c.lineWidth = 1.5;
  c.beginPath();
  g.history.forEach((v, i) => {
    const px = (i / (HISTORY - 1)) * w;
    if (i === 0) c.moveTo(px, y(v)); else c.lineTo(px, y(v));
  });
  c.stroke();
}

function follow(index) {
  view.followed = index;
  view.gauges.forEach((g, i) => g.box.classList.toggle('followed', i === index));
  const s = view.gauges[index].sensor;
  $('traceTitle').textContent = `${s.name}, ${s.unit}: the last ${HISTORY} readings`;
  drawTrace();
}

function buildGauges(table) {
  const box = $('gauges');
  box.replaceChildren();
  view.gauges = [];
  table.channels.filter((ch) => ch.kind === 'line' || ch.kind === 'ring').forEach((ch, i) => {
    const sensor = { name: ch.name, unit: ch.unit, kind: ch.kind, min: Number(ch.min),
                     max: Number(ch.max), yellow: Number(ch.yellow), red: Number(ch.red) };
    const el = document.createElement('div');
    el.className = 'gauge';
    el.id = 'gauge-' + i;
    el.innerHTML = '<div class="name"></div><canvas></canvas>' +
                   '<div><span class="value">—</span><span class="unit"></span></div>';
    el.querySelector('.name').textContent = sensor.name;
    el.querySelector('.unit').textContent = sensor.unit;
    const canvas = el.querySelector('canvas');
    canvas.width = 220;
    canvas.height = sensor.kind === 'ring' ? 110 : 32;
    const g = { sensor, box: el, canvas, value: el.querySelector('.value'), history: [] };
    el.addEventListener('click', () => follow(i));
    box.appendChild(el);
    view.gauges.push(g);
    drawGauge(g, NaN);
  });
  follow(Math.min(view.followed, view.gauges.length - 1));
}

function showReading(r) {
  const last = view.lastNumber.get(r.session);
  if (last !== undefined && r.n <= last) return; // a QoS 1 duplicate
  if (last !== undefined) view.missed += r.n - last - 1;
  view.lastNumber.set(r.session, r.n);
  view.received += 1;
  view.gauges.forEach((g, i) => {
    const text = r.channels[i].value;
    const v = Number(text);
    g.value.textContent = text;
    g.value.className = 'value zone-' + zoneOf(g.sensor, v);
    g.history.push(v);
    if (g.history.length > HISTORY) g.history.shift();
    drawGauge(g, v);
  });
  drawTrace();
  $('reading').textContent = `Reading ${r.n} of session ${r.session}, stamp ${r.stamp}, ` +
                             `published ${r.time}`;
  $('counts').textContent = `${view.received} readings, ${view.missed} missed`;
}

function showLink(l) {
  setLamp('link', l.state === 'connected' ? 'on' : l.state === 'lost' ? 'bad' : 'off');
  $('link').textContent = 'link: ' + l.state;
  $('linkText').textContent = l.text;
}

function showEvents(list) {
  const last = view.lastEvent.get(list.session) || 0;
  for (const e of list.events) {
    if (e.n <= last) continue;
    const item = document.createElement('li');
    item.textContent = `${e.time} ${e.kind}: ${e.text}`;
    $('events').prepend(item);
    view.lastEvent.set(list.session, e.n);
  }
}

function received(topic, bytes) {
  let message;
  try {
    message = JSON.parse(new TextDecoder().decode(bytes));
  } catch (e) {
    return;
  }
  if (message.v !== 1) return;
  if (topic === view.topics.sensors) buildGauges(message);
  else if (topic === view.topics.reading && view.gauges.length) showReading(message);
  else if (topic === view.topics.link) showLink(message);
  else if (topic === view.topics.events) showEvents(message);
  else if (topic === view.topics.publisher) {
    setLamp('publisher', message.online ? 'on' : 'bad');
    $('publisher').textContent = message.online ? 'publisher: online' : 'publisher: gone';
  }
}

function connect(event) {
  event.preventDefault();
  if (view.client) view.client.end(true);
  $('loginError').textContent = '';
  view.topics = topicsFor($('prefix').value.trim());
  const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
  const client = mqtt.connect(`${scheme}//${location.host}/mqtt`, {
    username: $('user').value, password: $('password').value, protocolVersion: 4,
    clean: true, reconnectPeriod: 2000, connectTimeout: 10000,
  });
  view.client = client;
  client.on('connect', () => {
    setLamp('broker', 'on');
    $('broker').textContent = 'broker: connected';
    $('login').hidden = true;
    $('view').hidden = false;
    client.subscribe(view.topics.all, { qos: 1 });
  });
  client.on('message', received);
  client.on('error', (e) => {
    $('loginError').textContent = e.message;
    setLamp('broker', 'bad');
    // A refused name or password stays refused: no trying again with it.
    if (e.code === 4 || e.code === 5) {
      client.end(true);
      $('login').hidden = false;
    }
  });
  client.on('offline', () => {
    setLamp('broker', 'bad');
    $('broker').textContent = 'broker: away';
  });
  $('password').value = ''; // the client keeps its copy; the page does not
}

const query = new URLSearchParams(location.search);
if (query.get('prefix')) $('prefix').value = query.get('prefix');
$('login').addEventListener('submit', connect);
