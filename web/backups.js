// Backups: the backup dialog. The daily backups listed newest first with
// their restore, saving a backup file, and opening one to add its plans.
var Backups = (function () {
  "use strict";
  var $ = Base.$;
  var WHERE = Markup.OUT_FOLDER;
  var NOT_BACKUP = "הקובץ הזה לא נראה כמו גיבוי של התוכנה.";
  var MAX = Core.plan.LIMITS.plans;

  function dmyDots(day) { return String(day).split("-").reverse().join("."); }
  function two(n) { return n < 10 ? "0" + n : String(n); }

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

  function open() {
    Base.open("backupDlg");
    return drawBackups();
  }

  // The plan data after a restore or an import: saved at once, dialog closed, all redrawn.
  function took(doc) {
    if (!Editor.replace(doc, true)) return false;
    Base.close("backupDlg");
    PlanList.drawAll();
    return true;
  }

  function restore(day) {
    return Base.api("/api/backupread", { day: day }).then(function (v) {
      var d = Core.normalize(v);
      Base.ask("לחזור לגיבוי מ-" + dmyDots(day) + "?",
        "כל התוכניות יוחלפו במה שהיה אז (" + d.students.length + " תוכניות).", "כן, לשחזר", function () { took(d); });
    }, function (e) { Base.toast(e.message, null, true); });
  }

  function backupName(now) {
    var t = now || new Date();
    return "גיבוי תח״י " + two(t.getDate()) + "-" + two(t.getMonth() + 1) + "-" + t.getFullYear();
  }

  function saveFile() {
    return Base.api("/api/backupfile", { name: backupName(), data: Editor.data() }).then(function () {
      Base.toast("קובץ הגיבוי נשמר בתיקייה " + WHERE + ".");
    }, function (e) { Base.toast(e.message, null, true); });
  }

  function addPlans(plans) {
    var r = Core.plan.addPlans(Editor.data(), plans);
    if (!took(r.doc)) return;
    if (r.added < r.offered) {
      Base.toast("נוספו " + r.added + " מתוך " + r.offered + " התוכניות: אפשר לשמור עד " + MAX + " תוכניות.", null, true);
    }
  }

  function openFile(file) {
    return file.text().then(function (text) {
      var d;
      try { d = Core.normalize(JSON.parse(text)); } catch (e) { d = null; }
      if (!d || !d.students.length) { Base.toast(NOT_BACKUP, null, true); return; }
      if (!Core.plan.room(Editor.data().students, "plans")) {
        Base.toast("אפשר לשמור עד " + MAX + " תוכניות. כדי להוסיף מהקובץ מוחקים קודם תוכניות ישנות.", null, true);
        return;
      }
      Base.ask("להוסיף " + d.students.length + " תוכניות מהקובץ?",
        "התוכניות מהקובץ יתווספו למה שיש עכשיו, ושום דבר לא יימחק.", "➕ להוסיף", function () {
          addPlans(d.students);
        });
    }, function () { Base.toast(NOT_BACKUP, null, true); });
  }

  $("kSave").addEventListener("click", saveFile);
  $("kOpen").addEventListener("click", function () { $("kFile").value = ""; $("kFile").click(); });
  $("kFile").addEventListener("change", function () {
    var f = $("kFile").files && $("kFile").files[0];
    if (f) openFile(f);
  });
  $("blist").addEventListener("click", function (ev) {
    var b = ev.target.closest && ev.target.closest("[data-bk]");
    if (b) restore(b.getAttribute("data-bk"));
  });

  return { open: open, backupName: backupName };
})();
