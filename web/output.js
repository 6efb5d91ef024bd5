// Output: putting the current plan out. The readiness check, the layout input
// and the output name, the preview, print, PDF and Word, and the output folder.
var Output = (function () {
  "use strict";
  var $ = Base.$;
  var WHERE = Markup.OUT_FOLDER;

  function domName(d) { var L = Core.dom(d); return L ? L.n : ""; }

  // The layout input of the current plan.
  function job() {
    var set = Editor.data().set;
    return { student: Editor.plan(), wide: set.wide !== false, set: set };
  }

  // The output name of the current plan; the server makes it safe again.
  function fname() {
    var s = Editor.plan() || {};
    var n = "תח״י - " + (s.name || "");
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

  function word() {
    Base.busy("מכינים קובץ Word...");
    var set = Editor.data().set, doc;
    try {
      doc = Core.docx(Editor.plan(), set.wide !== false, set);
    } catch (e) {
      failed(e);
      return Promise.resolve();
    }
    return Base.api("/api/docx", { name: fname(), doc: doc })
      .then(function () { savedIn("Word"); }, failed);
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

  return { out: out, fname: fname };
})();
