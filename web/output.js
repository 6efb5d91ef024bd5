// Output: putting the current plan out. The readiness check, the check of what
// a supervisor would send back, the layout input and the output name, the
// preview with its choice of reader (the plan, the parents' page, the staff
// pages, the progress report of the year), print, PDF and Word (the report's
// charts drawn as pictures for it), and the output folder.
var Output = (function () {
  "use strict";
  var $ = Base.$;
  var WHERE = Markup.OUT_FOLDER;

  function domName(d) { var L = Core.dom(d); return L ? L.n : ""; }

  // The reader the preview's choice names: "plan", "parents", "staff" (all
  // members), "staff:<id>" or "progress" (the progress report). Outputs
  // started outside the preview put out the plan.
  var view = "plan";

  // The layout input of the current plan.
  function job() {
    var set = Editor.data().set;
    var j = { student: Editor.plan(), wide: set.wide !== false, set: set };
    if (view === "progress") j.report = "progress";
    else if (view !== "plan") j.view = view;
    return j;
  }

  // The output name of the current plan; the server makes it safe again.
  function fname() {
    var s = Editor.plan() || {};
    var head = view === "parents" ? "דף להורים - " : view === "plan" ? "תח״י - " : view === "progress" ? "דוח התקדמות - " : "דפי עבודה - ";
    var n = head + (s.name || "");
    if (view.lastIndexOf("staff:", 0) === 0) {
      var m = Core.byId(s.staff || [], view.slice(6));
      if (m) n += " - " + Core.sname(m);
    }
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

  // The preview's reader choice: the staff list follows the plan's staff.
  function drawWho() {
    var s = Editor.plan(), sel = $("pvStaff");
    var kind = view === "plan" || view === "parents" || view === "progress" ? view : "staff";
    document.querySelectorAll('input[name="pvV"]').forEach(function (r) { r.checked = r.value === kind; });
    $("pvTitle").textContent = kind === "progress" ? "👁 כך ייראה דוח ההתקדמות" : "👁 כך תיראה התוכנית";
    sel.hidden = kind !== "staff";
    sel.innerHTML = '<option value="staff">כל אנשי הצוות</option>' + (s ? s.staff : []).map(function (m) {
      return '<option value="staff:' + Core.esc(m.id) + '">' + Core.esc(Core.sname(m)) + "</option>";
    }).join("");
    sel.value = kind === "staff" ? view : "staff";
    if (sel.value !== view && kind === "staff") { view = "staff"; sel.value = "staff"; }
  }

  function showPreview() {
    var k = Core.kitParts(job());
    // A whole standalone page; sandboxed without scripts, since it only shows.
    $("pv").srcdoc = '<!DOCTYPE html><html lang="he" dir="rtl"><head><meta charset="utf-8"><title>' +
      Core.esc(k.title) + "</title><style>" + k.css.replace(/<\/style/gi, "<\\/style") + "</style></head><body>" +
      k.body + "</body></html>";
  }

  function preview() {
    drawWho();
    showPreview();
    Base.open("pvDlg");
  }

  function print() {
    return Base.api("/api/print", { data: job(), parts: [] }).then(function () {
      Base.toast("נפתח חלון ההדפסה.");
    }, failed);
  }

  function pdf() {
    Base.busy("מכינים PDF...");
    // The writer becomes the PDF's author; the title comes from the page.
    var author = String((Editor.plan() || {}).writer || "");
    return Base.api("/api/pdf", { name: fname(), data: job(), parts: [], author: author })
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
        c.getContext("2d").drawImage(img, 0, 0, c.width, c.height);
        resolve(c.toDataURL("image/png"));
      };
      img.onerror = function () { reject(new Error("לא הצלחנו לצייר את גרף ההתקדמות.")); };
      img.src = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(svg);
    });
  }

  // The charts of the plan's objectives as PNG pictures, by objective id:
  // the same drawing as in print, for the Word file.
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
    var set = Editor.data().set, s = Editor.plan(), name = fname(), w = view;
    if (w === "progress") {
      return charts(s).then(function (pics) {
        return Base.api("/api/docx", { name: name, doc: Core.progressDocx(s, set.wide !== false, set, pics) });
      }).then(function () { savedIn("Word"); }, failed);
    }
    var doc;
    try {
      doc = Core.docx(s, set.wide !== false, set, w);
    } catch (e) {
      failed(e);
      return Promise.resolve();
    }
    return Base.api("/api/docx", { name: name, doc: doc })
      .then(function () { savedIn("Word"); }, failed);
  }

  var RUN = { pv: preview, print: print, pdf: pdf, word: word };

  // ---- the check before output ----

  var pending = null;   // the output waiting behind the check panel

  // The field a fault points at, in the editor.
  function fieldOf(at) {
    var q = function (v) { return CSS.escape(String(v)); };
    if (at.k) return document.querySelector('#main [data-k="' + q(at.k) + '"]');
    var blk = at.aid ? document.querySelector('#areas [data-aid="' + q(at.aid) + '"]') : null;
    if (at.aid && !blk) return null;
    if (at.oid) {
      var ob = blk.querySelector('[data-oid="' + q(at.oid) + '"]');
      if (!ob) return null;
      return at.sid ? ob.querySelector('[data-om="' + q(at.sid) + '"]') : ob.querySelector('[data-of="' + q(at.f) + '"]');
    }
    if (at.chip) return blk.querySelector('[data-chip="' + q(at.chip) + '"][data-i="' + q(at.i) + '"]');
    if (at.f) return blk.querySelector('[data-af="' + q(at.f) + '"]');
    if (at.sid) return document.querySelector('#main [data-sid="' + q(at.sid) + '"] [data-f="name"]');
    return null;
  }

  function goTo(at) {
    Base.close("chkDlg");
    pending = null;
    var el = fieldOf(at);
    if (!el) return;
    var d = el.closest("details");
    if (d) d.open = true;
    // After the dialog has handed the focus back.
    setTimeout(function () {
      el.scrollIntoView({ block: "center" });
      el.focus();
    }, 40);
  }

  // Shows the faults of the current plan; true when there are some and the
  // output waits for the teacher.
  function checked(k) {
    var faults = Core.check(Editor.plan());
    if (!faults.length) return false;
    var list = $("chkList");
    list.textContent = "";
    // A warning of the readiness check moves into the panel, where it cannot
    // cover the panel's buttons.
    var strip = $("toast");
    if (!strip.hidden && !strip.classList.contains("bad")) {
      faults = [{ msg: $("toastText").textContent, at: null }].concat(faults);
      $("toastX").click();
    }
    faults.forEach(function (f) {
      var li = document.createElement("li");
      var t = document.createElement("span");
      t.textContent = f.msg;
      var b = document.createElement("button");
      b.type = "button";
      b.textContent = "✏️ לתיקון";
      b.addEventListener("click", function () { goTo(f.at); });
      li.appendChild(t);
      if (f.at) li.appendChild(b);
      list.appendChild(li);
    });
    pending = k;
    Base.open("chkDlg");
    return true;
  }

  // Puts the current plan out: "pv" preview, "print", "pdf" or "word". Print,
  // PDF and Word of the plan itself pass the check first.
  function out(k, fromPreview) {
    if (!RUN[k]) return;
    if (!fromPreview && k !== "pv") view = "plan";
    if (!ready()) return;
    if (k !== "pv" && view === "plan" && checked(k)) return;
    return RUN[k]();
  }

  $("chkGo").addEventListener("click", function () {
    var k = pending;
    pending = null;
    Base.close("chkDlg");
    if (k && RUN[k]) RUN[k]();
  });
  $("pvPrint").addEventListener("click", function () { Base.close("pvDlg"); out("print", true); });
  // The preview stays open after a PDF or Word file, so both can be made in a row.
  $("pvPdf").addEventListener("click", function () { out("pdf", true); });
  $("pvWord").addEventListener("click", function () { out("word", true); });
  document.querySelectorAll('input[name="pvV"]').forEach(function (r) {
    r.addEventListener("change", function () {
      view = r.value === "staff" ? "staff" : r.value;
      drawWho();
      showPreview();
    });
  });
  $("pvStaff").addEventListener("change", function () {
    view = $("pvStaff").value;
    showPreview();
  });


  return { out: out, fname: fname };
})();
