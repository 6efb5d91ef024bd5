// Backups: the backup dialog. The history of the plans (the snapshots the
// server keeps before every destructive step and while the teacher types)
// with one plan or the whole data brought back; the daily backups newest
// first with their restore; saving a backup file, and opening one to add the
// plans it holds that are not here yet, its settings only when asked. Also
// the message about a damaged data file, with the newest good copy offered.
// Every whole restore is saved by Editor.whole, after which the server keeps
// what it replaced in the history, so it is undone from there.
var Backups = (function () {
  "use strict";
  var $ = Base.$, esc = Core.esc;
  var WHERE = Markup.OUT_FOLDER;
  var NOT_BACKUP = "הקובץ הזה לא נראה כמו גיבוי של התוכנה.";
  var MAX = Core.plan.LIMITS.plans;
  var STEPS = {
    "delete": "לפני מחיקת תוכנית",
    restore: "לפני שחזור גיבוי יומי",
    file: "לפני פתיחת קובץ גיבוי",
    history: "לפני חזרה מההיסטוריה",
    "import": "לפני ייבוא",
    fresh: "לפני התחלה בלי תוכניות",
    settings: "לפני שינוי ההגדרות",
    bank: "לפני שינוי במאגר שלי",
    typing: "בזמן הכתיבה"
  };
  var SET_WORDS = "שם בית הספר, כותב/ת התוכניות, שנת הלימודים, כיוון הדף, התבנית, כותרת המסמך, הלוגו ומראה החלון";
  var snap = null;   // the history entry open in the snapshot dialog, with its data

  function two(n) { return n < 10 ? "0" + n : String(n); }
  function dmyDots(day) { return String(day).split("-").reverse().join("."); }

  // "2026-12-19T10:42:05" → { day: "19.12.2026", time: "10:42" }; a text
  // that is not such a time gives what it can.
  function when(at) {
    var m = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2}))?/.exec(String(at || ""));
    if (!m) return { day: "", time: "" };
    return { day: m[3] + "." + m[2] + "." + m[1], time: m[4] ? m[4] + ":" + m[5] : "" };
  }
  function whenText(at) {
    var w = when(at);
    return w.time ? w.day + " בשעה " + w.time : w.day;
  }
  function stepName(step) { return Object.prototype.hasOwnProperty.call(STEPS, step) ? STEPS[step] : String(step || ""); }
  function ready() { return Editor.arrived() || !!Editor.damage(); }

  // ---- the lists -------------------------------------------------------------------

  function drawHistory() {
    return Base.api("/api/history").then(function (list) {
      var box = $("hlist");
      if (!Array.isArray(list) || !list.length) {
        box.innerHTML = '<p class="hint">עוד אין נקודות בהיסטוריה. הראשונה נשמרת לפני המחיקה, השחזור או שינוי ההגדרות הראשונים.</p>';
        return;
      }
      box.innerHTML = list.map(function (h) {
        var w = when(h.at), n = Math.max(0, Number(h.plans) || 0);
        return '<div class="bk"><span>' + esc(w.day) + (w.time ? " · " + esc(w.time) : "") + "<small>" +
          esc(stepName(h.step)) + " · " + esc(Markup.count(n, "plans")) + '</small></span><button type="button" data-h="' +
          esc(h.id) + '" data-at="' + esc(h.at) + '" data-step="' + esc(h.step) + '">פתיחה</button></div>';
      }).join("");
    }, function () { /* the list stays as it was */ });
  }

  function drawBackups() {
    return Base.api("/api/backups").then(function (list) {
      var box = $("blist");
      if (!Array.isArray(list) || !list.length) {
        box.innerHTML = '<p class="hint">עוד אין גיבויים. הגיבוי הראשון נשמר אחרי השינוי הראשון.</p>';
        return;
      }
      box.innerHTML = list.map(function (b) {
        var day = String(b && b.day || ""), w = when(b && b.at);
        // The time shows with the day it belongs to (a file copied in later has another date).
        var label = dmyDots(day) + (w.time && w.day === dmyDots(day) ? " · " + w.time : "");
        return '<div class="bk"><span>' + esc(label) + '</span><button type="button" data-bk="' +
          esc(day) + '" data-at="' + esc(b && b.at || "") + '">↩ שחזור</button></div>';
      }).join("");
    }, function () { /* the list stays as it was */ });
  }

  function open() {
    $("bkDmg").hidden = !Editor.damage();
    Base.open("backupDlg");
    return Promise.all([drawHistory(), drawBackups()]);
  }

  // ---- the confirmation with the settings offered ---------------------------------------

  // Asks before a whole restore. offerSet: the settings of the source differ
  // from ours, so taking them is offered (ticked when setOn).
  function confirm(title, text, yes, offerSet, setOn, setText, action) {
    $("rsTitle").textContent = title;
    $("rsText").textContent = text;
    $("rsSetRow").hidden = !offerSet;
    $("rsSet").checked = !!(offerSet && setOn);
    $("rsSetText").textContent = setText || "";
    $("rsYes").textContent = yes;
    $("rsYes").onclick = function () {
      var withSet = offerSet && $("rsSet").checked;
      Base.close("rsDlg");
      action(withSet);
    };
    Base.open("rsDlg");
  }

  function setsDiffer(a, b) { return !Core.merge.same(Core.settings(a), Core.settings(b)); }

  function nowText() {
    var n = Editor.arrived() ? Editor.data().students.length : 0;
    if (!Editor.arrived()) return "הקובץ הפגום נשאר שמור בצד.";
    return n ? "כל התוכניות שיש עכשיו (" + Markup.count(n, "plans") + ") יוחלפו." : "עכשיו אין תוכניות.";
  }

  // Her own phrases are never lost to a restore: the bank of what comes back
  // keeps every entry of the bank as it is now.
  function withBank(doc) {
    if (!Editor.arrived()) return doc;
    return Object.assign({}, doc, { bank: Core.bank.merge(doc.bank || { items: [] }, Editor.bank(), {}) });
  }

  // The entries of a file's bank that hers lacks.
  function newEntries(fileBank) {
    var have = {};
    Editor.bank().items.forEach(function (e) { have[Core.bank.key(e)] = true; });
    return (fileBank && fileBank.items || []).filter(function (e) { return !have[Core.bank.key(e)]; }).length;
  }

  // Saves a whole new data after a restore; the message that follows undoes
  // it from the history.
  function tookWhole(doc, step, done) {
    return Editor.whole(withBank(doc), step).then(function (ok) {
      if (!ok) return false;
      Base.close("snapDlg");
      Base.close("backupDlg");
      Base.close("dmgDlg");
      EditorView.applyTheme();
      PlanList.drawAll();
      Base.toast(done, [{ label: "↩ ביטול", run: function () { undoLast(step); } }]);
      return true;
    });
  }

  // Brings back the newest history entry the step made: what stood before it.
  function undoLast(step) {
    return Base.api("/api/history").then(function (list) {
      var h = Array.isArray(list) ? list.filter(function (x) { return x && x.step === step; })[0] : null;
      if (!h) { Base.toast("לא נמצאה נקודה בהיסטוריה לחזור אליה.", null, true); return; }
      return Base.api("/api/historyread", { id: h.id }).then(function (v) {
        return tookWhole(Core.normalize(v), "history", "חזרנו למה שהיה לפני כן (" + whenText(h.at) + ").");
      });
    }).catch(function (e) { Base.toast(e.message, null, true); });
  }

  // ---- the history ------------------------------------------------------------------

  function openSnap(id, at, step) {
    return Base.api("/api/historyread", { id: id }).then(function (v) {
      var d = Core.normalize(v);
      snap = { id: id, at: at, step: step, doc: d };
      $("snapTitle").textContent = "היסטוריה: " + whenText(at);
      $("snapText").textContent = stepName(step) + " · " + Markup.count(d.students.length, "plans") +
        ". אפשר להחזיר תוכנית אחת (היא תתווסף כתוכנית נוספת) או את הכול.";
      var mine = Editor.arrived() ? Editor.data().students : [];
      $("snapList").innerHTML = d.students.length ? d.students.map(function (s) {
        var here = Core.byId(mine, s.id), parts = [];
        if (s.grade) parts.push("כיתה " + s.grade);
        parts.push(s.areas.length ? Markup.count(s.areas.length, "areas") : "עוד אין תחומים");
        parts.push(!here ? "כבר לא ברשימה" : Core.merge.same(here, s) ? "כמו עכשיו" : "השתנתה מאז");
        return '<div class="bk"><span>' + esc(s.name || "(בלי שם)") + "<small>" + esc(parts.join(" · ")) +
          '</small></span><button type="button" data-sp="' + esc(s.id) + '"' + (Editor.arrived() ? "" : " disabled") +
          ">➕ להחזיר</button></div>";
      }).join("") : '<p class="hint">בנקודה הזאת לא היו תוכניות.</p>';
      Base.open("snapDlg");
    }, function (e) { Base.toast(e.message, null, true); });
  }

  // One plan of the open snapshot, added as a plan of its own and made current.
  function bringPlan(id) {
    var s = snap && Core.byId(snap.doc.students, id);
    if (!s || !Editor.arrived()) return;
    if (!Core.plan.room(Editor.data().students, "plans")) {
      Base.toast("אפשר לשמור עד " + MAX + " תוכניות. כדי להחזיר תוכנית מוחקים קודם תוכנית ישנה.", null, true);
      return;
    }
    var r = Core.plan.addPlans(Editor.data(), [s]);
    Editor.replace(r.doc, true);
    Base.close("snapDlg");
    Base.close("backupDlg");
    PlanList.drawAll();
    Base.toast("התוכנית של " + (s.name || "התלמיד/ה") + " חזרה מההיסטוריה (" + whenText(snap.at) + ").");
  }

  function bringAll() {
    if (!snap) return;
    var d = snap.doc, at = whenText(snap.at);
    var cur = Editor.arrived() ? Editor.data().set : null;
    confirm("לחזור למה שהיה ב-" + at + "?",
      nowText() + " במקומן יחזרו " + Markup.count(d.students.length, "plans") + " מהנקודה הזאת. לפני כן נשמרת נקודה חדשה ב\"היסטוריה\", ואפשר לחזור ממנה למה שיש עכשיו.",
      "כן, לחזור", !!cur && setsDiffer(d.set, cur), true, "גם ההגדרות יחזרו למה שהיו אז (" + SET_WORDS + ")",
      function (withSet) {
        var doc = withSet || !cur ? d : Object.assign({}, d, { set: cur });
        tookWhole(doc, "history", "התוכניות חזרו למה שהיה ב-" + at + ".");
      });
  }

  // ---- the daily backups --------------------------------------------------------------

  function restore(day, at) {
    return Base.api("/api/backupread", { day: day }).then(function (v) {
      var w = when(at), label = dmyDots(day) + (w.time && w.day === dmyDots(day) ? " בשעה " + w.time : "");
      var d = Core.normalize(v);
      var cur = Editor.arrived() ? Editor.data().set : null;
      confirm("לחזור לגיבוי מ-" + label + "?",
        nowText() + " במקומן יבואו " + Markup.count(d.students.length, "plans") + " מהגיבוי. לפני כן נשמרת נקודה ב\"היסטוריה\", ואפשר לחזור ממנה למה שיש עכשיו.",
        "כן, לשחזר", !!cur && setsDiffer(d.set, cur), false, "גם ההגדרות מהגיבוי (" + SET_WORDS + "): ההגדרות של עכשיו יוחלפו",
        function (withSet) {
          var doc = withSet || !cur ? d : Object.assign({}, d, { set: cur });
          tookWhole(doc, "restore", "הגיבוי מ-" + label + " שוחזר.");
        });
    }, function (e) { Base.toast(e.message, null, true); });
  }

  // ---- backup files -----------------------------------------------------------------

  function backupName(now) {
    var t = now || new Date();
    return "גיבוי תח״י " + two(t.getDate()) + "-" + two(t.getMonth() + 1) + "-" + t.getFullYear();
  }

  function saveFile() {
    return Base.api("/api/backupfile", { name: backupName(), data: Editor.data() }).then(function () {
      Base.toast("קובץ הגיבוי נשמר בתיקייה " + WHERE + ".");
    }, function (e) { Base.toast(e.message, null, true); });
  }

  // A plan's content apart from its id and its time stamp: a plan added from
  // a file before under a new id is still the same plan.
  function content(s) { return JSON.stringify(Object.assign({}, s, { id: "", ts: 0 })); }

  function openFile(file) {
    return file.text().then(function (text) {
      var d;
      try { d = Core.normalize(JSON.parse(text)); } catch (e) { d = null; }
      var bankOnly = !!d && !d.students.length && !!d.bank && d.bank.items.length > 0;
      if (!d || (!d.students.length && !bankOnly)) { Base.toast(NOT_BACKUP, null, true); return; }
      if (!Editor.arrived()) return;
      if (bankOnly) {
        // A file of her bank (or a colleague's) opened here: its phrases join hers.
        var n = newEntries(d.bank);
        if (n) { Editor.setBank(Core.bank.merge(Editor.bank(), d.bank, {}), false); Bank.changed(); }
        Base.toast(!n ? "כל הניסוחים שבקובץ כבר נמצאים במאגר שלך." : n === 1 ? "נוסף למאגר שלך ניסוח אחד מהקובץ." : "נוספו למאגר שלך " + n + " ניסוחים מהקובץ.");
        return;
      }
      var doc = Editor.data(), have = {};
      doc.students.forEach(function (s) { have[content(s)] = true; });
      var fresh = d.students.filter(function (s) { return !have[content(s)]; });
      var offerSet = setsDiffer(d.set, doc.set);
      var phrases = newEntries(d.bank);
      if (!fresh.length && phrases) {
        Editor.setBank(Core.bank.merge(Editor.bank(), d.bank, {}));
        Bank.changed();
        Base.toast((d.students.length === 1 ? "התוכנית של הקובץ הזה כבר כאן" : "כל התוכניות של הקובץ הזה כבר כאן") +
          ", ו" + (phrases === 1 ? "ניסוח אחד מהמאגר שבו נוסף למאגר שלך." : "-" + phrases + " ניסוחים מהמאגר שבו נוספו למאגר שלך."));
        return;
      }
      if (!fresh.length) {
        Base.toast(d.students.length === 1 ? "התוכנית של הקובץ הזה כבר כאן." : "כל התוכניות של הקובץ הזה כבר כאן.");
        return;
      }
      if (!Core.plan.room(doc.students, "plans")) {
        Base.toast("אפשר לשמור עד " + MAX + " תוכניות. כדי להוסיף מהקובץ מוחקים קודם תוכניות ישנות.", null, true);
        return;
      }
      var skipped = d.students.length - fresh.length;
      confirm("להוסיף " + Markup.count(fresh.length, "plans") + " מהקובץ?",
        "התוכניות מהקובץ יתווספו למה שיש עכשיו, ושום דבר לא יימחק." +
          (skipped ? " " + (skipped === 1 ? "תוכנית אחת אחרת מהקובץ כבר כאן ולא תתווסף" : skipped + " תוכניות אחרות מהקובץ כבר כאן ולא יתווספו") + " שוב." : "") +
          " אפשר לחזור למה שהיה לפני כן מ\"היסטוריה\".",
        "➕ להוסיף", offerSet, false, "גם ההגדרות מהקובץ (" + SET_WORDS + "): ההגדרות של עכשיו יוחלפו",
        function (withSet) { addPlans(fresh, withSet ? d.set : null, d.bank); });
    }, function () { Base.toast(NOT_BACKUP, null, true); });
  }

  function addPlans(plans, set, fileBank) {
    var r = Core.plan.addPlans(Editor.data(), plans);
    var doc = set ? Object.assign({}, r.doc, { set: set }) : r.doc;
    var phrases = fileBank ? newEntries(fileBank) : 0;
    if (phrases) doc = Object.assign({}, doc, { bank: Core.bank.merge(doc.bank || { items: [] }, fileBank, {}) });
    var msg = r.added < r.offered ?
      "נוספו " + r.added + " מתוך " + r.offered + " התוכניות: אפשר לשמור עד " + MAX + " תוכניות." :
      (r.added === 1 ? "נוספה תוכנית אחת מהקובץ." : "נוספו " + r.added + " תוכניות מהקובץ.") + (set ? " גם ההגדרות נלקחו מהקובץ." : "") +
      (phrases ? (phrases === 1 ? " ניסוח אחד מהמאגר שבקובץ נוסף למאגר שלך." : " " + phrases + " ניסוחים מהמאגר שבקובץ נוספו למאגר שלך.") : "");
    return tookWhole(doc, "file", msg);
  }

  // ---- a damaged data file --------------------------------------------------------------

  function time(at) { var t = Date.parse(String(at || "").replace(" ", "T")); return isNaN(t) ? 0 : t; }

  // The newest good copy: the newest history entry or daily backup, whichever is later.
  function newestGood() {
    return Promise.all([
      Base.api("/api/history").catch(function () { return []; }),
      Base.api("/api/backups").catch(function () { return []; })
    ]).then(function (r) {
      var best = null;
      (Array.isArray(r[0]) ? r[0] : []).forEach(function (h) {
        if (h && (!best || time(h.at) > time(best.at))) best = { kind: "history", id: h.id, at: h.at, plans: h.plans };
      });
      (Array.isArray(r[1]) ? r[1] : []).forEach(function (b) {
        var at = b && (b.at || b.day);
        if (b && (!best || time(at) > time(best.at))) best = { kind: "backup", day: b.day, at: at };
      });
      if (!best) return null;
      var read = best.kind === "history" ? Base.api("/api/historyread", { id: best.id }) : Base.api("/api/backupread", { day: best.day });
      return read.then(function (v) { best.doc = Core.normalize(v); return best; }, function () { return null; });
    });
  }

  function damaged(note) {
    var n = note || Editor.damage();
    if (!n) return Promise.resolve();
    // The file's name is Latin: kept apart so it reads whole inside the Hebrew.
    $("dmgText").innerHTML = esc("לא הצלחנו לקרוא את קובץ התוכניות (" + whenText(n.at) + "). הוא לא נמחק: הוא נשמר בצד, בתיקיית ההגדרות, בשם ") +
      '<bdi class="fname" dir="ltr">' + esc(String(n.kept || "")) + "</bdi>" + esc(". עד שבוחרים כאן מה לעשות, שום דבר לא נשמר במקומו.");
    $("dmgGood").textContent = "מחפשים את העותק התקין האחרון...";
    $("dmgBack").hidden = true;
    Base.open("dmgDlg");
    return newestGood().then(function (g) {
      if (!g) {
        $("dmgGood").textContent = "לא נמצא עותק תקין, לא בהיסטוריה ולא בגיבויים היומיים.";
        return;
      }
      $("dmgGood").textContent = "העותק התקין האחרון " + (g.kind === "history" ? "מההיסטוריה" : "מהגיבוי היומי") + ": " +
        whenText(g.at) + ", " + Markup.count(g.doc.students.length, "plans") + ".";
      $("dmgBack").hidden = false;
      if (!$("dmgDlg").hidden) $("dmgBack").focus();
      $("dmgBack").onclick = function () {
        tookWhole(g.doc, g.kind === "history" ? "history" : "restore", "העותק מ-" + whenText(g.at) + " חזר. הקובץ הפגום נשאר שמור בצד.");
      };
    });
  }

  function fresh() {
    Base.ask("להתחיל בלי תוכניות?", "החלון יתחיל ריק. הקובץ הפגום נשאר שמור בצד, וההיסטוריה והגיבויים היומיים נשארים כמו שהם.",
      "להתחיל בלי תוכניות", function () {
        tookWhole(Core.blank(), "fresh", "התחלנו בלי תוכניות. הקובץ הפגום נשאר שמור בצד.");
      });
  }

  $("kSave").addEventListener("click", saveFile);
  $("kOpen").addEventListener("click", function () { $("kFile").value = ""; $("kFile").click(); });
  $("kFile").addEventListener("change", function () {
    var f = $("kFile").files && $("kFile").files[0];
    if (f) openFile(f);
  });
  $("blist").addEventListener("click", function (ev) {
    var b = ev.target.closest && ev.target.closest("[data-bk]");
    if (b && ready()) restore(b.getAttribute("data-bk"), b.getAttribute("data-at"));
  });
  $("hlist").addEventListener("click", function (ev) {
    var b = ev.target.closest && ev.target.closest("[data-h]");
    if (b && ready()) openSnap(b.getAttribute("data-h"), b.getAttribute("data-at"), b.getAttribute("data-step"));
  });
  $("snapList").addEventListener("click", function (ev) {
    var b = ev.target.closest && ev.target.closest("[data-sp]");
    if (b) bringPlan(b.getAttribute("data-sp"));
  });
  $("snapAll").addEventListener("click", function () { if (ready()) bringAll(); });
  $("bkDmgBtn").addEventListener("click", function () { damaged(); });
  $("dmgList").addEventListener("click", function () { Base.close("dmgDlg"); open(); });
  $("dmgFresh").addEventListener("click", fresh);

  return { open: open, backupName: backupName, damaged: damaged, when: when };
})();
