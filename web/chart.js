// The progress chart of one objective: its entries that hold a number, over
// time, with the objective's target as a dashed line. One drawing for the
// editor, print and PDF (an SVG text) and Word (the page turns the same SVG
// into a PNG picture). Pure: no page, no requests.
// "var Core" makes the extended object this module's Core when loaded on its
// own in Node; in the page it is the same global object again.
var Core = (function (Core) {
  "use strict";

  var W = 260, H = 130;                 // the drawing's size in CSS pixels
  var L = 34, R = 10, T = 12, B = 24;   // room for the value labels and the dates
  var LINE = "#1f5f8b", GOAL = "#c8922e", GRID = "#d5dcea", INK = "#5b6884";

  function ymdDay(d) {
    var m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(d || "");
    return m ? Date.UTC(+m[1], +m[2] - 1, +m[3]) / 864e5 : NaN;
  }

  // The entries of an objective that a chart shows: a finite number and a
  // readable date, in date order (entries of one day keep their order).
  function chartPoints(o) {
    var log = o && Array.isArray(o.log) ? o.log : [];
    return log.map(function (e, i) { return { e: e, i: i, day: ymdDay(e && e.date) }; })
      .filter(function (p) { return typeof p.e.num === "number" && isFinite(p.e.num) && isFinite(p.day); })
      .sort(function (a, b) { return a.day - b.day || a.i - b.i; })
      .map(function (p) { return { date: p.e.date, day: p.day, num: p.e.num }; });
  }

  // A number as a short label: at most two decimals, no trailing zeros.
  function num(v) { return String(Math.round(v * 100) / 100); }
  function dm(d) { var m = /^\d{2}(\d{2})-(\d{2})-(\d{2})$/.exec(d); return m ? +m[3] + "." + +m[2] + "." + m[1] : ""; }
  function f(v) { return String(Math.round(v * 10) / 10); }
  function text(x, y, t, anchor, color) {
    return '<text x="' + f(x) + '" y="' + f(y) + '" text-anchor="' + anchor + '" fill="' + (color || INK) + '">' +
      Core.esc(t) + "</text>";
  }

  // The SVG text of an objective's chart, or "" when fewer than two entries
  // hold numbers. `target` is a number or null; `label` names the chart for
  // screen readers.
  function chart(o, target, label) {
    var pts = chartPoints(o);
    if (pts.length < 2) return "";
    var goal = typeof target === "number" && isFinite(target) ? target : null;
    var vals = pts.map(function (p) { return p.num; });
    if (goal !== null) vals.push(goal);
    var lo = Math.min.apply(null, vals), hi = Math.max.apply(null, vals);
    if (lo > 0 && lo < hi / 2) lo = 0;       // small values start the scale at nought
    if (hi === lo) { hi += 1; lo -= 1; }
    var d0 = pts[0].day, d1 = pts[pts.length - 1].day;
    var span = d1 - d0;
    var x = function (p, k) {
      // Time runs left to right; entries all of one day are spread evenly.
      var r = span ? (p.day - d0) / span : k / (pts.length - 1);
      return L + r * (W - L - R);
    };
    var y = function (v) { return T + (hi - v) / (hi - lo) * (H - T - B); };
    var s = [];
    s.push('<svg xmlns="http://www.w3.org/2000/svg" width="' + W + '" height="' + H + '" viewBox="0 0 ' + W + " " + H +
      '" role="img" aria-label="' + Core.esc(label || "גרף ההתקדמות") + '" font-family="Arial, sans-serif" font-size="10" direction="ltr">');
    s.push('<rect x="0" y="0" width="' + W + '" height="' + H + '" fill="#ffffff"/>');
    [hi, lo].forEach(function (v) {
      s.push('<line x1="' + L + '" x2="' + (W - R) + '" y1="' + f(y(v)) + '" y2="' + f(y(v)) + '" stroke="' + GRID + '" stroke-width="1"/>');
      s.push(text(L - 4, y(v) + 3.5, num(v), "end"));
    });
    if (goal !== null) {
      s.push('<line x1="' + L + '" x2="' + (W - R) + '" y1="' + f(y(goal)) + '" y2="' + f(y(goal)) +
        '" stroke="' + GOAL + '" stroke-width="1.5" stroke-dasharray="5 3"/>');
      s.push(text(W - R, y(goal) - 3, "יעד " + num(goal), "end", GOAL));
    }
    var path = pts.map(function (p, k) { return f(x(p, k)) + "," + f(y(p.num)); });
    s.push('<polyline points="' + path.join(" ") + '" fill="none" stroke="' + LINE + '" stroke-width="2" stroke-linejoin="round"/>');
    pts.forEach(function (p, k) {
      s.push('<circle cx="' + f(x(p, k)) + '" cy="' + f(y(p.num)) + '" r="3" fill="' + LINE + '"/>');
    });
    s.push(text(L, H - 7, dm(pts[0].date), "start"));
    s.push(text(W - R, H - 7, dm(pts[pts.length - 1].date), "end"));
    s.push("</svg>");
    return s.join("");
  }

  Core.CHART = { w: W, h: H };
  Core.chartPoints = chartPoints;
  Core.chart = chart;
  return Core;
})(typeof Core !== "undefined" ? Core : require("./core.js"));
if (typeof module !== "undefined" && module.exports) module.exports = Core;
