// The main window's output and housekeeping: readiness checks, the preview,
// print, PDF and Word of the current plan; the settings dialog with the school
// logo; the backup dialog (daily backups with restore, backup files saved and
// opened). Works on the editor's plan data (DATA, S, save, drawList, drawMain,
// newStudent) and uses Base for requests, messages, dialogs and the busy layer.

var Out = (function () {
  "use strict";
  var $ = Base.$;
  var WHERE = "\"מסמכים\\__TITLE__\"";
  var NOT_BACKUP = "הקובץ הזה לא נראה כמו גיבוי של התוכנה.";
  var LOGO_MAX = 600;
  var logoWork = "";   // the logo the settings dialog will store on saving

  function dmyDots(day) { return String(day).split("-").reverse().join("."); }
  function two(n) { return n < 10 ? "0" + n : String(n); }
  function domName(d) { var L = Core.dom(d); return L ? L.n : ""; }

  // ---- putting the current plan out ------------------------------------

  function job() {
    return { student: S(), wide: DATA.set.wide !== false, set: DATA.set };
  }

  function fname() {
    var s = S() || {};
    var n = "תח״י - " + (s.name || "");
    if (s.grade) n += " - כיתה " + s.grade;
    return n.replace(/[\\/:*?"<>|]/g, " ");
  }

  function ready() {
    var s = S();
    if (!s) { newStudent(); return false; }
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
    var doc;
    try {
      doc = Core.docx(S(), DATA.set.wide !== false, DATA.set);
    } catch (e) {
      failed(e);
      return Promise.resolve();
    }
    return Base.api("/api/docx", { name: fname(), doc: doc })
      .then(function () { savedIn("Word"); }, failed);
  }

  var RUN = { pv: preview, print: print, pdf: pdf, word: word };

  function out(k) {
    if (!RUN[k] || !ready()) return;
    return RUN[k]();
  }

  // ---- settings ------------------------------------------------------------

  function radio(name, v) {
    var list = document.querySelectorAll('input[name="' + name + '"]');
    for (var i = 0; i < list.length; i++) list[i].checked = list[i].value === v;
  }
  function chosen(name) {
    var el = document.querySelector('input[name="' + name + '"]:checked');
    return el ? el.value : "";
  }

  function showLogo() {
    var has = !!logoWork;
    var img = $("sLogoPv");
    if (has) img.src = logoWork;
    else img.removeAttribute("src");
    img.hidden = !has;
    $("sLogoX").hidden = !has;
  }

  function openSettings() {
    if (!dataReady) return;
    var set = DATA.set;
    $("sSchool").value = set.school || "";
    $("sWriter").value = set.writer || "";
    $("sYear").value = set.year || "";
    radio("sWide", set.wide !== false ? "1" : "0");
    radio("sTpl", set.tpl || "std");
    $("sTitle").value = set.title || "";
    logoWork = set.logo || "";
    showLogo();
    Base.open("setDlg");
  }

  function saveSettings() {
    if (!dataReady) return;
    DATA.set = Core.settings({
      school: $("sSchool").value.trim(),
      writer: $("sWriter").value.trim(),
      year: $("sYear").value.trim(),
      wide: chosen("sWide") !== "0",
      tpl: chosen("sTpl") || "std",
      title: $("sTitle").value.trim(),
      logo: logoWork
    });
    logoWork = "";
    Base.close("setDlg");
    save(true);
    Base.toast("ההגדרות נשמרו.");
  }

  // Scales the chosen picture so its longer side is at most 600 px (never
  // enlarging) and keeps it as a PNG data URL in the working copy.
  function loadLogo(file) {
    var url = URL.createObjectURL(file);
    var img = new Image();
    img.onload = function () {
      var w = img.naturalWidth, h = img.naturalHeight;
      var k = Math.min(1, LOGO_MAX / Math.max(w, h));
      var c = document.createElement("canvas");
      c.width = Math.max(1, Math.round(w * k));
      c.height = Math.max(1, Math.round(h * k));
      c.getContext("2d").drawImage(img, 0, 0, c.width, c.height);
      URL.revokeObjectURL(url);
      logoWork = c.toDataURL("image/png");
      showLogo();
    };
    img.onerror = function () {
      URL.revokeObjectURL(url);
      Base.toast("לא הצלחנו לקרוא את התמונה. נסו קובץ PNG או JPG.", null, true);
    };
    img.src = url;
  }

  // ---- backups -------------------------------------------------------------

  function drawBackups() {
    return Base.api("/api/backups").then(function (list) {
      var box = $("blist");
      if (!Array.isArray(list) || !list.length) {
        box.innerHTML = '<p class="hint">עוד אין גיבויים. הגיבוי הראשון נשמר אחרי השינוי הראשון.</p>';
        return;
      }
      box.innerHTML = list.map(function (b) {
        var day = String(b && b.day || "");
        return '<div class="bk"><span>' + Core.esc(dmyDots(day)) + '</span><button type="button" data-bk="' +
          Core.esc(day) + '">↩ שחזור</button></div>';
      }).join("");
    }, function () { /* the list stays as it was */ });
  }

  function openBackups() {
    Base.open("backupDlg");
    return drawBackups();
  }

  function restore(day) {
    return Base.api("/api/backupread", { day: day }).then(function (v) {
      var d = Core.normalize(v);
      Base.ask("לחזור לגיבוי מ-" + dmyDots(day) + "?",
        "כל התוכניות יוחלפו במה שהיה אז (" + d.students.length + " תוכניות).", "כן, לשחזר", function () {
          if (!dataReady) return;
          DATA = d;
          save(true);
          Base.close("backupDlg");
          drawList();
          drawMain();
        });
    }, function (e) { Base.toast(e.message, null, true); });
  }

  function backupName(now) {
    var t = now || new Date();
    return "גיבוי תח״י " + two(t.getDate()) + "-" + two(t.getMonth() + 1) + "-" + t.getFullYear();
  }

  function saveBackupFile() {
    return Base.api("/api/backupfile", { name: backupName(), data: DATA }).then(function () {
      Base.toast("קובץ הגיבוי נשמר בתיקייה " + WHERE + ".");
    }, function (e) { Base.toast(e.message, null, true); });
  }

  // Adds the plans of a backup file after the existing ones; an id that is
  // already taken gets a fresh one, the ids inside each plan are kept.
  function addPlans(plans) {
    if (!dataReady) return;
    var used = {};
    DATA.students.forEach(function (s) { used[s.id] = true; });
    var room = Math.max(0, MAX_PLANS - DATA.students.length);
    var take = plans.slice(0, room);
    take.forEach(function (s) {
      while (used[s.id]) s.id = Core.uid();
      used[s.id] = true;
      DATA.students.push(s);
    });
    if (take.length) DATA.cur = take[0].id;
    save(true);
    Base.close("backupDlg");
    drawList();
    drawMain();
    if (take.length < plans.length) {
      Base.toast("נוספו " + take.length + " מתוך " + plans.length + " התוכניות: אפשר לשמור עד " + MAX_PLANS +
        " תוכניות.", null, true);
    }
  }

  function openBackupFile(file) {
    return file.text().then(function (text) {
      var d;
      try { d = Core.normalize(JSON.parse(text)); } catch (e) { d = null; }
      if (!d || !d.students.length) { Base.toast(NOT_BACKUP, null, true); return; }
      if (DATA.students.length >= MAX_PLANS) {
        Base.toast("אפשר לשמור עד " + MAX_PLANS + " תוכניות. כדי להוסיף מהקובץ מוחקים קודם תוכניות ישנות.", null, true);
        return;
      }
      Base.ask("להוסיף " + d.students.length + " תוכניות מהקובץ?",
        "התוכניות מהקובץ יתווספו למה שיש עכשיו, ושום דבר לא יימחק.", "➕ להוסיף", function () {
          addPlans(d.students);
        });
    }, function () { Base.toast(NOT_BACKUP, null, true); });
  }

  // ---- binding -------------------------------------------------------------

  (function bind() {
    $("pvPrint").addEventListener("click", function () { Base.close("pvDlg"); out("print"); });
    $("pvPdf").addEventListener("click", function () { Base.close("pvDlg"); out("pdf"); });
    $("pvWord").addEventListener("click", function () { Base.close("pvDlg"); out("word"); });

    $("sSave").addEventListener("click", saveSettings);
    $("sLogoBtn").addEventListener("click", function () { $("sLogoFile").click(); });
    $("sLogoFile").addEventListener("change", function () {
      var inp = $("sLogoFile"), f = inp.files && inp.files[0];
      // Emptied at once, so choosing the same file again loads it again.
      inp.value = "";
      if (f) loadLogo(f);
    });
    $("sLogoX").addEventListener("click", function () { logoWork = ""; showLogo(); });

    $("kSave").addEventListener("click", saveBackupFile);
    $("kOpen").addEventListener("click", function () { $("kFile").value = ""; $("kFile").click(); });
    $("kFile").addEventListener("change", function () {
      var f = $("kFile").files && $("kFile").files[0];
      if (f) openBackupFile(f);
    });
    $("blist").addEventListener("click", function (ev) {
      var b = ev.target.closest && ev.target.closest("[data-bk]");
      if (b) restore(b.getAttribute("data-bk"));
    });
  })();

  return {
    job: job, fname: fname, ready: ready, out: out, folder: folder, showLogo: showLogo,
    drawBackups: drawBackups, backupName: backupName,
    pv: function () { return out("pv"); },
    print: function () { return out("print"); },
    pdf: function () { return out("pdf"); },
    word: function () { return out("word"); },
    settings: openSettings,
    backups: openBackups
  };
})();
