// The dashboard and fleet pages.
#include "qxweb/page.h"

namespace qxweb {

namespace {

// Holds the dashboard and fleet pages as text constants and joins each into one HTML document when
// it is first asked for. The common script goes into the head, because the scripts in the bodies
// call its url, text, deg and esc as they load. url copies the token from the page's own address
// into the query of fetches, pictures and the event stream. The dashboard redraws on pushed status
// events, the fleet page on a timer. Each raw string ends at the first closing parenthesis
// followed by a double quote, so that pair cannot appear in the markup or scripts.
constexpr const char* kStyle = R"(
body { background: #0b0e14; color: #d8dee9; font: 14px sans-serif; margin: 12px; }
h1 { font-size: 18px; margin: 0 0 8px; } h2 { font-size: 15px; margin: 8px 0 4px; }
.row { display: flex; flex-wrap: wrap; gap: 12px; }
.panel { background: #151a23; border-radius: 6px; padding: 8px; }
img { display: block; max-width: 100%; background: #000; }
.cam img { width: 360px; } .wide img { width: 400px; }
table { border-collapse: collapse; } td, th { padding: 1px 6px; text-align: left; }
.alarm { color: #ff7b72; } .ok { color: #7ee787; } .dim { color: #7d8590; }
)";

// Shared by both pages: the token of the page's own address goes with every request.
constexpr const char* kCommonScript = R"(
const token = new URLSearchParams(location.search).get('token');
function url(path, extra) {
  const q = new URLSearchParams(extra || {});
  if (token) q.set('token', token);
  const s = q.toString();
  return s ? path + '?' + s : path;
}
function text(id, value) { document.getElementById(id).textContent = value; }
function deg(v) { return v === null || v === undefined ? '-' : v.toFixed(1); }
// Texts from the status (and, in a fleet, from any publisher) go into the page as text.
function esc(v) {
  return String(v).replace(/[&<>"']/g, c => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;'}[c]));
}
)";

// render draws a whole status document, first from /api/status, then from each event; if the first
// fetch is refused, the events fill the page. The key in show also goes into the address as v, so
// a changed picture has a new URL and is not taken from the browser's cache. The chart's key joins
// the sample count with 15 characters of the time: "2026-03-15T21:47:30" counts as
// "2026-03-15T21:4", so it also changes every ten minutes. The markup has places for cameras 0 and
// 1 only, and render reads cameras[0], so a document needs one or two cameras.
constexpr const char* kStationBody = R"(
<h1>QX <span id="location"></span> <span class="dim" id="written"></span></h1>
<div class="panel" id="alarms"></div>
<div class="row">
  <div class="panel cam"><h2>Camera 0 <span class="dim" id="file0"></span></h2>
    <img id="image0" alt="camera 0"><table id="temps0"></table></div>
  <div class="panel cam"><h2>Camera 1 <span class="dim" id="file1"></span></h2>
    <img id="image1" alt="camera 1"><table id="temps1"></table></div>
  <div class="panel"><h2>Station</h2><table>
    <tr><th>disk</th><td id="disk"></td></tr><tr><th>sun</th><td id="sun"></td></tr>
    <tr><th>moon</th><td id="moon"></td></tr><tr><th>state</th><td id="state"></td></tr></table></div>
</div>
<div class="row">
  <div class="panel wide"><h2>Tonight's keogram</h2><img id="keogram" alt="keogram"></div>
  <div class="panel wide"><h2>Temperatures tonight</h2><img id="chart" alt="temperature chart"></div>
  <div class="panel wide"><h2>Screen</h2><img id="screen" alt="station screen"></div>
</div>
<script>
// A picture is swapped only when what it shows has changed; once drawn it carries the
// key it was drawn for (data-drawn), so a reader can tell what the page shows.
function show(id, path, key) {
  const img = document.getElementById(id);
  if (img.dataset.key === key) return;
  img.dataset.key = key;
  img.onload = () => { img.dataset.drawn = key; };
  img.src = url(path, {v: key});
}
function temperatures(id, cam) {
  const rows = ['<tr><th></th><th>now</th><th>min</th><th>max</th></tr>'];
  for (const [name, t] of Object.entries(cam.temperatures))
    rows.push(`<tr><th>${esc(name)}</th><td>${deg(t.current)}</td><td>${deg(t.min)}</td><td>${deg(t.max)}</td></tr>`);
  rows.push(`<tr><th>filter</th><td colspan=3>${cam.filter.position} ${esc(cam.filter.name)}</td></tr>`);
  rows.push(`<tr><th>board</th><td colspan=3>${cam.board.silent_in_row} unanswered</td></tr>`);
  rows.push(`<tr><th>readout</th><td colspan=3>${esc(cam.controller.last_readout)}</td></tr>`);
  document.getElementById(id).innerHTML = rows.join('');
}
function render(s) {
  text('location', s.station.location);
  text('written', s.written + (s.state === 'stopped' ? ' (stopped)' : ''));
  text('state', s.state);
  text('disk', `${s.disk.free_mb} of ${s.disk.total_mb} MB free`);
  text('sun', s.sun ? `${s.sun.altitude.toFixed(1)} deg, azimuth ${s.sun.azimuth.toFixed(0)}` : 'no site');
  text('moon', s.moon ? `${s.moon.altitude.toFixed(1)} deg, ${(100 * s.moon.illumination).toFixed(0)}% lit` : 'no site');
  const alarms = document.getElementById('alarms');
  alarms.innerHTML = s.alarms.length
    ? s.alarms.map(a => `<div class="alarm">${esc(a.kind)}: ${esc(a.text)} (since ${esc(a.since)})</div>`).join('')
    : '<span class="ok">no alarms</span>';
  let newest = '';
  s.cameras.forEach((cam, n) => {
    temperatures('temps' + n, cam);
    if (cam.last_image) {
      text('file' + n, cam.last_image.file);
      show('image' + n, `/api/latest/${n}.png`, cam.last_image.file);
      if (n === 0) newest = cam.last_image.file;
    }
  });
  if (newest) show('keogram', '/api/keogram.png', newest);
  show('chart', '/api/chart.png', String(s.cameras[0].temperatures.ccd.samples) + s.written.slice(0, 15));
  show('screen', '/api/screen.png', s.written);
}
fetch(url('/api/status')).then(r => r.ok ? r.json() : null).then(s => s && render(s));
const events = new EventSource(url('/api/events'));
events.addEventListener('status', e => render(JSON.parse(e.data)));
</script>
)";

// refresh runs at once and then every two seconds, rebuilding the whole table. A station known
// only from its state message has a null status; the empty defaults then show "-" for the time and
// both CCDs, and "none" for alarms. The alarm kinds are joined first and escaped once, so the row
// inserts the result as it is, and an empty string selects the "ok" class. The name is escaped in
// the attribute too, where a double quote would otherwise end it.
constexpr const char* kFleetBody = R"(
<h1>QX fleet <span class="dim" id="count"></span></h1>
<div class="panel"><table id="stations"></table></div>
<script>
function refresh() {
  fetch(url('/api/fleet')).then(r => r.json()).then(f => {
    text('count', f.stations.length + ' stations');
    const rows = ['<tr><th>station</th><th>state</th><th>written</th><th>CCD 0</th><th>CCD 1</th><th>alarms</th></tr>'];
    for (const st of f.stations) {
      const s = st.status || {};
      const cams = s.cameras || [];
      const ccd = n => cams[n] ? deg(cams[n].temperatures.ccd.current) : '-';
      const alarms = esc((s.alarms || []).map(a => a.kind).join(', '));
      rows.push(`<tr data-station="${esc(st.name)}"><td>${esc(st.name)}</td>` +
        `<td class="${st.online ? 'ok' : 'alarm'}">${st.online ? 'online' : 'offline'}</td>` +
        `<td>${esc(s.written || '-')}</td><td>${ccd(0)}</td><td>${ccd(1)}</td>` +
        `<td class="${alarms ? 'alarm' : 'ok'}">${alarms || 'none'}</td></tr>`);
    }
    document.getElementById('stations').innerHTML = rows.join('');
  });
}
refresh();
setInterval(refresh, 2000);
</script>
)";

// title and body are inserted without escaping, so they must be constant markup. Station data
// reaches the pages only later, through the scripts' requests.
std::string page(const char* title, const char* body) {
  return std::string("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + title +
         "</title><style>" + kStyle + "</style><script>" + kCommonScript +
         "</script></head><body>" + body + "</body></html>\n";
}

}  // namespace

const std::string& station_page() {
  // Built at the first call, which C++ guards against concurrent callers, and kept until the
  // program ends, so the returned reference stays valid between requests.
  static const std::string text = page("QX station", kStationBody);
  return text;
}

const std::string& fleet_page() {
  static const std::string text = page("QX fleet", kFleetBody);
  return text;
}

}  // namespace qxweb
