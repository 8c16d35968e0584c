// The bench report: a summary of every bench, then each bench with its
// checks, its log and its waveforms. The data is the JSON in #velmo-data,
// written by velmo; everything is drawn here, from it.
//
// Waveforms come in tracks of buckets (see wave_file.h): each bucket is the
// first time of one or more changes, how many, and the value they left. A
// view draws one pixel column at a time from the finest track that covers
// it, so a signal of a million changes costs what its pixels cost: a column
// with one change shows it where it is, a column with more is drawn busy.
(function () {
  'use strict';

  const errors = [];
  window.addEventListener('error', function (e) {
    errors.push(String(e.message));
    document.body.dataset.errors = String(errors.length);
  });

  const data = JSON.parse(document.getElementById('velmo-data').textContent);
  const NAME_WIDTH = 190;          // the column of signal names and values
  const AXIS_HEIGHT = 22;
  const LOG_HEIGHT = 14;
  const ROW_HEIGHT = { bit: 22, bus: 24, real: 64 };
  const views = [];

  // ---- text -------------------------------------------------------------

  // A time as velmo writes it: the largest unit that keeps it at 1 or more.
  function formatTime(ps) {
    if (ps === 0) return '0s';
    const units = [[1e12, 's'], [1e9, 'ms'], [1e6, 'us'], [1e3, 'ns']];
    for (const [size, unit] of units)
      if (Math.abs(ps) >= size) return String(Number((ps / size).toPrecision(6))) + unit;
    return String(Math.round(ps)) + 'ps';
  }

  // A vector's bits as the bench wrote its values: decimal, 0x or 0b; its
  // bits when any is x or z.
  function formatBits(bits, radix) {
    if (/[^01]/.test(bits)) return '0b' + bits;
    if (radix === 'b') return '0b' + bits;
    const n = BigInt('0b' + (bits || '0'));
    return radix === 'h' ? '0x' + n.toString(16).toUpperCase() : n.toString(10);
  }

  function formatValue(signal, v) {
    if (v === null || v === undefined) return '';
    if (signal.real) return Number(v.toPrecision(6)).toString();
    return signal.width > 1 ? formatBits(v, signal.radix) : v;
  }

  function html(tag, attrs, text) {
    const e = document.createElement(tag);
    for (const k in attrs || {}) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function svg(tag, attrs, text) {
    const e = document.createElementNS('http://www.w3.org/2000/svg', tag);
    for (const k in attrs || {}) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function checkLine(bench, c) {
    const where = (c.file || bench.path) + ':' + c.line + ': ';
    return c.passed ? where + 'pass: ' + c.what
                    : where + 'FAIL: ' + c.what + ': expected ' + c.expected + ', got ' + c.actual;
  }

  // The window a failing check is shown in: as the report's writer chose it
  // for its finer track (bench_report.h).
  function failureWindow(c, stop) {
    const span = Math.max(stop, 1);
    const from = c.from, to = c.to >= c.from ? c.to : c.from;
    const pad = to > from ? Math.max(Math.floor((to - from) / 10), 1) : Math.max(Math.floor(span / 50), 1000);
    const w = [Math.max(0, from - pad), Math.min(span, to + pad)];
    if (w[1] <= w[0]) w[1] = w[0] + 1;
    return w;
  }

  // ---- tracks -----------------------------------------------------------

  // The last bucket that starts at or before `t`, or -1.
  function lastAtOrBefore(times, t) {
    let lo = 0, hi = times.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (times[mid] <= t) lo = mid + 1; else hi = mid;
    }
    return lo - 1;
  }

  function pickTrack(signal, t0, t1) {
    let best = signal.tracks[0];
    for (let i = 1; i < signal.tracks.length; ++i) {
      const t = signal.tracks[i];
      if (t.from <= t0 && t.to >= t1 && t.q < best.q) best = t;
    }
    return best;
  }

  function valueAt(track, t) {
    const i = lastAtOrBefore(track.t, t);
    if (i >= 0) return track.v[i];
    return track.b !== undefined ? track.b : null;
  }

  // The columns of one row: runs of one value, and busy runs where a column
  // holds more than one change. Each run is {x0, x1, v, busy}.
  function runsOf(track, t0, t1, width) {
    const dt = (t1 - t0) / width;
    const runs = [];
    let i = lastAtOrBefore(track.t, t0);
    let v = i >= 0 ? track.v[i] : (track.b !== undefined ? track.b : null);
    let start = 0;
    ++i;
    for (let col = 0; col < width && i < track.t.length; ++col) {
      const end = t0 + (col + 1) * dt;
      if (track.t[i] >= end) continue;
      let changes = 0, last = v, at = track.t[i];
      while (i < track.t.length && track.t[i] < end) { changes += track.n[i]; last = track.v[i]; ++i; }
      if (changes === 1) {
        const x = (at - t0) / dt;
        runs.push({ x0: start, x1: x, v: v, busy: false });
        start = x;
      } else {
        if (col > start) runs.push({ x0: start, x1: col, v: v, busy: false });
        const prev = runs[runs.length - 1];
        if (prev && prev.busy && prev.x1 === col) prev.x1 = col + 1;
        else runs.push({ x0: col, x1: col + 1, v: last, busy: true });
        start = col + 1;
      }
      v = last;
    }
    runs.push({ x0: start, x1: width, v: v, busy: false });
    return runs.filter(function (r) { return r.x1 > r.x0; });
  }

  // An analogue row's points: each change where it is when its column holds
  // one, the least and greatest value of the column when it holds more.
  function pointsOf(track, t0, t1, width) {
    const dt = (t1 - t0) / width;
    const pts = [];
    let i = lastAtOrBefore(track.t, t0);
    let v = i >= 0 ? track.v[i] : (track.b !== undefined ? track.b : null);
    if (v !== null) pts.push([0, v]);
    ++i;
    for (let col = 0; col < width && i < track.t.length; ++col) {
      const end = t0 + (col + 1) * dt;
      if (track.t[i] >= end) continue;
      const first = i;
      let lo = Infinity, hi = -Infinity;
      while (i < track.t.length && track.t[i] < end) { lo = Math.min(lo, track.lo[i]); hi = Math.max(hi, track.hi[i]); ++i; }
      if (i - first === 1 && track.n[first] === 1) {
        pts.push([(track.t[first] - t0) / dt, track.v[first]]);
      } else {
        pts.push([col, lo], [col, hi], [col + 0.5, track.v[i - 1]]);
      }
      v = track.v[i - 1];
    }
    if (v !== null) pts.push([width, v]);
    return pts;
  }

  function realRange(signal) {
    const t = signal.tracks[0];
    let lo = t.b !== undefined ? t.b : Infinity, hi = t.b !== undefined ? t.b : -Infinity;
    for (let i = 0; i < t.lo.length; ++i) { lo = Math.min(lo, t.lo[i]); hi = Math.max(hi, t.hi[i]); }
    if (!isFinite(lo)) { lo = 0; hi = 1; }
    if (hi - lo < 1e-12) { lo -= 0.5; hi += 0.5; }
    const pad = (hi - lo) * 0.08;
    return [lo - pad, hi + pad];
  }

  // ---- one bench's waveforms -------------------------------------------

  function WaveView(container, bench, readout) {
    this.bench = bench;
    this.container = container;
    this.readout = readout;
    this.stop = Math.max(bench.stop, 1);
    this.t0 = 0;
    this.t1 = this.stop;
    this.cursor = null;
    this.rows = bench.signals.map(function (s) {
      return { signal: s, height: s.real ? ROW_HEIGHT.real : s.width > 1 ? ROW_HEIGHT.bus : ROW_HEIGHT.bit,
               range: s.real ? realRange(s) : null };
    });
    this.svg = svg('svg', {});
    container.appendChild(this.svg);
    const self = this;
    let drag = null;
    this.svg.addEventListener('mousemove', function (e) {
      const x = e.offsetX - NAME_WIDTH;
      if (drag !== null) {
        const dt = (drag.x - x) * (self.t1 - self.t0) / self.plotWidth();
        self.setView(drag.t0 + dt, drag.t1 + dt);
        return;
      }
      self.cursor = x >= 0 ? self.t0 + x * (self.t1 - self.t0) / self.plotWidth() : null;
      self.render();
    });
    this.svg.addEventListener('mousedown', function (e) {
      if (e.offsetX > NAME_WIDTH && !e.target.classList.contains('marker')) drag = { x: e.offsetX - NAME_WIDTH, t0: self.t0, t1: self.t1 };
    });
    window.addEventListener('mouseup', function () { drag = null; });
    this.svg.addEventListener('mouseleave', function () { self.cursor = null; self.render(); });
    this.svg.addEventListener('dblclick', function () { self.setView(0, self.stop); });
    this.svg.addEventListener('wheel', function (e) {
      if (e.offsetX < NAME_WIDTH) return;
      e.preventDefault();
      const at = self.t0 + (e.offsetX - NAME_WIDTH) * (self.t1 - self.t0) / self.plotWidth();
      self.zoom(e.deltaY < 0 ? 0.8 : 1.25, at);
    }, { passive: false });
  }

  WaveView.prototype.plotWidth = function () {
    return Math.max(200, (this.container.clientWidth || 1100) - NAME_WIDTH - 8);
  };

  WaveView.prototype.setView = function (t0, t1) {
    const span = Math.max(t1 - t0, 2);
    t0 = Math.max(0, Math.min(t0, this.stop - span));
    this.t0 = t0;
    this.t1 = Math.min(this.stop, t0 + span);
    this.render();
  };

  WaveView.prototype.zoom = function (factor, at) {
    if (at === undefined) at = (this.t0 + this.t1) / 2;
    this.setView(at - (at - this.t0) * factor, at + (this.t1 - at) * factor);
  };

  WaveView.prototype.zoomTo = function (check) {
    const w = failureWindow(check, this.bench.stop);
    this.setView(w[0], w[1]);
    this.container.scrollIntoView({ block: 'center' });
  };

  WaveView.prototype.render = function () {
    const width = this.plotWidth();
    const t0 = this.t0, t1 = this.t1, dt = (t1 - t0) / width;
    const xOf = function (t) { return NAME_WIDTH + (t - t0) / dt; };
    const s = this.svg;
    while (s.firstChild) s.removeChild(s.firstChild);
    this.container.dataset.view = Math.round(t0) + ' ' + Math.round(t1);
    let height = AXIS_HEIGHT + LOG_HEIGHT;
    for (const r of this.rows) { r.y = height; height += r.height; }
    s.setAttribute('width', NAME_WIDTH + width);
    s.setAttribute('height', height + 2);

    // The time axis: about one tick a hundred pixels, on round numbers.
    const raw = (t1 - t0) / Math.max(1, Math.floor(width / 100));
    const mag = Math.pow(10, Math.floor(Math.log10(raw)));
    const step = [1, 2, 5, 10].map(function (m) { return m * mag; }).find(function (m) { return m >= raw; });
    for (let t = Math.ceil(t0 / step) * step; t <= t1; t += step) {
      const x = xOf(t);
      s.appendChild(svg('line', { x1: x, x2: x, y1: AXIS_HEIGHT - 4, y2: height, class: 'grid' }));
      s.appendChild(svg('text', { x: x + 2, y: AXIS_HEIGHT - 8 }, formatTime(t)));
    }
    s.appendChild(svg('line', { x1: NAME_WIDTH, x2: NAME_WIDTH + width, y1: AXIS_HEIGHT, y2: AXIS_HEIGHT, class: 'axis' }));

    // The log: one dot per line, its text as the dot's title.
    s.appendChild(svg('text', { x: 4, y: AXIS_HEIGHT + LOG_HEIGHT - 3, class: 'name' }, 'log'));
    for (const [time, source, text] of this.bench.log) {
      if (time < t0 || time > t1) continue;
      const dot = svg('circle', { cx: xOf(time), cy: AXIS_HEIGHT + LOG_HEIGHT / 2, r: 3.5, class: 'log',
                                  'data-time': time });
      dot.appendChild(svg('title', {}, formatTime(time) + ': ' + source + ': ' + text));
      s.appendChild(dot);
    }

    for (const r of this.rows) this.drawRow(r, width, xOf);
    this.drawChecks(width, xOf, height);

    if (this.cursor !== null && this.cursor >= t0 && this.cursor <= t1) {
      const x = xOf(this.cursor);
      s.appendChild(svg('line', { x1: x, x2: x, y1: AXIS_HEIGHT, y2: height, class: 'cursor' }));
      this.readout.textContent = 'cursor ' + formatTime(Math.round(this.cursor));
    } else {
      this.readout.textContent = formatTime(Math.round(t0)) + ' .. ' + formatTime(Math.round(t1));
    }
  };

  WaveView.prototype.drawRow = function (row, width, xOf) {
    const s = this.svg, sig = row.signal;
    const track = pickTrack(sig, this.t0, this.t1);
    const top = row.y + 3, bottom = row.y + row.height - 3, mid = (top + bottom) / 2;
    const label = sig.scope === 'bench' ? sig.name : sig.scope === 'analogue' ? 'V(' + sig.name + ')' : sig.scope + '.' + sig.name;
    s.appendChild(svg('text', { x: 4, y: row.y + Math.min(row.height / 2 + 4, 15), class: 'name' }, label));
    if (this.cursor !== null)
      s.appendChild(svg('text', { x: 4, y: row.y + Math.min(row.height / 2 + 4, 15) + 12, class: 'value' },
                        formatValue(sig, valueAt(track, this.cursor))));
    s.appendChild(svg('line', { x1: NAME_WIDTH, x2: NAME_WIDTH + width, y1: row.y + row.height, y2: row.y + row.height, class: 'grid' }));
    const X = function (x) { return NAME_WIDTH + x; };

    if (sig.real) {
      const [lo, hi] = row.range;
      const yOf = function (v) { return bottom - (v - lo) / (hi - lo) * (bottom - top); };
      s.appendChild(svg('text', { x: NAME_WIDTH - 4, y: top + 9, 'text-anchor': 'end', class: 'value' }, formatValue(sig, hi)));
      s.appendChild(svg('text', { x: NAME_WIDTH - 4, y: bottom, 'text-anchor': 'end', class: 'value' }, formatValue(sig, lo)));
      const pts = pointsOf(track, this.t0, this.t1, width);
      if (pts.length > 0)
        s.appendChild(svg('path', { class: 'trace', d: 'M' + pts.map(function (p) { return X(p[0]).toFixed(1) + ',' + yOf(p[1]).toFixed(1); }).join('L') }));
      return;
    }

    let d = '';
    for (const run of runsOf(track, this.t0, this.t1, width)) {
      const x0 = X(run.x0), x1 = X(run.x1);
      if (run.busy) {
        s.appendChild(svg('rect', { x: x0, y: top, width: Math.max(1, x1 - x0), height: bottom - top, class: 'busy' }));
        continue;
      }
      if (run.v === null) continue;
      if (sig.width > 1) {
        const edge = Math.min(3, (x1 - x0) / 2);
        if (/^[x]+$/.test(run.v)) {
          s.appendChild(svg('rect', { x: x0, y: top, width: x1 - x0, height: bottom - top, class: 'undefined' }));
        } else if (/^z+$/.test(run.v)) {
          s.appendChild(svg('line', { x1: x0, x2: x1, y1: mid, y2: mid, class: 'floating' }));
        } else {
          s.appendChild(svg('path', { class: 'bus', d: 'M' + x0 + ',' + mid + 'L' + (x0 + edge) + ',' + top + 'L' + (x1 - edge) + ',' + top +
                                      'L' + x1 + ',' + mid + 'L' + (x1 - edge) + ',' + bottom + 'L' + (x0 + edge) + ',' + bottom + 'Z' }));
          const text = formatValue(sig, run.v);
          if (x1 - x0 > text.length * 7 + 6) s.appendChild(svg('text', { x: x0 + 4, y: mid + 4 }, text));
        }
        continue;
      }
      if (run.v === 'x') {
        s.appendChild(svg('rect', { x: x0, y: top, width: Math.max(1, x1 - x0), height: bottom - top, class: 'undefined' }));
      } else if (run.v === 'z') {
        s.appendChild(svg('line', { x1: x0, x2: x1, y1: mid, y2: mid, class: 'floating' }));
      } else {
        const y = run.v === '1' ? top : bottom;
        d += (d === '' ? 'M' : 'L') + x0.toFixed(1) + ',' + y + 'L' + x1.toFixed(1) + ',' + y;
      }
    }
    if (d !== '') s.appendChild(svg('path', { class: 'trace', d: d }));
  };

  // Each check at its time: a line over the rows it reads (every row when
  // it reads none drawn here), a band for a window, green where it passed
  // and red where it failed; its verdict is the title.
  WaveView.prototype.drawChecks = function (width, xOf, height) {
    const s = this.svg, self = this;
    const rowOf = {};
    for (const r of this.rows) rowOf[r.signal.scope + '.' + r.signal.name] = r;
    for (const c of this.bench.checks) {
      if (c.from < 0) continue;
      const to = c.to >= c.from ? c.to : c.from;
      if (to < this.t0 || c.from > this.t1) continue;
      const rows = c.signals.map(function (n) { return rowOf[n]; }).filter(Boolean);
      const spans = rows.length > 0 ? rows.map(function (r) { return [r.y, r.y + r.height]; }) : [[AXIS_HEIGHT, height]];
      const cls = c.passed ? 'pass' : 'fail';
      const title = checkLine(this.bench, c);
      const g = svg('g', { class: 'marker ' + cls, 'data-line': c.line, 'data-time': c.from });
      if (to > c.from) {
        const x0 = Math.max(NAME_WIDTH, xOf(c.from)), x1 = Math.min(NAME_WIDTH + width, xOf(to));
        for (const [y0, y1] of spans) g.appendChild(svg('rect', { x: x0, y: y0, width: Math.max(1, x1 - x0), height: y1 - y0, class: 'window ' + cls }));
      }
      const x = xOf(c.from);
      if (x >= NAME_WIDTH && x <= NAME_WIDTH + width) {
        for (const [y0, y1] of spans) g.appendChild(svg('line', { x1: x, x2: x, y1: y0, y2: y1, class: 'marker ' + cls }));
        g.appendChild(svg('path', { d: 'M' + (x - 5) + ',' + (AXIS_HEIGHT - 1) + 'L' + (x + 5) + ',' + (AXIS_HEIGHT - 1) + 'L' + x + ',' + (AXIS_HEIGHT + 7) + 'Z',
                                    class: 'marker ' + cls }));
        if (!c.passed)
          g.appendChild(svg('text', { x: x + 7, y: AXIS_HEIGHT + LOG_HEIGHT - 3, class: 'verdict' },
                            'expected ' + c.expected + ', got ' + c.actual));
      }
      g.appendChild(svg('title', {}, title));
      if (!c.passed) g.addEventListener('click', function () { self.zoomTo(c); });
      s.appendChild(g);
    }
  };

  // ---- the page ---------------------------------------------------------

  function summary() {
    document.title = data.title;
    document.body.appendChild(html('h1', {}, data.title));
    const counts = { pass: 0, fail: 0, error: 0 };
    for (const b of data.benches) counts[b.status]++;
    document.body.appendChild(html('div', { class: 'totals' },
      data.benches.length + ' benches: ' + counts.pass + ' passed, ' + counts.fail + ' failed, ' + counts.error + ' did not run'));
    const table = html('table', { class: 'summary' });
    const head = html('tr');
    for (const h of ['', 'bench', 'checks', 'time']) head.appendChild(html('th', {}, h));
    table.appendChild(head);
    data.benches.forEach(function (b, i) {
      const tr = html('tr', { 'data-bench': b.path, 'data-status': b.status });
      tr.appendChild(html('td', { class: 'status ' + b.status }, b.status));
      const td = html('td');
      td.appendChild(html('a', { href: '#bench-' + i }, b.path));
      tr.appendChild(td);
      const failed = b.checks.filter(function (c) { return !c.passed; }).length;
      tr.appendChild(html('td', {}, (b.checks.length - failed) + ' passed, ' + failed + ' failed'));
      tr.appendChild(html('td', {}, b.seconds.toFixed(3) + ' s'));
      table.appendChild(tr);
    });
    document.body.appendChild(table);
    // Every failing check, first thing on the page: each links to itself
    // zoomed in its bench's waveforms.
    const failures = html('ul', { class: 'checks failures' });
    data.benches.forEach(function (b, i) {
      for (const c of b.checks) {
        if (c.passed) continue;
        const li = html('li', { class: 'fail' });
        li.appendChild(html('a', { href: c.from >= 0 ? '#fail-' + i + '-' + c.line : '#bench-' + i }, checkLine(b, c)));
        failures.appendChild(li);
      }
    });
    if (failures.firstChild) {
      document.body.appendChild(html('h2', {}, 'Failed checks'));
      document.body.appendChild(failures);
    }
  }

  function benchSection(b, i) {
    const sec = html('section', { class: 'bench', id: 'bench-' + i, 'data-bench': b.path });
    const h = html('h2');
    h.appendChild(html('span', { class: 'status ' + b.status }, b.status));
    h.appendChild(html('span', {}, b.path));
    sec.appendChild(h);
    if (b.errors.length > 0) sec.appendChild(html('div', { class: 'errors' }, b.errors.join('\n')));
    if (b.untoggled.length > 0)
      sec.appendChild(html('div', { class: 'untoggled' }, 'pins that never toggled: ' + b.untoggled.join(', ')));
    const list = html('ul', { class: 'checks' });
    let view = null;
    for (const c of b.checks) {
      const li = html('li', { class: c.passed ? 'pass' : 'fail', 'data-line': c.line }, checkLine(b, c));
      if (!c.passed && c.from >= 0) {
        li.id = 'check-' + i + '-' + c.line;
        li.addEventListener('click', function () { if (view) view.zoomTo(c); });
      }
      list.appendChild(li);
    }
    if (b.checks.length === 0) list.appendChild(html('li', { class: 'none' }, 'no checks'));
    sec.appendChild(list);
    if (b.logLines > 0) {
      const log = html('details', { class: 'log' });
      log.appendChild(html('summary', {}, b.logLines + ' log lines' + (b.logLines > b.log.length ? ' (the first ' + b.log.length + ' shown)' : '')));
      for (const [time, source, text] of b.log) log.appendChild(html('div', {}, formatTime(time) + ': ' + source + ': ' + text));
      sec.appendChild(log);
    }
    if (b.signals.length > 0) {
      const bar = html('div', { class: 'toolbar' });
      const readout = html('span', { class: 'readout' });
      const wave = html('div', { class: 'wave' });
      for (const [label, act] of [['fit', function () { view.setView(0, view.stop); }],
                                  ['zoom in', function () { view.zoom(0.5); }],
                                  ['zoom out', function () { view.zoom(2); }]]) {
        const button = html('button', { type: 'button' }, label);
        button.addEventListener('click', act);
        bar.appendChild(button);
      }
      bar.appendChild(readout);
      sec.appendChild(bar);
      sec.appendChild(wave);
      document.body.appendChild(sec);
      view = new WaveView(wave, b, readout);
      view.index = i;
      views.push(view);
      view.render();
      return;
    }
    document.body.appendChild(sec);
  }

  // Each script the benches ran, its lines marked: green where they ran,
  // red where they have statements that never did; the handlers never
  // entered listed above it.
  function scriptSection(script) {
    const sec = html('section', { class: 'script', 'data-script': script.file });
    const ran = script.hits.filter(function (h) { return h[1] > 0; }).length;
    const h = html('h2');
    h.appendChild(html('span', {}, script.file));
    h.appendChild(html('span', { class: 'readout' }, ran + ' of ' + script.hits.length + ' lines ran'));
    sec.appendChild(h);
    for (const [line, head] of script.unentered)
      sec.appendChild(html('div', { class: 'unentered' }, 'never entered: line ' + line + ': ' + head));
    const hits = new Map(script.hits);
    const pre = html('pre', { class: 'source' });
    script.text.forEach(function (text, k) {
      const n = hits.get(k + 1);
      const attrs = { 'data-line': k + 1, 'data-hits': (n === undefined ? '' : n + '\u00d7 ') + (k + 1) };
      if (n !== undefined) attrs.class = n > 0 ? 'ran' : 'missed';
      pre.appendChild(html('span', attrs, text));
    });
    sec.appendChild(pre);
    document.body.appendChild(sec);
  }

  // #fail-B-L: bench B's failing check on line L, zoomed to as if clicked,
  // so that a CI log can link straight to a failure.
  function followLink() {
    const m = /^#fail-(\d+)-(\d+)$/.exec(window.location.hash);
    if (!m) return;
    const view = views.find(function (v) { return v.index === Number(m[1]); });
    const check = view && view.bench.checks.find(function (c) { return !c.passed && c.line === Number(m[2]) && c.from >= 0; });
    if (check) view.zoomTo(check);
  }

  const started = performance.now();
  summary();
  data.benches.forEach(benchSection);
  if (data.scripts.length > 0) document.body.appendChild(html('h1', {}, 'Script coverage'));
  data.scripts.forEach(scriptSection);
  window.addEventListener('resize', function () { for (const v of views) v.render(); });
  window.addEventListener('hashchange', followLink);
  followLink();
  document.body.dataset.rendered = String(views.length);
  document.body.dataset.renderMs = String(Math.round(performance.now() - started));
}());
