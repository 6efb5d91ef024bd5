// The Word document model of a plan: docx composes the standard template,
// intDocx the integrative one, as the plain JSON that /api/docx receives
// (title, credit, wide and a flat list of blocks). The texts come from
// Core.content (content.js); this file only turns them into runs and cells.
// "var Core" makes the extended object this module's Core when loaded on its
// own in Node; in the page it is the same global object again.
var Core = (function (Core, LIB) {
  "use strict";

  // The writing line after the word of a standard signature.
  var LINE = " ________";

  // A text run: the text as a string plus the given b, color and size.
  function run(text, props) {
    var r = { text: text == null ? "" : String(text) };
    if (props) {
      ["b", "color", "size"].forEach(function (k) { if (props[k] !== undefined) r[k] = props[k]; });
    }
    return r;
  }

  // A cell of one paragraph of one run; span and vmerge only when given.
  function cell(text, props, shade, span, vmerge) {
    var c = { paras: [[run(text, props)]], shade: shade || "" };
    if (span) c.span = span;
    if (vmerge) c.vmerge = vmerge;
    return c;
  }

  function p(runs, extra) {
    var b = { t: "p", runs: runs };
    if (extra) Object.keys(extra).forEach(function (k) { b[k] = extra[k]; });
    return b;
  }

  // ---- standard template ----

  var HEAD = { b: true, color: "FFFFFF" };
  var HEAD9 = { b: true, color: "FFFFFF", size: 9 };
  var LABEL = { b: true, color: "5B6884", size: 9 };
  var GOLD = { b: true, color: "8A6414" };

  function detailsTable(pairs) {
    var rows = [];
    for (var i = 0; i < pairs.length; i += 2) {
      var a = pairs[i], b = pairs[i + 1];
      rows.push([
        cell(a[0], LABEL, "F2F5FB"), cell(a[1]),
        cell(b ? b[0] : "", LABEL, "F2F5FB"), cell(b ? b[1] : "")
      ]);
    }
    return { t: "table", rows: rows, widths: [18, 32, 18, 32] };
  }

  // A bold label with ": " and its text.
  function labelled(pair, props) {
    return [run(pair[0] + ": ", props), run(pair[1])];
  }

  function objTable(head, rows, wide) {
    var ow = wide ? 22 : 26;
    var n = head.length - 3;
    var sw = n ? Math.floor((100 - ow - 18) / n) : 0;
    var widths = [ow];
    for (var i = 0; i < n; i++) widths.push(sw);
    widths.push(10, 8);
    var out = [head.map(function (t, j) { return cell(t, j ? HEAD9 : HEAD, "1D3A7A"); })];
    rows.forEach(function (r) {
      out.push(r.map(function (t, j) { return j ? cell(t, { size: 10 }) : cell(t, { b: true }, "F6F8FC"); }));
    });
    return { t: "table", head: true, rows: out, widths: widths };
  }

  function stdSignatures(sigs) {
    var cells = sigs.map(function (l) { return cell(l.join("\n") + LINE, { size: 9 }); });
    var rows = [];
    for (var i = 0; i < cells.length; i += 3) {
      var r = cells.slice(i, i + 3);
      while (r.length < 3) r.push(cell(""));
      rows.push(r);
    }
    return { t: "table", rows: rows, widths: [33, 34, 33], height: 40 };
  }

  function stdModel(v) {
    var c = v.std;
    var blocks = [{ t: "h1", runs: [run(c.heading)] }];
    if (c.details.length) blocks.push(detailsTable(c.details));
    if (c.team) blocks.push(p(labelled(c.team, { b: true })));
    if (c.notes) blocks.push(p(labelled(c.notes, { b: true })));
    c.areas.forEach(function (a) {
      blocks.push({ t: "h2", runs: [run(a.title)] });
      blocks.push(p(labelled(a.base, GOLD)));
      var goal = p(labelled(a.goal, GOLD));
      if (a.rows.length) goal.keep = true;
      blocks.push(goal);
      if (a.rows.length) blocks.push(objTable(c.head, a.rows, v.wide));
    });
    blocks.push({ t: "h2", runs: [run("חתימות")] });
    blocks.push(stdSignatures(c.signatures));
    return { title: v.title.word, credit: v.credit, blocks: blocks, wide: v.wide };
  }

  // The Word model of a plan in the template its settings choose.
  function docx(student, wide, set) {
    var v = Core.content(student, set, wide);
    return v.tpl === "int" ? intModel(v) : stdModel(v);
  }

  // ---- integrative template ----

  var INTK = { b: true };
  var SHADE = "FAF8F3";

  // One row of label/value pairs over six columns: the first value takes the
  // columns the row's other pairs leave.
  function infoRow(pairs) {
    var r = [];
    pairs.forEach(function (pr, i) {
      var span = i ? 1 : 7 - 2 * pairs.length;
      r.push(cell(pr[0], INTK, SHADE), cell(pr[1], null, "", span > 1 ? span : 0));
    });
    return r;
  }

  // The formative cell: the evaluation and the latest entry, a paragraph each.
  function formativeCell(l) {
    if (!l || !l.length) return cell("");
    return { paras: l.map(function (t) { return [run(t, { size: 9 })]; }), shade: "" };
  }
  // The summative cell: the status (bold) above the measure and time.
  function summativeCell(status, summary) {
    if (!status) return cell(summary, { size: 9 });
    var paras = [[run(status, { b: true, size: 9 })]];
    if (summary) paras.push([run(summary, { size: 9 })]);
    return { paras: paras, shade: "" };
  }

  function intModel(v) {
    var c = v.int;
    var ways = c.ways;

    function heading() {
      var runs = [run(c.heading, { size: 20, color: "1F5F8B" })];
      if (c.logo) runs.push(run("        "), { img: c.logo, w: 90, h: 45 });
      return p(runs, { space: 6 });
    }

    // The two header rows; the first and the last heading are two rows tall.
    function headRows() {
      var top = c.head[0];
      var h2 = [cell("", null, SHADE, 0, "continue")];
      c.head[1].forEach(function (t, i) { h2.push(cell(t, { b: true, size: i < ways ? 10 : 9 }, SHADE)); });
      h2.push(cell("", null, SHADE, 0, "continue"));
      return [[
        cell(top[0], INTK, SHADE, 0, "restart"),
        cell(top[1], INTK, SHADE, ways),
        cell(top[2], INTK, SHADE, 2),
        cell(top[3], INTK, SHADE, 0, "restart")
      ], h2];
    }

    var w = Math.floor(59 / ways);
    var widths = [15];
    for (var i = 0; i < ways; i++) widths.push(w);
    widths.push(9, 9, 8);

    var blocks = [];
    c.areas.forEach(function (a, k) {
      if (k > 0) blocks.push({ t: "break" });
      blocks.push(heading());
      blocks.push({ t: "table", widths: [11, 39, 8, 17, 9, 16], rows: a.info.map(infoRow) });
      if (!a.rows.length) return;
      var rows = headRows();
      a.rows.forEach(function (o, i) {
        var yr = (a.year && a.year[i]) || {};
        var r = [cell(o.t, { b: true, size: 10 })];
        o.main.forEach(function (t) { r.push(cell(t, { size: 10 })); });
        r.push({
          paras: o.rest.length ? o.rest.map(function (pr) {
            return [run(pr[0] + " – ", { b: true, size: 10 }), run(pr[1], { size: 10 })];
          }) : [[]],
          shade: ""
        });
        r.push(formativeCell(yr.formative), summativeCell(yr.status, o.summary), cell(""));
        rows.push(r);
      });
      blocks.push({ t: "table", head: true, rows: rows, widths: widths });
    });

    // The closing page follows the areas; a plan without areas starts with it.
    if (c.areas.length) blocks.push({ t: "break" });
    blocks.push(heading());
    c.boxes.forEach(function (t) {
      blocks.push({ t: "table", rows: [[cell(t, { b: true, color: "1F5F8B" })]], height: 110 });
    });
    blocks.push({ t: "table", rows: [c.signatures.map(function (l) { return cell(l.join("\n"), { size: 9 }); })], height: 40 });
    return { title: v.title.word, credit: v.credit, blocks: blocks, wide: true };
  }

  // The integrative model of a normalised plan and settings.
  function intDocx(st, s) {
    return intModel(Core.content(st, s));
  }

  // ---- the progress report ----

  // The Word model of the progress report in the template the settings
  // choose. `pics` maps an objective's id to its chart as a PNG data URL
  // (the page draws Core.chart's SVG on a canvas); an objective without one
  // gets no picture.
  function progressDocx(student, wide, set, pics) {
    var v = Core.progress(student, set, wide);
    var int = v.tpl === "int";
    var shade = int ? SHADE : "F2F5FB", ink = int ? "1F5F8B" : "0B1D49";
    var blocks = [];
    if (int) {
      var runs = [run(v.form, { size: 20, color: "1F5F8B" })];
      if (v.logo) runs.push(run("        "), { img: v.logo, w: 90, h: 45 });
      blocks.push(p(runs, { space: 6 }));
      blocks.push(p([run(v.heading, { b: true, size: 16, color: ink })]));
    } else {
      blocks.push({ t: "h1", runs: [run(v.heading)] });
      var sub = [v.school, v.year].filter(function (x) { return x; }).join(" · ");
      if (sub) blocks.push(p([run(sub, { color: "5B6884" })]));
    }
    if (v.details.length) blocks.push(detailsTable(v.details));
    var w = Core.CHART.w * 0.75, h = Core.CHART.h * 0.75;   // CSS pixels to points
    v.areas.forEach(function (a) {
      blocks.push({ t: "h2", runs: [run(a.title)] });
      if (a.reached) blocks.push(p([run(a.reached, { b: true, color: ink })]));
      a.objs.forEach(function (o) {
        blocks.push(p([run(o.t, { b: true }), run("   " + o.status[0] + ": ", { color: "5B6884" }), run(o.status[1], { b: true, color: ink })], { keep: true }));
        if (o.measure) blocks.push(p(labelled(o.measure, { b: true, size: 9, color: "5B6884" }), { keep: true }));
        if (o.entries.length) {
          blocks.push({ t: "table", head: true, widths: [16, 34, 50], rows: [v.entryHead.map(function (t) { return cell(t, { b: true, size: 9 }, shade); })]
            .concat(o.entries.map(function (r) { return r.map(function (t) { return cell(t, { size: 9 }); }); })) });
        } else blocks.push(p([run("עוד אין רישומי התקדמות.", { size: 9, color: "8A93A8" })]));
        var pic = pics && Object.prototype.hasOwnProperty.call(pics, o.id) ? pics[o.id] : "";
        if (o.chart && typeof pic === "string" && pic) blocks.push(p([{ img: pic, w: Math.round(w), h: Math.round(h) }]));
        if (o.eval) blocks.push(p(labelled(o.eval, { b: true, color: ink })));
      });
      if (a.summary) blocks.push({ t: "table", rows: [[{ paras: [[run(a.summary[0], { b: true, color: ink })], [run(a.summary[1])]], shade: "" }]] });
    });
    if (v.meetings.length) {
      blocks.push({ t: "h2", runs: [run(v.meetingsTitle)] });
      v.meetings.forEach(function (m) {
        blocks.push(p([run(m.title, { b: true, size: 12, color: ink })], { keep: true }));
        m.pairs.forEach(function (pr) { blocks.push(p(labelled(pr, { b: true }))); });
      });
    }
    return { title: v.title.word, credit: v.credit, blocks: blocks, wide: v.wide };
  }

  Core.progressDocx = progressDocx;
  Core.docx = docx;
  Core.intDocx = intDocx;
  return Core;
})(typeof Core !== "undefined" ? Core : require("./layout.js"), typeof LIB !== "undefined" ? LIB : require("./lib.js"));
if (typeof module !== "undefined" && module.exports) module.exports = Core;
