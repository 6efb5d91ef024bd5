// The Word document model of a plan: docx composes the standard template,
// intDocx the integrative one, as the plain JSON that /api/docx receives
// (title, credit, wide and a flat list of blocks).
// "var Core" makes the extended object this module's Core when loaded on its
// own in Node; in the page it is the same global object again.
var Core = (function (Core, LIB) {
  "use strict";

  var PLAN_TITLE = "תוכנית חינוכית יחידנית (תח״י)";
  var INT_TITLE = "תח״י אינטגרטיבי";
  var SIGN = "חתימה: ________";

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

  function domName(d) {
    var dm = Core.dom(d);
    return dm ? dm.n : "";
  }

  function methOf(o, m) {
    var t = o.meth && o.meth[m.id];
    return typeof t === "string" ? t : "";
  }

  function pupilWord(st) { return st.g === "m" ? "התלמיד" : "התלמידה"; }

  // ---- standard template ----

  var HEAD = { b: true, color: "FFFFFF" };
  var HEAD9 = { b: true, color: "FFFFFF", size: 9 };
  var LABEL = { b: true, color: "5B6884", size: 9 };
  var GOLD = { b: true, color: "8A6414" };

  function detailsTable(st) {
    var pairs = Core.details(st);
    if (!pairs.length) return null;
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

  function objTable(a, staff, wide) {
    var ow = wide ? 22 : 26;
    var n = staff.length;
    var sw = n ? Math.floor((100 - ow - 18) / n) : 0;
    var widths = [ow];
    staff.forEach(function () { widths.push(sw); });
    widths.push(10, 8);
    var head = [cell("יעד", HEAD, "1D3A7A")];
    staff.forEach(function (m) { head.push(cell("דרכי עבודה: " + Core.sname(m), HEAD9, "1D3A7A")); });
    head.push(cell("מדד הצלחה", HEAD9, "1D3A7A"), cell("מועד הערכה", HEAD9, "1D3A7A"));
    var rows = [head];
    a.objs.forEach(function (o, i) {
      var r = [cell((i + 1) + ". " + o.t, { b: true }, "F6F8FC")];
      staff.forEach(function (m) { r.push(cell(methOf(o, m), { size: 10 })); });
      r.push(cell(o.m, { size: 10 }), cell(o.when, { size: 10 }));
      rows.push(r);
    });
    return { t: "table", head: true, rows: rows, widths: widths };
  }

  function stdSignatures(staff) {
    var cells = staff.map(function (m) { return cell(Core.sname(m) + "\n" + SIGN, { size: 9 }); });
    if (!staff.some(function (m) { return m.role === "hr"; })) cells.push(cell("הורים\n" + SIGN, { size: 9 }));
    var rows = [];
    for (var i = 0; i < cells.length; i += 3) {
      var r = cells.slice(i, i + 3);
      while (r.length < 3) r.push(cell(""));
      rows.push(r);
    }
    return { t: "table", rows: rows, widths: [33, 34, 33], height: 40 };
  }

  // The Word model of a plan; the integrative template goes to intDocx.
  function docx(student, wide, set) {
    var st = Core.student(student);
    var s = Core.settings(set);
    if (s.tpl === "int") return intDocx(st, s);
    var isWide = wide !== false;
    var blocks = [{ t: "h1", runs: [run(PLAN_TITLE)] }];
    var det = detailsTable(st);
    if (det) blocks.push(det);
    if (st.staff.length) {
      blocks.push(p([run("הצוות המטפל: ", { b: true }), run(st.staff.map(function (m) { return Core.sname(m); }).join(" · "))]));
    }
    if (st.notes) blocks.push(p([run("רקע כללי: ", { b: true }), run(st.notes)]));
    st.areas.forEach(function (a, k) {
      blocks.push({ t: "h2", runs: [run((k + 1) + ". " + domName(a.d))] });
      blocks.push(p([run("קו בסיס: ", GOLD), run(Core.baseOf(a, st))]));
      var goal = p([run("מטרת על: ", GOLD), run(Core.goalOf(a, st))]);
      if (a.objs.length) goal.keep = true;
      blocks.push(goal);
      if (a.objs.length) blocks.push(objTable(a, st.staff, isWide));
    });
    blocks.push({ t: "h2", runs: [run("חתימות")] });
    blocks.push(stdSignatures(st.staff));
    return { title: "תח״י - " + st.name, credit: Core.CREDIT, blocks: blocks, wide: isWide };
  }

  // ---- integrative template ----

  var INTK = { b: true };
  var SHADE = "FAF8F3";

  function intDocx(st, s) {
    var title = s.title || INT_TITLE;
    var cols = Core.intCols(st.staff);
    var nM = cols.main.length;
    var named = st.staff.filter(function (m) { return m.name; }).map(function (m) { return m.name; });
    var teachers = named.length ? named.join(", ") : st.writer;

    function heading() {
      var runs = [run(title, { size: 20, color: "1F5F8B" })];
      if (s.logo) runs.push(run("        "), { img: s.logo, w: 90, h: 45 });
      return p(runs, { space: 6 });
    }

    var blocks = [];
    st.areas.forEach(function (a, i) {
      if (i > 0) blocks.push({ t: "break" });
      blocks.push(heading());
      blocks.push({
        t: "table", widths: [11, 39, 8, 17, 9, 16], rows: [
          [cell("שם " + pupilWord(st) + ":", INTK, SHADE), cell(st.name), cell("כיתה:", INTK, SHADE), cell(st.grade),
            cell("שנה״ל:", INTK, SHADE), cell(st.year)],
          [cell("תחום:", INTK, SHADE), cell(domName(a.d), null, "", 3), cell("מורה:", INTK, SHADE), cell(teachers)],
          [cell("קו בסיס:", INTK, SHADE), cell(Core.baseOf(a, st), null, "", 5)],
          [cell("מטרות על:", INTK, SHADE), cell(Core.goalOf(a, st), null, "", 5)]
        ]
      });
      if (!a.objs.length) return;
      var w = Math.floor(59 / (nM + 1));
      var widths = [15];
      cols.main.forEach(function () { widths.push(w); });
      widths.push(w, 9, 9, 8);
      var h1 = [
        cell("יעדים", INTK, SHADE, 0, "restart"),
        cell("דרכי הוראה", INTK, SHADE, nM + 1),
        cell("בקרה והערכה", INTK, SHADE, 2),
        cell("הערות", INTK, SHADE, 0, "restart")
      ];
      var h2 = [cell("", null, SHADE, 0, "continue")];
      cols.main.forEach(function (m) { h2.push(cell(m.label, { b: true, size: 10 }, SHADE)); });
      h2.push(cell("אחר", { b: true, size: 10 }, SHADE), cell("הערכה מעצבת", { b: true, size: 9 }, SHADE),
        cell("הערכה מסכמת", { b: true, size: 9 }, SHADE), cell("", null, SHADE, 0, "continue"));
      var rows = [h1, h2];
      a.objs.forEach(function (o) {
        var r = [cell(o.t, { b: true, size: 10 })];
        cols.main.forEach(function (m) { r.push(cell(methOf(o, m), { size: 10 })); });
        var pairs = Core.restText(o, cols.rest);
        r.push({
          paras: pairs.length ? pairs.map(function (pr) {
            return [run(pr[0] + " – ", { b: true, size: 10 }), run(pr[1], { size: 10 })];
          }) : [[]],
          shade: ""
        });
        r.push(cell(""), cell([o.m, o.when].filter(function (x) { return x; }).join(" · "), { size: 9 }), cell(""));
        rows.push(r);
      });
      blocks.push({ t: "table", head: true, rows: rows, widths: widths });
    });

    // The closing page follows the areas; a plan without areas starts with it.
    if (st.areas.length) blocks.push({ t: "break" });
    blocks.push(heading());
    blocks.push({ t: "table", rows: [[cell("הערות ושינויים משמעותיים במהלך השנה", { b: true, color: "1F5F8B" })]], height: 110 });
    blocks.push({ t: "table", rows: [[cell("המלצות", { b: true, color: "1F5F8B" })]], height: 110 });
    var sig = st.staff.filter(function (m) { return m.role !== "hr"; })
      .map(function (m) { return cell(Core.sname(m) + "\nחתימה:", { size: 9 }); });
    sig.push(cell("חתימת הורים:", { size: 9 }));
    blocks.push({ t: "table", rows: [sig], height: 40 });
    return { title: "תח״י - " + st.name, credit: Core.CREDIT, blocks: blocks, wide: true };
  }

  Core.docx = docx;
  Core.intDocx = intDocx;
  return Core;
})(typeof Core !== "undefined" ? Core : require("./layout.js"), typeof LIB !== "undefined" ? LIB : require("./lib.js"));
if (typeof module !== "undefined" && module.exports) module.exports = Core;
