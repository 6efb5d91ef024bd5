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

  // The date column's share of the text width: a date at size 9 with the
  // cell margins needs up to 62 points in the fonts readers put in for
  // Arial, so a date never breaks (the upright text width is 510 points,
  // the landscape one 756).
  function dateCol(wide) { return wide ? 9 : 13; }

  function objTable(head, rows, wide) {
    var ow = wide ? 22 : 26;
    var dw = dateCol(wide);
    var n = head.length - 3;
    var sw = n ? Math.floor((100 - ow - 10 - dw) / n) : 0;
    var widths = [ow];
    for (var i = 0; i < n; i++) widths.push(sw);
    widths.push(10, dw);
    var last = head.length - 1;
    var out = [head.map(function (t, j) { return cell(t, j ? HEAD9 : HEAD, "1D3A7A"); })];
    rows.forEach(function (r) {
      out.push(r.map(function (t, j) {
        return j ? cell(t, { size: j === last ? 9 : 10 }) : cell(t, { b: true }, "F6F8FC");
      }));
    });
    // The header row stays with the first objective, so the table never
    // starts at the foot of a page.
    return { t: "table", head: true, lead: 1, rows: out, widths: widths };
  }

  function stdSignatures(sigs) {
    var cells = sigs.map(function (l) {
      return cell([l[0]].concat(l.slice(1).map(function (x) { return x + LINE; })).join("\n"), { size: 9 });
    });
    var rows = [];
    for (var i = 0; i < cells.length; i += 3) {
      var r = cells.slice(i, i + 3);
      while (r.length < 3) r.push(cell(""));
      rows.push(r);
    }
    return { t: "table", rows: rows, widths: [33, 34, 33], height: 40 };
  }

  // ---- the accommodations ----

  // The section's blocks: its heading (given as a block, so each template
  // keeps its own looks), then a table for each group: the group's heading
  // row, kept with the first item, and a row for each item, which never
  // splits, its subjects under it. Nothing when the plan has none.
  function accBlocks(acc, heading, shade, ink) {
    if (!acc) return [];
    var out = [heading(acc.title)];
    acc.groups.forEach(function (gr) {
      var rows = [[cell(gr.title, { b: true, size: 10, color: ink }, shade)]];
      gr.items.forEach(function (it) {
        var paras = [[run(it.t, { size: 10 })]];
        if (it.subj) paras.push([run(it.subj[0] + ": ", { b: true, size: 9, color: "5B6884" }), run(it.subj[1], { size: 9, color: "5B6884" })]);
        rows.push([{ paras: paras, shade: "" }]);
      });
      out.push({ t: "table", lead: 1, rows: rows, widths: [100] });
    });
    return out;
  }
  function h2(t) { return { t: "h2", runs: [run(t)] }; }
  function intH(t) { return p([run(t, { b: true, size: 14, color: "1F5F8B" })], { keep: true }); }

  function stdModel(v) {
    var c = v.std;
    var blocks = [{ t: "h1", runs: [run(c.heading)] }];
    if (c.details.length) blocks.push(detailsTable(c.details));
    if (c.team) blocks.push(p(labelled(c.team, { b: true })));
    if (c.notes) blocks.push(p(labelled(c.notes, { b: true })));
    c.official.forEach(function (pr) { blocks.push(p(labelled(pr, { b: true, color: "0B1D49" }))); });
    c.areas.forEach(function (a) {
      blocks.push({ t: "h2", runs: [run(a.title)] });
      // Heading, baseline and goal stay on the page of the table's start.
      var base = p(labelled(a.base, GOLD));
      if (a.rows.length) base.keep = true;
      blocks.push(base);
      var goal = p(labelled(a.goal, GOLD));
      if (a.rows.length) goal.keep = true;
      blocks.push(goal);
      if (a.rows.length) blocks.push(objTable(c.head, a.rows, v.wide));
    });
    accBlocks(c.acc, h2, "F2F5FB", "0B1D49").forEach(function (b) { blocks.push(b); });
    blocks.push({ t: "h2", runs: [run("חתימות")] });
    blocks.push(stdSignatures(c.signatures));
    return { title: v.title.word, credit: v.credit, author: v.author, blocks: blocks, wide: v.wide };
  }

  // ---- the parents' page and the staff pages ----

  // The head of one of these pages in the template's looks.
  function readerHead(v, heading, sub) {
    var out = [];
    if (v.tpl === "int") {
      var runs = [run(heading, { size: 20, color: "1F5F8B" })];
      if (v.int.logo) runs.push(run("        "), { img: v.int.logo, w: 90, h: 45 });
      out.push(p(runs, { space: 6 }));
    } else {
      out.push({ t: "h1", runs: [run(heading)] });
    }
    if (sub) out.push(p([run(sub, { color: "5B6884", size: 10 })]));
    return out;
  }

  function parentsModel(v) {
    var c = v.parents;
    var int = v.tpl === "int";
    var head2 = function (t) { return int ? p([run(t, { b: true, size: 14, color: "1F5F8B" })], { keep: true }) : { t: "h2", runs: [run(t)] }; };
    var blocks = readerHead(v, c.heading, c.sub);
    blocks.push(p([run(c.intro)]));
    if (c.strengths) {
      blocks.push(p([run(c.strengths[0], GOLD)], { keep: true }));
      c.strengths[1].forEach(function (t) { blocks.push(p([run("• " + t)], { space: 2 })); });
    }
    c.areas.forEach(function (a) {
      blocks.push(head2(a.title));
      var goal = p(labelled(a.goal, GOLD));
      if (a.objs.length) goal.keep = true;
      blocks.push(goal);
      a.objs.forEach(function (o, i) {
        var lines = [o.school, o.home, o.when].filter(function (x) { return x; });
        blocks.push(p([run((i + 1) + ". " + o.t, { b: true })], { space: lines.length ? 1 : 6, keep: !!lines.length }));
        lines.forEach(function (pr, j) {
          blocks.push(p(labelled(pr, { b: true, color: "8A6414", size: 10 }).map(function (r) { if (!r.size) r.size = 10; return r; }),
            { space: j === lines.length - 1 ? 6 : 1, keep: j < lines.length - 1 }));
        });
      });
    });
    accBlocks(c.acc, int ? intH : h2, int ? SHADE : "F2F5FB", int ? "1F5F8B" : "0B1D49").forEach(function (b) { blocks.push(b); });
    [c.next, c.contact].forEach(function (t) { if (t) blocks.push(p([run(t)])); });
    return { title: v.title.parents, credit: v.credit, author: v.author, blocks: blocks, wide: false };
  }

  function staffModel(v, id) {
    var pages = v.staff.filter(function (pg) { return !id || pg.id === id; });
    var int = v.tpl === "int";
    var blocks = [];
    pages.forEach(function (pg, k) {
      if (k) blocks.push({ t: "break" });
      readerHead(v, pg.heading, pg.sub.map(function (x) { return x[0] + ": " + x[1]; }).join(" · ")).forEach(function (b) { blocks.push(b); });
      pg.areas.forEach(function (a) {
        blocks.push(int ? p([run(a.title, { b: true, size: 14, color: "1F5F8B" })], { keep: true }) : { t: "h2", runs: [run(a.title)] });
        var shade = int ? "FAF8F3" : "1D3A7A";
        var hp = int ? { b: true, size: 10 } : HEAD9;
        var rows = [pg.head.map(function (t) { return cell(t, hp, shade); })];
        a.rows.forEach(function (r) {
          rows.push(r.map(function (t, j) {
            return j ? cell(t, { size: j === 3 ? 9 : 10 }) : cell(t, { b: true, size: 10 }, int ? "" : "F6F8FC");
          }));
        });
        blocks.push({ t: "table", head: true, lead: 1, rows: rows, widths: [32, 39, 15, 14] });
      });
      accBlocks(pg.acc, int ? intH : h2, int ? SHADE : "F2F5FB", int ? "1F5F8B" : "0B1D49").forEach(function (b) { blocks.push(b); });
    });
    if (!pages.length) {
      readerHead(v, "דף עבודה לצוות", "").forEach(function (b) { blocks.push(b); });
      blocks.push(p([run("לאף איש צוות אין עדיין דרכי עבודה בתוכנית הזאת.")]));
    }
    var title = id && pages.length === 1 ? pages[0].title : v.title.staff;
    return { title: title, credit: v.credit, author: v.author, blocks: blocks, wide: false };
  }

  // The Word model of a plan in the template its settings choose; `view`
  // "parents" gives the parents' page, "staff" the staff pages ("staff:<id>"
  // one member's), anything else the plan itself.
  function docx(student, wide, set, view) {
    var v = Core.content(student, set, wide);
    var w = typeof view === "string" ? view : "";
    if (w === "parents") return parentsModel(v);
    if (w === "staff" || w.lastIndexOf("staff:", 0) === 0) return staffModel(v, w.slice(6));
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
      // The information table's last row (the goal) stays with the objectives table's start.
      var info = { t: "table", widths: [11, 39, 8, 17, 9, 16], rows: a.info.map(infoRow) };
      if (a.rows.length) info.next = true;
      blocks.push(info);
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
      blocks.push({ t: "table", head: true, lead: 2, rows: rows, widths: widths });
    });

    // The accommodations on a page of their own, then the closing page; a
    // plan without areas starts with whichever comes first.
    if (c.acc) {
      if (blocks.length) blocks.push({ t: "break" });
      blocks.push(heading());
      accBlocks(c.acc, intH, SHADE, "1F5F8B").forEach(function (b) { blocks.push(b); });
    }
    if (blocks.length) blocks.push({ t: "break" });
    blocks.push(heading());
    if (c.official.length) {
      var orows = [];
      for (var j = 0; j < c.official.length; j += 2) {
        var a = c.official[j], b = c.official[j + 1];
        orows.push([cell(a[0] + ":", INTK, SHADE), cell(a[1]), cell(b ? b[0] + ":" : "", INTK, SHADE), cell(b ? b[1] : "")]);
      }
      blocks.push({ t: "table", rows: orows, widths: [20, 30, 20, 30] });
    }
    c.boxes.forEach(function (bx) {
      var paras = [[run(bx[0], { b: true, color: "1F5F8B" })]];
      if (bx[1]) paras.push([run(bx[1], { size: 10 })]);
      blocks.push({ t: "table", rows: [[{ paras: paras, shade: "" }]], height: 110 });
    });
    blocks.push({ t: "table", rows: [c.signatures.map(function (l) { return cell(l.join("\n"), { size: 9 }); })], height: 40 });
    return { title: v.title.word, credit: v.credit, author: v.author, blocks: blocks, wide: true };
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
        if (o.chart && typeof pic === "string" && pic) blocks.push(p([{ img: pic, w: Math.round(w), h: Math.round(h) }], { align: "center" }));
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
