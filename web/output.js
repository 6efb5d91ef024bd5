// Output: putting the current plan out. The readiness check, the layout input
// and the output name, the preview, print, PDF and Word, and the output folder.
var Output = (function () {
  "use strict";
  var $ = Base.$;
  var WHERE = Markup.OUT_FOLDER;

  function domName(d) { var L = Core.dom(d); return L ? L.n : ""; }

  // What the output buttons put out: the plan itself, or its progress report
  // (the statuses, entries, charts and meetings of the year). For the session.
  var KINDS = [["plan", "התוכנית"], ["progress", "דוח התקדמות"]];
  var kind = "plan";
  function kindHtml() {
    return '<label class="outkind"><span class="sub">מפיקים</span><select data-outkind aria-label="מה מפיקים">' +
      KINDS.map(function (k) {
        return '<option value="' + k[0] + '"' + (k[0] === kind ? " selected" : "") + ">" + Core.esc(k[1]) + "</option>";
      }).join("") + "</select></label>";
  }
  function setKind(k) {
    kind = k === "progress" ? "progress" : "plan";
    $("pvTitle").textContent = kind === "progress" ? "👁 כך ייראה דוח ההתקדמות" : "👁 כך תיראה התוכנית";
    document.querySelectorAll("[data-outkind]").forEach(function (el) { el.value = kind; });
  }

  // The layout input of the current plan.
  function job() {
    var set = Editor.data().set;
    var j = { student: Editor.plan(), wide: set.wide !== false, set: set };
    if (kind === "progress") j.report = "progress";
    return j;
  }

  // The output name of the current plan; the server makes it safe again.
  function fname() {
    var s = Editor.plan() || {};
    var n = (kind === "progress" ? "דוח התקדמות - " : "תח״י - ") + (s.name || "");
    if (s.grade) n += " - כיתה " + s.grade;
    return n.replace(/[\\/:*?"<>|]/g, " ");
  }

  // Whether the current plan can be put out; without a plan a new one is made.
  function ready() {
    var s = Editor.plan();
    if (!s) { PlanList.newPlan(); return false; }
    if (!String(s.name || "").trim()) {
      Base.toast("קודם כותבים את שם " + (s.g === "m" ? "התלמיד" : "התלמידה") + ".", null, true);
      var f = $("fName");
      if (f) f.focus();
      return false;
    }
    if (!s.areas.length) {
      Base.toast("קודם מוסיפים לפחות תחום אחד.", null, true);
      return false;
    }
    for (var i = 0; i < s.areas.length; i++) {
      if (s.areas[i].objs.length < 3) {
        Base.toast("שימו לב: בתחום \"" + domName(s.areas[i].d) + "\" יש פחות מ-3 יעדים.");
        break;
      }
    }
    return true;
  }

  function folder() {
    return Base.api("/api/folder", {}).catch(function () {});
  }

  function failed(e) {
    Base.busy("");
    Base.toast(e && e.message ? e.message : String(e), null, true);
  }

  function savedIn(kind) {
    Base.busy("");
    Base.toast("קובץ ה-" + kind + " נשמר בתיקייה " + WHERE + " ונפתח.", [{ label: "📁 לתיקייה", run: folder }]);
  }

  function preview() {
    var k = Core.kitParts(job());
    // A whole standalone page; sandboxed without scripts, since it only shows.
    $("pv").srcdoc = '<!DOCTYPE html><html lang="he" dir="rtl"><head><meta charset="utf-8"><title>' +
      Core.esc(k.title) + "</title><style>" + k.css.replace(/<\/style/gi, "<\\/style") + "</style></head><body>" +
      k.body + "</body></html>";
    Base.open("pvDlg");
  }

  function print() {
    return Base.api("/api/print", { data: job(), parts: [] }).then(function () {
      Base.toast("נפתח חלון ההדפסה.");
    }, failed);
  }

  function pdf() {
    Base.busy("מכינים PDF...");
    return Base.api("/api/pdf", { name: fname(), data: job(), parts: [] })
      .then(function () { savedIn("PDF"); }, failed);
  }

  // An SVG text drawn on a canvas at twice its size, as a PNG data URL.
  function png(svg) {
    return new Promise(function (resolve, reject) {
      var img = new Image();
      img.onload = function () {
        var c = document.createElement("canvas");
        c.width = Core.CHART.w * 2;
        c.height = Core.CHART.h * 2;
        var g = c.getContext("2d");
        g.drawImage(img, 0, 0, c.width, c.height);
        resolve(c.toDataURL("image/png"));
      };
      img.onerror = function () { reject(new Error("לא הצלחנו לצייר את גרף ההתקדמות.")); };
      img.src = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(svg);
    });
  }

  // The charts of the plan's objectives as PNG pictures, by objective id.
  function charts(s) {
    var pics = {}, jobs = [];
    s.areas.forEach(function (a) {
      a.objs.forEach(function (o) {
        var svg = Core.chart(o, Core.target(o.m));
        if (svg) jobs.push(png(svg).then(function (u) { pics[o.id] = u; }));
      });
    });
    return Promise.all(jobs).then(function () { return pics; });
  }

  function word() {
    Base.busy("מכינים קובץ Word...");
    var set = Editor.data().set, s = Editor.plan(), name = fname(), report = kind === "progress";
    return (report ? charts(s) : Promise.resolve(null)).then(function (pics) {
      var doc = report ? Core.progressDocx(s, set.wide !== false, set, pics) : Core.docx(s, set.wide !== false, set);
      return Base.api("/api/docx", { name: name, doc: doc });
    }).then(function () { savedIn("Word"); }, failed);
  }

  var RUN = { pv: preview, print: print, pdf: pdf, word: word };

  // Puts the current plan out: "pv" preview, "print", "pdf" or "word".
  function out(k) {
    if (!RUN[k] || !ready()) return;
    return RUN[k]();
  }

  $("pvPrint").addEventListener("click", function () { Base.close("pvDlg"); out("print"); });
  // The preview stays open after a PDF or Word file, so both can be made in a row.
  $("pvPdf").addEventListener("click", function () { out("pdf"); });
  $("pvWord").addEventListener("click", function () { out("word"); });

  return { out: out, fname: fname, kindHtml: kindHtml, setKind: setKind };
})();
