// A plan's content for output: every text and list that the printed layouts
// (layout.js) and the Word model (docmodel.js) show, worked out once from the
// plan, the settings and the orientation (content). The result is a plain
// record of texts and lists, one part per template; the renderers only format
// it (markup and escaping, runs, cells, widths, shading). Also the helpers
// that go with it: details, intCols, restText and the credit line CREDIT.
// "var Core" makes the extended object this module's Core when loaded on its
// own in Node; in the page it is the same global object again.
var Core = (function (Core, LIB) {
  "use strict";

  var PLAN_TITLE = "תוכנית חינוכית יחידנית (תח״י)";
  var INT_TITLE = "תח״י אינטגרטיבי";
  // __SITEHOST__ is replaced by the program at start with the host of the maker's site.
  var CREDIT = "הופק בתוכנה החינמית \"Pravik\" של Torvane · __SITEHOST__";
  var SIGN = "חתימה:";

  function pupilWord(st) { return st.g === "m" ? "התלמיד" : "התלמידה"; }

  function domName(d) {
    var dm = Core.dom(d);
    return dm ? dm.n : "";
  }

  // A member's method for an objective; "" when there is none.
  function methOf(o, m) {
    var t = o.meth && o.meth[m.id];
    return typeof t === "string" ? t : "";
  }

  // The plan's details as [label, value] pairs, empty values left out.
  function details(st) {
    var period = Core.dmy(st.from);
    if (st.to) period += " עד " + Core.dmy(st.to);
    var all = [
      ["שם " + pupilWord(st), st.name],
      ["כיתה", st.grade],
      ["בית הספר", st.school],
      ["שנת הלימודים", st.year],
      ["תקופת התוכנית", st.from ? period : ""],
      ["תאריך הכתיבה", Core.dmy(st.date)],
      ["נכתב על ידי", st.writer]
    ];
    return all.filter(function (p) { return p[1] !== "" && p[1] != null; });
  }

  // Integrative columns: the first two non-parent members get columns of
  // their own; everybody else (parents included) shares "אחר".
  // Takes the staff list, or a plan holding it.
  function intCols(staff) {
    var list = Array.isArray(staff) ? staff : (staff && Array.isArray(staff.staff) ? staff.staff : []);
    var main = [], rest = [];
    list.forEach(function (m) {
      if (m.role !== "hr" && main.length < 2) main.push(m);
      else rest.push(m);
    });
    return { main: main, rest: rest };
  }

  // [label, method] of the rest members that have a method for this objective.
  function restText(o, rest) {
    var meth = (o && o.meth) || {};
    var out = [];
    (rest || []).forEach(function (m) {
      var t = meth[m.id];
      if (typeof t === "string" && t !== "") out.push([m.label, t]);
    });
    return out;
  }

  // The names of the members that have one, or the plan's writer.
  function teachersText(st) {
    var named = st.staff.filter(function (m) { return m.name; }).map(function (m) { return m.name; });
    return named.length ? named.join(", ") : st.writer;
  }

  // The standard template: the plan's head, one block per area with its
  // objectives as rows of cell texts under one header row, and the signatures.
  function stdPart(st, areas) {
    var staff = st.staff;
    var sig = staff.map(function (m) { return [Core.sname(m), SIGN]; });
    if (!staff.some(function (m) { return m.role === "hr"; })) sig.push(["הורים", SIGN]);
    return {
      heading: PLAN_TITLE,
      school: st.school,
      year: st.year,
      details: details(st),
      team: staff.length ? ["הצוות המטפל", staff.map(function (m) { return Core.sname(m); }).join(" · ")] : null,
      notes: st.notes ? ["רקע כללי", st.notes] : null,
      head: ["יעד"].concat(staff.map(function (m) { return "דרכי עבודה: " + Core.sname(m); }), ["מדד הצלחה", "מועד הערכה"]),
      areas: st.areas.map(function (a, k) {
        return {
          title: (k + 1) + ". " + areas[k].domain,
          base: ["קו בסיס", areas[k].base],
          goal: ["מטרת על", areas[k].goal],
          rows: a.objs.map(function (o, i) {
            return [(i + 1) + ". " + o.t].concat(staff.map(function (m) { return methOf(o, m); }), [o.m, o.when]);
          })
        };
      }),
      signatures: sig
    };
  }

  // The integrative template: per area an information table of label/value
  // pairs and the objectives split into the main members' columns and
  // "אחר"; then the closing page's boxes and signatures.
  function intPart(st, s, areas) {
    var cols = intCols(st.staff);
    var teachers = teachersText(st);
    var sig = st.staff.filter(function (m) { return m.role !== "hr"; }).map(function (m) { return [Core.sname(m), SIGN]; });
    sig.push(["חתימת הורים:"]);
    return {
      heading: s.title || INT_TITLE,
      logo: s.logo,
      head: [
        ["יעדים", "דרכי הוראה", "בקרה והערכה", "הערות"],
        cols.main.map(function (m) { return m.label; }).concat(["אחר", "הערכה מעצבת", "הערכה מסכמת"])
      ],
      // The columns under "דרכי הוראה": one per main member and "אחר".
      ways: cols.main.length + 1,
      areas: st.areas.map(function (a, k) {
        return {
          // Rows of [label, value] pairs over six columns.
          info: [
            [["שם " + pupilWord(st) + ":", st.name], ["כיתה:", st.grade], ["שנה״ל:", st.year]],
            [["תחום:", areas[k].domain], ["מורה:", teachers]],
            [["קו בסיס:", areas[k].base]],
            [["מטרות על:", areas[k].goal]]
          ],
          rows: a.objs.map(function (o) {
            return {
              t: o.t,
              main: cols.main.map(function (m) { return methOf(o, m); }),
              rest: restText(o, cols.rest),
              summary: [o.m, o.when].filter(function (x) { return x; }).join(" · ")
            };
          }),
          // The year's cells of each row: the formative evaluation with the
          // latest entry, and the status (above the measure and time).
          year: a.objs.map(function (o) {
            return { formative: Core.formativeText ? Core.formativeText(o) : [], status: Core.summativeStatus ? Core.summativeStatus(o) : "" };
          })
        };
      }),
      boxes: ["הערות ושינויים משמעותיים במהלך השנה", "המלצות"],
      signatures: sig
    };
  }

  // The content of one plan for output, from the plan, the settings and the
  // orientation (anything but false is landscape; the integrative template
  // is always landscape). Both template parts are given; `tpl` says which
  // one the settings choose.
  function content(student, set, wide) {
    var st = Core.student(student);
    var s = Core.settings(set);
    var areas = st.areas.map(function (a) {
      return { domain: domName(a.d), base: Core.baseOf(a, st), goal: Core.goalOf(a, st) };
    });
    return {
      tpl: s.tpl,
      wide: s.tpl === "int" || wide !== false,
      // The printed title names a nameless pupil "תלמיד"; the Word title does not.
      title: { print: "תח״י - " + (st.name || "תלמיד"), word: "תח״י - " + st.name },
      credit: CREDIT,
      std: stdPart(st, areas),
      int: intPart(st, s, areas)
    };
  }

  Core.CREDIT = CREDIT;
  Core.details = details;
  Core.intCols = intCols;
  Core.restText = restText;
  Core.content = content;
  return Core;
})(typeof Core !== "undefined" ? Core : require("./core.js"), typeof LIB !== "undefined" ? LIB : require("./lib.js"));
if (typeof module !== "undefined" && module.exports) module.exports = Core;
