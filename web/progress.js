// The progress report's content: a plan's year as texts and lists for the
// printed report (layout.js) and its Word model (docmodel.js). The plan's
// details, per area each objective with its status, its entries and its
// chart, the formative evaluation and the area's summary, then the review
// meetings. Also the two cells the integrative form fills from the year
// (formativeText, summativeStatus). Plain texts; the renderers format them.
// "var Core" makes the extended object this module's Core when loaded on its
// own in Node; in the page it is the same global object again.
var Core = (function (Core) {
  "use strict";

  var REPORT = "דוח התקדמות";
  var KIND = { mid: "פגישת אמצע שנה", end: "פגישת סוף שנה" };

  function statusText(s) {
    var L = Core.STATUS_LABEL || {};
    return s && Object.prototype.hasOwnProperty.call(L, s) ? L[s] : "";
  }

  function domName(d) { var dm = Core.dom(d); return dm ? dm.n : ""; }

  // The entry as one line: "12.3.2027 · 42 מילים בדקה · קרא בביטחון".
  function entryLine(e) {
    return [Core.dmy(e.date), e.value, e.note].filter(function (x) { return x; }).join(" · ");
  }

  // The formative cell of the integrative form: the formative evaluation and
  // the latest entry, each on its own line.
  function formativeText(o) {
    var log = (o && Array.isArray(o.log)) ? o.log : [];
    var out = [];
    if (o && o.eval) out.push(o.eval);
    if (log.length) out.push("אחרון: " + entryLine(log[log.length - 1]));
    return out;
  }

  function summativeStatus(o) { return statusText(o && o.status); }

  // "2 מתוך 3 יעדים הושגו" over the objectives that were not stopped.
  function reachedText(a) {
    // Only once the year is being followed: some objective has a status.
    if (!a.objs.some(function (o) { return o.status; })) return "";
    var r = typeof Core.reached === "function" ? Core.reached(a) : null;
    if (!r || !r.all) return "";
    return r.done + " מתוך " + r.all + " יעדים הושגו";
  }

  function meeting(rv) {
    var people = rv.people || "";
    if (rv.parents) people = people ? people + " (בהשתתפות ההורים)" : "בהשתתפות ההורים";
    var head = KIND[rv.kind] || KIND.mid;
    if (rv.date) head += " · " + Core.dmy(rv.date);
    return {
      title: head,
      pairs: [["משתתפים", people], ["סיכום", rv.summary], ["החלטות", rv.decisions]]
        .filter(function (p) { return p[1]; })
    };
  }

  // The report's content of one plan, from the plan, the settings and the
  // orientation (as Core.content takes them).
  function progress(student, set, wide) {
    var st = Core.student(student);
    var s = Core.settings(set);
    var name = st.name || "תלמיד";
    return {
      tpl: s.tpl,
      wide: s.tpl === "int" || wide !== false,
      title: { print: REPORT + " - " + name, word: REPORT + " - " + st.name },
      heading: REPORT,
      form: s.tpl === "int" ? (s.title || "תח״י אינטגרטיבי") : "תוכנית חינוכית יחידנית (תח״י)",
      logo: s.tpl === "int" ? s.logo : "",
      school: st.school,
      year: st.year,
      details: Core.details(st),
      areas: st.areas.map(function (a, k) {
        return {
          title: (k + 1) + ". " + domName(a.d),
          reached: reachedText(a),
          objs: a.objs.map(function (o, i) {
            var log = Array.isArray(o.log) ? o.log : [];
            var target = typeof Core.target === "function" ? Core.target(o.m) : null;
            return {
              id: o.id,
              t: (i + 1) + ". " + o.t,
              measure: o.m ? ["מדד הצלחה", o.m] : null,
              status: ["מצב", statusText(o.status) || "לא סומן"],
              // Oldest first: the report reads as the year went.
              entries: log.map(function (e) { return [Core.dmy(e.date), e.value || "", e.note || ""]; }),
              chart: Core.chart(o, target, "גרף ההתקדמות: " + o.t),
              eval: o.eval ? ["הערכה מעצבת", o.eval] : null
            };
          }),
          summary: a.summary ? ["סיכום שנתי", a.summary] : null
        };
      }),
      entryHead: ["תאריך", "מה נמדד", "הערה"],
      meetingsTitle: "פגישות הערכה",
      meetings: (Array.isArray(st.reviews) ? st.reviews : []).map(meeting),
      credit: Core.CREDIT
    };
  }

  Core.progress = progress;
  Core.statusText = statusText;
  Core.formativeText = formativeText;
  Core.summativeStatus = summativeStatus;
  Core.entryLine = entryLine;
  return Core;
})(typeof Core !== "undefined" ? Core : (require("./chart.js"), require("./content.js")));
if (typeof module !== "undefined" && module.exports) module.exports = Core;
